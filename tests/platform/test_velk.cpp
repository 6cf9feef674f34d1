/*
 * Drives the Velk audio layer through its virtual loop-back room. A run is prepared in halves with
 * PlayOutPrep and RecInPrep and started with PlayOut and RecIn. It ends when completions reach the
 * sink installed with SetCompletionSink, and it is read with GetRecInData before CleanPlayOut and
 * CleanRecIn. Other tests render the room offline with RenderRoomRecording and
 * ComputeRoomResponses to check gains, delays, noise, decay and band filters; they also check the
 * settings file and the choice of back end. The selected back end, its settings, faults, sink and
 * call log are process-wide, so VelkRun resets all of them around each test, and completions are
 * awaited by running the Qt event loop of the one application app() creates.
 */
#include "platform/velk/Backend.h"
#include "platform/velk/VirtualRoom.h"
#include "platform/velk/Velk.h"
#include "support/WavFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <complex>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace Velk;

namespace {

// Creates one QCoreApplication for the whole process on first use and returns the same one after
// that. argc and argv are static because QCoreApplication keeps references to them for its
// lifetime. Test mode is switched on before the application exists, so no standard path is looked
// up before it.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_velk";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = [] {
        QStandardPaths::setTestModeEnabled(true); // never touch the user's VirtualRoom.ini
        return new QCoreApplication(argc, argv);
    }();
    return *instance;
}

// Runs the event loop in slices of up to 10 ms until pred holds or ms milliseconds have passed.
// pred is tested once more at the end, so a condition met during the last slice still counts. The
// default of 5000 ms bounds the wait for a completion that never comes.
template <class Pred>
bool waitFor(Pred pred, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

// Its predicate never holds, so this only processes events for ms milliseconds, giving late or
// duplicate completions time to arrive before anything is counted.
void settle(int ms = 50)
{
    waitFor([] { return false; }, ms);
}

// Gives n samples drawn uniformly from -20000 to 20000, well inside int16. A fixed seed gives the
// same samples on every run, and different seeds give the two channels different signals.
std::vector<std::int16_t> randomSamples(int n, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-20000, 20000);
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (auto& s : v)
        s = static_cast<std::int16_t>(d(gen));
    return v;
}

// +-15000 maximum-length sequence from a Fibonacci register x^order + x^tap + 1.
std::vector<std::int16_t> mls(int order, int tap, int n)
{
    // The register starts as all ones, because an all-zero register would only ever feed back
    // zeros. The mask keeps it to order bits.
    std::uint32_t reg = (1u << order) - 1u;
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (auto& s : v) {
        // The feedback is bit order-1 XOR bit tap-1, and the sample's sign is read from the lowest
        // bit before the shift. For order 3, tap 2 and reg 7 (binary 111), bit is 1 XOR 1 = 0, the
        // sample is -15000 and reg becomes 110, which is 6.
        const std::uint32_t bit = ((reg >> (order - 1)) ^ (reg >> (tap - 1))) & 1u;
        s = (reg & 1u) ? -15000 : 15000;
        reg = ((reg << 1) | bit) & ((1u << order) - 1u);
    }
    return v;
}

std::vector<std::int16_t> sweep(int n, int rate, double peak)
{
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    // An exponential sweep from 20 Hz to just below Nyquist. With k = ln(f1/f0), the phase 2π f0
    // T/k (e^(t k/T) - 1) has an instantaneous frequency of f0 e^(t k/T), which is f0 at t = 0 and
    // f1 at t = T. At 48000 Hz, f1 is 23995.2 Hz and k is about 7.09. peak must stay within int16.
    const double f0 = 20.0, f1 = 0.4999 * rate, T = static_cast<double>(n) / rate;
    const double k = std::log(f1 / f0);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
            std::nearbyint(peak * std::sin(2.0 * M_PI * f0 * T / k * (std::exp(t / T * k) - 1.0))));
    }
    return v;
}

// Gives the peak absolute sample in dB relative to 15000: a peak of 15000 gives 0 dB and 7500
// about -6 dB. The 0.00001 keeps the logarithm finite on silence, which reads as about -183 dB.
double levelDb(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    return 20.0 * std::log10((peak + 0.00001) / 15000.0);
}

// Both noises and the latency are zero, so every sample of an anechoic render follows exactly from
// the input. The room defaults to Anechoic.
VirtualRoomSettings exactRoom(VirtualRoomSettings::Room room = VirtualRoomSettings::Room::Anechoic)
{
    VirtualRoomSettings s;
    s.room = room;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    s.latencyFrames = 0;
    return s;
}

// Each test starts from an idle virtual room and records completions.
class VelkRun : public ::testing::Test {
protected:
    // One completion as the sink received it: the token given when preparing, and the message.
    struct Event {
        ClientToken client;
        int message;
    };

    void SetUp() override
    {
        // app() comes first, so the application and test mode exist before anything in Velk runs.
        app();
        ASSERT_TRUE(SelectBackend(BackendKind::VirtualRoom).isOK());
        // Clears whatever an earlier test left running or prepared. The clean results are ignored
        // because there may be nothing to clean.
        AbortRun();
        (void)CleanPlayOut();
        (void)CleanRecIn();
        SetVirtualRoomFaults({});
        SetVirtualRoomSettings(exactRoom());
        // Every completion is recorded, and counted if it arrives while start() is inside PlayOut
        // or RecIn. It is then handed to m_onEvent, which can react to it at once.
        SetCompletionSink([this](ClientToken c, int m) {
            if (m_insideStart)
                ++m_deliveredInsideStart;
            m_events.push_back({c, m});
            if (m_onEvent)
                m_onEvent();
        });
    }

    void TearDown() override
    {
        // Aborting first drops any completion still pending, as the abort test checks, before the
        // sink is removed.
        AbortRun();
        SetCompletionSink(nullptr);
        SetVirtualRoomFaults({});
        // Checked once for the whole test: a completion delivered inside start would mean the sink
        // was called from within PlayOut or RecIn.
        EXPECT_EQ(m_deliveredInsideStart, 0);
    }

