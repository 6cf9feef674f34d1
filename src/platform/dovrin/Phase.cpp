// Transfer phase, minimum phase, phase calibration and group-delay removal.

#include "platform/dovrin/Dovrin.h"

#include "platform/dovrin/Cepstrum.h"
#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Gates.h"
#include "platform/dovrin/Spectrum.h"
#include "platform/dovrin/Tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Dovrin {

namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;
constexpr int kMaxCepstrumSize = 1 << 22;

// Replaces re1 with each point's frequency and im1 with its phase in degrees. With two channels,
// the product with the conjugate gives the phase of the first minus the second; a missing second
// channel falls back to one channel.
void transferPhase(float* re1, float* im1, const float* re2, const float* im2, int n, int rateHz, int order,
                   bool twoChannel)
{
    if (!re1 || !im1 || n <= 0)
        return;
    if (twoChannel && (!re2 || !im2))
        twoChannel = false;
    n = std::min(n, spectrum::kMaxPoints);
    const int size = spectrum::gridSize(n, order);
    for (int i = 0; i < n; ++i) {
        std::complex<double> p(re1[i], im1[i]);
        if (twoChannel)
            p *= std::conj(std::complex<double>(re2[i], im2[i]));
        // A zero or non-finite product has no defined angle, so it reads 0 degrees.
        const double deg =
            (p == 0.0 || !std::isfinite(std::abs(p))) ? 0.0 : tables::wrapDegrees(std::arg(p) * kDegPerRad);
        re1[i] = static_cast<float>(rateHz > 0 ? spectrum::gridHz(i, rateHz, size) : 0.0);
        im1[i] = static_cast<float>(deg);
    }
}

} // namespace

// Expects spectrum() to hold ln|H| in every bin. inverse gives size times the real cepstrum, hence
// the 1/size. Doubling quefrencies 1 to size/2-1 and zeroing the rest makes forward return ln|H|
// plus i times the minimum phase in radians.
void cepstrum::minimumPhaseLogSpectrum(fftw::RealFft& s)
{
    // Real cepstrum, folded onto positive quefrencies: the cepstrum of the
    // minimum-phase system with the same magnitude.
    const int size = s.size();
    s.inverse();
    double* c = s.time();
    const double norm = 1.0 / size;
    c[0] *= norm;
    for (int k = 1; k < size / 2; ++k)
        c[k] *= 2.0 * norm;
    c[size / 2] *= norm;
    std::fill(c + size / 2 + 1, c + size, 0.0);
    s.forward();
}

// Phase and BodePhase both return the transfer phase through the same path.
void Phase(float* re1, float* im1, const float* re2, const float* im2, std::int32_t n, float /*gateMs*/,
           std::int32_t rateHz, std::int32_t order, std::int32_t twoChannel)
{
    transferPhase(re1, im1, re2, im2, n, rateHz, order, twoChannel != 0);
}

void BodePhase(float* re1, float* im1, const float* re2, const float* im2, std::int32_t n, float /*gateMs*/,
               std::int32_t rateHz, std::int32_t order, std::int32_t twoChannel)
{
    transferPhase(re1, im1, re2, im2, n, rateHz, order, twoChannel != 0);
}

