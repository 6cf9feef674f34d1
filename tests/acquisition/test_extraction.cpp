// Recording-to-impulse extraction, end to end through the virtual room:
// the played buffers go through the room's pure renderer, the recording
// through the extraction, and the impulses, the delay and the
// reverberation that the measurement window computes from them are
// checked against what the room was set to. Also the level meter's
// readings and traces.

#include "acquisition/AcquisitionState.h"
#include "PlayBuffers.h"
#include "acquisition/Extraction.h"
#include "acquisition/LevelMeter.h"
#include "acquisition/TestSignals.h"

#include "analysis/Recalculate.h"
#include "document/HandOver.h"
#include "document/MeasurementDocument.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "document/TestSignalKinds.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/velk/VirtualRoom.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

namespace {

using Acquisition::Variant;

const char* variantName(Variant v)
{
    switch (v) {
    case Variant::LongFullRange:
        return "LongFull";
    case Variant::ShortFullRange:
        return "ShortFull";
    case Variant::LongLowFrequency:
        return "LongLow";
    case Variant::ShortLowFrequency:
        return "ShortLow";
    }
    return "?";
}

Velk::VirtualRoomSettings anechoic(int latency)
{
    Velk::VirtualRoomSettings s;
    s.room = Velk::VirtualRoomSettings::Room::Anechoic;
    s.delayMs = 10.0;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    s.latencyFrames = latency;
    return s;
}

struct Recording {
    std::vector<float> mic = std::vector<float>(393217, 0.0f);
    std::vector<float> ref = std::vector<float>(393217, 0.0f);
    std::vector<std::int16_t> micImpulse = std::vector<std::int16_t>(Module1::HandOverImpulseLength);
    std::vector<std::int16_t> refImpulse = std::vector<std::int16_t>(Module1::HandOverImpulseLength);
    Acquisition::ExtractionResult result;
};

// Plays the variant's buffers of `kind` through the room and extracts.
void measure(Recording& run, Variant v, int kind, int rate, const Velk::VirtualRoomSettings& room,
             const Acquisition::SplCalibration& spl = {})
{
    ASSERT_NE(Zyl::BuildTestSignals(rate, kind).outcome, Zyl::TestSignalOutcome::Refused);
    const std::int16_t* first = nullptr;
    const std::int16_t* second = nullptr;
    ZylTest::PlayBuffers(v, first, second);
    const int count = Acquisition::RecordCount(v);
    ASSERT_TRUE(
        Velk::RenderRoomRecording(room, rate, first, second, count, run.ref.data(), run.mic.data(), count).isOK());
    Acquisition::ExtractionParameters p;
    p.variant = v;
    p.sampleRate = rate;
    p.signalType = kind;
    p.spl = spl;
    run.result =
        Acquisition::ExtractImpulses(run.mic.data(), run.ref.data(), p, run.micImpulse.data(), run.refImpulse.data());
}

int peakIndex(const std::vector<std::int16_t>& x, int n)
{
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (std::abs(x[static_cast<std::size_t>(i)]) > std::abs(x[static_cast<std::size_t>(best)]))
            best = i;
    return best;
}

struct DelayCase {
    Variant variant;
    int kind;
    int rate;
    int latency;
};

std::string delayCaseName(const ::testing::TestParamInfo<DelayCase>& info)
{
    const DelayCase& c = info.param;
    return std::string(variantName(c.variant)) + (c.kind == 0 ? "Mls" : "Sweep") + std::to_string(c.rate) + "Latency" +
           std::to_string(c.latency);
}

class ExtractionDelay : public ::testing::TestWithParam<DelayCase> {};

// Both impulses peak `pre` samples in, nothing is left past M, and the
// delay is the room's acoustic delay whatever the card's latency:
// exactly at the full rate, within one decimated sample (of 480/64 or
// 441/64) at low frequency.
TEST_P(ExtractionDelay, PeaksAtPreAndDelayIsAcoustic)
{
    const DelayCase c = GetParam();
    Recording run;
    measure(run, c.variant, c.kind, c.rate, anechoic(c.latency));
    ASSERT_TRUE(run.result.ok());
    const int m = Acquisition::ImpulseLength(c.variant);
    const int pre = Acquisition::PreSamples(c.variant, c.rate);
    EXPECT_EQ(pre,
              Acquisition::IsLowFrequency(c.variant) ? (c.rate == 48000 ? 38 : 34) : (c.rate == 48000 ? 2400 : 2205));
    EXPECT_EQ(peakIndex(run.micImpulse, m), pre);
    EXPECT_EQ(peakIndex(run.refImpulse, m), pre);
    // A low-frequency impulse is band-limited to about 100 Hz at 750 Hz:
    // its peak is well below the full-range 30000.
    EXPECT_GT(std::abs(run.micImpulse[static_cast<std::size_t>(pre)]),
              Acquisition::IsLowFrequency(c.variant) ? 2000 : 12000);
    for (std::size_t i = static_cast<std::size_t>(m); i < run.micImpulse.size(); ++i) {
        ASSERT_EQ(run.micImpulse[i], 0) << i;
        ASSERT_EQ(run.refImpulse[i], 0) << i;
    }
    const int acoustic = Zyl::RoundHalfEven(0.010 * c.rate);
    // Each decimated position is whole, so the rule's result lies within
    // 1.5 of the true delay; at 48 kHz (480 / 64 = 7.5) within 1.
    if (Acquisition::IsLowFrequency(c.variant))
        EXPECT_NEAR(run.result.sampleDelay, acoustic / 64.0, c.rate == 48000 ? 1.0 : 1.5);
    else
        EXPECT_EQ(run.result.sampleDelay, acoustic);
}

std::vector<DelayCase> delayCases()
{
    std::vector<DelayCase> out;
    const Variant all[] = {Variant::LongFullRange, Variant::ShortFullRange, Variant::LongLowFrequency,
                           Variant::ShortLowFrequency};
    // Grouped by kind and rate, so the buffers are built once per group.
    for (int kind : {0, 1})
        for (Variant v : all)
            for (int latency : {0, 700, 3000})
                out.push_back({v, kind, 48000, latency});
    for (int kind : {0, 1})
        for (Variant v : all)
            out.push_back({v, kind, 44100, 700});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Matrix, ExtractionDelay, ::testing::ValuesIn(delayCases()), delayCaseName);

// The SPL of a calibrated measurement, by variant: full range both bands,
// low frequency the low band only; the length corrections 9.03 dB (long),
// 0 (short full range) and 3.01 dB (short low frequency).
TEST(ExtractionSpl, ReferredToTheCalibrationWithTheVariantsCorrection)
{
    struct Case {
        Variant v;
        double correction;
    } cases[] = {{Variant::LongFullRange, 10 * std::log10(8.0)},
                 {Variant::ShortFullRange, 0.0},
                 {Variant::LongLowFrequency, 10 * std::log10(8.0)},
                 {Variant::ShortLowFrequency, 10 * std::log10(2.0)}};
    Acquisition::SplCalibration spl{true, 94.0f, 120.0f, 100.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(variantName(c.v));
        Recording run;
        measure(run, c.v, 0, 48000, anechoic(128), spl);
        ASSERT_TRUE(run.result.ok());
        const bool low = Acquisition::IsLowFrequency(c.v);
        EXPECT_EQ(run.result.averageSplSet, !low);
        EXPECT_TRUE(run.result.lowAverageSplSet);
        EXPECT_NEAR(run.result.lowAverageSPL, 94.0 + run.result.measuredLowBandLevel - 100.0 - c.correction, 1e-3);
        if (!low) {
            EXPECT_NEAR(run.result.averageSPL, 94.0 + run.result.measuredBandLevel - 120.0 - c.correction, 1e-3);
        }
        EXPECT_FLOAT_EQ(Module1::MeasuredLowBandLevel[0], run.result.measuredLowBandLevel);
    }
    // Uncalibrated: nothing is measured.
    Recording run;
    measure(run, Variant::ShortFullRange, 0, 48000, anechoic(128));
    EXPECT_FALSE(run.result.averageSplSet);
    EXPECT_FALSE(run.result.lowAverageSplSet);
}

// A recorded value outside the 16-bit range is a conversion failure; the
// samples of an older, longer run past this run's frames are not part of
// it, so they neither fail the conversion nor change the impulses.
TEST(ExtractionInput, OverflowFailsAndStaleTailIsIgnored)
{
    Recording clean;
    measure(clean, Variant::ShortFullRange, 0, 48000, anechoic(700));
    ASSERT_TRUE(clean.result.ok());

    Recording stale;
    stale.mic = clean.mic;
    stale.ref = clean.ref;
    std::fill(stale.mic.begin() + 49152, stale.mic.end(), 40000.0f);
    std::fill(stale.ref.begin() + 49152, stale.ref.end(), -40000.0f);
    Acquisition::ExtractionParameters p;
    p.variant = Variant::ShortFullRange;
    p.sampleRate = 48000;
    p.recordedFrames = 49152;
    stale.result = Acquisition::ExtractImpulses(stale.mic.data(), stale.ref.data(), p, stale.micImpulse.data(),
                                                stale.refImpulse.data());
    ASSERT_TRUE(stale.result.ok());
    EXPECT_EQ(stale.micImpulse, clean.micImpulse);
    EXPECT_EQ(stale.refImpulse, clean.refImpulse);

    stale.mic[100] = 32768.0f;
    const auto r = Acquisition::ExtractImpulses(stale.mic.data(), stale.ref.data(), p, stale.micImpulse.data(),
                                                stale.refImpulse.data());
    EXPECT_EQ(r.status, Acquisition::ExtractionResult::Status::ConversionOverflow);
}

// A unit path reads 30000 at its peak in every variant: the decimated
// ones are brought to the full-range scale, whatever the signal, the
// card's rate and the delay's fraction of a decimated sample.
TEST(ExtractionScale, UnitPathReadsThirtyThousandInEveryVariant)
{
    for (Variant v : {Variant::ShortFullRange, Variant::ShortLowFrequency, Variant::LongLowFrequency})
        for (const Zyl::TestSignalKindInfo& signal : Zyl::kTestSignalKinds)
            for (int rate : {44100, 48000})
                for (int latency : {0, 24, 56}) {
                    const int kind = signal.code;
                    SCOPED_TRACE(testing::Message()
                                 << variantName(v) << " kind " << kind << " at " << rate << " latency " << latency);
                    Velk::VirtualRoomSettings unit = anechoic(latency);
                    unit.delayMs = 0.0;
                    unit.referenceGain = 1.0;
                    Recording run;
                    measure(run, v, kind, rate, unit);
                    ASSERT_TRUE(run.result.ok());
                    const int n = Acquisition::ImpulseLength(v);
                    const int peak = std::abs(run.refImpulse[static_cast<std::size_t>(peakIndex(run.refImpulse, n))]);
                    EXPECT_GE(peak, 28400);
                    EXPECT_LE(peak, 30020);
                }
}

// The long low-frequency sweep's reference is rebuilt as it was played:
// its filtered period equals the played period filtered the same way.
TEST(ExtractionInput, LongLowSweepReferenceIsThePlayedSweep)
{
    Recording run;
    measure(run, Variant::LongLowFrequency, 1, 48000, anechoic(0));
    ASSERT_TRUE(run.result.ok());
    std::vector<std::int16_t> played(Module1::LongLowSignal.begin(), Module1::LongLowSignal.begin() + 262144);
    Dovrin::Filter(played.data(), 100.0f, 18, 1, 48000);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), Module1::TwoPeriodSignal.begin()));
}

