// Measured rooms through the virtual room at its default settings: rooms
// of known decay, written as WAV files, measured through the acquisition
// path (the room's renderer, then the extraction) with every signal kind of
// the kinds' table in each of the four variants. Nothing may reach full scale on either input, the
// loudest kind records near -6 dB re 15000 (the level check's "Level OK "),
// and the reverberation and clarity of the measured impulse are those of
// the same analysis of the file itself.

#include "PlayBuffers.h"
#include "acquisition/Extraction.h"
#include "acquisition/LevelMeter.h"
#include "acquisition/TestSignals.h"

#include "document/HandOver.h"
#include "document/MeasurementDocument.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "document/TestSignalKinds.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/velk/VirtualRoom.h"
#include "support/WavFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using Acquisition::Variant;

constexpr int kRate = 48000;

// A room of known decay: the direct sound (1) at 10 ms, then an
// exponentially decaying noise tail of reverberation time rt60 whose
// energy is `reverberantEnergy` times the direct sound's, until 100 dB
// down. The loop-back of a stereo file is the card's own response: a tap
// with a little ringing of its anti-aliasing filter.
struct WavRoom {
    const char* name;
    double rt60;
    double reverberantEnergy;
    bool stereo;
    // RT fit, ms after the onset: within the first 25 dB of the decay.
    int fitStartMs;
    int fitFinishMs;
};

const WavRoom kRooms[] = {
    {"DryMono", 0.4, 0.5, false, 10, 150},
    {"DryStereo", 0.4, 0.5, true, 10, 150},
    {"HallMono", 2.0, 4.0, false, 50, 800},
    {"HallStereo", 2.0, 4.0, true, 50, 800},
};

std::vector<double> roomResponse(const WavRoom& r, std::uint32_t seed)
{
    const int direct = kRate / 100;
    const auto length = static_cast<std::size_t>(direct + std::ceil(100.0 / 60.0 * r.rt60 * kRate));
    std::vector<double> h(length, 0.0);
    h[static_cast<std::size_t>(direct)] = 1.0;
    const double decay = std::log(1000.0) / r.rt60; // amplitude, per second
    const double a = std::sqrt(r.reverberantEnergy * 2.0 * decay / kRate);
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    for (std::size_t n = static_cast<std::size_t>(direct) + 1; n < length; ++n)
        h[n] = a * std::exp(-decay * static_cast<double>(n - static_cast<std::size_t>(direct)) / kRate) * g(gen);
    return h;
}

std::vector<double> loopBack()
{
    std::vector<double> h(200, 0.0);
    h[20] = 1.0;
    for (int k = 1; k < 40; ++k) {
        const double ring = 0.08 * std::pow(0.8, k) * (k % 2 ? -1.0 : 1.0);
        h[static_cast<std::size_t>(20 + k)] += ring;
        h[static_cast<std::size_t>(20 - std::min(k, 19))] += 0.25 * ring;
    }
    return h;
}

// The room as a 32-bit float WAV file at the test's rate.
bool writeFloatWav(const QString& path, const std::vector<std::vector<double>>& channels)
{
    std::vector<std::vector<float>> asFloat;
    for (const auto& c : channels)
        asFloat.emplace_back(c.begin(), c.end());
    return ZylTest::WriteFloatWav(path, kRate, asFloat);
}

struct Kind {
    Variant variant;
    const Zyl::TestSignalKindInfo* signal;
};

// Every signal kind of the table in every variant, kind by kind.
std::vector<Kind> allKinds()
{
    std::vector<Kind> out;
    for (const Zyl::TestSignalKindInfo& k : Zyl::kTestSignalKinds)
        for (Variant v :
             {Variant::LongFullRange, Variant::ShortFullRange, Variant::LongLowFrequency, Variant::ShortLowFrequency})
            out.push_back({v, &k});
    return out;
}

std::string kindName(const Kind& k)
{
    static const char* variants[4] = {"long", "short", "long LF", "short LF"};
    return std::string(variants[static_cast<int>(k.variant)]) + " " + std::string(k.signal->name);
}

struct Measured {
    float micPeak = 0.0f;
    float refPeak = 0.0f;
    std::vector<std::int16_t> micImpulse;
};

