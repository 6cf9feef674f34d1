/*
 * Evaluates the gate windows: shape gives a window's value about its centre, and value and
 * sampleValue place it on a time or sample axis with separate lead and fall lengths. The remaining
 * functions turn lead and gate lengths into sample counts with the one rounding rule, and turn
 * levels into dB with a floor.
 */
#include "platform/dovrin/Gates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Dovrin::gates {

int roundHalfEven(double x)
{
    if (!std::isfinite(x))
        return 0;
    // nearbyint in the default rounding mode sends halves to even, so 2.5 gives 2 and 3.5 gives 4.
    // Results beyond int range saturate instead of reaching an undefined cast.
    const double r = std::nearbyint(x);
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}

double shape(int type, double u)
{
    const double a = std::fabs(u);
    if (a > 1.0)
        return 0.0;
    constexpr double pi = std::numbers::pi;
    // The classic windows written about their centre: w(u) with u in [-1, 1]
    // is the usual N-point window at n = (N - 1)(u + 1) / 2.
    switch (type) {
    case Hamming:
        // The edge value at |u| = 1 is 0.54 - 0.46 = 0.08.
        return 0.54 + 0.46 * std::cos(pi * a);
    case Hann:
        return 0.5 + 0.5 * std::cos(pi * a);
    case Bartlett:
        return 1.0 - a;
    case Blackman:
        return 0.42 + 0.5 * std::cos(pi * a) + 0.08 * std::cos(2.0 * pi * a);
    case BlackmanHarris:
        // Harris (1978), 4-term minimum side-lobe coefficients.
        return 0.35875 + 0.48829 * std::cos(pi * a) + 0.14128 * std::cos(2.0 * pi * a) +
               0.01168 * std::cos(3.0 * pi * a);
    default:
        return 1.0;
    }
}

double value(int type, double tSec, double leadSec, double gateSec)
{
    constexpr double tol = 1e-9;
    if (!std::isfinite(tSec))
        return 0.0;
    if (tSec < 0.0) {
        if (tSec < -leadSec - tol)
            return 0.0;
        // The clamp keeps a time just past the edge, but within the tolerance, at the edge value
        // instead of 0. A zero lead gives 1 there.
        return leadSec > 0.0 ? shape(type, std::max(tSec / leadSec, -1.0)) : 1.0;
    }
    if (tSec > gateSec + tol)
        return 0.0;
    return gateSec > 0.0 ? shape(type, std::min(tSec / gateSec, 1.0)) : 1.0;
}

double sampleValue(int type, int k, int leadSamples, int fallSamples)
{
    // With no lead, every k < 0 is below -0 and gives 0, so the division is never by zero.
    if (k < 0)
        return k < -leadSamples ? 0.0 : shape(type, static_cast<double>(k) / leadSamples);
    if (k > fallSamples)
        return 0.0;
    return fallSamples > 0 ? shape(type, static_cast<double>(k) / fallSamples) : 1.0;
}

int leadSamples(int rateHz)
{
    // 48 kHz gives 96 samples; 44.1 kHz gives 88.2, which rounds to 88.
    return std::max(0, roundHalfEven(kLeadSeconds * rateHz));
}

int fallSamples(double gateMs, int rateHz)
{
    if (!(gateMs > 0.0) || !std::isfinite(gateMs) || rateHz <= 0)
        return 0;
    const double n = gateMs * rateHz / 1000.0;
    // The cap comes before rounding, so a huge gate never reaches the int conversion. For example,
    // 5 ms at 48 kHz gives 240.
    if (n >= kSampleCount)
        return kSampleCount;
    return roundHalfEven(n);
}

double amplitudeDb(double amplitude)
{
    const double a = std::fabs(amplitude);
    // Zero and NaN read the floor and infinity reads +300 dB; 0.5 reads about -6.02 dB.
    if (!(a > 1e-15) || !std::isfinite(a))
        return std::isinf(a) ? -kFloorDb : kFloorDb;
    return 20.0 * std::log10(a);
}

double powerDb(double power)
{
    if (!(power > 1e-30) || !std::isfinite(power))
        return std::isinf(power) ? -kFloorDb : kFloorDb;
    return 10.0 * std::log10(power);
}

} // namespace Dovrin::gates