// Samples of the delay rule at low frequency: D / 64 is not whole
// (390.625, 62.5), and the sum is rounded half to even.
TEST(ExtractionDelayRule, LowFrequencyRoundsHalfToEven)
{
    EXPECT_EQ(Acquisition::SampleDelayOf(Variant::ShortLowFrequency, 100, 155), 8); // 7.5 -> 8
    EXPECT_EQ(Acquisition::SampleDelayOf(Variant::ShortLowFrequency, 100, 154), 8); // 8.5 -> 8
    EXPECT_EQ(Acquisition::SampleDelayOf(Variant::LongLowFrequency, 200, 583), 8);  // 7.625
    EXPECT_EQ(Acquisition::SampleDelayOf(Variant::LongFullRange, 2400, 2400), 30000);
    EXPECT_EQ(Acquisition::SampleDelayOf(Variant::ShortFullRange, 2400, 2900), 4500);
}

TEST(NewMeasurementName, NumberWithSignPlaceAndLowFrequencyMark)
{
    EXPECT_EQ(Acquisition::NewMeasurementName(QStringLiteral("/work/zyl"), 7, false),
              QStringLiteral("/work/zyl/NewTest_ 7.zyl"));
    EXPECT_EQ(Acquisition::NewMeasurementName(QStringLiteral("/work/zyl/"), 8, true),
              QStringLiteral("/work/zyl/NewTest_ 8.LF.zyl"));
}

