// The test-signal builder: the sequences, the buffer layout, what a
// rebuild is decided on, and what a refused request leaves.

#include "acquisition/TestSignals.h"

#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Fft.h"
#include "platform/velk/TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Zyl::BuildTestSignals;
using Zyl::TestSignalOutcome;

// Maps a sequence bit to the sample value the builder writes: bit 1 becomes -15000 and bit 0
// becomes +15000.
std::int16_t sampleOf(std::int16_t bit)
{
    return bit ? -15000 : 15000;
}

// The parameter is the sequence order; one period is 2^order - 1 bits long.
class Sequence : public ::testing::TestWithParam<int> {};

// Periodic autocorrelation of the +-1 sequence is two-valued (L at lag 0,
// -1 elsewhere) exactly when its DFT over one period has |S(0)|^2 = 1 and
// |S(k)|^2 = L + 1 for every other k: checked that way, in O(L log L).
TEST_P(Sequence, HasFullPeriodAndTwoValuedAutocorrelation)
{
    const int order = GetParam();
    const int len = (1 << order) - 1;
    // SequenceBits returns bits 0 through n, one more than n, as the next assert checks. For order
    // 10, L = 1023, so the call asks for 2056 and gets 2057 bits, which covers two full periods.
    const auto bits = Zyl::SequenceBits(order, 2 * len + order);
    ASSERT_EQ(static_cast<int>(bits.size()), 2 * len + order + 1);
    // Period L: every bit equals the bit L positions later.
    for (int i = 0; i + len < static_cast<int>(bits.size()); ++i)
        ASSERT_EQ(bits[i + len], bits[i]) << i;
    // No shorter period: every prime factor of L leaves a shorter candidate.
    for (int p = 2; p <= len; ++p) {
        // Every divisor p is tried, not just the primes. For order 12, L = 4095 = 3·3·5·7·13,
        // which gives candidates such as 1365 and 819; p = L tests for a constant sequence.
        if (len % p != 0)
            continue;
        const int shorter = len / p;
        bool repeats = true;
        // Compares only the first L positions, so it reads bits up to index L + shorter, which
        // lies within the generated range.
        for (int i = 0; i < len && repeats; ++i)
            repeats = bits[i + shorter] == bits[i];
        EXPECT_FALSE(repeats) << "period " << shorter;
    }

    // A length-L transform of the ±1 values; bit 1 maps to -1, the same sign convention as
    // sampleOf.
    Dovrin::fftw::ComplexFft f(len);
    for (int i = 0; i < len; ++i)
        f.data()[i] = bits[i] ? -1.0 : 1.0;
    f.forward();
    // S(0) is the sum of all ±1 values, so |S(0)|^2 = 1 means the counts of ones and zeros differ
    // by exactly one.
    EXPECT_NEAR(std::norm(f.data()[0]), 1.0, 1e-6);
    for (int k = 1; k < len; ++k)
        ASSERT_NEAR(std::norm(f.data()[k]), len + 1.0, 1e-6 * len) << k;
}

// Orders 18, 15 and 10 are the ones the buffer-layout test reads back from the builder.
INSTANTIATE_TEST_SUITE_P(Orders, Sequence, ::testing::Values(18, 15, 12, 10));

// Each test starts from the start-up state: nothing built, SPL calibrated.
class Builder : public ::testing::Test {
protected:
    void SetUp() override
    {
        Module1::BuiltTestSignalType = Module1::NoTestSignalBuilt;
        Module1::BuiltTestSignalRate = 0;
        // Zeroed so that a table written by an earlier sweep build does not carry over into the
        // next test.
        std::fill(Module1::DistributionTable.begin(), Module1::DistributionTable.end(), 0.0f);
        Module1::SPLCalibrated = 1;
        Module1::NewMeasurementConfig.SPLCalibratedFlag = 1;
    }

    // Options as the progress window passes them.
    Zyl::TestSignalBuildOptions windowOptions()
    {
        Zyl::TestSignalBuildOptions o;
        // Records each progress value in order; the progress tests compare this list as a whole.
        o.progress = [this](std::int32_t v) { progress.push_back(v); };
        // Ends the SPL calibration the way the window does and counts how many rebuilds actually
        // started.
        o.rebuildStarting = [this] {
            ++rebuilds;
            Zyl::EndSplCalibration();
        };
        return o;
    }

