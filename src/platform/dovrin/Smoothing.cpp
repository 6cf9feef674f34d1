// Fractional-octave response, psycho-acoustic response and curve smoothing.

#include "platform/dovrin/Dovrin.h"

#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Gates.h"
#include "platform/dovrin/Spectrum.h"
#include "platform/dovrin/Memory.h"
#include "platform/dovrin/Tables.h"
#include "platform/dovrin/WorkspaceItem.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace Dovrin {

namespace {

constexpr int kMaxBandTransform = 1 << 22;

// Clips n to the longest response; false when there is nothing to compute:
// no input or output, or no rate (the response is then all floor level).
bool startResponse(const std::int16_t* samples, std::int32_t& n, float* x, float* y, std::int32_t rateHz)
{
    if (!samples || !x || !y || n <= 0)
        return false;
    n = std::min(n, spectrum::kMaxPoints);
    if (rateHz <= 0) {
        std::fill(x, x + n, 0.0f);
        std::fill(y, y + n, static_cast<float>(gates::kFloorDb));
        return false;
    }
    return true;
}

// n frequencies evenly spaced in log frequency from lo to hi.
void logGrid(float* x, int n, double lo, double hi)
{
    if (n == 1) {
        x[0] = static_cast<float>(lo);
        return;
    }
    const double ratio = std::log(hi / lo);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(lo * std::exp(ratio * i / (n - 1)));
}

// Integral of the power spectrum, taken as linear between bin centres, from
// bin 0 to a fractional bin position; cumulative[k] holds the integral to bin k.
double integralTo(const std::vector<double>& power, const std::vector<double>& cumulative, double bin)
{
    const int last = static_cast<int>(power.size()) - 1;
    if (bin <= 0.0)
        return 0.0;
    if (bin >= last)
        return cumulative[last];
    const int k = static_cast<int>(bin);
    const double u = bin - k;
    return cumulative[k] + u * power[k] + 0.5 * u * u * (power[k + 1] - power[k]);
}

// The power and its running integral over the bins, kept in the workspace
// up to a 2^18-point spectrum: fresh buffers of that size cost more in
// page faults than the smoothing done in them.
struct LogWork {
    std::vector<double> power;
    std::vector<double> cumulative;
};

double powerAt(const std::vector<double>& power, double bin)
{
    const int last = static_cast<int>(power.size()) - 1;
    if (bin <= 0.0)
        return power[0];
    if (bin >= last)
        return power[last];
    const int k = static_cast<int>(bin);
    const double u = bin - k;
    return power[k] + u * (power[k + 1] - power[k]);
}

} // namespace

void GetLogResponse(const std::int16_t* samples, float gateMs, std::int32_t type, float fraction,
                    std::int32_t preSamples, std::int32_t n, float* x, float* y, std::int32_t order,
                    std::int32_t rateHz)
{
    if (!startResponse(samples, n, x, y, rateHz))
        return;
    const double hi = std::min(20000.0, 0.45 * rateHz);
    const double lo = hi >= 100.0 ? 10.0 : hi / 10.0;
    logGrid(x, n, lo, hi);

    const auto gate = spectrum::placeGate(preSamples, gateMs, rateHz);
    const int span = gate.lead + gate.fall + 1;
    const int size =
        std::min(std::max(1 << std::clamp<int>(order, 10, 22), fftw::nextPowerOfTwo(2 * span)), kMaxBandTransform);
    fftw::RealFft fft(size);
    spectrum::gatedSpectrum(samples, gate, type, fft);

    const int bins = fft.bins();
    LogWork& work = workspaceItem<LogWork>();
    std::vector<double>& power = work.power;
    std::vector<double>& cumulative = work.cumulative;
    memory::resizeForOverwrite(power, static_cast<std::size_t>(bins));
    memory::resizeForOverwrite(cumulative, static_cast<std::size_t>(bins));
    for (int k = 0; k < bins; ++k)
        power[k] = std::norm(fft.spectrum()[k]);
    cumulative[0] = 0.0;
    for (int k = 1; k < bins; ++k)
        cumulative[k] = cumulative[k - 1] + 0.5 * (power[k - 1] + power[k]);

    const double binHz = static_cast<double>(rateHz) / size;
    const double nyquistBin = bins - 1;
    const double f = std::isfinite(fraction) ? std::clamp<double>(fraction, 0.0, 4.0) : 0.0;
    const double halfBand = std::exp2(0.5 * f);
    for (int i = 0; i < n; ++i) {
        const double fc = x[i];
        const double b1 = std::min(fc / halfBand / binHz, nyquistBin);
        const double b2 = std::min(fc * halfBand / binHz, nyquistBin);
        double mean;
        if (b2 - b1 > 1e-9)
            mean = (integralTo(power, cumulative, b2) - integralTo(power, cumulative, b1)) / (b2 - b1);
        else
            mean = powerAt(power, fc / binHz);
        y[i] = static_cast<float>(gates::powerDb(mean));
    }
    // What the views' default orders need stays; a long gate's larger
    // buffers are not held for the rest of the session.
    constexpr int kKeptBins = (1 << 17) + 1;
    if (bins > kKeptBins)
        work = LogWork{};
}