// One measurement of a kind through the room, as the acquisition window
// makes it: the recorded run's peaks (what the level check reads) and the
// microphone impulse.
Measured measure(const Kind& k, const Velk::VirtualRoomSettings& room)
{
    Measured out;
    EXPECT_NE(Zyl::BuildTestSignals(kRate, k.signal->code).outcome, Zyl::TestSignalOutcome::Refused);
    const std::int16_t* first = nullptr;
    const std::int16_t* second = nullptr;
    ZylTest::PlayBuffers(k.variant, first, second);
    const int count = Acquisition::RecordCount(k.variant);
    std::vector<float> mic(static_cast<std::size_t>(count) + 1), ref(mic.size());
    const Velk::Status s = Velk::RenderRoomRecording(room, kRate, first, second, count, ref.data(), mic.data(), count);
    EXPECT_TRUE(s.isOK()) << s.error().toStdString();
    out.micPeak = Acquisition::ChannelPeak(mic.data(), count, 0, count - 1);
    out.refPeak = Acquisition::ChannelPeak(ref.data(), count, 0, count - 1);
    out.micImpulse.assign(Module1::HandOverImpulseLength, 0);
    std::vector<std::int16_t> refImpulse(Module1::HandOverImpulseLength, 0);
    Acquisition::ExtractionParameters p;
    p.variant = k.variant;
    p.sampleRate = kRate;
    p.signalType = k.signal->code;
    const auto result =
        Acquisition::ExtractImpulses(mic.data(), ref.data(), p, out.micImpulse.data(), refImpulse.data());
    EXPECT_TRUE(result.ok());
    return out;
}

// The file's microphone path as a stored impulse: its peak at the measured
// impulse's place and at 30000, rounded to 16 bits as a measurement is.
std::vector<std::int16_t> fileImpulse(const std::vector<double>& h, int pre)
{
    std::size_t peak = 0;
    for (std::size_t i = 0; i < h.size(); ++i)
        if (std::fabs(h[i]) > std::fabs(h[peak]))
            peak = i;
    std::vector<std::int16_t> out(MeasurementDocument::SampleCount, 0);
    const double scale = 30000.0 / std::fabs(h[peak]);
    for (std::size_t i = 0; i < h.size(); ++i) {
        const auto j =
            static_cast<std::ptrdiff_t>(pre) + static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(peak);
        if (j >= 0 && j < static_cast<std::ptrdiff_t>(out.size()))
            out[static_cast<std::size_t>(j)] = Zyl::SaturateToInt16(static_cast<float>(h[i]) * scale);
    }
    return out;
}

// RT/60, C50, C80 and D50 in the third-octave bands at the octave centres
// 250 Hz to 4 kHz.
struct Acoustics {
    std::vector<float> rtMs, c50Db, c80Db, d50;
};

