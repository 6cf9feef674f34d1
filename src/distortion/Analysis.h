#pragma once
// The analysis side of the distortion measurement: the power spectra of
// the noise and measurement recordings, the band powers at the tones and
// their products (the noise taken off), the results in percent or dB, and
// the export of every product's level.
//
// Plain C++ with QtCore strings for the texts the window shows. The
// window keeps the arrays; these functions work on them in place.

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Distortion {

// Transform lengths: the measurement pass records 2^19 samples, the noise
// pass 2^16.
inline constexpr int MeasurementOrder = 19;
inline constexpr int NoiseOrder = 16;
inline constexpr int MeasurementSamples = 1 << MeasurementOrder;
inline constexpr int NoiseSamples = 1 << NoiseOrder;
// The largest microphone sample the level check lets through.
inline constexpr float LevelLimit = 16384.0f;

// True when |mic[i]| <= LevelLimit for every sample.
bool LevelsAcceptable(std::span<const float> microphone);

// In place: x[j] *= 0.5 (1 - cos(j s)), s = 2 pi / (2^order - 1) held as a
// 32-bit float, im := 0, for j = 0 .. 2^order (both arrays hold 2^order + 1
// elements); then the unnormalised complex transform of the first 2^order
// points and x[j] := re^2 + im^2 (j = 0 .. 2^order). im keeps the
// imaginary parts. Orders 1 .. 20.
void WindowedPowerSpectrum(std::vector<float>& x, std::vector<float>& im, int order);

struct BandPowers {
    std::vector<float> excitation, imd, hd; // per list entry
    float E = 0.0f, I = 0.0f, H = 0.0f;     // their sums
};

// Half-width of the analysis bands in bins, b = round(r 0.3986 / 2) with
// r = 2^19 / rate as a 32-bit float (2 at 44.1 and 48 kHz), and the centre
// bin of a frequency, round(r f).
std::int32_t BandHalfWidth(std::int32_t sampleRate);
std::int32_t CentreBin(float frequencyHz, std::int32_t sampleRate);

// Band powers over the 2b + 1 bins around each entry. P: the measurement
// power spectrum (2^19 + 1 bins); N: the noise power spectrum (2^16 + 1
// bins, all 0 without a noise pass), taken off the products only as
// 8 N[round(j / 8)] per bin (the length ratio maps bins and scales power).
// A negative band sum becomes 0; bins beyond the spectrum count nothing.
BandPowers MeasureBands(std::span<const float> P, std::span<const float> N, std::int32_t sampleRate,
                        std::span<const float> excitation, std::span<const float> imd, std::span<const float> hd);

enum class Unit { Percent, Db };

// What the Results frame shows, and the summary lines of the export.
struct ResultTexts {
    QString imd, hd, total;              // "<0.1 " / "<-60" at the floor
    QString imdUnits, hdUnits, totUnits; // "% IMD" / "dB IMD", ...
    float IMDValue = 0.0f, HDValue = 0.0f, TotalValue = 0.0f;
    QString IMDResultLine, HDResultLine, TotalResultLine;
};

// Percent: 100 sqrt(ratio), "<0.1 " at or below 0.1, else cut to two
// decimals. dB: 10 lg(ratio), "<-60" for a ratio at or below 1e-6, else
// cut to one decimal. Ratios I/E, H/E, (I+H)/E; E must be > 0. A result
// line reads "IMD = " + number text + " " + unit; at the floor in dB it
// carries the floor text ("IMD = <-60 dB IMD"), in percent the uncut value.
ResultTexts FormatResults(float E, float I, float H, Unit unit);

// The export file: a title line, the SPL line, the three result lines and
// for the tones, the intermodulation and the harmonic products a heading
// and one row per entry, "frequency,  level" in number text. Levels of
// this export from the band powers and E (> 0): dB 10 lg(power / E),
// -300 for a power of 0; percent 100 sqrt(power / E). CR LF line ends, no
// quotes.
struct ExportInput {
    QString splText;
    ResultTexts results;
    Unit unit = Unit::Db;
    std::span<const float> excitation, imd, hd;
    const BandPowers* powers = nullptr;
};
std::string DistortionExportText(const ExportInput& input);

} // namespace Distortion
