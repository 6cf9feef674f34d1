#include "platform/velk/VirtualRoomNonlinearity.h"

#include "platform/dovrin/Fft.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Velk::RoomDetail {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this the coloured noise is flat, so a falling slope does not put
// all its power into the first bins of a long record.
constexpr double kFlatBelowHz = 20.0;

} // namespace

bool IsLinearLoudspeaker(const VirtualRoomSettings& s)
{
    return s.loudspeakerA2 == 0.0 && s.loudspeakerA3 == 0.0;
}

std::vector<double> DriveLoudspeaker(const VirtualRoomSettings& s, const std::int16_t* x, int n)
{
    std::vector<double> y(static_cast<std::size_t>(std::max(0, n)));
    const double a2 = s.loudspeakerA2;
    const double a3 = s.loudspeakerA3;
    for (int k = 0; k < n; ++k) {
        const double u = x[k] / 32768.0;
        y[static_cast<std::size_t>(k)] = 32768.0 * (u + a2 * u * u + a3 * u * u * u);
    }
    return y;
}

bool IsWhiteNoise(double slopeDbPerOctave)
{
    return slopeDbPerOctave == 0.0;
}

std::vector<double> ColouredNoise(std::uint32_t seed, double rms, double slopeDbPerOctave, int rate, int count)
{
    std::vector<double> out(static_cast<std::size_t>(std::max(0, count)), 0.0);
    if (count <= 0 || rms <= 0.0 || rate <= 0)
        return out;
    const int size = Dovrin::fftw::nextPowerOfTwo(std::max(count, 2));
    Dovrin::fftw::RealFft fft(size);
    // Box-Muller on mt19937, whose sequence the standard fixes.
    std::mt19937 gen(seed);
    double* t = fft.time();
    for (int i = 0; i < size; i += 2) {
        double u1 = 0.0;
        do {
            u1 = (gen() + 0.5) / 4294967296.0;
        } while (u1 <= 0.0);
        const double u2 = (gen() + 0.5) / 4294967296.0;
        const double r = std::sqrt(-2.0 * std::log(u1));
        t[i] = r * std::cos(2.0 * kPi * u2);
        if (i + 1 < size)
            t[i + 1] = r * std::sin(2.0 * kPi * u2);
    }
    fft.forward();
    // Amplitude ~ f^alpha gives power ~ f^(2 alpha): slope dB per doubling.
    const double alpha = slopeDbPerOctave / (20.0 * std::log10(2.0));
    Dovrin::fftw::Complex* spec = fft.spectrum();
    spec[0] = 0.0; // no offset
    for (int k = 1; k < fft.bins(); ++k) {
        const double f = std::max(kFlatBelowHz, static_cast<double>(k) * rate / size);
        spec[k] *= std::pow(f / 1000.0, alpha);
    }
    fft.inverse();
    double energy = 0.0;
    for (int i = 0; i < count; ++i)
        energy += t[i] * t[i];
    const double scale = energy > 0.0 ? rms / std::sqrt(energy / count) : 0.0;
    for (int i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = t[i] * scale;
    return out;
}

} // namespace Velk::RoomDetail
