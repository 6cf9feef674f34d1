#include "acquisition/Extraction.h"

#include "acquisition/AcquisitionState.h"
#include "acquisition/TestSignals.h"
#include "document/HandOver.h"
#include "document/Numbers.h"
#include "document/TestSignalKinds.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/velk/TestSignal.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Acquisition {

namespace {

constexpr int kLast = Module1::HandOverImpulseLength - 1; // 441000
constexpr int kRecordLast = 393216;
// The per-variant numbers of the analysis; the signal's own (its order,
// period and band) are the audio library's. Drops are chosen so that every
// window the deconvolution reads lies in the steady state of the
// 1.5-period signal, after the first period has filled the room and before
// the fade-out.
struct Constants {
    std::int32_t micDrop;
    std::int32_t referenceDrop;
    std::int32_t points;          // M
    std::int32_t alignLength;     // n of the alignment
    std::int32_t decimationOrder; // of the 100 Hz filter; 0 for full range
    // Where the transform reads the sequence's bit 0 in MLSWork, and the
    // last element the rebuilt bits fill.
    std::int32_t bitOffset;
    std::int32_t lastBitElement;
};

const Constants& constantsOf(Variant v)
{
    static const Constants table[4] = {
        {128192, 98192, 262144, 262143, 0, 1, 262161},
        {10000, 5000, 32768, 32768, 0, 1, 32783},
        {120000, 95000, 4096, 4096, 18, 0, 4108},
        {29888, 25888, 1024, 1024, 16, 1, 2058},
    };
    return table[static_cast<int>(v)];
}

static_assert(static_cast<int>(Variant::LongLowFrequency) == static_cast<int>(Velk::SignalVariant::LongLowFrequency) &&
              static_cast<int>(Variant::ShortLowFrequency) == static_cast<int>(Velk::SignalVariant::ShortLowFrequency));

Velk::SignalVariant signalVariantOf(Variant v)
{
    return static_cast<Velk::SignalVariant>(static_cast<int>(v));
}

std::int32_t orderOf(Variant v)
{
    return Velk::SignalVariantOf(signalVariantOf(v)).order;
}

// Copies a[i + drop] to a[i] for i = 0..last and zeroes what follows up to
// `zeroTo` (nothing when zeroTo < last + 1).
void shiftDown(std::int16_t* a, std::int32_t drop, std::int32_t last, std::int32_t zeroFrom, std::int32_t zeroTo)
{
    for (std::int32_t i = 0; i <= last; ++i)
        a[i] = a[i + drop];
    if (zeroFrom <= zeroTo)
        std::fill(a + zeroFrom, a + zeroTo + 1, std::int16_t{0});
}

void zeroFrom(std::int16_t* a, std::int32_t from)
{
    std::fill(a + from, a + kLast + 1, std::int16_t{0});
}

// The played sequence's bits into MLSWork, where the transform reads them.
void rebuildSequenceBits(const Velk::TestSignalDesign& d, Variant v)
{
    const Constants& c = constantsOf(v);
    const std::vector<std::int16_t> bits =
        Velk::BuildTestSignalPeriod(d, signalVariantOf(v), 0, nullptr, 0, c.lastBitElement - c.bitOffset);
    std::copy(bits.begin(), bits.end(), Module1::MLSWork.begin() + c.bitOffset);
}

// One period of the played sweep, twice in a row in TwoPeriodSignal
// (two loops in this order, so element `period` is the second copy's
// first sample and not the one after the period).
void buildTwoPeriodSweep(const Velk::TestSignalDesign& d, Variant v, std::int32_t rate)
{
    // The reference is built from the shape and at the amplitude that were played.
    const std::vector<std::int16_t> period = Velk::BuildTestSignalPeriod(
        d, signalVariantOf(v), rate, Module1::DistributionTable.data(), Module1::DistributionTableBound, 0);
    std::copy(period.begin(), period.end(), Module1::MLSWork.begin());
    const auto p = static_cast<std::int32_t>(period.size());
    std::int16_t* two = Module1::TwoPeriodSignal.data();
    const std::int16_t* w = Module1::MLSWork.data();
    for (std::int32_t i = 0; i <= p; ++i)
        two[i] = w[i];
    for (std::int32_t i = 0; i <= p; ++i)
        two[i + p] = w[i];
}

// 100 Hz low-pass over the channel's first 2^order samples, then every
// 64th sample kept (elements 0..points), through MLSWork as scratch.
void decimate(std::int16_t* channel, const Constants& c, std::int32_t rate)
{
    Dovrin::Filter(channel, 100.0f, c.decimationOrder, 1, rate);
    std::int16_t* w = Module1::MLSWork.data();
    for (std::int32_t i = 0; i <= c.points; ++i)
        w[i] = channel[64 * i];
    for (std::int32_t i = 0; i <= c.points; ++i)
        channel[i] = w[i];
}

// A unit path read through a decimated measurement is a pulse limited to
// its band of about 10 to 100 Hz, which peaks at only 16 to 29 % of the
// full-range scale; the kind's gain (Velk::LowFrequencyGain) brings it to
// the full range's 30000, so the impulse view shows a low-frequency
// measurement at the size of a full-range one and its tail keeps the
// 16-bit resolution. The band is fixed in hertz while the decimated rate
// follows the card's, so the gain is proportional to the rate. Measured
// from unit paths at the sampling phase that reads highest (the peak
// varies by 3 % with the delay's fraction of a decimated sample).
void deconvolve(std::int16_t* mic, std::int16_t* ref, Variant v, const ExtractionParameters& p, bool low)
{
    const Constants& c = constantsOf(v);
    const std::int32_t order = orderOf(v);
    const Velk::TestSignalDesign& d = *Velk::FindTestSignalDesign(p.signalType);
    if (d.family != Velk::PeriodFamily::Sequence) {
        buildTwoPeriodSweep(d, v, p.sampleRate);
        const std::int32_t period = Velk::SignalVariantOf(signalVariantOf(v)).period;
        if (!low) {
            const std::int16_t* reference = Module1::TwoPeriodSignal.data() + period / 2;
            Dovrin::FastTDSTransform(mic, reference, order);
            Dovrin::FastTDSTransform(ref, reference, order);
            return;
        }
        Dovrin::Filter(Module1::TwoPeriodSignal.data(), 100.0f, c.decimationOrder, 1, p.sampleRate);
        std::int16_t* w = Module1::MLSWork.data();
        const std::int16_t* two = Module1::TwoPeriodSignal.data();
        for (std::int32_t i = 0; i <= c.points; ++i)
            w[i] = two[64 * i];
        for (std::int32_t i = 0; i <= c.points; ++i)
            w[i + c.points] = w[i];
        const std::int16_t* reference = w + c.points / 2;
        Dovrin::FastTDSTransform(mic, reference, order);
        Dovrin::FastTDSTransform(ref, reference, order);
        const std::int32_t lowRate = Zyl::RoundHalfEven(p.sampleRate / 64.0);
        const double gain = Velk::LowFrequencyGain(d, signalVariantOf(v), p.sampleRate);
        Dovrin::Filter(mic, 100.0f, order, 1, lowRate, gain);
        Dovrin::Filter(ref, 100.0f, order, 1, lowRate, gain);
        return;
    }
    rebuildSequenceBits(d, v);
    const double gain = low ? Velk::LowFrequencyGain(d, signalVariantOf(v), p.sampleRate) : 1.0;
    Dovrin::FastHadamardTransform(mic, Module1::MLSWork.data(), order, gain);
    Dovrin::FastHadamardTransform(ref, Module1::MLSWork.data(), order, gain);
}

// dB correction that scales a level measured over `points` samples to the
// calibration's 32768, in double precision.
double lengthCorrection(double points)
{
    return 10.0 * std::log(points / 32768.0) / std::log(10.0);
}

float referredLevel(float calibrationSPL, float measured, float calibration, double correction)
{
    const float level = calibrationSPL + measured - calibration;
    return static_cast<float>(static_cast<double>(level) - correction);
}

void fullRangeSpl(const std::int16_t* mic, std::int32_t order, double correction, const ExtractionParameters& p,
                  ExtractionResult& r)
{
    Dovrin::PeriodicEnergyDensity(mic, 1000.0f, 10000.0f, order, p.sampleRate, Module1::MeasuredBandLevel.data(),
                                  p.signalType);
    Dovrin::PeriodicEnergyDensity(mic, 100.0f, 150.0f, order, p.sampleRate, Module1::MeasuredLowBandLevel.data(),
                                  p.signalType);
    r.measuredBandLevel = Module1::MeasuredBandLevel[0];
    r.measuredLowBandLevel = Module1::MeasuredLowBandLevel[0];
    r.averageSPL = referredLevel(p.spl.calibrationSPL, r.measuredBandLevel, p.spl.calibrationBandLevel, correction);
    r.lowAverageSPL =
        referredLevel(p.spl.calibrationSPL, r.measuredLowBandLevel, p.spl.calibrationLowBandLevel, correction);
    r.averageSplSet = true;
    r.lowAverageSplSet = true;
}

void lowBandSpl(const std::int16_t* from, std::int32_t order, double correction, const ExtractionParameters& p,
                ExtractionResult& r)
{
    Dovrin::PeriodicEnergyDensity(from, 100.0f, 150.0f, order, p.sampleRate, Module1::MeasuredLowBandLevel.data(),
                                  p.signalType);
    r.measuredLowBandLevel = Module1::MeasuredLowBandLevel[0];
    r.lowAverageSPL =
        referredLevel(p.spl.calibrationSPL, r.measuredLowBandLevel, p.spl.calibrationLowBandLevel, correction);
    r.lowAverageSplSet = true;
}

} // namespace