    Status start(bool play, bool record)
    {
        // The flag covers both calls, and recording starts only if playback started.
        m_insideStart = true;
        Status s = Status::ok();
        if (play)
            s = PlayOut();
        if (s.isOK() && record)
            s = RecIn();
        m_insideStart = false;
        return s;
    }

    // Prepares, starts and waits for both completions of a play-and-record run.
    void playAndRecord(int rate, const std::vector<std::int16_t>& ch1, const std::vector<std::int16_t>& ch2,
                       int recordCount, std::vector<float>& ref, std::vector<float>& mic)
    {
        // Both halves use the same rate. Playback is token 1 and recording is token 2, and the
        // length of ch1 is used for both channels.
        ASSERT_TRUE(PlayOutPrep(1, -1, rate, ch1.data(), ch2.data(), static_cast<int>(ch1.size())).isOK());
        ASSERT_TRUE(RecInPrep(2, -1, rate, recordCount).isOK());
        ASSERT_TRUE(start(true, true).isOK());
        // Both completions must arrive before the data is fetched.
        ASSERT_TRUE(waitFor([this] { return m_events.size() == 2; }));
        ref.assign(static_cast<std::size_t>(recordCount) + 10, -99.0f); // sentinels past the count
        mic.assign(static_cast<std::size_t>(recordCount) + 10, -99.0f);
        // The full array size is passed, which is larger than recordCount, so only the recorded
        // count may be written.
        ASSERT_TRUE(GetRecInData(ref.data(), mic.data(), ref.size()).isOK());
        EXPECT_EQ(ref[static_cast<std::size_t>(recordCount)], -99.0f);
        EXPECT_EQ(mic[static_cast<std::size_t>(recordCount)], -99.0f);
        // Trimmed so that callers see exactly recordCount samples.
        ref.resize(static_cast<std::size_t>(recordCount));
        mic.resize(static_cast<std::size_t>(recordCount));
        // Cleaned after fetching, so the back end is ready for the next prepare.
        EXPECT_TRUE(CleanPlayOut().isOK());
        EXPECT_TRUE(CleanRecIn().isOK());
    }

    std::vector<Event> m_events;
    // Runs inside the sink after each event is recorded, so a handler can act on a completion
    // before control returns to the back end.
    std::function<void()> m_onEvent;
    bool m_insideStart = false;
    // Counts completions delivered while m_insideStart was set. TearDown expects none.
    int m_deliveredInsideStart = 0;
};

// -- what the inputs receive --

TEST_F(VelkRun, ReferenceIsGainTimesSecondChannelAndAnechoicMicrophoneIsExact)
{
    // Expected values: ref[n] = round(refGain · ch2[n - latency]) and mic[n] = round(micGain ·
    // ch1[n - latency - acousticDelay]), with zero wherever the index falls outside the signal.
    struct Case {
        int rate;
        int latency;
        double refGain;
        double micGain;
        int acousticDelay; // expected samples for the default 10 ms
    };
    // At 44100 Hz with latency 128, the first microphone sample that comes from ch1[0] is n = 128
    // + 441 = 569. A latency of -7 drops the first 7 samples of the signal, so ref[0] is already
    // ch2[7].
    const Case cases[] = {
        {48000, 0, 0.5, 0.5, 480},
        {44100, 128, 0.5, 0.5, 441},
        {48000, 1000, 0.25, 1.0, 480},
        {48000, -7, 0.5, 0.5, 480}, // recording starts late
    };
    const int count = 49152;
    const auto ch1 = randomSamples(count, 1);
    const auto ch2 = randomSamples(count, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " latency " << c.latency);
        VirtualRoomSettings s = exactRoom();
        s.latencyFrames = c.latency;
        s.referenceGain = c.refGain;
        s.microphoneGain = c.micGain;
        SetVirtualRoomSettings(s);
        m_events.clear();
        std::vector<float> ref, mic;
        // The 2000 extra samples check that both inputs return to exact zeros after the signal
        // ends.
        playAndRecord(c.rate, ch1, ch2, count + 2000, ref, mic);
        int refBad = 0, micBad = 0;
        for (int n = 0; n < count + 2000; ++n) {
            const int k = n - c.latency;
            // Rounded to the nearest integer and compared exactly, with no tolerance.
            const double r = k >= 0 && k < count ? std::nearbyint(c.refGain * ch2[k]) : 0.0;
            const int j = k - c.acousticDelay;
            const double m = j >= 0 && j < count ? std::nearbyint(c.micGain * ch1[j]) : 0.0;
            // Mismatches are counted instead of asserted one by one, so a failing case reports two
            // numbers rather than thousands of lines.
            refBad += ref[n] != static_cast<float>(r);
            micBad += mic[n] != static_cast<float>(m);
        }
        EXPECT_EQ(refBad, 0);
        EXPECT_EQ(micBad, 0);
    }
}