// -- reverberation of the measured impulse against the room's own --

struct RtBands {
    std::vector<float> hz, ms;
};

RtBands rtOf(const std::vector<std::int16_t>& impulse, int rate, int finishMs)
{
    MeasurementDocument doc;
    std::copy_n(impulse.begin(), MeasurementDocument::SampleCount, doc.SystemSamples.begin());
    doc.FormSampleFrequency = rate;
    doc.FormDownSampleFactor = 1;
    doc.RTControlMode = 3;
    doc.FormConfig.RTStart = 50;
    doc.FormConfig.RTFinish = finishMs;
    Analysis::RecalculateRT(doc);
    RtBands out;
    const CurveRecord& c = doc.RTCurves[1];
    for (int b = 0; b < c.PointCount; ++b)
        if (c.X[static_cast<std::size_t>(b)] >= 499.0f && c.X[static_cast<std::size_t>(b)] <= 4001.0f) {
            out.hz.push_back(c.X[static_cast<std::size_t>(b)]);
            out.ms.push_back(c.Level[static_cast<std::size_t>(b)]);
        }
    return out;
}

// The room's microphone path as a stored impulse with the measured
// impulse's peak, at 50 ms: the same 16-bit resolution as the measurement.
std::vector<std::int16_t> roomImpulse(const Velk::VirtualRoomSettings& room, int rate, double peakLevel)
{
    Velk::RoomResponses r;
    EXPECT_TRUE(Velk::ComputeRoomResponses(room, rate, r).isOK());
    std::size_t peak = 0;
    for (std::size_t i = 0; i < r.microphone.size(); ++i)
        if (std::fabs(r.microphone[i]) > std::fabs(r.microphone[peak]))
            peak = i;
    std::vector<std::int16_t> out(MeasurementDocument::SampleCount, 0);
    const double scale = peakLevel / std::fabs(r.microphone[peak]);
    const auto pre = static_cast<std::ptrdiff_t>(Acquisition::PreSamples(Variant::LongFullRange, rate));
    for (std::size_t i = 0; i < r.microphone.size(); ++i) {
        const std::ptrdiff_t j = pre + static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(peak);
        if (j >= 0 && j < static_cast<std::ptrdiff_t>(out.size()))
            out[static_cast<std::size_t>(j)] = Zyl::SaturateToInt16(r.microphone[i] * scale);
    }
    return out;
}