Variant VariantFor(bool longSignal, std::int32_t downSampleFactor)
{
    const bool low = downSampleFactor > 1;
    if (longSignal)
        return low ? Variant::LongLowFrequency : Variant::LongFullRange;
    return low ? Variant::ShortLowFrequency : Variant::ShortFullRange;
}

bool IsLowFrequency(Variant v)
{
    return v == Variant::LongLowFrequency || v == Variant::ShortLowFrequency;
}

bool IsLong(Variant v)
{
    return v == Variant::LongFullRange || v == Variant::LongLowFrequency;
}

std::int32_t RecordCount(Variant v)
{
    switch (v) {
    case Variant::ShortFullRange:
        return 49152;
    case Variant::ShortLowFrequency:
        return 98304;
    default:
        return 393216;
    }
}

std::int32_t ImpulseLength(Variant v)
{
    return constantsOf(v).points;
}

std::int32_t DownSampleFactorOf(Variant v)
{
    return IsLowFrequency(v) ? 64 : 1;
}

std::int32_t PreSamples(Variant v, std::int32_t sampleRate)
{
    return Zyl::RoundHalfEven(sampleRate * 0.05 / DownSampleFactorOf(v));
}

std::int32_t SampleDelayOf(Variant v, std::int32_t micPosition, std::int32_t referencePosition)
{
    const Constants& c = constantsOf(v);
    return SampleDelayOf(v, micPosition, referencePosition, c.micDrop - c.referenceDrop);
}