TEST(VirtualRoom, SyntheticRoomPutsTheDirectSoundFirstAndDecays)
{
    app();
    for (int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        VirtualRoomSettings s = exactRoom(VirtualRoomSettings::Room::Synthetic);
        s.latencyFrames = 128;
        // 10 ms of travel is 480 samples at 48000 Hz and 441 at 44100 Hz.
        const int delay = rate == 48000 ? 480 : 441;
        const int count = rate; // one second: the whole 0.5 s tail fits
        std::vector<std::int16_t> ch1(static_cast<std::size_t>(count), 0), ch2(ch1);
        // A single click on the loudspeaker channel.
        ch1[1000] = 15000;
        std::vector<float> ref(static_cast<std::size_t>(count)), mic(ref);
        ASSERT_TRUE(RenderRoomRecording(s, rate, ch1.data(), ch2.data(), count, ref.data(), mic.data(), count).isOK());
        // Where the click lands in the microphone input: at 48000 Hz this is 1000 + 128 + 480 =
        // 1608.
        const int direct = 1000 + 128 + delay;
        for (int n = 0; n < direct; ++n)
            ASSERT_EQ(mic[n], 0.0f) << n;
        RoomResponses r;
        ASSERT_TRUE(ComputeRoomResponses(s, rate, r).isOK());
        // The first sample of the direct sound equals the click times the response at the acoustic
        // delay, so the response's direct sound sits at that tap.
        EXPECT_EQ(mic[direct], static_cast<float>(std::nearbyint(15000 * r.microphone[delay])));
        EXPECT_GT(mic[direct], 0.0f);
        // No later reflection or tail sample reaches 60% of the direct sound.
        for (int n = direct + 1; n < count; ++n)
            ASSERT_LT(std::abs(mic[n]), 0.6f * mic[direct]) << n;
        // Sums the squared microphone samples over lengthMs, starting fromMs after the direct
        // sound.
        auto energy = [&](double fromMs, double lengthMs) {
            double e = 0.0;
            const int a = direct + static_cast<int>(fromMs * rate / 1000),
                      b = a + static_cast<int>(lengthMs * rate / 1000);
            for (int n = a; n < b; ++n)
                e += double(mic[n]) * mic[n];
            return e;
        };
        // 0.5 s RT60: about 30 dB between the early tail and 250 ms later.
        EXPECT_GT(energy(20, 50), 100.0 * energy(270, 50));
        EXPECT_GT(energy(20, 50), 0.0);
    }
}