void GetPhsycologicalResponse(const std::int16_t* samples, float resOctaves, float gateMs, float shelfMs, float shelfDb,
                              std::int32_t peakIndex, std::int32_t n, float* x, float* y, std::int32_t rateHz,
                              std::int32_t topHz)
{
    if (!startResponse(samples, n, x, y, rateHz))
        return;
    const double nyquistLimit = 0.45 * rateHz;
    const double hi = topHz > 0 ? std::min<double>(topHz, nyquistLimit) : nyquistLimit;
    const double lo = std::min(20.0, hi / 10.0);
    logGrid(x, n, lo, hi);

    const double res = std::isfinite(resOctaves) ? std::clamp<double>(resOctaves, 1.0 / 24.0, 4.0) : 1.0 / 3.0;
    const double cyclesFactor = std::exp2(res) - 1.0;
    const double gateS = std::isfinite(gateMs) && gateMs > 0.0f ? gateMs / 1000.0 : 0.0;

    // The shelf-weighted samples from the peak on are shared by every
    // frequency; only the window length changes with frequency.
    const long peak = peakIndex;
    const long room = gates::kSampleCount - 1 - std::max(peak, -1L);
    const int maxFall = static_cast<int>(std::clamp<long>(room, 0, rateHz)); // at most 1 s
    const int leadMax = gates::leadSamples(rateHz);
    const double shelfStart = std::isfinite(shelfMs) ? std::max(0.0, shelfMs * rateHz / 1000.0) : 0.0;
    const double shelfRamp = std::max(1.0, 0.001 * rateHz);
    const double shelfGain =
        std::isfinite(shelfDb) ? std::pow(10.0, std::clamp<double>(shelfDb, -200.0, 200.0) / 20.0) : 1.0;
    std::vector<double> a(static_cast<std::size_t>(leadMax + maxFall + 1), 0.0);
    for (int k = -leadMax; k <= maxFall; ++k) {
        const long idx = peak + k;
        if (idx < 0 || idx >= gates::kSampleCount)
            continue;
        double g = 1.0;
        if (k > shelfStart) {
            const double u = std::min(1.0, (k - shelfStart) / shelfRamp);
            g = 1.0 + (shelfGain - 1.0) * (0.5 - 0.5 * std::cos(std::numbers::pi * u));
        }
        a[static_cast<std::size_t>(k + leadMax)] = samples[idx] * g;
    }

    for (int i = 0; i < n; ++i) {
        const double f = x[i];
        const double tS = std::max(gateS, f > 0.0 ? 1.0 / (f * cyclesFactor) : 1.0);
        const int fall = std::min(maxFall, std::max(0, gates::roundHalfEven(std::min(tS, 1.0) * rateHz)));
        const int lead = std::min(leadMax, std::max(fall, 1));
        const double w = 2.0 * std::numbers::pi * f / rateHz;

        // Hann halves and the DFT kernel by rotating phasors (double
        // precision: the drift over 10^5 steps stays near 1e-11).
        std::complex<double> sum = 0.0;
        const std::complex<double> kernelStep = std::polar(1.0, -w);
        if (lead > 0) {
            std::complex<double> kernel = std::polar(1.0, w * lead);
            std::complex<double> hann = std::polar(1.0, -std::numbers::pi); // cos(pi k / lead) at k = -lead
            const std::complex<double> hannStep = std::polar(1.0, std::numbers::pi / lead);
            for (int k = -lead; k < 0; ++k) {
                const double v = a[static_cast<std::size_t>(k + leadMax)];
                if (v != 0.0)
                    sum += v * (0.5 + 0.5 * hann.real()) * kernel;
                kernel *= kernelStep;
                hann *= hannStep;
            }
        }
        std::complex<double> kernel = 1.0;
        std::complex<double> hann = 1.0;
        const std::complex<double> hannStep = std::polar(1.0, fall > 0 ? std::numbers::pi / fall : 0.0);
        for (int k = 0; k <= fall; ++k) {
            const double v = a[static_cast<std::size_t>(k + leadMax)];
            if (v != 0.0)
                sum += v * (0.5 + 0.5 * hann.real()) * kernel;
            kernel *= kernelStep;
            hann *= hannStep;
        }
        // A zero-length fall keeps the peak sample whole.
        if (fall == 0)
            sum = a[static_cast<std::size_t>(leadMax)];
        y[i] = static_cast<float>(gates::amplitudeDb(std::abs(sum)));
    }
}