std::int32_t SampleDelayOf(Variant v, std::int32_t micPosition, std::int32_t referencePosition, std::int32_t d)
{
    if (!IsLowFrequency(v))
        return micPosition - referencePosition + d;
    // The positions count decimated samples, D full-rate ones.
    return Zyl::RoundHalfEven(static_cast<double>(micPosition - referencePosition) + d / 64.0);
}

ExtractionResult ExtractImpulses(const float* micRecording, const float* referenceRecording,
                                 const ExtractionParameters& p, std::int16_t* mic, std::int16_t* ref)
{
    ExtractionResult r;
    if (p.sampleRate <= 0 || !Zyl::FindTestSignalKind(p.signalType)) {
        r.status = ExtractionResult::Status::BadParameters;
        return r;
    }
    const Constants& c = constantsOf(p.variant);
    const bool low = IsLowFrequency(p.variant);
    const std::int32_t referenceDrop =
        p.variant == Variant::ShortFullRange && p.referenceDrop > 0 ? p.referenceDrop : c.referenceDrop;

    // Conversion of the run's frames; what lies beyond them in the
    // recording arrays is an older run and is never part of this one.
    const std::int32_t frames =
        std::clamp(p.recordedFrames > 0 ? p.recordedFrames : RecordCount(p.variant), 0, kRecordLast + 1);
    bool clipped = false;
    for (std::int32_t j = 0; j < frames; ++j) {
        bool c1 = false, c2 = false;
        mic[j] = Zyl::SaturateToInt16(micRecording[j], &c1);
        ref[j] = Zyl::SaturateToInt16(referenceRecording[j], &c2);
        clipped = clipped || c1 || c2 || !std::isfinite(micRecording[j]) || !std::isfinite(referenceRecording[j]);
    }
    std::fill(mic + frames, mic + kLast + 1, std::int16_t{0});
    std::fill(ref + frames, ref + kLast + 1, std::int16_t{0});
    if (clipped) {
        r.status = ExtractionResult::Status::ConversionOverflow;
        return r;
    }

    const bool spl = p.spl.calibrated;
    switch (p.variant) {
    case Variant::LongFullRange:
        shiftDown(ref, c.referenceDrop, 342808, 342808, kLast);
        shiftDown(mic, c.micDrop, 312808, 312808, kLast);
        if (spl)
            fullRangeSpl(mic, 18, lengthCorrection(262144), p, r);
        break;
    case Variant::ShortFullRange:
        shiftDown(ref, referenceDrop, kLast - referenceDrop, kLast - referenceDrop + 1, kLast);
        shiftDown(mic, c.micDrop, 431000, 431000, kLast);
        if (spl)
            fullRangeSpl(mic, 15, 0.0, p, r);
        break;
    case Variant::LongLowFrequency:
        if (spl)
            lowBandSpl(mic, 18, p.overlayTwin ? lengthCorrection(64.0 * 4096) : lengthCorrection(262144), p, r);
        for (std::int16_t* ch : {mic, ref}) {
            shiftDown(ch, ch == mic ? c.micDrop : c.referenceDrop, 262143, 1, 0);
            decimate(ch, c, p.sampleRate);
        }
        zeroFrom(mic, c.points);
        zeroFrom(ref, c.points);
        break;
    case Variant::ShortLowFrequency:
        if (spl)
            lowBandSpl(p.overlayTwin ? mic : mic + 29888, 16, lengthCorrection(64.0 * 1024), p, r);
        for (std::int16_t* ch : {mic, ref}) {
            shiftDown(ch, ch == mic ? c.micDrop : c.referenceDrop, 65536, 65536, 100000);
            decimate(ch, c, p.sampleRate);
        }
        break;
    }

    deconvolve(mic, ref, p.variant, p, low);
    zeroFrom(mic, c.points);
    zeroFrom(ref, c.points);

    const std::int32_t pre = PreSamples(p.variant, p.sampleRate);
    if (low) {
        Dovrin::FindAndAlignLowImpulse(ref, c.alignLength, pre, r.referencePosition);
        Dovrin::FindAndAlignLowImpulse(mic, c.alignLength, pre, r.micPosition);
    } else {
        Dovrin::FindAndAlignImpulse(ref, c.alignLength, pre, r.referencePosition, Module1::AlignWorkBuffer.data());
        Dovrin::FindAndAlignImpulse(mic, c.alignLength, pre, r.micPosition, Module1::AlignWorkBuffer.data());
    }
    r.sampleDelay = SampleDelayOf(p.variant, r.micPosition, r.referencePosition, c.micDrop - referenceDrop);
    return r;
}