TEST(VirtualRoom, TypicalTestSignalsGiveHealthyLevelsOnBothInputs)
{
    app();
    struct Case {
        const char* name;
        VirtualRoomSettings::Room room;
        double rt60;
        int rate;
        bool isMls;
        int count;
    };
    const Case cases[] = {
        {"short MLS", VirtualRoomSettings::Room::Synthetic, 0.5, 48000, true, 49152},
        {"short MLS 44.1", VirtualRoomSettings::Room::Synthetic, 0.5, 44100, true, 49152},
        {"short sweep", VirtualRoomSettings::Room::Synthetic, 0.5, 48000, false, 49152},
        {"long MLS, 1 s tail", VirtualRoomSettings::Room::Synthetic, 1.0, 48000, true, 393216},
        {"long sweep, 3 s tail", VirtualRoomSettings::Room::Synthetic, 3.0, 44100, false, 393216},
        {"anechoic MLS", VirtualRoomSettings::Room::Anechoic, 0.5, 48000, true, 49152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the room and RT60 change, so the check covers the gains, noise and latency that a
        // default run would use.
        VirtualRoomSettings s; // default gains, noise and latency
        s.room = c.room;
        s.rt60Seconds = c.rt60;
        // An 18-stage register is used for the 393216-sample signals and a 15-stage one for the
        // shorter ones. The sweep peaks at 15000.
        const auto x = c.isMls ? (c.count > 100000 ? mls(18, 11, c.count) : mls(15, 14, c.count))
                               : sweep(c.count, c.rate, 15000.0);
        std::vector<float> ref(static_cast<std::size_t>(c.count)), mic(ref);
        // The same signal drives both channels.
        ASSERT_TRUE(
            RenderRoomRecording(s, c.rate, x.data(), x.data(), c.count, ref.data(), mic.data(), c.count).isOK());
        // The level meter's "Level OK " band is -15 .. 0 dB re 15000; keep clear of both ends.
        EXPECT_GT(levelDb(ref), -12.0);
        // As samples, -12 dB re 15000 is a peak of about 3770, and -1 dB is about 13370.
        EXPECT_LT(levelDb(ref), -1.0);
        EXPECT_GT(levelDb(mic), -12.0);
        EXPECT_LT(levelDb(mic), -1.0);
    }
}

TEST(VirtualRoom, NoiseIsSeededAndOutputSaturates)
{
    app();
    const int count = 4096;
    std::vector<std::int16_t> loud(static_cast<std::size_t>(count), 30000), silent(loud.size(), 0);
    VirtualRoomSettings s = exactRoom();
    // 4 × 30000 = 120000 is far beyond int16, so the reference must clip to 32767, and to -32768
    // for -30000.
    s.referenceGain = 4.0;
    std::vector<float> ref(static_cast<std::size_t>(count)), mic(ref);
    ASSERT_TRUE(RenderRoomRecording(s, 48000, silent.data(), loud.data(), count, ref.data(), mic.data(), count).isOK());
    EXPECT_EQ(ref[100], 32767.0f);
    std::vector<std::int16_t> negative(loud.size(), -30000);
    ASSERT_TRUE(
        RenderRoomRecording(s, 48000, silent.data(), negative.data(), count, ref.data(), mic.data(), count).isOK());
    EXPECT_EQ(ref[100], -32768.0f);

    // With noise only and the same seed, two renders must match sample for sample.
    s = exactRoom();
    s.referenceNoiseRms = 100.0;
    s.microphoneNoiseRms = 100.0;
    std::vector<float> ref2(ref.size()), mic2(ref.size());
    ASSERT_TRUE(
        RenderRoomRecording(s, 48000, silent.data(), silent.data(), count, ref.data(), mic.data(), count).isOK());
    ASSERT_TRUE(
        RenderRoomRecording(s, 48000, silent.data(), silent.data(), count, ref2.data(), mic2.data(), count).isOK());
    EXPECT_EQ(ref, ref2);
    EXPECT_NE(ref, mic); // each input has its own noise
    double e = 0.0;
    for (float v : mic)
        e += double(v) * v;
    // The measured RMS over 4096 samples must be within 10% of the requested 100.
    EXPECT_NEAR(std::sqrt(e / count), 100.0, 10.0);
    // Changing only the seed must change the noise.
    s.noiseSeed = 2;
    ASSERT_TRUE(
        RenderRoomRecording(s, 48000, silent.data(), silent.data(), count, ref2.data(), mic2.data(), count).isOK());
    EXPECT_NE(ref, ref2);
}

// Each run through the backend draws its own noise, as repeated real runs
// differ; what differs between two runs is only that noise. A fixed seed
// repeats it.
TEST_F(VelkRun, EachRunDrawsNewNoiseUnlessTheSeedIsFixed)
{
    const int count = 8192;
    const auto ch1 = randomSamples(count, 5);
    const auto ch2 = randomSamples(count, 6);
    // Makes two identical play-and-record runs with the given seed. The arrays are taken by
    // reference so that both results reach the caller.
    auto twoRuns = [&](std::uint32_t seed, std::vector<float>(&mic)[2], std::vector<float>(&ref)[2]) {
        VirtualRoomSettings s = exactRoom(VirtualRoomSettings::Room::Synthetic);
        s.referenceNoiseRms = 20.0;
        s.microphoneNoiseRms = 20.0;
        s.noiseSeed = seed;
        SetVirtualRoomSettings(s);
        for (int r = 0; r < 2; ++r) {
            m_events.clear();
            playAndRecord(48000, ch1, ch2, count, ref[r], mic[r]);
        }
    };
    // The signal is the same in both runs and cancels in the difference, which leaves only the two
    // noises.
    auto differenceRms = [](const std::vector<float>& a, const std::vector<float>& b) {
        double e = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            e += double(a[i] - b[i]) * (a[i] - b[i]);
        return std::sqrt(e / static_cast<double>(a.size()));
    };
    std::vector<float> mic[2], ref[2];
    // With seed 0 the two runs draw different noise. 20 √2 is about 28.3, and the check allows 3
    // either side.
    twoRuns(0, mic, ref);
    // Two independent realisations of 20 rms: their difference is 20 sqrt 2.
    EXPECT_NEAR(differenceRms(mic[0], mic[1]), 20.0 * std::sqrt(2.0), 3.0);
    EXPECT_NEAR(differenceRms(ref[0], ref[1]), 20.0 * std::sqrt(2.0), 3.0);
    // A fixed seed of 7 must give identical runs, noise included.
    twoRuns(7, mic, ref);
    EXPECT_EQ(mic[0], mic[1]);
    EXPECT_EQ(ref[0], ref[1]);
}

// The band limit of the loudspeaker and microphone path: second-order
// Butterworth high-pass and low-pass, -3 dB at their corners, 12 dB an
// octave outside, flat between; off, the path is flat.
TEST(VirtualRoom, BandLimitIsASecondOrderHighAndLowPass)
{
    VirtualRoomSettings s = exactRoom();
    s.bandLimited = true;
    RoomResponses r;
    ASSERT_TRUE(ComputeRoomResponses(s, 48000, r).isOK());
    // Gives the response's level in dB at hz, from its discrete-time Fourier transform at 48000
    // Hz, that is the sum of h[n] e^(-j 2π hz n / 48000).
    auto levelAt = [](const std::vector<double>& h, double hz) {
        std::complex<double> sum = 0.0;
        for (std::size_t n = 0; n < h.size(); ++n)
            sum += h[n] * std::polar(1.0, -2.0 * 3.14159265358979 * hz * static_cast<double>(n) / 48000.0);
        return 20.0 * std::log10(std::abs(sum));
    };
    const double mid = levelAt(r.microphone, 1000.0);
    // -3 dB at 40 Hz puts the high-pass corner there. 20 Hz is an octave below, where a
    // second-order Butterworth gives 1 / sqrt(1 + 2^4) = 1 / sqrt(17), or -12.3 dB.
    EXPECT_NEAR(levelAt(r.microphone, 40.0) - mid, -3.0, 0.2);
    EXPECT_NEAR(levelAt(r.microphone, 20.0) - mid, -12.3, 0.5);
    // -3 dB at 18 kHz puts the low-pass corner there, and 300 Hz stays flat with the 1 kHz
    // reference.
    EXPECT_NEAR(levelAt(r.microphone, 18000.0) - mid, -3.0, 0.5);
    EXPECT_NEAR(levelAt(r.microphone, 300.0) - mid, 0.0, 0.2);
    s.bandLimited = false;
    ASSERT_TRUE(ComputeRoomResponses(s, 48000, r).isOK());
    // Without the band limit, 20 Hz matches 1 kHz to within 1e-6 dB.
    EXPECT_NEAR(levelAt(r.microphone, 20.0) - levelAt(r.microphone, 1000.0), 0.0, 1e-6);
}

// -- completions and run control --

TEST_F(VelkRun, CompletionsArriveOnceEachInEitherOrderNeverInsideStart)
{
    const auto x = randomSamples(4800, 3);
    for (auto order : {VirtualRoomSettings::Order::PlayFirst, VirtualRoomSettings::Order::RecordFirst}) {
        VirtualRoomSettings s = exactRoom();
        s.order = order;
        SetVirtualRoomSettings(s);
        m_events.clear();
        // Tokens 11 and 22 show which completion belongs to which half.
        ASSERT_TRUE(PlayOutPrep(11, -1, 48000, x.data(), x.data(), 4800).isOK());
        ASSERT_TRUE(RecInPrep(22, -1, 48000, 4800).isOK());
        ASSERT_TRUE(start(true, true).isOK());
        // Nothing arrives synchronously: start() returns before either completion, and the run is
        // active.
        EXPECT_TRUE(m_events.empty());
        EXPECT_TRUE(IsRunActive());
        ASSERT_TRUE(waitFor([this] { return m_events.size() == 2; }));
        // Extra time, so that a duplicate completion would be counted.
        settle();
        ASSERT_EQ(m_events.size(), 2u);
        // Playback completes with MM_WOM_DONE and recording with MM_WIM_DATA, in the order the
        // settings ask for.
        const bool playFirst = order == VirtualRoomSettings::Order::PlayFirst;
        EXPECT_EQ(m_events[playFirst ? 0 : 1].client, 11);
        EXPECT_EQ(m_events[playFirst ? 0 : 1].message, MM_WOM_DONE);
        EXPECT_EQ(m_events[playFirst ? 1 : 0].client, 22);
        EXPECT_EQ(m_events[playFirst ? 1 : 0].message, MM_WIM_DATA);
        EXPECT_FALSE(IsRunActive());
    }
}

TEST_F(VelkRun, SingleHalfRunsCompleteOnceAndReleaseBeforeTheHandler)
{
    const auto x = randomSamples(1000, 4);
    // Record only: the handler may start the next run at once.
    Status next = Status::failure(QStringLiteral("handler not run"));
    // On the recording's completion, the handler cleans it and prepares playback at once. This
    // succeeds only if the back end released the run before calling the sink.
    m_onEvent = [&] {
        if (m_events.size() == 1) {
            (void)CleanRecIn();
            next = PlayOutPrep(5, -1, 48000, x.data(), x.data(), 1000);
        }
    };
    ASSERT_TRUE(RecInPrep(4, -1, 48000, 1000).isOK());
    ASSERT_TRUE(start(false, true).isOK());
    ASSERT_TRUE(waitFor([this] { return m_events.size() == 1; }));
    EXPECT_EQ(m_events[0].message, MM_WIM_DATA);
    EXPECT_TRUE(next.isOK()) << next.error().toStdString();
    m_onEvent = nullptr;
    // Play only.
    ASSERT_TRUE(start(true, false).isOK());
    ASSERT_TRUE(waitFor([this] { return m_events.size() == 2; }));
    settle();
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[1].client, 5);
    EXPECT_EQ(m_events[1].message, MM_WOM_DONE);
    EXPECT_EQ(RecInCount(), 0);
}

