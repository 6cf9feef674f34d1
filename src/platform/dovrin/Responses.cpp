// Gate display, sound-card compensation, gated magnitude and complex
// spectra, low-frequency blanking and the microphone magnitude correction.

#include "platform/dovrin/Dovrin.h"

#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Gates.h"
#include "platform/dovrin/Spectrum.h"
#include "platform/dovrin/Tables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Dovrin {

namespace {

constexpr int kMaxCompensationSize = 1 << 19;

// Moves the gate start by slice times spacingMs, in samples. For example, slice 2, spacing 5 ms at
// 48000 Hz gives a shift of 480, so preSamples 100 becomes 580. A non-finite shift counts as 0,
// and the clamp to four data lengths either way keeps the int cast in range.
int slideStart(int preSamples, float spacingMs, int slice, int rateHz)
{
    const double shift = static_cast<double>(slice) * spacingMs * rateHz / 1000.0;
    // A slide far beyond the data only has to land outside it.
    const double start = std::clamp(preSamples + std::nearbyint(std::isfinite(shift) ? shift : 0.0),
                                    -4.0 * gates::kSampleCount, 4.0 * gates::kSampleCount);
    return static_cast<int>(start);
}

// Shared by CalcLFResponse and CalcBodeResponse. n is clipped to kMaxPoints, the slid gate windows
// the samples into the transform, and the first n bins become frequency and dB amplitude pairs. A
// rate of zero or less yields zero frequencies at floor level.
void magnitudeResponse(const std::int16_t* samples, float* x, float* y, int n, float gateMs, int type, int preSamples,
                       int rateHz, int order, float spacingMs, int slice)
{
    if (n <= 0 || !samples || !x || !y)
        return;
    n = std::min(n, spectrum::kMaxPoints);
    const int size = spectrum::gridSize(n, order);
    if (rateHz <= 0) {
        std::fill(x, x + n, 0.0f);
        std::fill(y, y + n, static_cast<float>(gates::kFloorDb));
        return;
    }
    fftw::RealFft fft(size);
    const auto p = spectrum::placeGate(slideStart(preSamples, spacingMs, slice, rateHz), gateMs, rateHz);
    spectrum::gatedSpectrum(samples, p, type, fft);
    const fftw::Complex* s = fft.spectrum();
    for (int i = 0; i < n; ++i) {
        x[i] = static_cast<float>(spectrum::gridHz(i, rateHz, size));
        y[i] = static_cast<float>(gates::amplitudeDb(std::abs(s[i])));
    }
}

} // namespace

// Fills y[0..lastIndex] with the gate's shape in percent. Sample i sits at i/rate seconds less
// preMs, so at 48000 Hz with preMs 2, index 96 is time zero. A non-finite or non-positive gate
// length is taken as zero.
void GetDisplayGate(std::int32_t type, float gateMs, std::int32_t rateHz, float* y, std::int32_t lastIndex, float preMs)
{
    if (!y || lastIndex < 0 || rateHz <= 0)
        return;
    const double gate = std::isfinite(gateMs) && gateMs > 0.0f ? gateMs / 1000.0 : 0.0;
    const double pre = std::isfinite(preMs) ? preMs : 0.0;
    for (std::int32_t i = 0; i <= lastIndex; ++i) {
        const double tMs = i * 1000.0 / rateHz - pre;
        y[i] = static_cast<float>(100.0 * gates::value(type, tMs / 1000.0, gates::kLeadSeconds, gate));
    }
}

