// The decimation low-pass and the low-pass of the held low-frequency
// sequences.

#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/AcquisitionDetail.h"
#include "platform/dovrin/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Dovrin {

// Same filter at unit gain.
void Filter(std::int16_t* data, float cutoffHz, std::int32_t order, std::int32_t kind, std::int32_t rateHz)
{
    Filter(data, cutoffHz, order, kind, rateHz, 1.0);
}

void Filter(std::int16_t* data, float cutoffHz, std::int32_t order, std::int32_t kind, std::int32_t rateHz, double gain)
{
    // Zero phase keeps the impulse where the alignment will look for it, and
    // a circular filter treats the periodic recordings it gets exactly.
    if (!data || kind != 1 || order < 1 || order > 22 || !(cutoffHz > 0.0f) || rateHz <= 0)
        return;
    // Only kind 1 is handled, on a frame of 2^order samples (order 1 to 22), so data must hold at
    // least that many samples. Any other kind or an out-of-range argument leaves data untouched.
    const int size = 1 << order;
    fftw::RealFft t(size);
    double* x = t.time();
    for (int i = 0; i < size; ++i)
        x[i] = data[i];
    t.forward();
    fftw::Complex* spec = t.spectrum();
    const double binHz = static_cast<double>(rateHz) / size;
    for (int k = 0; k < t.bins(); ++k) {
        const double r = k * binHz / cutoffHz;
        const double r2 = r * r;
        const double r4 = r2 * r2;
        const double r8 = r4 * r4;
        // The real gain is 1/sqrt(1 + (f/fc)^16): 1/sqrt(2), about -3 dB, at the cutoff and about
        // 1/256, -48 dB, at twice it. Dividing by size undoes the scaling by n of forward followed
        // by inverse.
        spec[k] *= gain / (std::sqrt(1.0 + r8 * r8) * size);
    }
    t.inverse();
    for (int i = 0; i < size; ++i)
        data[i] = acquisition::toSample(x[i]);
}

void MLSFilterConvolute(const std::int16_t* in, std::int16_t* out, std::int32_t n)
{
    if (!in || !out || n <= 0)
        return;
    constexpr int half = 2048;
    constexpr double cutoff = 0.3 / 64.0; // cycles per sample
    constexpr double peak = 15000.0;

    // A kernel of 2*half+1 = 4097 taps plus n samples fits without wrapping, so the circular
    // product equals the linear convolution. For example, n = 262143 gives 266240, which rounds up
    // to 524288.
    const int size = fftw::nextPowerOfTwo(n + 2 * half + 1);
    std::vector<double> kernel(static_cast<std::size_t>(size), 0.0);
    double sum = 0.0;
    for (int k = -half; k <= half; ++k) {
        // a runs from 0 to 2 pi across the taps, so the Blackman window is 0 at both ends and 1 at
        // k = 0.
        const double a = 2.0 * std::numbers::pi * (k + half) / (2.0 * half);
        const double blackman = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a);
        const double arg = 2.0 * std::numbers::pi * cutoff * k;
        // At k = 0, sin(2 pi fc k)/(pi k) tends to 2 fc.
        const double sinc = k == 0 ? 2.0 * cutoff : std::sin(arg) / (std::numbers::pi * k);
        const double h = sinc * blackman;
        // Negative taps are stored at the end of the array, so the kernel is centred on sample 0
        // and adds no delay.
        kernel[static_cast<std::size_t>(k < 0 ? k + size : k)] = h;
        sum += h;
    }

    fftw::RealFft kt(size);
    for (int i = 0; i < size; ++i)
        kt.time()[i] = kernel[static_cast<std::size_t>(i)] / sum; // unit gain at DC
    kt.forward();
    fftw::RealFft t(size);
    double* x = t.time();
    for (int i = 0; i < size; ++i)
        x[i] = i < n ? in[i] : 0.0;
    t.forward();
    for (int k = 0; k < t.bins(); ++k)
        t.spectrum()[k] *= kt.spectrum()[k];
    t.inverse();

    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, std::abs(x[i]));
    // The output is scaled so its largest magnitude is 15000; an all-zero result stays zero.
    const double scale = largest > 0.0 ? peak / largest : 0.0;
    for (int i = 0; i < n; ++i)
        out[i] = acquisition::toSample(x[i] * scale);
}

} // namespace Dovrin
