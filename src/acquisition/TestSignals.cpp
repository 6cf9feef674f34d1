#include "acquisition/TestSignals.h"

#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/velk/TestSignal.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace Module1 {

std::vector<std::int16_t> LongSignal(LongSignalBound + 1);
std::vector<std::int16_t> LongSignalCopy(LongSignalBound + 1);
std::vector<std::int16_t> ShortSignal(ShortSignalBound + 1);
std::vector<std::int16_t> ShortSignalCopy(ShortSignalBound + 1);
std::vector<std::int16_t> LongLowSignal(LongLowSignalBound + 1);
std::vector<std::int16_t> LongLowSignalCopy(LongLowSignalBound + 1);
std::vector<std::int16_t> ShortLowSignal(ShortLowSignalBound + 1);
std::vector<std::int16_t> ShortLowSignalCopy(ShortLowSignalBound + 1);
std::vector<std::int16_t> TwoPeriodSignal(WorkSignalBound + 1);
std::vector<std::int16_t> MLSWork(WorkSignalBound + 1);
std::vector<float> DistributionTable(DistributionTableBound + 1);
std::int32_t BuiltTestSignalRate = 0;

} // namespace Module1

namespace Zyl {

namespace {

constexpr std::int16_t kLevel = 15000;

// The spectrum shape the swept buffers were built from.
std::vector<float>& builtTable()
{
    static std::vector<float> table;
    return table;
}

std::int16_t bitSample(std::int16_t bit)
{
    return bit ? -kLevel : kLevel;
}

// The builders' sequences are the audio library's, which the virtual room
// also plays to set a measured room's level.
void sequenceBits(std::int16_t* bits, int order, int lastBit)
{
    const std::vector<std::int16_t> b = Velk::MaximumLengthSequenceBits(order, lastBit);
    std::copy(b.begin(), b.end(), bits);
}

void MakeMLS18(std::vector<std::int16_t>& buffer)
{
    auto& bits = Module1::TwoPeriodSignal;
    auto& work = Module1::MLSWork;
    sequenceBits(bits.data(), 18, 524288);
    for (int n = 0; n <= 524288; ++n)
        work[n] = bitSample(bits[n]);
    for (int i = 0; i <= Module1::LongSignalBound; ++i)
        buffer[i] = work[i + 131072];
}

void MakeMLS15(std::vector<std::int16_t>& buffer)
{
    auto& bits = Module1::TwoPeriodSignal;
    auto& work = Module1::MLSWork;
    sequenceBits(bits.data(), 15, 65536);
    for (int n = 0; n <= 65536; ++n)
        work[n] = bitSample(bits[n]);
    for (int i = 0; i <= Module1::ShortSignalBound; ++i)
        buffer[i] = work[i + 16384];
}

// The low-frequency sequences hold each bit for 64 samples and are then
// low-passed, so their energy stays where the decimated analysis looks.
void makeHeldSequence(std::vector<std::int16_t>& buffer, int bound, int order, int lastBit, int heldBits, int start)
{
    auto& bits = Module1::TwoPeriodSignal;
    auto& work = Module1::MLSWork;
    sequenceBits(bits.data(), order, lastBit);
    for (int k = 0; k < heldBits; ++k)
        std::fill_n(work.begin() + 64 * k, 64, bitSample(bits[k]));
    const int count = 64 * heldBits;
    work[count] = bitSample(bits[heldBits - 1]);
    Dovrin::MLSFilterConvolute(work.data(), bits.data(), count);
    for (int i = 0; i <= bound; ++i)
        buffer[i] = bits[i + start];
}

void MakeLowMLS12(std::vector<std::int16_t>& buffer)
{
    // Starts 0.4 of the nominal period in: 104857.6 rounds to 104858.
    makeHeldSequence(buffer, Module1::LongLowSignalBound, 12, 8204, 8192, RoundHalfEven(0.4 * 262144));
}

void MakeLowMLS10(std::vector<std::int16_t>& buffer)
{
    makeHeldSequence(buffer, Module1::ShortLowSignalBound, 10, 2058, 2048, RoundHalfEven(0.4 * 65536));
}

void copyInto(const std::vector<std::int16_t>& from, std::vector<std::int16_t>& to, int bound)
{
    std::copy_n(from.begin(), bound + 1, to.begin());
}

void buildSweep(std::vector<std::int16_t>& buffer, std::vector<std::int16_t>& copy, std::int32_t period,
                std::int32_t rate, float startHz, float endHz)
{
    Velk::BuildTestSignal(Module1::DistributionTable.data(), Module1::DistributionTableBound, buffer.data(), period,
                          kLevel, rate, startHz, endHz);
    CopyPeriodicDataToNewBuffer(buffer.data(), copy.data(), period);
}

} // namespace

std::vector<std::int16_t> SequenceBits(std::int32_t order, std::int32_t lastBit)
{
    return Velk::MaximumLengthSequenceBits(order, lastBit);
}

void EndSplCalibration()
{
    Module1::SPLCalibrated = 0;
    Module1::NewMeasurementConfig.SPLCalibratedFlag = 0;
}

void BuildPinkWeightingTable()
{
    auto& t = Module1::DistributionTable;
    const float ln10 = static_cast<float>(std::log(10.0));
    for (int i = 1; i <= Module1::DistributionTableBound; ++i)
        t[i] = static_cast<float>(10.0 * std::log(1.0 / std::sqrt(static_cast<double>(i))) / ln10);
    t[0] = static_cast<float>(1.414 * t[1]);
}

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
    if (overlay)
        progress(5);