void MinimumPhase(const std::int16_t* system, const std::int16_t* reference, float* x, float* y, std::int32_t order,
                  std::int32_t rateHz, std::int32_t n, std::int32_t type, float gateMs)
{
    if (!system || !x || !y || n <= 0)
        return;
    n = std::min(n, spectrum::kMaxPoints);
    const int grid = spectrum::gridSize(n, order);
    if (rateHz <= 0) {
        std::fill(x, x + n, 0.0f);
        std::fill(y, y + n, 0.0f);
        return;
    }
    // A finer frequency sampling of ln|H| keeps the cepstrum's time aliasing
    // small; a multiple of the grid keeps every grid bin on a bin.
    const int size = std::max(grid, std::min(4 * grid, kMaxCepstrumSize));
    const int step = size / grid;

    // This is 48 ms at the rate, rounded half to even: 2304 samples at 48 kHz.
    const auto gate = spectrum::placeGate(gates::roundHalfEven(0.048 * rateHz), gateMs, rateHz);
    fftw::RealFft s(size);
    spectrum::gatedSpectrum(system, gate, type, s, grid);
    const int bins = s.bins();
    std::vector<double> power(static_cast<std::size_t>(bins));
    for (int k = 0; k < bins; ++k)
        power[k] = std::norm(s.spectrum()[k]);

    if (reference) {
        fftw::RealFft r(size);
        if (spectrum::gatedSpectrum(reference, gate, type, r, grid) > 0.0) {
            double maxR = 0.0;
            for (int k = 0; k < bins; ++k)
                maxR = std::max(maxR, std::norm(r.spectrum()[k]));
            // Regularised quotient: the reference's own nulls (its roll-off
            // near Nyquist) must not become peaks of |S| / |R|.
            const double eps = 1e-8 * maxR;
            // eps sits 80 dB below the reference's largest power.
            for (int k = 0; k < bins; ++k)
                power[k] /= std::norm(r.spectrum()[k]) + eps;
        }
    }

    const double maxP = *std::max_element(power.begin(), power.end());
    fftw::Complex* spec = s.spectrum();
    if (!(maxP > 0.0) || !std::isfinite(maxP)) {
        // No magnitude, no phase: report a flat 0 degrees.
        for (int i = 0; i < n; ++i) {
            x[i] = static_cast<float>(spectrum::gridHz(i, rateHz, grid));
            y[i] = 0.0f;
        }
        return;
    }
    const double floorP = maxP * 1e-12; // 120 dB below the maximum
    for (int k = 0; k < bins; ++k)
        spec[k] = 0.5 * std::log(std::max(power[k], floorP));
    cepstrum::minimumPhaseLogSpectrum(s);

    for (int i = 0; i < n; ++i) {
        x[i] = static_cast<float>(spectrum::gridHz(i, rateHz, grid));
        // Since size = step * grid, bin i * step is grid point i, and its imaginary part is the
        // minimum phase in radians.
        const double deg = s.spectrum()[static_cast<std::size_t>(i) * step].imag() * kDegPerRad;
        y[i] = static_cast<float>(tables::wrapDegrees(deg));
    }
}

// Subtracts the calibration phase looked up at each frequency and rewraps the result. An empty
// table leaves phase as it was.
void PhaseCalibration(const float* x, float* phase, std::int32_t n, const float* calHz, const float* calDeg,
                      std::int32_t calN, std::int32_t /*gateMs*/)
{
    if (!x || !phase || n <= 0)
        return;
    const tables::LogFrequencyTable table(calHz, calDeg, calN, true);
    if (table.empty())
        return;
    for (std::int32_t i = 0; i < n; ++i)
        phase[i] = static_cast<float>(tables::wrapDegrees(phase[i] - table.at(x[i])));
}

// Unwraps the phase, fits phase = a + slope f by least squares, subtracts slope f only (keeping
// the offset a), and rewraps. For example, a pure 1 ms delay gives a slope of -0.36 degrees per Hz
// and comes out flat.
void RemoveGroupDelaySmallPhase(const float* x, float* phase, std::int32_t n)
{
    if (!x || !phase || n < 2)
        return;
    std::vector<double> ph(phase, phase + n);
    tables::unwrapDegrees(ph);
    // Least-squares line through the unwrapped phase, in double with the
    // frequencies centred so the normal equations stay well conditioned.
    double meanF = 0.0;
    double meanP = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        meanF += x[i];
        meanP += ph[i];
    }
    meanF /= n;
    meanP /= n;
    double sff = 0.0;
    double sfp = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double df = x[i] - meanF;
        sff += df * df;
        sfp += df * (ph[i] - meanP);
    }
    // If all frequencies are equal, sff is 0 and phase is left unchanged.
    if (!(sff > 0.0) || !std::isfinite(sfp))
        return;
    const double slope = sfp / sff; // degrees per Hz: -360 tau
    for (std::int32_t i = 0; i < n; ++i)
        phase[i] = static_cast<float>(tables::wrapDegrees(ph[i] - slope * x[i]));
}

} // namespace Dovrin