struct RtCase {
    Variant variant;
    int kind;
    double rt60;
    int finishMs = 200;          // end of the fit
    double microphoneGain = 0.5; // the room's, linear
    double bandTolerance = 0.02; // relative, per band
};

std::string rtCaseName(const ::testing::TestParamInfo<RtCase>& info)
{
    return std::string(variantName(info.param.variant)) + (info.param.kind == 0 ? "Mls" : "Sweep") +
           std::to_string(static_cast<int>(info.param.rt60 * 1000)) + "ms";
}

class ExtractionReverberation : public ::testing::TestWithParam<RtCase> {};

// RT/60 (50 to 200 ms) per third-octave band from 500 Hz to 4 kHz within
// 2 % of the same analysis of the room's own response, and the mean over
// those bands within 5 % of the room's setting.
TEST_P(ExtractionReverberation, MatchesTheRoomsOwnResponse)
{
    const RtCase c = GetParam();
    Velk::VirtualRoomSettings room;
    room.room = Velk::VirtualRoomSettings::Room::Synthetic;
    room.rt60Seconds = c.rt60;
    // The reverberant room these figures were set for: its tail keeps its
    // full energy, and no modes.
    room.directToReverberantDb = Velk::UnscaledDirectToReverberantDb(c.rt60);
    room.modes.clear();
    room.referenceNoiseRms = 0.0;
    room.microphoneNoiseRms = 0.0;
    room.latencyFrames = 700;
    room.microphoneGain = c.microphoneGain;
    Recording run;
    measure(run, c.variant, c.kind, 48000, room);
    ASSERT_TRUE(run.result.ok());
    const RtBands measured = rtOf(run.micImpulse, 48000, c.finishMs);
    const RtBands own = rtOf(roomImpulse(room, 48000, 30000.0), 48000, c.finishMs);
    ASSERT_EQ(measured.ms.size(), 10u);
    ASSERT_EQ(own.ms.size(), measured.ms.size());
    double sum = 0.0;
    for (std::size_t b = 0; b < own.ms.size(); ++b) {
        SCOPED_TRACE(testing::Message() << own.hz[b] << " Hz");
        EXPECT_GT(own.ms[b], 0.0f);
        EXPECT_NEAR(measured.ms[b], own.ms[b], c.bandTolerance * own.ms[b]);
        sum += measured.ms[b];
    }
    const double mean = sum / static_cast<double>(own.ms.size());
    EXPECT_NEAR(mean, 1000.0 * c.rt60, 0.05 * 1000.0 * c.rt60);
    if (std::getenv("ZYL_PRINT_RT")) {
        for (std::size_t b = 0; b < own.ms.size(); ++b)
            std::printf("%s %6.0f Hz measured %6.1f own %6.1f (%+.2f %%)\n", rtCaseName({c, 0}).c_str(), own.hz[b],
                        measured.ms[b], own.ms[b], 100.0 * (measured.ms[b] - own.ms[b]) / own.ms[b]);
        std::printf("%s mean %.1f ms\n", rtCaseName({c, 0}).c_str(), mean);
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, ExtractionReverberation,
                         ::testing::Values(RtCase{Variant::LongFullRange, 0, 0.5},
                                           RtCase{Variant::LongFullRange, 1, 0.5},
                                           RtCase{Variant::ShortFullRange, 1, 0.5},
                                           // The short sequence (0.68 s) reads a
                                           // 0.5 s room 2 to 4.5 % short; a 0.2 s
                                           // room's own 16-bit response is below
                                           // its resolution by 200 ms, so that
                                           // room is fitted to 150 ms, at a gain
                                           // that keeps the measured tail above it.
                                           RtCase{Variant::ShortFullRange, 0, 0.2, 150, 2.0, 0.05},
                                           RtCase{Variant::ShortFullRange, 0, 0.5, 200, 0.5, 0.05}),
                         rtCaseName);

// -- the virtual room as a room --

// A 16-bit mono WAV file of `h` (values in -1..1).
void writeWav16(const QString& path, int rate, const std::vector<double>& h)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const auto frames = static_cast<std::uint32_t>(h.size());
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            char c = char(v >> (8 * i));
            f.write(&c, 1);
        }
    };
    auto u16 = [&](std::uint32_t v) {
        for (int i = 0; i < 2; ++i) {
            char c = char(v >> (8 * i));
            f.write(&c, 1);
        }
    };
    f.write("RIFF", 4);
    u32(36 + frames * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(frames * 2);
    for (double v : h)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::nearbyint(v * 32767.0))));
}

