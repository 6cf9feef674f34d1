/*
 * Fills the eight 16-bit play buffers with the chosen test-signal kind and keeps the state that
 * says what they hold. BuildTestSignals checks kind and rate, decides from kind, rate and spectrum
 * table whether the buffers are current, clears them, then builds each variant through
 * playVariant. A sweep's period is synthesised from DistributionTable and extended by
 * CopyPeriodicDataToNewBuffer; a sequence goes through playSequence and the shared work arrays.
 * The built kind, rate and table are recorded last, so the next call can answer AlreadyBuilt.
 */
#include "acquisition/TestSignals.h"

#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/velk/TestSignal.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace Module1 {

// Each vector has bound + 1 elements because the bounds are inclusive last indices; the builders
// write elements 0..bound.
std::vector<std::int16_t> LongSignal(LongSignalBound + 1);
std::vector<std::int16_t> LongSignalCopy(LongSignalBound + 1);
std::vector<std::int16_t> ShortSignal(ShortSignalBound + 1);
std::vector<std::int16_t> ShortSignalCopy(ShortSignalBound + 1);
std::vector<std::int16_t> LongLowSignal(LongLowSignalBound + 1);
std::vector<std::int16_t> LongLowSignalCopy(LongLowSignalBound + 1);
std::vector<std::int16_t> ShortLowSignal(ShortLowSignalBound + 1);
std::vector<std::int16_t> ShortLowSignalCopy(ShortLowSignalBound + 1);
// Every sequence build writes these two arrays, so the variant built last decides what they hold
// afterwards; sweep builds never touch them.
std::vector<std::int16_t> TwoPeriodSignal(WorkSignalBound + 1);
std::vector<std::int16_t> MLSWork(WorkSignalBound + 1);
std::vector<float> DistributionTable(DistributionTableBound + 1);
// Written after every build of any kind, but compared only for the sweep kinds.
std::int32_t BuiltTestSignalRate = 0;

} // namespace Module1

