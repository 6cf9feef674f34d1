/*
 * Estimates a recording's power spectrum by averaging Hann-windowed transforms of 2^(order + 1)
 * points, one every half-transform, then scales the sum, folds it to one side and writes it in dB,
 * clamped at a floor. Null or empty samples give no segments, and every bin then reads the floor.
 */
#include "platform/velk/PowerSpectralDensity.h"

#include "platform/dovrin/Fft.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velk {

void PowerSpectralDensity(const float* samples, std::int32_t count, float* output, std::int32_t order,
                          std::int32_t floorDb)
{
    if (!output || order < 1 || order > 20)
        return;
    // Order 14 gives n = 32768 and 16385 bins.
    const int n = 1 << (order + 1);
    const int bins = n / 2 + 1;
    // A floorDb of 0 or less gives a floor of -1 dB.
    const double floor = -static_cast<double>(std::max<std::int32_t>(1, floorDb));
    std::vector<double> power(static_cast<std::size_t>(bins), 0.0);

    std::vector<double> window(static_cast<std::size_t>(n));
    double windowEnergy = 0.0;
    for (int j = 0; j < n; ++j) {
        const double w = 0.5 * (1.0 - std::cos(2.0 * 3.14159265358979323846 * j / n));
        window[static_cast<std::size_t>(j)] = w;
        windowEnergy += w * w;
    }

    int segments = 0;
    if (samples && count > 0) {
        Dovrin::fftw::RealFft fft(n);
        const int hop = n / 2;
        // Segment starts run in steps of n/2 up to count - n; a count under n gives one
        // zero-padded segment starting at 0.
        const int last = std::max(0, count - n);
        for (int start = 0; start <= last; start += hop) {
            double* t = fft.time();
            const int len = std::min(n, count - start);
            for (int j = 0; j < len; ++j)
                t[j] = samples[start + j] * window[static_cast<std::size_t>(j)];
            std::fill(t + len, t + n, 0.0);
            fft.forward();
            const Dovrin::fftw::Complex* s = fft.spectrum();
            for (int i = 0; i < bins; ++i)
                power[static_cast<std::size_t>(i)] += std::norm(s[i]);
            ++segments;
        }
    }

    // Parseval: sum |X|^2 = n sum (w x)^2, and a stationary signal's
    // windowed energy is its mean square times sum w^2; the two halves of
    // the spectrum fold onto bins 1 .. n/2 - 1.
    const double scale = segments > 0 ? 1.0 / (segments * static_cast<double>(n) * windowEnergy) : 0.0;
    for (int i = 0; i < bins; ++i) {
        // DC and the last bin have no mirror image, so they are not doubled.
        const double oneSided = (i == 0 || i == bins - 1) ? 1.0 : 2.0;
        const double p = power[static_cast<std::size_t>(i)] * scale * oneSided;
        // Zero power, including the no-segment case where scale is 0, reads the floor instead of
        // taking the log of 0.
        const double db = p > 0.0 ? 10.0 * std::log10(p) : floor;
        output[i] = static_cast<float>(std::max(floor, db));
    }
}

} // namespace Velk