Acoustics acousticsOf(std::vector<std::int16_t> impulse, const WavRoom& room)
{
    impulse.resize(MeasurementDocument::SampleCount, 0);
    std::vector<float> x(64, 0.0f), rt(64, 0.0f), c50(64, 0.0f), c80(64, 0.0f), d50(64, 0.0f);
    const int pre = Zyl::RoundHalfEven(0.048 * kRate);
    Dovrin::ReverberationTime(impulse.data(), x.data(), rt.data(), kRate, pre, room.fitStartMs, room.fitFinishMs, 31,
                              16, 60.0f);
    Dovrin::RTClarity(impulse.data(), x.data(), c50.data(), kRate, pre, 31, 16, 50);
    Dovrin::RTClarity(impulse.data(), x.data(), c80.data(), kRate, pre, 31, 16, 80);
    Dovrin::RTDefinition(impulse.data(), x.data(), d50.data(), kRate, pre, 31, 16, 50);
    Acoustics a;
    for (int b = 0; b < 31; ++b)
        for (float centre : {250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f})
            if (std::fabs(x[static_cast<std::size_t>(b)] - centre) < 1.0f) {
                const auto i = static_cast<std::size_t>(b);
                a.rtMs.push_back(rt[i]);
                a.c50Db.push_back(c50[i]);
                a.c80Db.push_back(c80[i]);
                a.d50.push_back(d50[i]);
            }
    return a;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The measured impulse's figures against those of the file itself: RT
// within 1.5 % (median over the bands), each band's C50 and C80 within cDb
// and D50 within dPoints.
void expectAsTheFile(const Acoustics& measured, const Acoustics& own, double cDb, double dPoints)
{
    ASSERT_EQ(measured.rtMs.size(), 5u);
    ASSERT_EQ(own.rtMs.size(), 5u);
    std::vector<double> rtErrors;
    for (std::size_t b = 0; b < own.rtMs.size(); ++b) {
        ASSERT_GT(own.rtMs[b], 0.0f) << b;
        rtErrors.push_back(std::fabs(measured.rtMs[b] - own.rtMs[b]) / own.rtMs[b]);
        EXPECT_NEAR(measured.c50Db[b], own.c50Db[b], cDb) << "band " << b;
        EXPECT_NEAR(measured.c80Db[b], own.c80Db[b], cDb) << "band " << b;
        EXPECT_NEAR(measured.d50[b], own.d50[b], dPoints) << "band " << b;
    }
    EXPECT_LT(median(rtErrors), 0.015);
}

bool printing()
{
    return std::getenv("ZYL_PRINT_ROOMS") != nullptr;
}

class MeasuredRoom : public ::testing::TestWithParam<WavRoom> {
protected:
    static void SetUpTestSuite() { s_dir = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::unique_ptr<QTemporaryDir> s_dir;

    // The room's response written as `<name>.wav` in the suite's folder
    // (with the loop-back as its left channel where the room is stereo);
    // empty where it could not be.
    static QString roomFile(const WavRoom& r, const std::vector<double>& mic)
    {
        if (!s_dir->isValid())
            return QString();
        const QString path = s_dir->filePath(QString::fromLatin1(r.name) + QStringLiteral(".wav"));
        const bool written = r.stereo ? writeFloatWav(path, {loopBack(), mic}) : writeFloatWav(path, {mic});
        return written ? path : QString();
    }
};
std::unique_ptr<QTemporaryDir> MeasuredRoom::s_dir;

// Default settings but the room: default gains, noise and latency.
TEST_P(MeasuredRoom, NoKindClipsAndTheImpulseKeepsTheRoomsDecay)
{
    const WavRoom r = GetParam();
    const std::vector<double> mic = roomResponse(r, 11);
    const QString path = roomFile(r, mic);
    ASSERT_FALSE(path.isEmpty());
    Velk::VirtualRoomSettings room;
    room.room = Velk::VirtualRoomSettings::Room::Measured;
    room.wavPath = path;

    float loudest = 0.0f;
    for (const Kind& k : allKinds()) {
        SCOPED_TRACE(kindName(k));
        const Measured m = measure(k, room);
        loudest = std::max(loudest, m.micPeak);
        // Full scale is 32767 (saturated): nothing comes near, and the level
        // check never reads "Over Load !".
        EXPECT_LT(m.micPeak, 15000.0f);
        EXPECT_LT(m.refPeak, 15000.0f);
        EXPECT_NE(Acquisition::TwoChannelReading(m.micPeak, false).verdict, Acquisition::LevelVerdict::OverLoad);
        EXPECT_NE(Acquisition::TwoChannelReading(m.refPeak, true).verdict, Acquisition::LevelVerdict::OverLoad);
        if (printing())
            std::printf("%s %-15s mic %6.0f (%+5.1f dB) ref %6.0f\n", r.name, kindName(k).c_str(), m.micPeak,
                        Acquisition::PeakLevelDb(m.micPeak), m.refPeak);
        // Reverberation and clarity need the full rate and a period the
        // room has died away in: the full-range kinds, the short ones
        // (0.68 s) for the dry room only.
        if (Acquisition::IsLowFrequency(k.variant) || (k.variant == Variant::ShortFullRange && r.rt60 > 0.5))
            continue;
        const int pre = Acquisition::PreSamples(k.variant, kRate);
        const Acoustics measured = acousticsOf(m.micImpulse, r);
        const Acoustics own = acousticsOf(fileImpulse(mic, pre), r);
        expectAsTheFile(measured, own, 0.3, 1.0);
        if (printing())
            for (std::size_t b = 0; b < own.rtMs.size(); ++b)
                std::printf("   band %zu RT %7.1f / %7.1f ms (%+.2f %%)  C80 %+6.2f / %+6.2f dB\n", b, measured.rtMs[b],
                            own.rtMs[b], 100.0 * (measured.rtMs[b] - own.rtMs[b]) / own.rtMs[b], measured.c80Db[b],
                            own.c80Db[b]);
    }
    // The loudest kind sits near -6 dB re 15000, not far below it either.
    EXPECT_NEAR(Acquisition::PeakLevelDb(loudest), -6.02, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Rooms, MeasuredRoom, ::testing::ValuesIn(kRooms),
                         [](const auto& info) { return std::string(info.param.name); });

// A room whose reverberant sound carries 16 times the direct sound's energy:
// at default gains its impulse peaks near 750 of 32767, as the program's own
// measurements do, so the tail within the default fit (50 to 200 ms) comes
// within 20 dB of one step of the samples and then rounds to zeros. Its
// reverberation, clarity and definition are still those of the same room
// analysed at full scale.
TEST_F(MeasuredRoom, QuietImpulseReadsAsAtFullScale)
{
    const WavRoom r{"LiveMono", 0.4, 16.0, false, 50, 200};
    const std::vector<double> mic = roomResponse(r, 11);
    const QString path = roomFile(r, mic);
    ASSERT_FALSE(path.isEmpty());
    Velk::VirtualRoomSettings room;
    room.room = Velk::VirtualRoomSettings::Room::Measured;
    room.wavPath = path;
    room.noiseSeed = 3;
    for (const Zyl::TestSignalKindInfo& signal : Zyl::kTestSignalKinds) {
        const Kind k{Variant::LongFullRange, &signal};
        SCOPED_TRACE(kindName(k));
        const Measured m = measure(k, room);
        int level = 0;
        for (std::int16_t v : m.micImpulse)
            level = std::max(level, std::abs(static_cast<int>(v)));
        EXPECT_GT(level, 247);
        EXPECT_LT(level, 2008);
        const Acoustics measured = acousticsOf(m.micImpulse, r);
        const Acoustics own = acousticsOf(fileImpulse(mic, Acquisition::PreSamples(k.variant, kRate)), r);
        expectAsTheFile(measured, own, 0.2, 0.5);
    }
}

} // namespace

namespace {

// RT/60, C50, C80 and D80 in every third from 125 Hz to 8 kHz.
struct Thirds {
    std::vector<float> hz, rtMs, c50Db, c80Db, d80;
};

Thirds thirdsOf(std::vector<std::int16_t> impulse, const WavRoom& room)
{
    impulse.resize(MeasurementDocument::SampleCount, 0);
    std::vector<float> x(31), rt(31), c50(31), c80(31), d80(31);
    const int pre = Zyl::RoundHalfEven(0.048 * kRate);
    Dovrin::ReverberationTime(impulse.data(), x.data(), rt.data(), kRate, pre, room.fitStartMs, room.fitFinishMs, 31,
                              16, 60.0f);
    Dovrin::RTClarity(impulse.data(), x.data(), c50.data(), kRate, pre, 31, 16, 50);
    Dovrin::RTClarity(impulse.data(), x.data(), c80.data(), kRate, pre, 31, 16, 80);
    Dovrin::RTDefinition(impulse.data(), x.data(), d80.data(), kRate, pre, 31, 16, 80);
    Thirds t;
    for (std::size_t b = 0; b < 31; ++b)
        if (x[b] > 124.0f && x[b] < 8001.0f) {
            t.hz.push_back(x[b]);
            t.rtMs.push_back(rt[b]);
            t.c50Db.push_back(c50[b]);
            t.c80Db.push_back(c80[b]);
            t.d80.push_back(d80[b]);
        }
    return t;
}

} // namespace

// The room's microphone noise raised far above its default (2), as a real
// room's background noise is: in every third the measured impulse either
// gives no value (C and D alike) or one near that of the room analysed at
// full scale without noise (RT and clarity each by its own rule); a wild value is
// worse than none. At 800 most thirds still give one; at 1200 the tail
// starts within some 15 dB of the noise in many thirds.
TEST_F(MeasuredRoom, RecordingNoiseGivesTheRoomsValuesOrNone)
{
    const WavRoom r{"NoisyHall", 0.95, 4.0, false, 50, 200};
    const std::vector<double> mic = roomResponse(r, 17);
    const QString path = roomFile(r, mic);
    ASSERT_FALSE(path.isEmpty());
    // A long sequence, as a room's reverberation is measured.
    const Kind longSequence{Variant::LongFullRange, &Zyl::kTestSignalKinds[Zyl::MaximumLengthSequence]};
    const Thirds own = thirdsOf(fileImpulse(mic, Acquisition::PreSamples(longSequence.variant, kRate)), r);
    for (double noiseRms : {800.0, 1200.0}) {
        SCOPED_TRACE(::testing::Message() << "noise " << noiseRms);
        Velk::VirtualRoomSettings room;
        room.room = Velk::VirtualRoomSettings::Room::Measured;
        room.wavPath = path;
        room.noiseSeed = 5;
        room.microphoneNoiseRms = noiseRms;
        const Thirds got = thirdsOf(measure(longSequence, room).micImpulse, r);
        int read = 0;
        for (std::size_t b = 0; b < got.hz.size(); ++b) {
            SCOPED_TRACE(::testing::Message() << got.hz[b] << " Hz");
            if (printing())
                std::printf("noise %g %6g Hz RT %7.1f / %7.1f  C80 %6.2f / %6.2f  D80 %5.1f\n", noiseRms, got.hz[b],
                            got.rtMs[b], own.rtMs[b], got.c80Db[b], own.c80Db[b], got.d80[b]);
            ASSERT_GT(own.rtMs[b], 0.0f);
            EXPECT_EQ(got.c80Db[b] == 0.0f, got.d80[b] == 0.0f);
            if (got.c80Db[b] != 0.0f) {
                EXPECT_NEAR(got.c80Db[b], own.c80Db[b], 3.0);
            }
            if (got.rtMs[b] != 0.0f) {
                ++read;
                EXPECT_GT(got.rtMs[b], 0.5f * own.rtMs[b]);
                EXPECT_LT(got.rtMs[b], 2.0f * own.rtMs[b]);
            }
        }
        if (noiseRms < 1000.0) {
            EXPECT_GE(4 * read, 3 * static_cast<int>(got.hz.size()));
        }
    }
}

// A sweep's impulse carries far more of the recording's noise ahead of its
// direct sound than a sequence's: with the microphone noise raised, the
// direct sound stands less than 30 dB over the noise before it, and the
// clarity boundaries are still counted from the sound, not from the noise.
// Every third gives C50 and C80 near those of the room without noise, or
// none; most give one.
TEST_F(MeasuredRoom, SweepsWithRaisedNoiseCountClarityFromTheSound)
{
    const WavRoom r{"SmallRoom", 0.5, 1.0, false, 50, 200};
    const std::vector<double> mic = roomResponse(r, 23);
    const QString path = roomFile(r, mic);
    ASSERT_FALSE(path.isEmpty());
    const Zyl::TestSignalKindInfo& sweep = Zyl::kTestSignalKinds[Zyl::SweptSine];
    struct Run {
        Variant variant;
        double noiseRms;
        double given; // share of the thirds with a C80, at least
    };
    for (const Run run : {Run{Variant::ShortFullRange, 200.0, 0.8}, Run{Variant::LongFullRange, 800.0, 0.45}}) {
        const Kind k{run.variant, &sweep};
        SCOPED_TRACE(::testing::Message() << kindName(k) << ", noise " << run.noiseRms);
        const Thirds own = thirdsOf(fileImpulse(mic, Acquisition::PreSamples(k.variant, kRate)), r);
        Velk::VirtualRoomSettings room;
        room.room = Velk::VirtualRoomSettings::Room::Measured;
        room.wavPath = path;
        room.noiseSeed = 9;
        room.microphoneNoiseRms = run.noiseRms;
        const Thirds got = thirdsOf(measure(k, room).micImpulse, r);
        int given = 0;
        for (std::size_t b = 0; b < got.hz.size(); ++b) {
            SCOPED_TRACE(::testing::Message() << got.hz[b] << " Hz");
            if (printing())
                std::printf("%s noise %g %6g Hz C50 %6.2f / %6.2f  C80 %6.2f / %6.2f\n", kindName(k).c_str(),
                            run.noiseRms, got.hz[b], got.c50Db[b], own.c50Db[b], got.c80Db[b], own.c80Db[b]);
            ASSERT_NE(own.c80Db[b], 0.0f);
            given += got.c80Db[b] != 0.0f ? 1 : 0;
            if (got.c50Db[b] != 0.0f) {
                EXPECT_NEAR(got.c50Db[b], own.c50Db[b], 3.0);
            }
            if (got.c80Db[b] != 0.0f) {
                EXPECT_NEAR(got.c80Db[b], own.c80Db[b], 3.0);
            }
        }
        EXPECT_GE(given, run.given * static_cast<double>(got.hz.size()));
    }
}
