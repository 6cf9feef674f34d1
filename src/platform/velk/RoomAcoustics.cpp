#include "platform/velk/RoomAcoustics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace Velk {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kHalfKernel = 32; // zero crossings each side of the interpolation kernel

// Direct-form biquad run over x in place (coefficients normalised by a0).
void runBiquad(std::vector<double>& x, double b0, double b1, double b2, double a1, double a2)
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (double& v : x) {
        const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

// Second-order Butterworth sections from the bilinear transform with
// pre-warping (Q = 1/sqrt 2), as in the audio EQ cookbook.
void butterworth(std::vector<double>& x, double cornerHz, int rateHz, bool highPass)
{
    const double w = 2.0 * kPi * cornerHz / rateHz;
    const double alpha = std::sin(w) / std::sqrt(2.0);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    const double b0 = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
    const double b1 = highPass ? -(1.0 + c) : 1.0 - c;
    runBiquad(x, b0 / a0, b1 / a0, b0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0);
}

} // namespace

void AddRoomModes(std::vector<double>& h, int from, const std::vector<RoomMode>& modes, int rateHz)
{
    if (rateHz <= 0 || from < 0)
        return;
    for (const RoomMode& m : modes) {
        if (!(m.frequencyHz > 0.0 && m.frequencyHz < 0.5 * rateHz && m.decaySeconds > 0.0))
            continue;
        const double tau = m.decaySeconds / std::log(1000.0);
        const double amplitude = std::pow(10.0, m.levelDb / 20.0) * 2.0 / (tau * rateHz);
        // Until 90 dB down (1.5 T60).
        const auto length = static_cast<std::size_t>(std::ceil(1.5 * m.decaySeconds * rateHz));
        const std::size_t end = static_cast<std::size_t>(from) + length;
        if (h.size() < end)
            h.resize(end, 0.0);
        const double w = 2.0 * kPi * m.frequencyHz / rateHz;
        const double r = std::exp(-1.0 / (tau * rateHz));
        double envelope = amplitude;
        for (std::size_t n = 0; n < length; ++n) {
            h[static_cast<std::size_t>(from) + n] += envelope * std::cos(w * static_cast<double>(n));
            envelope *= r;
        }
    }
}

void DelayByFraction(std::vector<double>& h, double fraction)
{
    if (!(fraction > 0.0 && fraction < 1.0) || h.empty())
        return;
    // kernel[j + L - 1] is the tap that moves a sample by j + fraction, j = -L+1 .. L.
    std::vector<double> kernel(2 * kHalfKernel);
    for (int j = -kHalfKernel + 1; j <= kHalfKernel; ++j) {
        const double x = j - fraction;
        const double sinc = std::sin(kPi * x) / (kPi * x); // x is never 0
        const double window =
            0.42 + 0.5 * std::cos(kPi * x / kHalfKernel) + 0.08 * std::cos(2.0 * kPi * x / kHalfKernel);
        kernel[static_cast<std::size_t>(j + kHalfKernel - 1)] = sinc * window;
    }
    std::vector<double> out(h.size() + kHalfKernel, 0.0);
    for (std::size_t k = 0; k < h.size(); ++k) {
        const double v = h[k];
        if (v == 0.0)
            continue; // the sparse responses stay cheap
        for (int j = -kHalfKernel + 1; j <= kHalfKernel; ++j) {
            const long n = static_cast<long>(k) + j;
            if (n >= 0)
                out[static_cast<std::size_t>(n)] += v * kernel[static_cast<std::size_t>(j + kHalfKernel - 1)];
        }
    }
    h = std::move(out);
}

void ApplyBandLimit(std::vector<double>& h, double highPassHz, double lowPassHz, int rateHz)
{
    if (rateHz <= 0 || h.empty())
        return;
    const double nyquist = 0.5 * rateHz;
    const bool high = highPassHz > 0.0 && highPassHz < nyquist;
    const bool low = lowPassHz > 0.0 && lowPassHz < nyquist;
    // Room for the ringing of the lower corner: a response that ends at its
    // direct sound (the anechoic room) would otherwise keep only the first
    // tap of a low-pass, which is flat. With a high-pass its ringing is the
    // longer one, so those responses keep the length they had.
    const double ringingCornerHz = high ? highPassHz : lowPassHz;
    if (high || low)
        h.resize(h.size() + static_cast<std::size_t>(std::ceil(8.0 * rateHz / ringingCornerHz)), 0.0);
    if (high)
        butterworth(h, highPassHz, rateHz, true);
    if (low)
        butterworth(h, lowPassHz, rateHz, false);
}

std::uint32_t RunNoiseSeed(std::uint32_t seed, std::uint32_t runNumber)
{
    if (seed != 0)
        return seed;
    // splitmix-style scrambling, so neighbouring runs get unrelated streams.
    std::uint32_t z = runNumber * 0x9E3779B9u + 0x7F4A7C15u;
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    z ^= z >> 16;
    return z == 0 ? 1u : z;
}

std::uint32_t DrawProgramRunNumberBase()
{
    // The clock as well, in case a library's random_device is a fixed
    // generator: then two program runs still start apart.
    std::random_device device;
    const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return device() ^ static_cast<std::uint32_t>(ticks) ^ static_cast<std::uint32_t>(ticks >> 32);
}

} // namespace Velk
