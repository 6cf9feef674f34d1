#pragma once
// The program's test signals: pure computation, no device and no Qt. One
// row per kind says how its period is built, and one builder makes that
// period for the player, for the deconvolution's reference and for the
// virtual room's level model alike, so what is played, what it is
// deconvolved with and what the room is levelled by cannot drift apart.

#include <array>
#include <cstdint>
#include <vector>

namespace Velk {

// The peak of every played test signal, in sample units: a sequence plays
// its bits at -TestSignalPeak (bit 1) and +TestSignalPeak (bit 0), a sweep
// is scaled to it.
inline constexpr std::int32_t TestSignalPeak = 15000;

// The four lengths and bands every kind is played in, in the order of the
// measurement variants: long and short full range, long and short low
// frequency.
enum class SignalVariant { LongFullRange, ShortFullRange, LongLowFrequency, ShortLowFrequency };
inline constexpr int SignalVariantCount = 4;

struct SignalVariantInfo {
    // Nominal period in samples at the full rate: a sweep's period; the
    // play buffer holds 1.5 of it.
    std::int32_t period;
    // Order of the sequence (length 2^order - 1) and of the deconvolution.
    std::int32_t order;
    // A sequence holds each bit for HeldSequenceSamples samples and is
    // low-passed, so its energy stays where the decimated analysis looks.
    bool held;
    // The sweep's band: from startHz to 0.4999 of the rate (full band) or
    // to 220 Hz.
    float sweepStartHz;
    bool fullBand;
};
inline constexpr int HeldSequenceSamples = 64;

inline constexpr std::array<SignalVariantInfo, SignalVariantCount> kSignalVariants = {{
    {262144, 18, false, 20.0f, true},
    {32768, 15, false, 20.0f, true},
    {262144, 12, true, 10.0f, false},
    {65536, 10, true, 10.0f, false},
}};

constexpr const SignalVariantInfo& SignalVariantOf(SignalVariant v)
{
    return kSignalVariants[static_cast<std::size_t>(v)];
}

// Where a variant's sweep ends at rateHz.
float SweepEndHz(SignalVariant v, std::int32_t rateHz);

// How a kind's period is made. A sequence is played as a stretch of its
// bits and deconvolved by the Hadamard transform; every other family is a
// synthesised period, built for a rate and a shape, played repeated to 1.5
// periods and deconvolved by spectral division against two periods of it.
enum class PeriodFamily {
    Sequence, // the maximum-length sequence of the variant's order
    Sweep,    // BuildTestSignal over the variant's band
};

// Where a sweep's power-spectrum shape comes from.
enum class SpectrumShape {
    Flat,     // none: a sequence, or a synthesised period of white spectrum
    Pink,     // PinkWeighting, written into the shape table before the build
    Recorded, // the table as it stands: the recorded noise, known only to the program
};

// One row per test-signal kind; `code` is the kind's stored code.
struct TestSignalDesign {
    std::int32_t code;
    PeriodFamily family;
    SpectrumShape shape;
    // A unit path read through a decimated measurement peaks at only part
    // of the full-range scale, by how the kind spreads its energy; the
    // low-frequency deconvolution multiplies by this gain at 48 kHz (long,
    // short variant) and in proportion to the rate otherwise.
    // How a row's gains are found: with both set to 1, measure a unit path
    // (the virtual room anechoic, reference gain 1, no delay, no latency)
    // at 48 kHz in the long and in the short low-frequency variant; each
    // gain is 30000, the peak the full-range variants read, divided by the
    // peak of that variant's reference impulse. The extraction tests hold
    // every row of this table to 28400..30020 at 44.1 and 48 kHz.
    double lowFrequencyGainLong;
    double lowFrequencyGainShort;
};

inline constexpr std::array<TestSignalDesign, 3> kTestSignalDesigns = {{
    {0, PeriodFamily::Sequence, SpectrumShape::Flat, 6.017, 5.429},
    {1, PeriodFamily::Sweep, SpectrumShape::Pink, 3.624, 3.624},
    {2, PeriodFamily::Sweep, SpectrumShape::Recorded, 3.624, 3.624},
}};

// The row of a code; nullptr for a code that is no kind.
constexpr const TestSignalDesign* FindTestSignalDesign(std::int32_t code)
{
    for (const TestSignalDesign& d : kTestSignalDesigns)
        if (d.code == code)
            return &d;
    return nullptr;
}

// The kind's low-frequency deconvolution gain for variant v at rateHz.
double LowFrequencyGain(const TestSignalDesign& d, SignalVariant v, std::int32_t rateHz);

// table[i] := -5 lg i dB (i = 1..lastIndex), table[0] := 0: the pink
// spectrum shape, on the grid of BuildTestSignal's table.
void PinkWeighting(float* table, std::int32_t lastIndex);

// The one period builder. For a sequence kind: bits 0..lastBit (0 or 1) of
// the variant's sequence, as MaximumLengthSequenceBits gives them (the
// sequence repeats, so more than a period may be asked for; `shape` is not
// read). For a sweep kind: the variant's period synthesised by
// BuildTestSignal from `shape` (lastIndex its last point; not read for a
// flat kind) at rateHz and TestSignalPeak (`lastBit` is not read). An unknown design gives an empty
// vector.
std::vector<std::int16_t> BuildTestSignalPeriod(const TestSignalDesign& d, SignalVariant v, std::int32_t rateHz,
                                                const float* shape, std::int32_t lastIndex, std::int32_t lastBit);

// The played sample of a sequence bit.
constexpr std::int16_t SequenceSample(std::int16_t bit)
{
    return static_cast<std::int16_t>(bit ? -TestSignalPeak : TestSignalPeak);
}

// One period of a swept sine into output[0 .. period-1], synthesised in the
// frequency domain (Mueller and Massarani) so that the period repeats
// seamlessly and its spectrum is exactly the one designed:
// - Sweep law: exponential. The group delay, the sample at which frequency
//   f sounds, is SweepTimeOfFrequency(f, ...) below: from 1 % of the period
//   to 99 % of it, rising by the same time for every octave, from half an
//   octave below startHz (a raised-cosine fade-in over that half octave) to
//   a sixth of an octave above endHz (fade-out), the latter capped at
//   rateHz / 2. Nothing is put outside that band, DC and Nyquist included.
// - Level: the power spectrum of the period follows dbTable: point i is the
//   level in dB at i * rateHz / (2 lastIndex) Hz (the grid of the 16385
//   points of PowerSpectralDensity), linear in dB between points, held at
//   the ends; only differences count; a value that is not finite counts as
//   silence there. A flat table gives a white spectrum,
//   whose time envelope rises 3 dB per octave along the sweep; a null table
//   or lastIndex < 1 counts as flat.
// - Peak: the samples are scaled so that the largest magnitude is
//   `amplitude` (clamped to 0..32767), rounded half to even.
// - Equal arguments give bit-identical samples.
// Units: period in samples, amplitude in sample units, rateHz in Hz, start
// and end in Hz. A period below 16, a rate that is not positive, or a band
// that is empty once startHz is kept above 0 and endHz at most rateHz / 2
// give a period of zeros (period <= 0 writes nothing). The work arrays are
// allocated per call; safe to call from several threads at once.
void BuildTestSignal(const float* dbTable, std::int32_t lastIndex, std::int16_t* output, std::int32_t period,
                     std::int32_t amplitude, std::int32_t rateHz, float startHz, float endHz);

// The sweep law of BuildTestSignal for the same arguments: the sample (from
// the period's start, fractional) at which frequency hz sounds. Below the
// swept band it is the start (1 % of the period), above it the end (99 %).
// A second harmonic therefore arrives SweepTimeOfFrequency(2f) -
// SweepTimeOfFrequency(f) samples before its fundamental in a deconvolved
// response, the same for every f. Returns 0 for arguments that build zeros.
double SweepTimeOfFrequency(double hz, std::int32_t period, std::int32_t rateHz, float startHz, float endHz);

// Bits 0..lastBit (0 or 1) of the program's maximum-length sequence of
// `order` 18, 15, 12 or 10: bits 0..order-1 are 1, every later bit n the
// exclusive-or of bits n-7 and n-18 (order 18); n-2, -4, -6, -7, -8, -11,
// -12 and -15 (15); n-3, -4, -7 and -12 (12); n-7 and n-10 (10). Each
// repeats with period 2^order - 1. Another order, or lastBit < order,
// gives an empty vector.
std::vector<std::int16_t> MaximumLengthSequenceBits(std::int32_t order, std::int32_t lastBit);

} // namespace Velk