TEST_F(VelkRun, InjectedFailuresAreReturnedAndLeaveNothingRunning)
{
    const auto x = randomSamples(1000, 5);
    VirtualRoomFaults f;
    // With failPrepare, every prepare is refused with a message.
    f.failPrepare = true;
    SetVirtualRoomFaults(f);
    Status s = PlayOutPrep(1, -1, 48000, x.data(), x.data(), 1000);
    EXPECT_FALSE(s.isOK());
    EXPECT_FALSE(s.error().isEmpty());
    EXPECT_FALSE(RecInPrep(1, -1, 48000, 1000).isOK());
    EXPECT_FALSE(PlayOut().isOK()); // nothing was prepared

    f = {};
    // With failStart, PlayOut succeeds but RecIn, which starts the pair, fails. The run is then
    // inactive and no completion ever arrives.
    f.failStart = true;
    SetVirtualRoomFaults(f);
    ASSERT_TRUE(PlayOutPrep(1, -1, 48000, x.data(), x.data(), 1000).isOK());
    ASSERT_TRUE(RecInPrep(2, -1, 48000, 1000).isOK());
    ASSERT_TRUE(PlayOut().isOK()); // waits for the recording to start with it
    s = RecIn();
    EXPECT_FALSE(s.isOK());
    EXPECT_FALSE(IsRunActive());
    settle(100);
    EXPECT_TRUE(m_events.empty());

    // The failed run was abandoned: a record-only run must not wait for
    // its playback half.
    SetVirtualRoomFaults({});
    // The playback prepared before the failed start is gone, so PlayOut has nothing to start.
    EXPECT_FALSE(PlayOut().isOK());
    ASSERT_TRUE(RecInPrep(3, -1, 48000, 1000).isOK());
    ASSERT_TRUE(start(false, true).isOK());
    ASSERT_TRUE(waitFor([this] { return m_events.size() == 1; }));
    EXPECT_EQ(m_events[0].client, 3);
    EXPECT_EQ(m_events[0].message, MM_WIM_DATA);

    // Likewise after a prepare that failed halfway through the sequence.
    ASSERT_TRUE(PlayOutPrep(1, -1, 48000, x.data(), x.data(), 1000).isOK());
    // The recording's 44100 Hz does not match the playback's 48000 Hz, so this prepare fails after
    // playback was already prepared.
    EXPECT_FALSE(RecInPrep(2, -1, 44100, 1000).isOK());
    ASSERT_TRUE(RecInPrep(4, -1, 48000, 1000).isOK());
    ASSERT_TRUE(start(false, true).isOK());
    // Two events in all: client 3's from earlier, and client 4's from the record-only run, which
    // did not wait for the abandoned playback.
    ASSERT_TRUE(waitFor([this] { return m_events.size() == 2; }));
    EXPECT_EQ(m_events[1].client, 4);
}

TEST_F(VelkRun, LostCompletionNeverArrivesAndAbortReleasesTheDevice)
{
    const auto x = randomSamples(1000, 6);
    VirtualRoomFaults f;
    f.loseRecordCompletion = true;
    SetVirtualRoomFaults(f);
    ASSERT_TRUE(PlayOutPrep(1, -1, 48000, x.data(), x.data(), 1000).isOK());
    ASSERT_TRUE(RecInPrep(2, -1, 48000, 1000).isOK());
    ASSERT_TRUE(start(true, true).isOK());
    ASSERT_TRUE(waitFor([this] { return !m_events.empty(); }));
    // Gives a late record completion time to show up, in case it were only delayed.
    settle(200);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].message, MM_WOM_DONE);
    EXPECT_TRUE(IsRunActive());
    EXPECT_FALSE(RecInPrep(2, -1, 48000, 1000).isOK()); // the device is still held
    // Nothing can be fetched from a recording that never completed.
    EXPECT_FALSE(GetRecInData(nullptr, nullptr).isOK());

    // Abort ends the run and releases the device, so the following RecInPrep succeeds.
    AbortRun();
    EXPECT_FALSE(IsRunActive());
    SetVirtualRoomFaults({});
    ASSERT_TRUE(RecInPrep(3, -1, 48000, 1000).isOK());

    // An abort also drops completions that were already posted.
    m_events.clear();
    ASSERT_TRUE(start(false, true).isOK());
    // Aborted right after start, before any events are processed.
    AbortRun();
    settle(100);
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(RecInCount(), 0);
}