    std::vector<std::int32_t> progress;
    int rebuilds = 0;
};

// Copies all eight playback buffers so a whole build can be compared with an earlier one.
std::vector<std::vector<std::int16_t>> allBuffers()
{
    return {Module1::LongSignal,    Module1::LongSignalCopy,    Module1::ShortSignal,    Module1::ShortSignalCopy,
            Module1::LongLowSignal, Module1::LongLowSignalCopy, Module1::ShortLowSignal, Module1::ShortLowSignalCopy};
}

TEST_F(Builder, SequenceBuffersStartWhereThePlayedPeriodsBegin)
{
    ASSERT_EQ(BuildTestSignals(48000, 0).outcome, TestSignalOutcome::Built);
    // Bits 0 to 524288 are two periods of 262143 plus two bits, the length TwoPeriodSignal and
    // MLSWork are read over.
    const auto b18 = Zyl::SequenceBits(18, 524288);
    const auto b15 = Zyl::SequenceBits(15, 65536);
    for (int n = 0; n <= 524288; ++n) {
        ASSERT_EQ(Module1::TwoPeriodSignal[n], b18[n]) << n;
        ASSERT_EQ(Module1::MLSWork[n], sampleOf(b18[n])) << n;
    }
    // The long buffer holds 393217 samples from bit 131072 onward, half of the nominal 2^18 period
    // in; the short buffer starts 16384 bits in, half of 2^15.
    for (int i = 0; i <= 393216; ++i)
        ASSERT_EQ(Module1::LongSignal[i], sampleOf(b18[i + 131072])) << i;
    for (int i = 0; i <= 49152; ++i)
        ASSERT_EQ(Module1::ShortSignal[i], sampleOf(b15[i + 16384])) << i;
    EXPECT_EQ(Module1::LongSignalCopy, Module1::LongSignal);
    EXPECT_EQ(Module1::ShortSignalCopy, Module1::ShortSignal);

    // The low-frequency buffers: the held sequence, filtered, from 0.4 of
    // the nominal period on.
    const auto b10 = Zyl::SequenceBits(10, 2058);
    std::vector<std::int16_t> held(131073), filtered(131073);
    for (int k = 0; k < 2048; ++k)
        std::fill_n(held.begin() + 64 * k, 64, sampleOf(b10[k]));
    held[131072] = sampleOf(b10[2047]);
    Dovrin::MLSFilterConvolute(held.data(), filtered.data(), 131072);
    for (int i = 0; i <= 98304; ++i)
        ASSERT_EQ(Module1::ShortLowSignal[i], filtered[i + 26214]) << i;
    EXPECT_EQ(Module1::ShortLowSignalCopy, Module1::ShortLowSignal);
    EXPECT_EQ(Module1::LongLowSignalCopy, Module1::LongLowSignal);
    // Filtering spreads the steps, so the peak stays at or below 15000 but must remain above
    // 12000.
    int peak = 0;
    for (auto v : Module1::LongLowSignal)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LE(peak, 15000);
    EXPECT_GT(peak, 12000);
}

