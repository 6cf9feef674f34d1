#include "platform/dovrin/Decay.h"

#include "platform/dovrin/Bands.h"
#include "platform/dovrin/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Dovrin::decay {

namespace {

constexpr double kTiny = 1e-30;

double db(double p)
{
    return 10.0 * std::log10(std::max(p, kTiny));
}

struct Blocks {
    std::vector<double> centre; // index of the block's centre
    std::vector<double> mean;   // mean power of the block
};

// Mean power of consecutive blocks of `width` points from `from` on, from
// the prefix sums of the envelope; the last, shorter block is dropped so
// every level is a full average.
Blocks average(std::span<const double> prefix, int from, int width)
{
    Blocks b;
    const int m = static_cast<int>(prefix.size()) - 1;
    width = std::max(1, width);
    for (int s = std::max(0, from); s + width <= m; s += width) {
        b.centre.push_back(s + 0.5 * (width - 1));
        b.mean.push_back((prefix[static_cast<std::size_t>(s + width)] - prefix[static_cast<std::size_t>(s)]) / width);
    }
    return b;
}

} // namespace

int onsetSample(const int16_t* s, int from, int length)
{
    if (from < 0)
        from = 0;
    // The square of a 16-bit sample fits 32 bits, so both passes run many
    // samples at a time: the largest square in a plain loop the compiler
    // vectorises, then the first block of samples that holds one within 20
    // dB of it, searched sample by sample only then.
    std::int32_t peak = 0;
    for (int i = from; i < length; ++i) {
        const std::int32_t v = s[i];
        peak = std::max(peak, v * v);
    }
    if (peak == 0)
        return -1;
    // 100 s^2 >= peak in whole numbers: s^2 >= peak / 100 rounded up.
    const std::int32_t threshold = (peak + 99) / 100;
    constexpr int kBlock = 64;
    int i = from;
    for (; i + kBlock <= length; i += kBlock) {
        int hits = 0;
        for (int j = 0; j < kBlock; ++j) {
            const std::int32_t v = s[i + j];
            hits += v * v >= threshold ? 1 : 0;
        }
        if (hits > 0)
            break;
    }
    for (; i < length; ++i) {
        const std::int32_t v = s[i];
        if (v * v >= threshold)
            return i;
    }
    return -1;
}

