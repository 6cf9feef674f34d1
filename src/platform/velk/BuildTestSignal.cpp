// Frequency-domain synthesis of the periodic swept test signal, the bits
// of the maximum-length sequences, and the one period builder over them.

#include "platform/velk/TestSignal.h"

#include "platform/dovrin/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Velk {

namespace {

// Where the sweep sits in its period: a little silence on both sides of
// the wrap, so the end of one period and the start of the next do not
// overlap in the room.
constexpr double kStartShare = 0.01;
// The sweep runs from 1% to 99% of the period, leaving 1% of silence at each end and 2% across the
// wrap between periods.
constexpr double kSpanShare = 0.98;
// What a table value that is not a finite number stands for.
constexpr double kSilentDb = -300.0;

// Four corner frequencies of a taper that rises over start..low, holds over low..high and falls
// over high..end; ok stays false when no sweep can be built.
struct Band {
    double start = 0.0; // fade-in begins (Hz)
    double low = 0.0;   // full level from
    double high = 0.0;  // full level to
    double end = 0.0;   // fade-out ends
    bool ok = false;
};

// Clamps low up to one bin spacing and high down to Nyquist, then puts the fade-in half an octave
// below low (low / sqrt 2) and the fade-out a sixth of an octave above high, capped at Nyquist.
// For example, rate 48000 with period 65536 gives bins of about 0.73 Hz, and startHz 10 gives
// start at about 7.07 Hz. A period under 16, a rate of 0 or less, or an empty low..high range
// returns ok false.
Band sweepBand(std::int32_t period, std::int32_t rateHz, float startHz, float endHz)
{
    Band b;
    if (period < 16 || rateHz <= 0)
        return b;
    const double nyquist = rateHz / 2.0;
    const double binHz = static_cast<double>(rateHz) / period;
    b.low = std::max(static_cast<double>(startHz), binHz);
    b.high = std::min(static_cast<double>(endHz), nyquist);
    if (!(b.low < b.high))
        return b;
    b.start = b.low / std::numbers::sqrt2;
    b.end = std::min(b.high * std::pow(2.0, 1.0 / 6.0), nyquist);
    b.ok = true;
    return b;
}

// Sample time at which frequency hz sounds, logarithmic in frequency between start and end and
// constant outside them. For example, with period 1000 (t0 10, span 980), the geometric mean of
// start and end sounds at 10 + 490 = 500.
double groupDelay(double hz, const Band& b, std::int32_t period)
{
    const double t0 = kStartShare * period;
    const double span = kSpanShare * period;
    if (hz <= b.start)
        return t0;
    if (hz >= b.end)
        return t0 + span;
    return t0 + span * std::log(hz / b.start) / std::log(b.end / b.start);
}

// Raised-cosine taper on a logarithmic frequency axis: 0 at start rising to 1 at low, and 1 at
// high falling to 0 at end.
double fade(double hz, const Band& b)
{
    if (hz <= b.start || hz >= b.end)
        return 0.0;
    if (hz < b.low)
        return 0.5 * (1.0 - std::cos(std::numbers::pi * std::log(hz / b.start) / std::log(b.low / b.start)));
    if (hz > b.high)
        return 0.5 * (1.0 + std::cos(std::numbers::pi * std::log(hz / b.high) / std::log(b.end / b.high)));
    return 1.0;
}

// Linear interpolation in a table of lastIndex + 1 points spread evenly over 0..nyquist. The index
// is capped at lastIndex - 1, so table[i + 1] stays in range; at hz = nyquist that gives i =
// lastIndex - 1 and frac 1. A null table or lastIndex under 1 gives 0 dB, so the spectrum is flat.
double tableDb(const float* table, std::int32_t lastIndex, double hz, double nyquist)
{
    if (!table || lastIndex < 1)
        return 0.0;
    const double u = std::clamp(hz / nyquist * lastIndex, 0.0, static_cast<double>(lastIndex));
    const int i = std::min(static_cast<int>(u), lastIndex - 1);
    const double frac = u - i;
    const double db = table[i] + frac * (static_cast<double>(table[i + 1]) - table[i]);
    return std::isfinite(db) ? db : kSilentDb;
}

} // namespace

// Returns 0 when the band cannot be built, otherwise the same delay curve that BuildTestSignal
// uses for the phase.
double SweepTimeOfFrequency(double hz, std::int32_t period, std::int32_t rateHz, float startHz, float endHz)
{
    const Band b = sweepBand(period, rateHz, startHz, endHz);
    return b.ok ? groupDelay(hz, b, period) : 0.0;
}