// Deconvolves the system recording by the reference in the frequency domain. It then copies nOut
// samples of the circular impulse, starting preSeconds before lag 0, scaled so the largest
// magnitude equals peak, or 100 when peak is non-finite.
void TimeDomainCompensation(const std::int16_t* system, const std::int16_t* reference, std::int32_t nIn, float* out,
                            std::int32_t nOut, float peak, std::int32_t rateHz, float preSeconds)
{
    if (!out || nOut <= 0)
        return;
    // out is zeroed first, so every early return leaves silence rather than stale data.
    std::fill(out, out + nOut, 0.0f);
    nIn = std::min<std::int32_t>(nIn, gates::kSampleCount);
    if (!system || !reference || nIn <= 0 || rateHz <= 0)
        return;

    // A power of two at least nIn, capped; samples past `used` stay zero as padding.
    const int size = std::min(fftw::nextPowerOfTwo(nIn), kMaxCompensationSize);
    const int used = std::min<int>(nIn, size);
    fftw::RealFft s(size);
    fftw::RealFft r(size);
    for (int i = 0; i < used; ++i) {
        s.time()[i] = system[i];
        r.time()[i] = reference[i];
    }
    s.forward();
    r.forward();

    const int bins = s.bins();
    fftw::Complex* S = s.spectrum();
    const fftw::Complex* R = r.spectrum();
    double maxR2 = 0.0;
    for (int k = 0; k < bins; ++k)
        maxR2 = std::max(maxR2, std::norm(R[k]));
    if (maxR2 > 0.0) {
        // Regularised division: where the sound card has no output (its
        // anti-alias roll-off) the quotient would be noise times a huge gain.
        // The bound also keeps the band edge quiet without a taper, which
        // would ring through the compensated impulse.
        const double eps = 1e-4 * maxR2;
        for (int k = 0; k < bins; ++k)
            S[k] = S[k] * std::conj(R[k]) / (std::norm(R[k]) + eps);
        s.inverse();
    } else {
        // Nothing to compensate against: show the system impulse itself,
        // lag 0 at the acquisition's common 50 ms alignment.
        const int lag0 = std::min(gates::roundHalfEven(0.05 * rateHz), used - 1);
        std::fill(s.time(), s.time() + size, 0.0);
        for (int i = 0; i < used; ++i)
            s.time()[((i - lag0) % size + size) % size] = system[i];
    }

    const double* h = s.time();
    // Puts lag 0 at out[shift]: preSeconds 0.002 at 48000 Hz gives 96, and out[0..95] read the
    // wrapped end of h.
    const int shift = gates::roundHalfEven(std::isfinite(preSeconds) ? preSeconds * rateHz : 0.0);
    double maxAbs = 0.0;
    for (int j = 0; j < nOut; ++j) {
        const long lag = static_cast<long>(j) - shift;
        maxAbs = std::max(maxAbs, std::fabs(h[((lag % size) + size) % size]));
    }
    // An all-zero or non-finite impulse leaves the zeroed output.
    if (!(maxAbs > 0.0) || !std::isfinite(maxAbs))
        return;
    // The largest magnitude becomes `peak` with its own sign kept.
    const double scale = (std::isfinite(peak) ? peak : 100.0) / maxAbs;
    for (int j = 0; j < nOut; ++j) {
        const long lag = static_cast<long>(j) - shift;
        out[j] = static_cast<float>(h[((lag % size) + size) % size] * scale);
    }
}

void CalcLFResponse(const std::int16_t* samples, float* x, float* y, std::int32_t n, float gateMs, std::int32_t type,
                    std::int32_t preSamples, std::int32_t rateHz, std::int32_t /*reserved*/, std::int32_t order,
                    float spacingMs, std::int32_t slice)
{
    magnitudeResponse(samples, x, y, n, gateMs, type, preSamples, rateHz, order, spacingMs, slice);
}

void CalcBodeResponse(const std::int16_t* samples, float* x, float* y, std::int32_t n, float gateMs, std::int32_t type,
                      std::int32_t preSamples, std::int32_t rateHz, std::int32_t /*reserved*/, std::int32_t order,
                      float spacingMs, std::int32_t slice)
{
    magnitudeResponse(samples, x, y, n, gateMs, type, preSamples, rateHz, order, spacingMs, slice);
}

// Same gated transform as the magnitude path but with no slide, and writing each bin's real and
// imaginary parts instead of dB.
void CalcRealImagFreq(const std::int16_t* samples, float* re, float* im, std::int32_t n, float gateMs,
                      std::int32_t type, std::int32_t preSamples, std::int32_t rateHz, std::int32_t /*reserved*/,
                      std::int32_t order)
{
    if (n <= 0 || !samples || !re || !im)
        return;
    n = std::min(n, spectrum::kMaxPoints);
    if (rateHz <= 0) {
        std::fill(re, re + n, 0.0f);
        std::fill(im, im + n, 0.0f);
        return;
    }
    fftw::RealFft fft(spectrum::gridSize(n, order));
    spectrum::gatedSpectrum(samples, spectrum::placeGate(preSamples, gateMs, rateHz), type, fft);
    const fftw::Complex* s = fft.spectrum();
    for (int i = 0; i < n; ++i) {
        re[i] = static_cast<float>(s[i].real());
        im[i] = static_cast<float>(s[i].imag());
    }
}

// Frequencies below one cycle per gate length cannot be resolved and are set to the floor level. A
// 10 ms gate blanks everything under 100 Hz; entries at or above the limit keep their values.
void RemoveLowFrequency(const float* x, float* y, float gateMs, std::int32_t n)
{
    if (!x || !y || n <= 0 || !(gateMs > 0.0f) || !std::isfinite(gateMs))
        return;
    const double fMin = 1000.0 / gateMs;
    for (std::int32_t i = 0; i < n; ++i)
        if (x[i] < fMin)
            y[i] = static_cast<float>(gates::kFloorDb);
}

// Subtracts the microphone's deviation, read from the calibration table at each x, from the dB
// values in y. A table that comes out empty leaves y unchanged.
void AmplitudeCalibration(const float* x, float* y, std::int32_t n, const float* calHz, const float* calDb,
                          std::int32_t calN)
{
    if (!x || !y || n <= 0)
        return;
    // No microphone departs from flat by 200 dB: a row beyond that is not a
    // calibration, and subtracted it would take the level past what a float
    // holds.
    constexpr double kLimitDb = 200.0;
    const tables::LogFrequencyTable table(calHz, calDb, calN, false, kLimitDb);
    if (table.empty())
        return;
    for (std::int32_t i = 0; i < n; ++i)
        y[i] = static_cast<float>(y[i] - table.at(x[i]));
}

} // namespace Dovrin