namespace Zyl {

namespace {

// The spectrum shape the swept buffers were built from.
std::vector<float>& builtTable()
{
    // A function-local static copy of DistributionTable as it was at the last sweep build; it is
    // empty before that, and an empty copy never equals the 16385-element table, so it cannot
    // count as current.
    static std::vector<float> table;
    return table;
}

// Binds references to one of the global buffer pairs together with its inclusive bound, so one
// builder can write whichever pair a variant uses.
struct PlayPair {
    std::vector<std::int16_t>& signal;
    std::vector<std::int16_t>& copy;
    int bound;
};

PlayPair pairOf(Velk::SignalVariant v)
{
    using namespace Module1;
    // ShortLowFrequency breaks out to the return after the switch, which is also what any value
    // not listed gets.
    switch (v) {
    case Velk::SignalVariant::LongFullRange:
        return {LongSignal, LongSignalCopy, LongSignalBound};
    case Velk::SignalVariant::ShortFullRange:
        return {ShortSignal, ShortSignalCopy, ShortSignalBound};
    case Velk::SignalVariant::LongLowFrequency:
        return {LongLowSignal, LongLowSignalCopy, LongLowSignalBound};
    case Velk::SignalVariant::ShortLowFrequency:
        break;
    }
    return {ShortLowSignal, ShortLowSignalCopy, ShortLowSignalBound};
}

// A sequence's buffer is a stretch of its bits through the work arrays,
// which keep them for the analyses: two nominal periods of bits, played
// from half a period in; a held sequence holds two nominal periods' worth
// of bits, is low-passed and played from 0.4 of a period in.
void playSequence(const Velk::TestSignalDesign& d, Velk::SignalVariant v, std::int32_t rate, const PlayPair& pair)
{
    const Velk::SignalVariantInfo& info = Velk::SignalVariantOf(v);
    auto& bits = Module1::TwoPeriodSignal;
    auto& work = Module1::MLSWork;
    // Plain sequence: bits 0..2*period are built and mapped to samples, then bound + 1 samples are
    // taken from half a period in. With a period of 262144 and bound 393216 the copy reads
    // work[131072..524288], ending exactly at WorkSignalBound.
    if (!info.held) {
        const int last = 2 * info.period;
        const std::vector<std::int16_t> b = Velk::BuildTestSignalPeriod(d, v, rate, nullptr, 0, last);
        std::copy(b.begin(), b.end(), bits.begin());
        for (int n = 0; n <= last; ++n)
            work[n] = Velk::SequenceSample(bits[n]);
        for (int i = 0; i <= pair.bound; ++i)
            pair.signal[i] = work[i + info.period / 2];
        return;
    }
    const int hold = Velk::HeldSequenceSamples;
    // Held sequence: heldBits bits, each repeated `hold` times, fill 2*period samples; the build
    // asks for bits up to heldBits + order.
    const int heldBits = 2 * info.period / hold;
    const std::vector<std::int16_t> b = Velk::BuildTestSignalPeriod(d, v, rate, nullptr, 0, heldBits + info.order);
    std::copy(b.begin(), b.end(), bits.begin());
    for (int k = 0; k < heldBits; ++k)
        std::fill_n(work.begin() + hold * k, hold, Velk::SequenceSample(bits[k]));
    const int count = hold * heldBits;
    // One sample past the held run repeats the last held bit, so work has count + 1 defined
    // samples.
    work[count] = Velk::SequenceSample(bits[heldBits - 1]);
    // The filtered result is read back from TwoPeriodSignal below, so after a held build that
    // array holds filtered samples rather than bits.
    Dovrin::MLSFilterConvolute(work.data(), bits.data(), count);
    // 0.4 of 262144 is 104857.6, which rounds to 104858.
    const int start = RoundHalfEven(0.4 * info.period);
    for (int i = 0; i <= pair.bound; ++i)
        pair.signal[i] = bits[i + start];
}

// The buffer pair of variant v made from the kind's period: a synthesised
// period (a sweep's) extended to 1.5 periods and faded out, a sequence's
// stretch copied.
void playVariant(const Velk::TestSignalDesign& d, Velk::SignalVariant v, std::int32_t rate)
{
    const PlayPair pair = pairOf(v);
    // Sweep families: BuildTestSignalPeriod returns one period shaped by DistributionTable; it
    // goes into the first buffer, and CopyPeriodicDataToNewBuffer extends it to 1.5 periods, fills
    // the copy and fades the end of both.
    if (d.family != Velk::PeriodFamily::Sequence) {
        const std::vector<std::int16_t> period = Velk::BuildTestSignalPeriod(
            d, v, rate, Module1::DistributionTable.data(), Module1::DistributionTableBound, 0);
        std::copy(period.begin(), period.end(), pair.signal.begin());
        CopyPeriodicDataToNewBuffer(pair.signal.data(), pair.copy.data(), Velk::SignalVariantOf(v).period);
        return;
    }
    // Sequences get no fade: the stretch is copied into the second buffer exactly as built, bound
    // + 1 samples.
    playSequence(d, v, rate, pair);
    std::copy_n(pair.signal.begin(), pair.bound + 1, pair.copy.begin());
}

} // namespace

// Passes straight through to the Velk sequence generator.
std::vector<std::int16_t> SequenceBits(std::int32_t order, std::int32_t lastBit)
{
    return Velk::MaximumLengthSequenceBits(order, lastBit);
}

// Clears both SPL-calibrated flags; the caller updates its own caption.
void EndSplCalibration()
{
    Module1::SPLCalibrated = 0;
    Module1::NewMeasurementConfig.SPLCalibratedFlag = 0;
}

void BuildPinkWeightingTable()
{
    Velk::PinkWeighting(Module1::DistributionTable.data(), Module1::DistributionTableBound);
}

// Example with p = 32768: half is 16384, so right[32768..49152] repeats right[0..16384]; end is
// 49152, left receives elements 0..49152, and the fade covers 48952..49152 with gains from 1 down
// to 0, so element 49152 becomes 0 in both. right must already hold one period and have end + 1
// elements.
void CopyPeriodicDataToNewBuffer(std::int16_t* right, std::int16_t* left, std::int32_t periodSamples)
{
    const std::int32_t p = periodSamples;
    const std::int32_t half = RoundHalfEven(p / 2.0);
    for (std::int32_t i = 0; i <= half; ++i)
        right[p + i] = right[i];
    const std::int32_t end = RoundHalfEven(1.5 * p);
    for (std::int32_t i = 0; i <= end; ++i)
        left[i] = right[i];
    for (std::int32_t i = 0; i <= 200; ++i) {
        const std::int32_t k = end + i - 200;
        const float g = static_cast<float>(200 - i) / 200.0f;
        left[k] = SaturateToInt16(static_cast<double>(left[k]) * g);
        right[k] = SaturateToInt16(static_cast<double>(right[k]) * g);
    }
}

TestSignalResult BuildTestSignals(std::int32_t sampleRate, std::int32_t signalType,
                                  const TestSignalBuildOptions& options)
{
    // Both refusals return before any buffer, flag or progress value changes.
    if (!FindTestSignalKind(signalType))
        return {TestSignalOutcome::Refused,
                QStringLiteral("Test signal type %1 is unknown: the test signals were not changed.").arg(signalType)};
    if (sampleRate <= 0)
        return {TestSignalOutcome::Refused,
                QStringLiteral("Sample rate %1 Hz cannot be used: the test signals were not changed.").arg(sampleRate)};

    const bool overlay = options.progressSequence == ProgressSequence::Overlay;
    auto progress = [&](std::int32_t value) {
        if (options.progress)
            options.progress(value);
    };
    // The overlay sequence reports 5 on every call, including calls that end as AlreadyBuilt.
    if (overlay)
        progress(5);

    // A sweep is built for a rate and a spectrum shape, and the analyses
    // rebuild their reference from the current ones: a change of either
    // must rebuild the buffers too, or what is played and what it is
    // deconvolved with no longer match.
    bool current = signalType == Module1::BuiltTestSignalType;
    // A sequence counts as current on its kind alone; a sweep kind also needs the same rate and a
    // table identical to the one it was built from.
    if (current && IsSweepKind(signalType))
        current = sampleRate == Module1::BuiltTestSignalRate && builtTable() == Module1::DistributionTable;
    if (current)
        return {TestSignalOutcome::AlreadyBuilt, {}};

    // The window sequence reports 0 here; then all eight buffers are zeroed and rebuildStarting
    // runs with nothing built yet.
    if (!overlay)
        progress(0);
    for (auto* b :
         {&Module1::LongSignal, &Module1::LongSignalCopy, &Module1::ShortSignal, &Module1::ShortSignalCopy,
          &Module1::LongLowSignal, &Module1::LongLowSignalCopy, &Module1::ShortLowSignal, &Module1::ShortLowSignalCopy})
        std::fill(b->begin(), b->end(), std::int16_t{0});
    if (options.rebuildStarting)
        options.rebuildStarting();

    using namespace Module1;
    using Velk::SignalVariant;
    const Velk::TestSignalDesign& design = DesignOf(*FindTestSignalKind(signalType));
    if (design.family != Velk::PeriodFamily::Sequence) {
        // A pink kind rewrites DistributionTable before building and reports 1 for it, so its
        // variants report 2, 3, 4 and 5. Any other sweep kind reports 0 (window only), then 1, 2,
        // 3 and 5, with no 4.
        const bool pink = design.shape == Velk::SpectrumShape::Pink;
        if (pink) {
            BuildPinkWeightingTable();
            progress(1);
        } else if (!overlay) {
            progress(0);
        }
        const int first = pink ? 2 : 1;
        playVariant(design, SignalVariant::LongFullRange, sampleRate);
        progress(first);
        playVariant(design, SignalVariant::ShortFullRange, sampleRate);
        progress(first + 1);
        playVariant(design, SignalVariant::LongLowFrequency, sampleRate);
        progress(first + 2);
        playVariant(design, SignalVariant::ShortLowFrequency, sampleRate);
        progress(5);
        // Recorded after all four variants, so the table that built them, the freshly written pink
        // one included, is what the next call compares.
        builtTable() = DistributionTable;
    } else {
        // Sequence variants report 1 to 4, then 0 for the window or 5 for the overlay.
        progress(1);
        playVariant(design, SignalVariant::LongLowFrequency, sampleRate);
        progress(2);
        playVariant(design, SignalVariant::ShortLowFrequency, sampleRate);
        progress(3);
        playVariant(design, SignalVariant::ShortFullRange, sampleRate);
        progress(4);
        // Built last, so the order-18 data stay in the work arrays.
        playVariant(design, SignalVariant::LongFullRange, sampleRate);
        progress(overlay ? 5 : 0);
    }
    // Rate and kind are recorded only after every variant has been built, for sequences as well as
    // sweeps.
    BuiltTestSignalRate = sampleRate;
    BuiltTestSignalType = signalType;
    return {TestSignalOutcome::Built, {}};
}

} // namespace Zyl