Velk::VirtualRoomSettings quietRoom(Velk::VirtualRoomSettings::Room kind)
{
    Velk::VirtualRoomSettings s;
    s.room = kind;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    s.latencyFrames = 700;
    return s;
}

// A measured response stored quietly (peak 0.02 in a 16-bit file) and far
// more reverberant than the synthetic room (as much energy after the direct
// sound as in it) is scaled to a peak of 1 after reading and then by what
// it records: at the default gains no test signal through it records above
// -6 dB re 15000, the short sequence within 2 dB of that, and its
// impulse's tail stays above the 16-bit resolution.
TEST(VirtualRoomAsARoom, MeasuredResponseRecordsAtMostMinusSixDecibels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int rate = 48000;
    std::vector<double> h(static_cast<std::size_t>(rate) / 2, 0.0);
    h[480] = 1.0;
    std::mt19937 gen(3);
    std::normal_distribution<double> g(0.0, 1.0);
    const double a = std::sqrt(2.0 * std::log(1000.0) / (0.4 * rate)); // tail energy 1, RT 0.4 s
    for (std::size_t n = 600; n < h.size(); ++n)
        h[n] = a * std::exp(-std::log(1000.0) * static_cast<double>(n - 480) / (0.4 * rate)) * g(gen);
    for (double& v : h)
        v *= 0.02;
    const QString path = dir.filePath(QStringLiteral("room.wav"));
    writeWav16(path, rate, h);

    Velk::VirtualRoomSettings measured = quietRoom(Velk::VirtualRoomSettings::Room::Measured);
    measured.wavPath = path;
    Recording wav;
    measure(wav, Variant::ShortFullRange, 0, rate, measured);
    ASSERT_TRUE(wav.result.ok());
    const float recorded =
        Acquisition::ChannelPeak(wav.mic.data(), Acquisition::RecordCount(Variant::ShortFullRange), 0, 262144);
    EXPECT_LE(Acquisition::PeakLevelDb(recorded), -6.02 + 0.1);
    EXPECT_GE(Acquisition::PeakLevelDb(recorded), -6.02 - 2.0);
    // 200 ms on, 45 dB below the peak, the tail still reads above the
    // rounding of the 16-bit impulse.
    const int pre = Acquisition::PreSamples(Variant::ShortFullRange, rate);
    double tail = 0.0;
    for (int i = pre + 9600; i < pre + 9600 + 480; ++i)
        tail += std::abs(wav.micImpulse[static_cast<std::size_t>(i)]);
    EXPECT_GT(tail / 480.0, 1.0);
}