TEST_F(Builder, SweepBuffersRepeatTheirPeriodAndFadeOut)
{
    // Kind 1 is a sweep; each row pairs a buffer and its copy with the period the buffer repeats.
    ASSERT_EQ(BuildTestSignals(44100, 1).outcome, TestSignalOutcome::Built);
    struct Row {
        const std::vector<std::int16_t>* signal;
        const std::vector<std::int16_t>* copy;
        int period;
    };
    for (const Row& r : {Row{&Module1::LongSignal, &Module1::LongSignalCopy, 262144},
                         Row{&Module1::ShortSignal, &Module1::ShortSignalCopy, 32768},
                         Row{&Module1::LongLowSignal, &Module1::LongLowSignalCopy, 262144},
                         Row{&Module1::ShortLowSignal, &Module1::ShortLowSignalCopy, 65536}}) {
        const auto& s = *r.signal;
        const int p = r.period;
        // The second period matches the first for half a period minus 200 samples; after that the
        // fade-out starts.
        for (int i = 0; i < p / 2 - 200; ++i)
            ASSERT_EQ(s[p + i], s[i]) << p << " " << i;
        EXPECT_EQ(s[3 * p / 2], 0);
        // At 3p/2 the sample is 0. For p = 32768, sample 49052 must equal half of sample 16284,
        // rounded half to even.
        EXPECT_EQ(s[3 * p / 2 - 100], Zyl::RoundHalfEven(0.5 * s[p / 2 - 100]));
        EXPECT_EQ(*r.copy, s);
        int peak = 0;
        for (int i = 0; i < p; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        // Within one period the sweep reaches full scale, 15000, exactly.
        EXPECT_EQ(peak, 15000) << p;
    }
    for (int i : {1, 2, 100, 16384})
        EXPECT_NEAR(Module1::DistributionTable[i], -5.0 * std::log10(i), 1e-4) << i;
    EXPECT_EQ(Module1::DistributionTable[0], 0.0f);
}

TEST_F(Builder, IsDeterministic)
{
    for (int kind : {0, 1}) {
        ASSERT_EQ(BuildTestSignals(48000, kind).outcome, TestSignalOutcome::Built);
        const auto first = allBuffers();
        // Clearing the built kind forces a second full build, which must match the first bit for
        // bit.
        Module1::BuiltTestSignalType = Module1::NoTestSignalBuilt;
        ASSERT_EQ(BuildTestSignals(48000, kind).outcome, TestSignalOutcome::Built);
        EXPECT_EQ(allBuffers(), first) << "kind " << kind;
    }
}

TEST_F(Builder, SameKindTwiceBuildsOnceAndKeepsTheSplCalibration)
{
    // The first build is a rebuild, so rebuildStarting ends the calibration. The same kind at the
    // same rate then returns AlreadyBuilt without the hook, so the recalibration set in between
    // survives. Switching to kind 0 rebuilds and ends it again.
    EXPECT_EQ(BuildTestSignals(48000, 1, windowOptions()).outcome, TestSignalOutcome::Built);
    EXPECT_EQ(Module1::SPLCalibrated, 0);
    EXPECT_EQ(Module1::NewMeasurementConfig.SPLCalibratedFlag, 0);
    Module1::SPLCalibrated = 1;
    EXPECT_EQ(BuildTestSignals(48000, 1, windowOptions()).outcome, TestSignalOutcome::AlreadyBuilt);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(Module1::SPLCalibrated, 1);
    EXPECT_EQ(BuildTestSignals(48000, 0, windowOptions()).outcome, TestSignalOutcome::Built);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(Module1::SPLCalibrated, 0);
}

// The analyses rebuild their sweep reference at the current rate and with
// the current table; buffers built at another rate or shape would not
// match it.
TEST_F(Builder, RateOrShapeChangeRebuildsTheSweepsWithEitherBuilder)
{
    for (auto style : {Zyl::ProgressSequence::Window, Zyl::ProgressSequence::Overlay}) {
        // Rerun so that each progress style starts with nothing built.
        SetUp();
        Zyl::TestSignalBuildOptions o;
        o.progressSequence = style;
        ASSERT_EQ(BuildTestSignals(44100, 1, o).outcome, TestSignalOutcome::Built);
        const auto at44 = Module1::ShortSignal;
        // Same kind, new rate: built again, and the recorded rate follows.
        ASSERT_EQ(BuildTestSignals(48000, 1, o).outcome, TestSignalOutcome::Built);
        EXPECT_EQ(Module1::BuiltTestSignalRate, 48000);
        EXPECT_NE(Module1::ShortSignal, at44);
        std::vector<std::int16_t> reference(32768);
        // The reference sweep: 32768 samples, amplitude 15000, from 20 Hz up to 0.4999 × 48000 =
        // 23995.2 Hz.
        Velk::BuildTestSignal(Module1::DistributionTable.data(), 16384, reference.data(), 32768, 15000, 48000, 20.0f,
                              static_cast<float>(0.4999 * 48000));
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), Module1::ShortSignal.begin()));

        // A new noise shape with the noise-shaped kind already built.
        for (int i = 0; i <= 16384; ++i)
            Module1::DistributionTable[i] = static_cast<float>(-0.002 * i);
        ASSERT_EQ(BuildTestSignals(48000, 2, o).outcome, TestSignalOutcome::Built);
        const auto firstShape = Module1::LongSignal;
        Module1::DistributionTable[8000] += 6.0f;
        // Raising a single table entry is enough to force a rebuild of kind 2; a repeat with the
        // unchanged table returns AlreadyBuilt.
        EXPECT_EQ(BuildTestSignals(48000, 2, o).outcome, TestSignalOutcome::Built);
        EXPECT_NE(Module1::LongSignal, firstShape);
        EXPECT_EQ(BuildTestSignals(48000, 2, o).outcome, TestSignalOutcome::AlreadyBuilt);
    }
    // A sequence does not depend on the rate.
    ASSERT_EQ(BuildTestSignals(44100, 0).outcome, TestSignalOutcome::Built);
    EXPECT_EQ(BuildTestSignals(48000, 0).outcome, TestSignalOutcome::AlreadyBuilt);
}