bool fitLine(const double* x, const double* y, int count, double& a, double& b)
{
    if (count < 2)
        return false;
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < count; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= count;
    my /= count;
    double sxx = 0.0, sxy = 0.0;
    for (int i = 0; i < count; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    if (!(sxx > 0.0))
        return false;
    b = sxy / sxx;
    a = my - b * mx;
    return std::isfinite(a) && std::isfinite(b);
}

NoiseDecay analyse(const std::vector<double>& e, int onset, int noiseBegin, int noiseEnd, double perSecond)
{
    std::vector<double>& prefix = bands::scratch(bands::kNoisePrefixSlot);
    prefixSums(e, prefix);
    return analyseSums(prefix, onset, noiseBegin, noiseEnd, perSecond);
}

NoiseDecay analyseSums(std::span<const double> prefix, int onset, int noiseBegin, int noiseEnd, double perSecond,
                       double minNoise)
{
    NoiseDecay d;
    const int m = static_cast<int>(prefix.size()) - 1;
    if (m < 4 || onset < 0 || onset >= m - 2 || perSecond <= 0.0)
        return d;

    noiseBegin = std::clamp(noiseBegin, 0, m - 1);
    noiseEnd = std::clamp(noiseEnd, noiseBegin + 1, m);
    d.noise =
        std::max(minNoise, (prefix[static_cast<std::size_t>(noiseEnd)] - prefix[static_cast<std::size_t>(noiseBegin)]) /
                               (noiseEnd - noiseBegin));
    d.cross = m;
    const double noiseDb = db(d.noise);

    // Lundeby step 1: 10 ms averages; the first line runs from the loudest
    // block down to 10 dB above the noise.
    Blocks blk = average(prefix, onset,
                         static_cast<int>(std::nearbyint(std::clamp(0.010 * perSecond, 1.0, static_cast<double>(m)))));
    if (blk.mean.size() < 2)
        return d;
    const auto peakIt = std::max_element(blk.mean.begin(), blk.mean.end());
    const std::size_t peak = static_cast<std::size_t>(peakIt - blk.mean.begin());
    if (db(*peakIt) < noiseDb + 10.0)
        return d;
    std::vector<double> xs, ys;
    for (std::size_t i = peak; i < blk.mean.size(); ++i) {
        if (db(blk.mean[i]) < noiseDb + 10.0)
            break;
        xs.push_back(blk.centre[i]);
        ys.push_back(db(blk.mean[i]));
    }
    if (xs.size() < 2) {
        // A decay that falls by more than the noise margin within one block:
        // take the loudest block and the next one.
        if (peak + 1 >= blk.mean.size())
            return d;
        xs = {blk.centre[peak], blk.centre[peak + 1]};
        ys = {db(blk.mean[peak]), db(blk.mean[peak + 1])};
    }
    double a = 0.0, b = 0.0;
    if (!fitLine(xs.data(), ys.data(), static_cast<int>(xs.size()), a, b) || b >= 0.0)
        return d;
    double cross = std::clamp((noiseDb - a) / b, static_cast<double>(onset), static_cast<double>(m));
    const double peakCentre = blk.centre[peak];

    // Lundeby steps 5 to 9: five averages per 10 dB of decay, the late decay
    // fitted over the 20 dB that end 5 dB above the noise (after Chu's noise
    // subtraction), until the crossing point settles.
    for (int iter = 0; iter < 5; ++iter) {
        const int width = static_cast<int>(std::nearbyint(std::clamp(10.0 / -b / 5.0, 1.0, static_cast<double>(m))));
        const Blocks late = average(prefix, onset, width);
        const double from = std::max(peakCentre, (noiseDb + 25.0 - a) / b);
        const double to = (noiseDb + 5.0 - a) / b;
        xs.clear();
        ys.clear();
        for (std::size_t i = 0; i < late.mean.size(); ++i) {
            const double c = late.centre[i];
            const double p = late.mean[i] - d.noise;
            if (c < from || c > to || p <= 0.0)
                continue;
            xs.push_back(c);
            ys.push_back(db(p));
        }
        double a2 = 0.0, b2 = 0.0;
        if (!fitLine(xs.data(), ys.data(), static_cast<int>(xs.size()), a2, b2) || b2 >= 0.0)
            break;
        a = a2;
        b = b2;
        const double next = std::clamp((noiseDb - a) / b, static_cast<double>(onset), static_cast<double>(m));
        const bool settled = std::abs(next - cross) < 0.5 * width;
        cross = next;
        if (settled)
            break;
    }

    d.valid = true;
    d.cross = cross;
    d.kappa = -b * std::log(10.0) / 10.0;
    const double atCross = std::pow(10.0, (a + b * cross) / 10.0);
    const double q = std::exp(-d.kappa);
    d.tail = d.kappa > 0.0 ? atCross * q / (1.0 - q) : 0.0;
    return d;
}

void schroeder(const std::vector<double>& e, const NoiseDecay& d, std::vector<double>& s)
{
    const int m = static_cast<int>(e.size());
    s.resize(e.size());
    const int last = d.valid ? std::min(m - 1, static_cast<int>(std::floor(d.cross))) : m - 1;
    double acc = d.valid ? d.tail : 0.0;
    if (d.valid && last + 1 < m) {
        const double q = std::exp(-d.kappa);
        double v = d.tail * std::exp(-d.kappa * (last + 1 - d.cross));
        for (int i = last + 1; i < m; ++i, v *= q)
            s[static_cast<std::size_t>(i)] = v;
    }
    for (int i = last; i >= 0; --i) {
        acc += e[static_cast<std::size_t>(i)] - d.noise;
        s[static_cast<std::size_t>(i)] = acc;
    }
    for (double& v : s)
        v = std::max(v, kTiny);
}

double schroederAt(std::span<const double> prefix, const NoiseDecay& d, int i)
{
    const int m = static_cast<int>(prefix.size()) - 1;
    const int last = d.valid ? std::min(m - 1, static_cast<int>(std::floor(d.cross))) : m - 1;
    double v = 0.0;
    if (i > last)
        v = d.tail * std::exp(-d.kappa * (i - d.cross));
    else
        v = (d.valid ? d.tail : 0.0) +
            (prefix[static_cast<std::size_t>(last + 1)] - prefix[static_cast<std::size_t>(i)]) -
            d.noise * (last + 1 - i);
    return std::max(v, kTiny);
}

void prefixSums(const std::vector<double>& e, std::vector<double>& p)
{
    memory::resizeForOverwrite(p, e.size() + 1);
    p[0] = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i)
        p[i + 1] = p[i] + e[i];
}

double energyBetween(const std::vector<double>& prefix, const std::vector<double>& e, double noise, double a, double b)
{
    const double m = static_cast<double>(e.size());
    a = std::clamp(a, 0.0, m);
    b = std::clamp(b, 0.0, m);
    if (b <= a)
        return 0.0;
    // Integral of the piecewise-constant envelope up to fractional index x.
    auto upTo = [&](double x) {
        const std::size_t i = static_cast<std::size_t>(std::floor(x));
        double v = prefix[i];
        if (i < e.size())
            v += (x - static_cast<double>(i)) * e[i];
        return v;
    };
    return upTo(b) - upTo(a) - noise * (b - a);
}

double energyBetween(std::span<const double> prefix, double noise, double a, double b)
{
    const double m = static_cast<double>(prefix.size()) - 1.0;
    a = std::clamp(a, 0.0, m);
    b = std::clamp(b, 0.0, m);
    if (b <= a)
        return 0.0;
    auto upTo = [&](double x) {
        const std::size_t i = static_cast<std::size_t>(std::floor(x));
        double v = prefix[i];
        if (i + 1 < prefix.size())
            v += (x - static_cast<double>(i)) * (prefix[i + 1] - prefix[i]);
        return v;
    };
    return upTo(b) - upTo(a) - noise * (b - a);
}

} // namespace Dovrin::decay
