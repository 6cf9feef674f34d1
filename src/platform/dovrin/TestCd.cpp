// Test-CD transforms: resampling by the player's clock, pilot frequency,
// alignment and clean-up of the compensated impulse.

#include "platform/dovrin/TestCd.h"

#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Gates.h"
#include "platform/dovrin/WorkspaceItem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Dovrin {

namespace {

// The tone search's window of the last length.
struct ToneWindow {
    std::vector<double> window;
};

constexpr double kPi = 3.14159265358979323846;

double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 60; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}

// Kernels are built once per (zero crossings, cut-off) and kept.
const resampling::Kernel& cachedKernel(int zeroCrossings, double cutoff)
{
    static std::mutex lock;
    static std::map<std::pair<int, long long>, std::unique_ptr<resampling::Kernel>> cache;
    const auto key = std::make_pair(zeroCrossings, static_cast<long long>(std::llround(cutoff * 1e9)));
    std::lock_guard<std::mutex> guard(lock);
    auto& k = cache[key];
    if (!k)
        k = std::make_unique<resampling::Kernel>(zeroCrossings, cutoff, 7.0, 512);
    return *k;
}

} // namespace

namespace resampling {

Kernel::Kernel(int zeroCrossings, double cutoff, double beta, int phases)
{
    cutoff = std::clamp(cutoff, 1e-3, 1.0);
    m_half = static_cast<int>(std::ceil(std::max(1, zeroCrossings) / cutoff));
    m_taps = 2 * m_half;
    m_phases = std::max(1, phases);
    m_table.assign(static_cast<std::size_t>(m_phases + 1) * m_taps, 0.0f);
    const double reach = static_cast<double>(m_half);
    const double norm = besselI0(beta);
    // Row p holds the weights of taps floor(t) - half + 1 .. floor(t) + half
    // for the fraction p / phases.
    for (int p = 0; p <= m_phases; ++p) {
        const double frac = static_cast<double>(p) / m_phases;
        for (int j = 0; j < m_taps; ++j) {
            const double d = frac - (j - m_half + 1); // t - k
            double w = 0.0;
            if (std::abs(d) < reach) {
                const double u = d / reach;
                const double arg = cutoff * d;
                const double sinc = std::abs(arg) < 1e-12 ? 1.0 : std::sin(kPi * arg) / (kPi * arg);
                w = cutoff * sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - u * u))) / norm;
            }
            m_table[static_cast<std::size_t>(p) * m_taps + j] = static_cast<float>(w);
        }
    }
}