TEST_F(Builder, UnknownKindOrRateIsRefusedBeforeAnythingChanges)
{
    ASSERT_EQ(BuildTestSignals(48000, 1).outcome, TestSignalOutcome::Built);
    Module1::SPLCalibrated = 1;
    const auto before = allBuffers();
    const auto table = Module1::DistributionTable;
    const auto past = static_cast<int>(Zyl::kTestSignalKinds.size()); // the first code that is no kind
    // Four refusals: one past the last kind, a negative kind, 102, and rate 0 with a valid kind.
    for (auto [rate, kind] : {std::pair{48000, past}, std::pair{48000, -1}, std::pair{48000, 102}, std::pair{0, 0}}) {
        const auto r = BuildTestSignals(rate, kind, windowOptions());
        EXPECT_EQ(r.outcome, TestSignalOutcome::Refused) << kind;
        EXPECT_FALSE(r.error.isEmpty());
    }
    // None of the refusals touched the buffers, table, built kind or calibration, or reached
    // either hook.
    EXPECT_EQ(allBuffers(), before);
    EXPECT_EQ(Module1::DistributionTable, table);
    EXPECT_EQ(Module1::BuiltTestSignalType, 1);
    EXPECT_EQ(Module1::SPLCalibrated, 1);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(rebuilds, 0);
    // The kind asked for next is still built.
    EXPECT_EQ(BuildTestSignals(48000, 1).outcome, TestSignalOutcome::AlreadyBuilt);
}

TEST_F(Builder, ReportsTheProgressOfEachBuilder)
{
    struct Row {
        Zyl::ProgressSequence style;
        int kind;
        std::vector<std::int32_t> expected;
    };
    using S = Zyl::ProgressSequence;
    // Under Window, kind 1 reports 0 to 5 in order, kind 2 repeats 0 and skips 4, and kind 0 ends
    // on 0. Under Overlay, each build begins with 5.
    const std::vector<Row> rows{
        {S::Window, 1, {0, 1, 2, 3, 4, 5}},  {S::Window, 2, {0, 0, 1, 2, 3, 5}}, {S::Window, 0, {0, 1, 2, 3, 4, 0}},
        {S::Overlay, 1, {5, 1, 2, 3, 4, 5}}, {S::Overlay, 2, {5, 1, 2, 3, 5}},   {S::Overlay, 0, {5, 1, 2, 3, 4, 5}},
    };
    for (const Row& r : rows) {
        Module1::BuiltTestSignalType = Module1::NoTestSignalBuilt;
        auto o = windowOptions();
        o.progressSequence = r.style;
        progress.clear();
        BuildTestSignals(48000, r.kind, o);
        EXPECT_EQ(progress, r.expected) << "kind " << r.kind;
        progress.clear();
        BuildTestSignals(48000, r.kind, o);
        // A repeated request reports nothing under Window and a single 5 under Overlay.
        EXPECT_EQ(progress, r.style == S::Overlay ? std::vector<std::int32_t>{5} : std::vector<std::int32_t>{});
    }
}

TEST_F(Builder, NoiseShapedBuildKeepsTheTableAndTheWorkArrays)
{
    ASSERT_EQ(BuildTestSignals(48000, 0).outcome, TestSignalOutcome::Built);
    // MLSWork is filled by the kind-0 build; the later kind-2 build must leave it and the table
    // unchanged.
    const auto work = Module1::MLSWork;
    for (int i = 0; i <= 16384; ++i)
        Module1::DistributionTable[i] = static_cast<float>(std::sin(i * 0.001) * 10.0);
    const auto table = Module1::DistributionTable;
    ASSERT_EQ(BuildTestSignals(48000, 2).outcome, TestSignalOutcome::Built);
    EXPECT_EQ(Module1::DistributionTable, table);
    EXPECT_EQ(Module1::MLSWork, work);
}

} // namespace