// An acoustic delay of 480.5 samples is delayed by interpolation: the two
// samples either side share the peak (within 5 % of each other), and the
// delay reads 480, the half rounded to even.
TEST(VirtualRoomAsARoom, FractionalDelayIsInterpolated)
{
    Velk::VirtualRoomSettings room = quietRoom(Velk::VirtualRoomSettings::Room::Anechoic);
    room.delayMs = 480.5 / 48.0;
    Recording run;
    measure(run, Variant::ShortFullRange, 0, 48000, room);
    ASSERT_TRUE(run.result.ok());
    const int m = Acquisition::ImpulseLength(Variant::ShortFullRange);
    const int pre = Acquisition::PreSamples(Variant::ShortFullRange, 48000);
    std::vector<int> magnitudes;
    for (int i = 0; i < m; ++i)
        magnitudes.push_back(std::abs(run.micImpulse[static_cast<std::size_t>(i)]));
    std::vector<int> sorted = magnitudes;
    std::sort(sorted.rbegin(), sorted.rend());
    EXPECT_GT(sorted[0], 5000);
    EXPECT_NEAR(double(sorted[1]) / sorted[0], 1.0, 0.05);
    EXPECT_GE(magnitudes[static_cast<std::size_t>(pre)], sorted[1]) << "the peak stays pre samples in";
    EXPECT_GE(magnitudes[static_cast<std::size_t>(pre) + 1], sorted[1]) << "and its twin follows it";
    EXPECT_EQ(run.result.sampleDelay, 480);
}