TEST_F(VelkRun, SecondRunWhileOneIsActiveIsRefused)
{
    VirtualRoomSettings s = exactRoom();
    // The 150 ms of extra delay keeps the first run active while the calls below are made.
    s.extraDelayMs = 150;
    SetVirtualRoomSettings(s);
    const auto x = randomSamples(1000, 7);
    ASSERT_TRUE(RecInPrep(1, -1, 48000, 1000).isOK());
    ASSERT_TRUE(start(false, true).isOK());
    Status busy = PlayOutPrep(2, -1, 48000, x.data(), x.data(), 1000);
    EXPECT_FALSE(busy.isOK());
    EXPECT_TRUE(busy.error().contains(QStringLiteral("busy")));
    // While the recording runs, another prepare, a second start and cleaning the recording are all
    // refused.
    EXPECT_FALSE(RecInPrep(2, -1, 48000, 1000).isOK());
    EXPECT_FALSE(RecIn().isOK());
    EXPECT_FALSE(CleanRecIn().isOK()); // still recording
    ASSERT_TRUE(waitFor([this] { return m_events.size() == 1; }));
    // Once the completion has arrived, the back end accepts a new prepare.
    EXPECT_TRUE(PlayOutPrep(2, -1, 48000, x.data(), x.data(), 1000).isOK());
}

TEST_F(VelkRun, BadArgumentsAreRefusedWithAMessage)
{
    const auto x = randomSamples(100, 8);
    struct Case {
        const char* name;
        std::function<Status()> call;
    };
    // Each call must fail with a message. 22050 Hz is refused, while 44100 and 48000 Hz are used
    // elsewhere. Device 3 does not exist on the virtual room, which lists one device. The last
    // case prepares playback at 48000 Hz and then a recording at 44100 Hz.
    const Case cases[] = {
        {"rate", [&] { return PlayOutPrep(1, -1, 22050, x.data(), x.data(), 100); }},
        {"zero count", [&] { return RecInPrep(1, -1, 48000, 0); }},
        {"no samples", [&] { return PlayOutPrep(1, -1, 48000, nullptr, x.data(), 100); }},
        {"no such device", [&] { return RecInPrep(1, 3, 48000, 100); }},
        {"start unprepared", [] { return RecIn(); }},
        {"fetch unrecorded", [] { return GetRecInData(nullptr, nullptr); }},
        {"mismatched halves",
         [&] {
             (void)PlayOutPrep(1, -1, 48000, x.data(), x.data(), 100);
             return RecInPrep(1, -1, 44100, 100);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status s = c.call();
        EXPECT_FALSE(s.isOK());
        EXPECT_FALSE(s.error().isEmpty());
    }
    (void)CleanPlayOut();

    // A recording larger than the caller's arrays is not written at all.
    ASSERT_TRUE(RecInPrep(1, 0, 48000, 100).isOK());
    ASSERT_TRUE(start(false, true).isOK());
    ASSERT_TRUE(waitFor([this] { return m_events.size() == 1; }));
    std::vector<float> a(50, 7.0f), b(50, 7.0f);
    // Arrays of 50 cannot hold 100 samples, so the call fails and a[0] keeps its 7.
    EXPECT_FALSE(GetRecInData(a.data(), b.data(), a.size()).isOK());
    EXPECT_EQ(a[0], 7.0f);
}

TEST_F(VelkRun, EveryPrepareAndStartIsLoggedWithItsArguments)
{
    const auto a = randomSamples(300, 9), b = randomSamples(300, 10);
    // Cleared so that only this test's calls are counted.
    ClearCallLog();
    ASSERT_TRUE(PlayOutPrep(7, 0, 44100, a.data(), b.data(), 300).isOK());
    ASSERT_TRUE(RecInPrep(8, 0, 44100, 250).isOK());
    ASSERT_TRUE(start(true, true).isOK());
    EXPECT_FALSE(PlayOut().isOK()); // a refused call is logged too
    const auto log = CallLog();
    // Two prepares, two starts and the refused PlayOut make five entries.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].call, CallRecord::Call::PlayOutPrep);
    EXPECT_EQ(log[0].client, 7);
    EXPECT_EQ(log[0].device, 0);
    EXPECT_EQ(log[0].sampleRate, 44100);
    EXPECT_EQ(log[0].count, 300);
    // The channel pointers are logged as the caller passed them, so they compare equal to a.data()
    // and b.data().
    EXPECT_EQ(log[0].firstChannel, a.data());
    EXPECT_EQ(log[0].secondChannel, b.data());
    EXPECT_EQ(log[1].call, CallRecord::Call::RecInPrep);
    EXPECT_EQ(log[1].count, 250);
    EXPECT_EQ(log[2].call, CallRecord::Call::PlayOut);
    EXPECT_EQ(log[3].call, CallRecord::Call::RecIn);
    EXPECT_TRUE(log[3].ok);
    EXPECT_FALSE(log[4].ok);
    EXPECT_FALSE(log[4].error.isEmpty());
}

// -- measured responses --

void writeWav(const QString& path, int rate, const std::vector<std::vector<float>>& channels)
{
    // A fatal assertion here returns only from writeWav, and the calling test goes on.
    ASSERT_TRUE(ZylTest::WriteFloatWav(path, rate, channels));
}

TEST_F(VelkRun, MeasuredResponsesComeFromTheWavFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<float> left(1000, 0.0f), right(1000, 0.0f);
    // The left channel has a tap of 0.9 at sample 10. The right channel has 0.5 at sample 200 and
    // 0.25 at sample 400.
    left[10] = 0.9f;
    right[200] = 0.5f;
    right[400] = 0.25f;
    const QString stereo = dir.filePath(QStringLiteral("stereo.wav"));
    const QString mono = dir.filePath(QStringLiteral("mono.wav"));
    // The stereo file is at the run's rate, while the mono file is at 44100 Hz and must be
    // resampled.
    writeWav(stereo, 48000, {left, right});
    writeWav(mono, 44100, {right});

    const int count = 4000;
    std::vector<std::int16_t> click(static_cast<std::size_t>(count), 0);
    click[0] = 10000;
    std::vector<float> ref, mic;

    VirtualRoomSettings s = exactRoom(VirtualRoomSettings::Room::Measured);
    s.latencyFrames = 64;
    s.wavPath = stereo;
    SetVirtualRoomSettings(s);
    // The click is at sample 0 on both channels, so with latency 64 each tap at t appears at 64 +
    // t.
    playAndRecord(48000, click, click, count, ref, mic);
    EXPECT_EQ(ref[64 + 10], 5000.0f); // a lone tap is scaled to the loop-back gain
    EXPECT_EQ(ref[64 + 11], 0.0f);
    const auto peakAt = [](const std::vector<float>& v, int from, int to) {
        int best = from;
        for (int i = from; i < to; ++i)
            if (std::abs(v[i]) > std::abs(v[best]))
                best = i;
        return best;
    };
    // The microphone follows the right channel: its largest sample is the 0.5 tap, and the 0.25
    // tap comes at half that height.
    EXPECT_EQ(peakAt(mic, 0, count), 64 + 200);
    EXPECT_NEAR(mic[64 + 400] / mic[64 + 200], 0.5, 0.01);

    // Mono at 44.1 kHz: the microphone path, resampled; the loop-back is a gain.
    s.wavPath = mono;
    SetVirtualRoomSettings(s);
    m_events.clear();
    playAndRecord(48000, click, click, count, ref, mic);
    // With no left channel, the reference carries the click with no delay beyond the latency.
    EXPECT_EQ(ref[64], 5000.0f);
    // 200 samples at 44100 Hz are 200 × 48000 / 44100 ≈ 217.7 samples at 48000 Hz, so the peak
    // lies near 281.7, within 1.
    EXPECT_NEAR(peakAt(mic, 0, count), 64 + 200 * 48000.0 / 44100.0, 1.0);

    s.wavPath = dir.filePath(QStringLiteral("missing.wav"));
    SetVirtualRoomSettings(s);
    // The WAV file is read when preparing, so a missing file fails RecInPrep and the message names
    // it.
    const Status bad = RecInPrep(1, -1, 48000, 100);
    EXPECT_FALSE(bad.isOK());
    EXPECT_TRUE(bad.error().contains(QStringLiteral("missing.wav")));
}

// Each filter that is set applies on its own, in every room: a low-pass
// alone, a high-pass alone, both (a corner of 0 or at or above Nyquist is
// open). A lone low-pass once did nothing where the response ended at its
// direct sound.
TEST(VirtualRoom, BandLimitAppliesEachFilterThatIsSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<float> tap(600, 0.0f);
    // A single tap at sample 480, which is 10 ms at 48000 Hz, serves as the measured room.
    tap[480] = 0.7f;
    const QString wav = dir.filePath(QStringLiteral("tap.wav"));
    writeWav(wav, 48000, {tap});
    auto levelAt = [](const std::vector<double>& h, double hz) {
        std::complex<double> sum = 0.0;
        for (std::size_t n = 0; n < h.size(); ++n)
            sum += h[n] * std::polar(1.0, -2.0 * 3.14159265358979 * hz * static_cast<double>(n) / 48000.0);
        return 20.0 * std::log10(std::abs(sum));
    };
    struct Case {
        double highPassHz, lowPassHz;
        double at20Db, at8kDb; // re 1 kHz
    };
    // Second order: -12.3 dB an octave out; -13.5 dB at 8 kHz, an octave
    // above 4 kHz, where the bilinear transform's warping steepens it
    // (1 / sqrt(1 + (tan(pi / 6) / tan(pi / 12))^4)).
    const Case cases[] = {
        {0.0, 4000.0, 0.0, -13.5},   // low-pass only
        {40.0, 96000.0, -12.3, 0.0}, // high-pass only
        {40.0, 4000.0, -12.3, -13.5},
    };
    for (auto room : {VirtualRoomSettings::Room::Anechoic, VirtualRoomSettings::Room::Synthetic,
                      VirtualRoomSettings::Room::Measured})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "room " << int(room) << " high " << c.highPassHz << " low " << c.lowPassHz);
            VirtualRoomSettings s = exactRoom(room);
            s.wavPath = wav;
            s.directToReverberantDb = 40.0; // the synthetic room's tail well below the filters' slopes
            // No modes, so only the filters shape the level at 20 Hz.
            s.modes.clear();
            s.bandLimited = true;
            s.highPassHz = c.highPassHz;
            s.lowPassHz = c.lowPassHz;
            RoomResponses r;
            ASSERT_TRUE(ComputeRoomResponses(s, 48000, r).isOK());
            const double mid = levelAt(r.microphone, 1000.0);
            EXPECT_NEAR(levelAt(r.microphone, 20.0) - mid, c.at20Db, 0.5);
            // Worked numbers for the 8 kHz case: tan(π/6) ≈ 0.577 and tan(π/12) ≈ 0.268, a ratio
            // of 2.155. Its fourth power is 21.6, so 1 / sqrt(22.6) ≈ 0.21, which is -13.5 dB.
            EXPECT_NEAR(levelAt(r.microphone, 8000.0) - mid, c.at8kDb, 0.3);
        }
}