// Writes period samples to output. They are zeroed first, so a band that cannot be built leaves
// one period of silence.
void BuildTestSignal(const float* dbTable, std::int32_t lastIndex, std::int16_t* output, std::int32_t period,
                     std::int32_t amplitude, std::int32_t rateHz, float startHz, float endHz)
{
    if (!output || period <= 0)
        return;
    std::fill(output, output + period, std::int16_t{0});
    const Band b = sweepBand(period, rateHz, startHz, endHz);
    if (!b.ok)
        return;

    Dovrin::fftw::RealFft t(period);
    Dovrin::fftw::Complex* x = t.spectrum();
    const double binHz = static_cast<double>(rateHz) / period;
    const double nyquist = rateHz / 2.0;
    // Bin 0 (DC) is never set, and for an even period neither is bin period/2 (Nyquist). Period 8
    // sets bins 1..3; period 9 sets bins 1..4.
    const int lastBin = (period % 2 == 0) ? period / 2 - 1 : period / 2; // Nyquist stays 0
    // The phase is the integral of the group delay over frequency
    // (trapezoids, bin by bin), so each frequency sounds at its delay.
    double phase = 0.0;
    // The trapezoid needs the delay at the bin before bin 1, which is 0 Hz and therefore t0.
    double previousDelay = groupDelay(0.0, b, period);
    for (int k = 1; k <= lastBin; ++k) {
        const double hz = k * binHz;
        const double delay = groupDelay(hz, b, period);
        // The step is -2 pi * binHz * delay in seconds, which equals -2 pi * delay in samples /
        // period because binHz / rate = 1 / period. The phase keeps accumulating on faded-out
        // bins, so bins inside the band keep their place in the sweep.
        phase -= 2.0 * std::numbers::pi * 0.5 * (delay + previousDelay) / period;
        previousDelay = delay;
        const double w = fade(hz, b);
        if (w <= 0.0)
            continue;
        // Converts the table's dB to a linear amplitude, then applies the fade.
        const double magnitude = w * std::pow(10.0, tableDb(dbTable, lastIndex, hz, nyquist) / 20.0);
        x[k] = std::polar(magnitude, phase);
    }
    t.inverse();

    const double* s = t.time();
    double largest = 0.0;
    for (int i = 0; i < period; ++i)
        largest = std::max(largest, std::abs(s[i]));
    // An all-zero transform leaves the zeroed output as it is and avoids a division by zero.
    if (!(largest > 0.0))
        return;
    // Scales the largest absolute sample to the amplitude, which is clamped to 0..32767; an
    // amplitude of 0 or less gives silence.
    const double scale = std::clamp(amplitude, 0, 32767) / largest;
    for (int i = 0; i < period; ++i) {
        const double v = std::nearbyint(s[i] * scale);
        output[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

// Returns bits[0 .. lastBit], seeded with order ones; each later bit is the XOR of the bits a tap
// distance back. For order 10, bits[10] = bits[3] ^ bits[0] = 0. An order without a tap set, or a
// lastBit below order, gives an empty vector.
std::vector<std::int16_t> MaximumLengthSequenceBits(std::int32_t order, std::int32_t lastBit)
{
    std::vector<int> taps;
    switch (order) {
    case 18:
        taps = {7, 18};
        break;
    case 15:
        taps = {2, 4, 6, 7, 8, 11, 12, 15};
        break;
    case 12:
        taps = {3, 4, 7, 12};
        break;
    case 10:
        taps = {7, 10};
        break;
    default:
        return {};
    }
    if (lastBit < order)
        return {};
    std::vector<std::int16_t> bits(static_cast<std::size_t>(lastBit) + 1);
    for (int n = 0; n < order; ++n)
        bits[static_cast<std::size_t>(n)] = 1;
    for (int n = order; n <= lastBit; ++n) {
        std::int16_t b = 0;
        for (int t : taps)
            b ^= bits[static_cast<std::size_t>(n - t)];
        bits[static_cast<std::size_t>(n)] = b;
    }
    return bits;
}

// Full-band variants sweep to 0.4999 * rate (23995.2 Hz at 48000); all other variants stop at 220
// Hz.
float SweepEndHz(SignalVariant v, std::int32_t rateHz)
{
    return SignalVariantOf(v).fullBand ? static_cast<float>(0.4999 * rateHz) : 220.0f;
}

// The design's gain is stored for 48 kHz and scales linearly with rate, so 96000 doubles it.
double LowFrequencyGain(const TestSignalDesign& d, SignalVariant v, std::int32_t rateHz)
{
    const bool longSignal = v == SignalVariant::LongLowFrequency || v == SignalVariant::LongFullRange;
    const double at48k = longSignal ? d.lowFrequencyGainLong : d.lowFrequencyGainShort;
    return at48k * rateHz / 48000.0;
}

// table must hold lastIndex + 1 points. Point i is 10 lg(1 / sqrt i) = -5 lg i dB, about 1.5 dB
// lower per doubling of i. Point 1 is lg 1 = 0, so point 0 is also 0.
void PinkWeighting(float* table, std::int32_t lastIndex)
{
    const float ln10 = static_cast<float>(std::log(10.0));
    for (std::int32_t i = 1; i <= lastIndex; ++i)
        table[i] = static_cast<float>(10.0 * std::log(1.0 / std::sqrt(static_cast<double>(i))) / ln10);
    table[0] = static_cast<float>(1.414 * table[1]);
}

// A Sequence design returns the raw 0/1 bits of lastBit + 1 positions, not samples. A Sweep design
// returns info.period samples, with a Flat shape passing no table (0 dB everywhere). A family
// matched by neither case returns an empty vector.
std::vector<std::int16_t> BuildTestSignalPeriod(const TestSignalDesign& d, SignalVariant v, std::int32_t rateHz,
                                                const float* shape, std::int32_t lastIndex, std::int32_t lastBit)
{
    const SignalVariantInfo& info = SignalVariantOf(v);
    switch (d.family) {
    case PeriodFamily::Sequence:
        return MaximumLengthSequenceBits(info.order, lastBit);
    case PeriodFamily::Sweep: {
        std::vector<std::int16_t> period(static_cast<std::size_t>(info.period));
        BuildTestSignal(d.shape == SpectrumShape::Flat ? nullptr : shape, lastIndex, period.data(), info.period,
                        TestSignalPeak, rateHz, info.sweepStartHz, SweepEndHz(v, rateHz));
        return period;
    }
    }
    return {};
}

} // namespace Velk