    // A sweep is built for a rate and a spectrum shape, and the analyses
    // rebuild their reference from the current ones: a change of either
    // must rebuild the buffers too, or what is played and what it is
    // deconvolved with no longer match.
    bool current = signalType == Module1::BuiltTestSignalType;
    if (current && IsSweepKind(signalType))
        current = sampleRate == Module1::BuiltTestSignalRate && builtTable() == Module1::DistributionTable;
    if (current)
        return {TestSignalOutcome::AlreadyBuilt, {}};

    if (!overlay)
        progress(0);
    for (auto* b :
         {&Module1::LongSignal, &Module1::LongSignalCopy, &Module1::ShortSignal, &Module1::ShortSignalCopy,
          &Module1::LongLowSignal, &Module1::LongLowSignalCopy, &Module1::ShortLowSignal, &Module1::ShortLowSignalCopy})
        std::fill(b->begin(), b->end(), std::int16_t{0});
    if (options.rebuildStarting)
        options.rebuildStarting();

    using namespace Module1;
    if (IsSweepKind(signalType)) {
        const float top = static_cast<float>(0.4999 * sampleRate);
        if (signalType == SweptSine) {
            BuildPinkWeightingTable();
            progress(1);
        } else if (!overlay) {
            progress(0);
        }
        const bool noise = signalType == NoiseShapedSweep;
        buildSweep(LongSignal, LongSignalCopy, 262144, sampleRate, 20.0f, top);
        progress(noise ? 1 : 2);
        buildSweep(ShortSignal, ShortSignalCopy, 32768, sampleRate, 20.0f, top);
        progress(noise ? 2 : 3);
        buildSweep(LongLowSignal, LongLowSignalCopy, 262144, sampleRate, 10.0f, 220.0f);
        progress(noise ? 3 : 4);
        buildSweep(ShortLowSignal, ShortLowSignalCopy, 65536, sampleRate, 10.0f, 220.0f);
        progress(5);
        builtTable() = DistributionTable;
        BuiltTestSignalRate = sampleRate;
    } else {
        progress(1);
        MakeLowMLS12(LongLowSignal);
        copyInto(LongLowSignal, LongLowSignalCopy, LongLowSignalBound);
        progress(2);
        MakeLowMLS10(ShortLowSignal);
        copyInto(ShortLowSignal, ShortLowSignalCopy, ShortLowSignalBound);
        progress(3);
        MakeMLS15(ShortSignal);
        copyInto(ShortSignal, ShortSignalCopy, ShortSignalBound);
        progress(4);
        // Built last, so the order-18 data stay in the work arrays.
        MakeMLS18(LongSignal);
        copyInto(LongSignal, LongSignalCopy, LongSignalBound);
        progress(overlay ? 5 : 0);
        BuiltTestSignalRate = sampleRate;
    }
    BuiltTestSignalType = signalType;
    return {TestSignalOutcome::Built, {}};
}

} // namespace Zyl