bool LatencyOutsideWindow(Variant v, std::int32_t latencyFrames)
{
    return v == Variant::ShortFullRange && latencyFrames > ShortFullRangeLatencyMarginFrames;
}

QString LatencyWarning(std::int32_t latencyFrames)
{
    if (latencyFrames <= LatencyWarningFrames)
        return QString();
    return QStringLiteral("The sound card delays its recording by %1 frames. Short full-range measurements "
                          "allow %2 frames at most (%3 to keep clear of the room's response): %4")
        .arg(latencyFrames)
        .arg(ShortFullRangeLatencyMarginFrames)
        .arg(LatencyWarningFrames)
        .arg(latencyFrames > ShortFullRangeLatencyMarginFrames
                 ? QStringLiteral("they are refused; use Long, or a card or buffer setting with less latency.")
                 : QStringLiteral("their impulse may lose its start; Long is safer."));
}

QString NewMeasurementName(const QString& startDirectory, std::int32_t testNumber, bool lowFrequency)
{
    return MeasurementName(startDirectory, QStringLiteral("NewTest_"), testNumber,
                           lowFrequency ? QStringLiteral(".LF.zyl") : QStringLiteral(".zyl"));
}

QString MeasurementName(const QString& startDirectory, const QString& prefix, std::int32_t testNumber,
                        const QString& suffix)
{
    return QDir(startDirectory).filePath(prefix + QString::fromLatin1(Zyl::NumberText(testNumber)) + suffix);
}

} // namespace Acquisition