// -- level meter --

TEST(LevelMeter, VerdictsAndBoxTexts)
{
    struct Case {
        float peak;
        const char* caption;
        const char* box;
        std::int32_t boxColour;
        std::int32_t captionColour;
    } cases[] = {
        {15000.0f, "Over Load !", " 0", Zyl::Rgb(255, 0, 0), Zyl::Rgb(255, 0, 0)},
        {2668.0f, "Level OK ", "-14.9", Zyl::Rgb(192, 192, 192), Zyl::Rgb(0, 255, 0)},
        {2667.0f, "Level Low", "-15", Zyl::Rgb(192, 192, 192), Zyl::Rgb(255, 255, 255)},
        {0.0f, "Level Low", "-183.5", Zyl::Rgb(192, 192, 192), Zyl::Rgb(255, 255, 255)},
        {14500.0f, "Level OK ", "-.2", Zyl::Rgb(192, 192, 192), Zyl::Rgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        const auto r = Acquisition::TwoChannelReading(c.peak, false);
        EXPECT_EQ(r.caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(r.boxText, QString::fromLatin1(c.box));
        EXPECT_EQ(r.boxColour, c.boxColour);
        EXPECT_EQ(r.captionColour, c.captionColour);
    }
    // Channel 2's low text is plain number text, with the '.' of the other
    // channel's box under a comma locale too.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(Acquisition::TwoChannelReading(0.3f, true).boxText, QStringLiteral("-93.9"));
    EXPECT_EQ(Acquisition::TwoChannelReading(2667.0f, true).boxText, QStringLiteral("-15"));
    EXPECT_EQ(Acquisition::TwoChannelReading(2668.0f, true).boxText, QStringLiteral("-14.9"));
    QLocale::setDefault(QLocale::c());
    // Single channel: whole dB after " + " or " - ".
    EXPECT_EQ(Acquisition::SingleChannelReading(0.0f).boxText, QStringLiteral(" -  184"));
    EXPECT_EQ(Acquisition::SingleChannelReading(21200.0f).boxText, QStringLiteral(" +  3"));
    EXPECT_EQ(Acquisition::SingleChannelReading(21200.0f).caption, QStringLiteral("Over Load !"));
}

// Only the run's frames count: a loud older long run left past a short
// run's frames changes neither its peak nor its trace.
TEST(LevelMeter, ReadsOnlyTheRunsFrames)
{
    std::vector<float> buffer(393217, 30000.0f);
    for (int i = 0; i < 49152; ++i)
        buffer[static_cast<std::size_t>(i)] = (i % 64 == 0) ? 2000.0f : -1000.0f;
    EXPECT_FLOAT_EQ(Acquisition::ChannelPeak(buffer.data(), 49152, 0, 262144), 2000.0f);
    EXPECT_FLOAT_EQ(Acquisition::ChannelPeak(buffer.data(), 393216, 0, 262144), 30000.0f);
    EXPECT_FLOAT_EQ(Acquisition::ChannelPeak(buffer.data(), 49152, 500, 44100), 2000.0f);

    // A short run's recorded trace: every 64th value up to 31936.
    const auto trace = Acquisition::TraceSamples(buffer.data(), 49152, 64, 499);
    ASSERT_EQ(trace.size(), 499u);
    EXPECT_TRUE(std::all_of(trace.begin(), trace.end(), [](float s) { return s == 2000.0f; }));
    // Steps past the run stop the trace.
    EXPECT_EQ(Acquisition::TraceSamples(buffer.data(), 49152, 511, 499).size(), 96u);
}

} // namespace