template <class T>
double Kernel::eval(const T* x, long n, double t, bool periodic) const
{
    if (n <= 0 || !std::isfinite(t))
        return 0.0;
    const double fl = std::floor(t);
    const double pos = (t - fl) * m_phases;
    const int p = std::min(m_phases - 1, static_cast<int>(pos));
    const float a = static_cast<float>(pos - p);
    const float* w0 = m_table.data() + static_cast<std::size_t>(p) * m_taps;
    const float* w1 = w0 + m_taps;
    const long first = static_cast<long>(fl) - m_half + 1;
    // Eight partial sums of the weights between the two tabulated phases:
    // independent lanes the compiler turns into vector operations.
    float s[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (!periodic && first >= 0 && first + m_taps <= n) {
        const T* xs = x + first;
        int j = 0;
        for (; j + 8 <= m_taps; j += 8)
            for (int k = 0; k < 8; ++k)
                s[k] += (w0[j + k] + a * (w1[j + k] - w0[j + k])) * static_cast<float>(xs[j + k]);
        for (; j < m_taps; ++j)
            s[0] += (w0[j] + a * (w1[j] - w0[j])) * static_cast<float>(xs[j]);
    } else {
        for (int j = 0; j < m_taps; ++j) {
            long k = first + j;
            if (periodic) {
                k %= n;
                if (k < 0)
                    k += n;
            } else if (k < 0 || k >= n) {
                continue;
            }
            s[j & 7] += (w0[j] + a * (w1[j] - w0[j])) * static_cast<float>(x[k]);
        }
    }
    return static_cast<double>((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
}

double Kernel::at(const float* x, long n, double t, bool periodic) const
{
    return eval(x, n, t, periodic);
}
double Kernel::at(const std::int16_t* x, long n, double t, bool periodic) const
{
    return eval(x, n, t, periodic);
}

} // namespace resampling

void ReSample(std::int16_t* data, float fromHz, float toHz, std::int32_t rateHz, std::int32_t count,
              std::int32_t quality)
{
    if (!data || count <= 0 || rateHz <= 0 || !(fromHz > 0.0f) || !(toHz > 0.0f) || !std::isfinite(fromHz) ||
        !std::isfinite(toHz) || quality < 1)
        return;
    const double step = static_cast<double>(fromHz) / toHz; // input samples per output sample
    // Reading faster than the input rate lowers its band: the cut-off
    // follows, with a margin below Nyquist for the kernel's transition.
    const double cutoff = 0.95 * std::min(1.0, 1.0 / step);
    const resampling::Kernel& kernel = cachedKernel(quality, cutoff);
    std::vector<std::int16_t> in(data, data + count);
    for (std::int32_t n = 0; n < count; ++n) {
        const double t = n * step;
        double v = 0.0;
        if (t <= count - 1 + kernel.halfWidth())
            v = kernel.at(in.data(), count, t, false);
        const double r = std::nearbyint(v);
        data[n] = static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
    }
}

void GetMaximumLevelFrequency(const float* data, std::int32_t order, std::int32_t rateHz, float* frequency)
{
    if (!frequency)
        return;
    frequency[0] = 0.0f;
    if (!data || order < 4 || order > 22 || rateHz <= 0)
        return;
    const int size = 1 << order;
    int used = size;
    while (used > 0 && data[used - 1] == 0.0f)
        --used; // trailing zeros are padding, not signal
    if (used < 16)
        return;
    fftw::RealFft t(size);
    // Blackman-Harris over the data only: its main lobe is smooth enough for
    // a parabola through the log magnitudes to place the peak within a few
    // thousandths of a bin, and its side lobes (-92 dB) keep other tones out.
    // The window of the last length is kept: a calibration measures one
    // length again and again.
    std::vector<double>& window = workspaceItem<ToneWindow>().window;
    if (static_cast<int>(window.size()) != used) {
        window.resize(static_cast<std::size_t>(used));
        const double m = used - 1;
        for (int i = 0; i < used; ++i) {
            const double u = 2.0 * kPi * i / m;
            window[static_cast<std::size_t>(i)] =
                0.35875 - 0.48829 * std::cos(u) + 0.14128 * std::cos(2 * u) - 0.01168 * std::cos(3 * u);
        }
    }
    for (int i = 0; i < used; ++i)
        t.time()[i] = window[static_cast<std::size_t>(i)] * (std::isfinite(data[i]) ? data[i] : 0.0f);
    std::fill(t.time() + used, t.time() + size, 0.0);
    t.forward();
    const fftw::Complex* x = t.spectrum();
    int best = -1;
    double bestPower = 0.0;
    for (int k = 2; k < t.bins() - 1; ++k) {
        const double p = std::norm(x[k]);
        if (p > bestPower) {
            bestPower = p;
            best = k;
        }
    }
    if (best < 0)
        return;
    const double a = std::log(std::max(1e-300, std::norm(x[best - 1])));
    const double b = std::log(bestPower);
    const double c = std::log(std::max(1e-300, std::norm(x[best + 1])));
    const double denom = a - 2.0 * b + c;
    const double delta = denom < 0.0 ? std::clamp(0.5 * (a - c) / denom, -0.5, 0.5) : 0.0;
    frequency[0] = static_cast<float>((best + delta) * rateHz / size);
}

void FindAndAlignCDImpulse(std::int16_t* data, std::int32_t n, std::int32_t pre)
{
    std::int32_t position = 0;
    FindAndAlignImpulse(data, n, pre, position, nullptr);
}

void RemovePreExcitationNoise(std::int16_t* data, float ms, std::int32_t rateHz)
{
    if (!data || rateHz <= 0 || !(ms > 0.0f) || !std::isfinite(ms))
        return;
    // The impulse sits `ms` in; everything more than 10 ms before it is the
    // wrapped end of the circular response or noise. (The band limits make
    // the impulse ring ahead of its peak, mostly within those 10 ms; a cut
    // at the gates' 2 ms lead would take part of that and dent the
    // ungated response at low frequencies.)
    const int peak = gates::roundHalfEven(ms * 0.001 * rateHz);
    const int lead = gates::roundHalfEven(0.010 * rateHz);
    const int fade = std::max(1, gates::roundHalfEven(0.005 * rateHz));
    const int end = peak - lead; // first sample kept whole
    if (end <= 0)
        return;
    const int fadeStart = std::max(0, end - fade);
    std::fill(data, data + fadeStart, std::int16_t{0});
    for (int i = fadeStart; i < end; ++i) {
        const double u = static_cast<double>(i - fadeStart + 1) / (end - fadeStart + 1);
        const double w = 0.5 - 0.5 * std::cos(kPi * u);
        data[i] = static_cast<std::int16_t>(std::nearbyint(data[i] * w));
    }
}

void CompensatePeriod(const std::int16_t* system, const std::int16_t* reference, std::int32_t order, float* out,
                      std::int32_t nOut, float peak, std::int32_t rateHz, float preSeconds)
{
    if (!out || nOut <= 0)
        return;
    std::fill(out, out + nOut, 0.0f);
    if (!system || !reference || order < 4 || order > 20 || rateHz <= 0)
        return;
    const int size = 1 << order;
    fftw::RealFft s(size);
    fftw::RealFft r(size);
    for (int i = 0; i < size; ++i) {
        s.time()[i] = system[i];
        r.time()[i] = reference[i];
    }
    s.forward();
    r.forward();
    fftw::Complex* S = s.spectrum();
    const fftw::Complex* R = r.spectrum();
    double maxR2 = 0.0;
    for (int k = 0; k < s.bins(); ++k)
        maxR2 = std::max(maxR2, std::norm(R[k]));
    if (!(maxR2 > 0.0))
        return;
    const double floor = 1e-4 * maxR2;
    int lo = -1, hi = -1;
    for (int k = 0; k < s.bins(); ++k)
        if (std::norm(R[k]) >= floor) {
            if (lo < 0)
                lo = k;
            hi = k;
        }
    // Raised-cosine edges (an octave at the bottom, a twentieth of the band
    // at the top) instead of a brick wall, whose ringing would run far
    // ahead of the impulse and be cut by the clean-up before it.
    const int loEnd = std::max(lo + 1, 2 * lo);
    const int hiStart = std::max(lo, hi - std::max(1, hi / 20));
    for (int k = 0; k < s.bins(); ++k) {
        const double r2 = std::norm(R[k]);
        if (r2 < floor) {
            S[k] = fftw::Complex(0.0, 0.0);
            continue;
        }
        double w = 1.0;
        if (k < loEnd)
            w = 0.5 - 0.5 * std::cos(kPi * (k - lo + 1) / (loEnd - lo + 1));
        else if (k > hiStart)
            w = 0.5 - 0.5 * std::cos(kPi * (hi + 1 - k) / (hi + 1 - hiStart));
        S[k] = w * S[k] / R[k];
    }
    s.inverse();
    const double* h = s.time();
    const int shift = gates::roundHalfEven(std::isfinite(preSeconds) ? preSeconds * rateHz : 0.0);
    auto lagAt = [&](int j) {
        const long lag = static_cast<long>(j) - shift;
        return h[((lag % size) + size) % size];
    };
    double maxAbs = 0.0;
    for (int j = 0; j < nOut; ++j)
        maxAbs = std::max(maxAbs, std::fabs(lagAt(j)));
    if (!(maxAbs > 0.0) || !std::isfinite(maxAbs))
        return;
    const double scale = (std::isfinite(peak) ? peak : 30000.0) / maxAbs;
    for (int j = 0; j < nOut; ++j)
        out[j] = static_cast<float>(lagAt(j) * scale);
}

} // namespace Dovrin