// -- settings file --

TEST(VirtualRoomSettingsFile, RoundTripsAndValidates)
{
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("VirtualRoom.ini"));
    EXPECT_EQ(LoadVirtualRoomSettings(path).latencyFrames, VirtualRoomSettings().latencyFrames); // missing: defaults

    VirtualRoomSettings s;
    s.room = VirtualRoomSettings::Room::Anechoic;
    s.rt60Seconds = 1.25;
    s.delayMs = 7.5;
    s.referenceGain = 0.25;
    s.latencyFrames = -12;
    s.order = VirtualRoomSettings::Order::RecordFirst;
    s.wavPath = QStringLiteral("/tmp/room.wav");
    // Values away from the defaults, including a negative latency, must all come back exactly.
    ASSERT_TRUE(SaveVirtualRoomSettings(s, path).isOK());
    const VirtualRoomSettings back = LoadVirtualRoomSettings(path);
    EXPECT_EQ(back.room, s.room);
    EXPECT_EQ(back.rt60Seconds, 1.25);
    EXPECT_EQ(back.delayMs, 7.5);
    EXPECT_EQ(back.referenceGain, 0.25);
    EXPECT_EQ(back.latencyFrames, -12);
    EXPECT_EQ(back.order, s.order);
    EXPECT_EQ(back.wavPath, s.wavPath);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Every value is wrong: an unknown room, text where a number belongs, and numbers beyond their
    // limits.
    f.write("[General]\nroom=cathedral\nrt60Seconds=abc\ndelayMs=1e9\nreferenceGain=-3\nlatencyFrames=-999999\n");
    f.close();
    const VirtualRoomSettings bad = LoadVirtualRoomSettings(path);
    const VirtualRoomSettings d;
    // An unknown room falls back to Synthetic, and unreadable text falls back to the default.
    // Out-of-range numbers go to the nearest limit: delayMs 200, referenceGain 0 and latencyFrames
    // -48000.
    EXPECT_EQ(bad.room, VirtualRoomSettings::Room::Synthetic);
    EXPECT_EQ(bad.rt60Seconds, d.rt60Seconds);
    EXPECT_EQ(bad.delayMs, 200.0);
    EXPECT_EQ(bad.referenceGain, 0.0);
    EXPECT_EQ(bad.latencyFrames, -48000);
}