void SmoothCurve(const float* x, float* y, std::int32_t n, float widthHz)
{
    if (!x || !y || n < 2 || !(widthHz > 0.0f) || !std::isfinite(widthHz))
        return;
    std::vector<double> v(y, y + n);
    bool inRange = true;
    for (double value : v)
        inRange = inRange && std::isfinite(value) && std::fabs(value) <= 180.0;
    std::vector<double> unwrapped = v;
    tables::unwrapDegrees(unwrapped);
    const bool wrapped = unwrapped != v;

    // Running sums of the moments, x taken from the first point so the
    // window sums do not cancel: every window then costs O(1).
    const std::size_t count = static_cast<std::size_t>(n);
    std::vector<double> s1(count + 1, 0.0), su(count + 1, 0.0), suu(count + 1, 0.0), sv(count + 1, 0.0),
        suv(count + 1, 0.0);
    for (std::size_t j = 0; j < count; ++j) {
        const double u = static_cast<double>(x[j]) - x[0];
        const double val = std::isfinite(unwrapped[j]) ? unwrapped[j] : 0.0;
        s1[j + 1] = s1[j] + 1.0;
        su[j + 1] = su[j] + u;
        suu[j + 1] = suu[j] + u * u;
        sv[j + 1] = sv[j] + val;
        suv[j + 1] = suv[j] + u * val;
    }

    const double half = 0.5 * widthHz;
    std::size_t j1 = 0;
    std::size_t j2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double xi = x[i];
        while (j1 < i && x[j1] < xi - half)
            ++j1;
        j1 = std::min(j1, i);
        j2 = std::max(j2, i);
        while (j2 + 1 < count && x[j2 + 1] <= xi + half)
            ++j2;
        // Least-squares line through the window, read at x[i]: the plain
        // mean where the window is whole, and no bend where the curve's end
        // makes it one-sided.
        const double c = s1[j2 + 1] - s1[j1];
        const double sU = su[j2 + 1] - su[j1];
        const double sUU = suu[j2 + 1] - suu[j1];
        const double sV = sv[j2 + 1] - sv[j1];
        const double sUV = suv[j2 + 1] - suv[j1];
        const double meanU = sU / c;
        const double meanV = sV / c;
        const double varU = sUU - sU * meanU;
        double value = meanV;
        if (varU > 1e-9 * (sUU + 1.0) && std::isfinite(varU)) {
            const double slope = (sUV - sU * meanV) / varU;
            value = meanV + slope * ((xi - x[0]) - meanU);
        }
        y[i] = static_cast<float>(wrapped && inRange ? tables::wrapDegrees(value) : value);
    }
}

} // namespace Dovrin
