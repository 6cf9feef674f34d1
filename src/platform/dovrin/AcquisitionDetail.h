#pragma once
// Helpers shared by the acquisition transforms. Internal to the
// signal-processing library.

#include "platform/dovrin/Fft.h"

#include <cmath>
#include <cstdint>

namespace Dovrin::acquisition {

// A computed value as a 16-bit sample: nearest integer with halves to even
// (the default rounding mode of std::nearbyint), clamped so that an
// overdriven result saturates instead of wrapping; NaN gives 0.
inline std::int16_t toSample(double v)
{
    if (!(v == v))
        return 0;
    const double r = std::nearbyint(v);
    if (r >= 32767.0)
        return 32767;
    if (r <= -32768.0)
        return -32768;
    return static_cast<std::int16_t>(r);
}

// Energy of the band lowHz..highHz (inclusive) of t.time()[0 .. N-1] taken
// as one period at rateHz: E = (2 / N) sum |X_k|^2 over the bins in the band
// (DC and Nyquist once), the sum of squares of the band-limited samples.
// Transforms t forward. 0 for an empty band or a rate that is not positive.
double periodicBandEnergy(fftw::RealFft& t, double rateHz, double lowHz, double highHz);

} // namespace Dovrin::acquisition