// The room's acoustics in the file: ratio, modes, band limit and the noise
// seed come back as saved; a file without modes keeps the default ones, an
// empty entry means none, and entries that are not three numbers are
// skipped, out-of-range ones clamped.
TEST(VirtualRoomSettingsFile, RoomAcousticsRoundTrip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("VirtualRoom.ini"));
    VirtualRoomSettings s;
    s.directToReverberantDb = -4.5;
    s.modes = {{35.5, 1.2, 10.0}, {71.0, 0.3, -3.0}};
    s.bandLimited = true;
    s.highPassHz = 55.0;
    s.lowPassHz = 16000.0;
    s.noiseSeed = 9;
    ASSERT_TRUE(SaveVirtualRoomSettings(s, path).isOK());
    const VirtualRoomSettings back = LoadVirtualRoomSettings(path);
    EXPECT_EQ(back.directToReverberantDb, -4.5);
    EXPECT_EQ(back.modes, s.modes);
    EXPECT_TRUE(back.bandLimited);
    EXPECT_EQ(back.highPassHz, 55.0);
    EXPECT_EQ(back.lowPassHz, 16000.0);
    EXPECT_EQ(back.noiseSeed, 9u);

    struct Case {
        const char* text;
        std::vector<RoomMode> modes;
    };
    const Case cases[] = {
        {"[General]\nroom=synthetic\n", VirtualRoomSettings().modes},
        {"[General]\nmodes=\n", {}},
        {"[General]\nmodes=\"42:0.6:6, x:1:2 50:1 9000:99:99\"\n", {{42.0, 0.6, 6.0}, {500.0, 5.0, 30.0}}},
    };
    // The first text has no modes key and keeps the default modes, and an empty key means no
    // modes. In the third text the quotes keep the comma inside one string: "x:1:2" and "50:1" are
    // skipped, and 9000:99:99 is clamped to 500:5:30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        EXPECT_EQ(LoadVirtualRoomSettings(path).modes, c.modes);
    }
}

// -- back ends --

TEST(VelkBackend, ChoiceFollowsTheEnvironmentAndTheCard)
{
    // The name is matched without regard to case. An empty name follows the second argument: true
    // gives PortAudio and false gives the virtual room.
    EXPECT_EQ(ChooseBackendKind(QStringLiteral("virtual"), true), BackendKind::VirtualRoom);
    EXPECT_EQ(ChooseBackendKind(QStringLiteral("Virtual"), true), BackendKind::VirtualRoom);
    // A name of PortAudio is taken even with false.
    EXPECT_EQ(ChooseBackendKind(QStringLiteral("portaudio"), false), BackendKind::PortAudio);
    EXPECT_EQ(ChooseBackendKind(QString(), true), BackendKind::PortAudio);
    EXPECT_EQ(ChooseBackendKind(QString(), false), BackendKind::VirtualRoom);
    // An unknown name with false gives the virtual room.
    EXPECT_EQ(ChooseBackendKind(QStringLiteral("bogus"), false), BackendKind::VirtualRoom);
}

TEST(VelkBackend, PortAudioListsDevicesAndRefusesOneThatDoesNotExist)
{
    app();
    const Status selected = SelectBackend(BackendKind::PortAudio);
    // Needs PortAudio itself to start, and prints the message if it does not.
    ASSERT_TRUE(selected.isOK()) << selected.error().toStdString();
    EXPECT_EQ(CurrentBackend(), BackendKind::PortAudio);
    EXPECT_EQ(BackendName(), QStringLiteral("PortAudio"));
    const auto devices = ListDevices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // Each device's index equals its position in the list, and every listed device has at
        // least two input and two output channels.
        EXPECT_EQ(devices[i].index, static_cast<int>(i));
        EXPECT_GE(devices[i].maxInputChannels, 2);
        EXPECT_GE(devices[i].maxOutputChannels, 2);
    }
    // Three past the last index, so no device has it. The error names it as wave device N.
    const int missing = static_cast<int>(devices.size()) + 3;
    const std::vector<std::int16_t> x(100, 0);
    const Status play = PlayOutPrep(1, missing, 48000, x.data(), x.data(), 100);
    EXPECT_FALSE(play.isOK());
    EXPECT_TRUE(play.error().contains(QStringLiteral("wave device %1").arg(missing))) << play.error().toStdString();
    EXPECT_FALSE(RecInPrep(1, missing, 48000, 100).isOK());
    EXPECT_FALSE(IsRunActive());

    // Back on the virtual room, the name changes and exactly one device is listed.
    ASSERT_TRUE(SelectBackend(BackendKind::VirtualRoom).isOK());
    EXPECT_EQ(BackendName(), QStringLiteral("Virtual loop-back room"));
    ASSERT_EQ(ListDevices().size(), 1u);
}

} // namespace
