#include "platform/dovrin/Decay.h"

#include "platform/dovrin/Bands.h"
#include "platform/dovrin/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Dovrin::decay {

namespace {

constexpr double kTiny = 1e-30;
// Lundeby's levels above the noise, dB: the first line takes the 10 ms
// averages that clear the noise by kClearDb, until kGapBlocks of them (200 ms)
// in a row do not (a quiet gap of up to 150 ms before a room's tail does
// not end it); the late decay is read from where the averaged decay falls
// below kLateTopDb to where it falls below kLateBottomDb, and must start at
// least kLateSpanDb above the latter.
constexpr double kClearDb = 10.0;
constexpr int kGapBlocks = 20;
constexpr double kLateTopDb = 25.0;
constexpr double kLateBottomDb = 5.0;
constexpr double kLateSpanDb = 10.0;
// A decay that starts under kLateTopDb must still rise this far above
// kLateBottomDb somewhere in its window, and every late line fall this far
// over the averages it was fitted to.
constexpr double kOwnSpanDb = 5.0;
// The decay fitted above a step down past the late window, dB.
constexpr double kStepDb = 20.0;
constexpr int kIterations = 5;
// Each pass measures the noise from where the decay of the pass before has
// fallen kNoiseMarginDb under it, or from the last tenth if that is later.
constexpr double kNoiseMarginDb = 5.0;
// The onset: averages of the squares over kOnsetAverageS that stand
// kOnsetClearDb over the lead's noise are sound; a first arrival up to
// kOnsetReachS before the peak still counts as the sound's start.
constexpr double kOnsetAverageS = 0.00025;
constexpr double kOnsetClearDb = 10.0;
constexpr double kOnsetReachS = 0.010;
constexpr double kOnsetNoiseBlockS = 0.001;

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

// The late decay of one pass (Lundeby steps 7 and 8) on the averages `late`,
// given the noise power and the line (a, b) of the pass before: the new line
// (a2, b2), or false where none can be read.
//
// The window is read from the averaged decay itself: it starts at the first
// average after the maximum below 25 dB above the noise and ends at the
// first below 5 dB above it (that one counted). A decay that starts lower,
// right after the direct sound or after a quiet gap, is read over its own
// span above the noise, which must reach 10 dB above it; one that starts
// above 25 dB must come down from 15 dB or more there. Where a window
// cannot be read, the decay above a step out of it (a measurement faded out
// before its noise) is tried, then the next window, from where the decay
// rises 15 dB above the noise again past this one's end. A narrow band's
// averages scatter by several decibels, and one of them can start or end
// the window well off the decay's own 25 and 5 dB points: the fit runs from
// where the previous line stands 25 dB above the noise (on averages of the
// window's own decay, above 25 dB, if that lies before the window) to where
// the line reaches 5 dB above it, if the window ends before that, but no
// further than the first average at or under the noise: past it the
// averages are the noise's own. Every line must fall by 5 dB over the
// averages it was fitted to.
bool lateDecay(const Blocks& late, double noise, double a, double b, double& a2, double& b2)
{
    const std::size_t n = late.mean.size();
    if (n < 3)
        return false;
    const double noiseDb = db(noise);
    auto level = [&](std::size_t i) { return db(late.mean[i]) - noiseDb; };
    const double lineTop = (noiseDb + kLateTopDb - a) / b;
    const double lineBottom = (noiseDb + kLateBottomDb - a) / b;
    const std::size_t top =
        static_cast<std::size_t>(std::max_element(late.mean.begin(), late.mean.end()) - late.mean.begin());
    std::vector<double> xs, ys;
    for (std::size_t i = top + 1; i < n;) {
        const std::size_t start = i;
        while (i < n && level(i) >= kLateTopDb)
            ++i;
        const std::size_t first = i;
        double highest = -1e300;
        while (i < n && level(i) >= kLateBottomDb)
            highest = std::max(highest, level(i++));
        std::size_t from = first, to = std::min(n, i + 1);
        while (from < to && late.centre[from] < lineTop)
            ++from;
        while (from > top + 1 && late.centre[from - 1] >= lineTop && level(from - 1) >= kLateTopDb)
            --from;
        while (to < n && late.centre[to] <= lineBottom && level(to) > 0.0)
            ++to;
        xs.clear();
        ys.clear();
        for (std::size_t k = from; k < to; ++k) {
            const double p = late.mean[k] - noise;
            if (p > 0.0) {
                xs.push_back(late.centre[k]);
                ys.push_back(db(p));
            }
        }
        // The line must fall over its points by the span it was read for: a
        // few averages scattered near the noise can lie on almost any line.
        auto fits = [&] {
            return xs.size() >= 3 && fitLine(xs.data(), ys.data(), static_cast<int>(xs.size()), a2, b2) && b2 < 0.0 &&
                   -b2 * std::abs(xs.back() - xs.front()) >= kOwnSpanDb;
        };
        // A decay that starts under 25 dB (right after the direct sound or
        // after a quiet gap) is read over its own span above the noise,
        // which must reach the span's top somewhere, not at its first average.
        const bool readable = first < n && (level(first) >= kLateBottomDb + kLateSpanDb ||
                                            (first == start && highest >= kLateBottomDb + kOwnSpanDb));
        if (readable && fits())
            return true;
        if (first > start) {
            // A decay that ends in a step (a measurement faded out before its
            // noise, or a narrow band's low average) leaves too little of
            // itself below 25 dB: the fit takes the last 20 dB of the decay
            // above the step instead, three averages at least.
            xs.clear();
            ys.clear();
            const double stepTop = level(first - 1);
            for (std::size_t k = first;
                 k > start && level(k - 1) >= kLateTopDb && (level(k - 1) < stepTop + kStepDb || xs.size() < 3); --k) {
                xs.push_back(late.centre[k - 1]);
                ys.push_back(db(late.mean[k - 1] - noise));
            }
            if (fits())
                return true;
        }
        // The next window starts where the decay rises clear of the noise
        // again past this one's end (the tail after a quiet gap).
        for (i = std::max(i, first + 1); i < n && level(i) < kLateBottomDb + kLateSpanDb;)
            ++i;
    }
    return false;
}

} // namespace

int onsetSample(const int16_t* s, int from, int length, int rateHz)
{
    if (from < 0)
        from = 0;
    if (from >= length)
        return -1;
    // The square of a 16-bit sample fits 32 bits: the largest one in a plain
    // loop the compiler vectorises.
    std::int32_t peak = 0;
    int peakAt = from;
    for (int i = from; i < length; ++i) {
        const std::int32_t v = s[i];
        peak = std::max(peak, v * v);
    }
    if (peak == 0)
        return -1;
    while (static_cast<std::int32_t>(s[peakAt]) * s[peakAt] != peak)
        ++peakAt;

    // The sound is where a short average of the squares stands clear of the
    // noise ahead of it: one noise sample within 20 dB of the peak (common
    // once the peak stands less than some 30 dB over the noise) is no sound,
    // while a first arrival some milliseconds before the strongest one is.
    // The noise is the lower quartile of the lead's 1 ms means: a diffuse
    // sound may peak well after it starts, and its start must not count as
    // noise. With too short a lead, any sound at all counts.
    const int rate = std::max(rateHz, 1);
    const int width = std::max(1, static_cast<int>(std::lround(kOnsetAverageS * rate)));
    const int reach = std::max(1, static_cast<int>(std::lround(kOnsetReachS * rate)));
    const int block = std::max(1, static_cast<int>(std::lround(kOnsetNoiseBlockS * rate)));
    std::vector<double> means;
    for (int i = from; i + block <= peakAt; i += block) {
        double sum = 0.0;
        for (int j = i; j < i + block; ++j)
            sum += static_cast<double>(s[j]) * s[j];
        means.push_back(sum / block);
    }
    double noise = 0.0;
    if (means.size() >= 4) {
        const auto quartile = means.begin() + static_cast<std::ptrdiff_t>(means.size() / 4);
        std::nth_element(means.begin(), quartile, means.end());
        noise = *quartile;
    }
    const double clear = noise * std::pow(10.0, kOnsetClearDb / 10.0) * width;
    // Searched back from the peak: sums of `width` squares starting at j.
    double window = 0.0;
    for (int i = peakAt; i < std::min(length, peakAt + width); ++i)
        window += static_cast<double>(s[i]) * s[i];
    int soundFrom = peakAt;
    for (int j = peakAt - 1; j >= from && soundFrom - j <= reach; --j) {
        window += static_cast<double>(s[j]) * s[j];
        if (j + width < length)
            window -= static_cast<double>(s[j + width]) * s[j + width];
        if (window > clear && window > 0.0)
            soundFrom = j;
    }
    // 100 s^2 >= peak in whole numbers: s^2 >= peak / 100 rounded up.
    const std::int32_t threshold = (peak + 99) / 100;
    // The earliest clear average is clear by what its last sample brings:
    // the noise before that sample is no part of the sound.
    for (int i = std::min(peakAt, soundFrom + width - 1); i <= peakAt; ++i) {
        const std::int32_t v = s[i];
        if (v * v >= threshold)
            return i;
    }
    return peakAt;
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

    // Lundeby steps 1 to 4: 10 ms averages, and a first line from the
    // loudest block to the last one still clearly above the noise, through
    // the blocks that clear it. A quiet gap before the first reflections is
    // no part of the decay, so the line goes on past it; only a longer
    // stretch without a clear block ends it, so a stray loud block of the
    // noise does not draw it out. Stopping at the first block near the noise
    // would take such a gap for the decay.
    const int width10 = static_cast<int>(std::nearbyint(std::clamp(0.010 * perSecond, 1.0, static_cast<double>(m))));
    const Blocks blk = average(prefix, onset, width10);
    if (blk.mean.size() < 2)
        return d;
    const std::size_t peak =
        static_cast<std::size_t>(std::max_element(blk.mean.begin(), blk.mean.end()) - blk.mean.begin());
    std::vector<double> xs, ys;
    int unclear = 0;
    for (std::size_t i = peak; i < blk.mean.size() && unclear < kGapBlocks; ++i) {
        const double level = db(blk.mean[i]);
        if (level >= noiseDb + kClearDb) {
            xs.push_back(blk.centre[i]);
            ys.push_back(level);
            unclear = 0;
        } else {
            ++unclear;
        }
    }
    double a = 0.0, b = 0.0;
    if (!fitLine(xs.data(), ys.data(), static_cast<int>(xs.size()), a, b) || b >= 0.0)
        return d;
    const double firstB = b;
    double cross = std::clamp((noiseDb - a) / b, static_cast<double>(onset), static_cast<double>(m));

    // Lundeby steps 5 to 9: five averages per 10 dB of the first line's
    // decay (none shorter than the first ones: a narrow band's shorter
    // averages scatter by more than the decay they should show), then, pass
    // by pass, the noise measured again past the crossing, the late decay
    // fitted after Chu's noise subtraction, until the crossing point
    // settles. A pass that cannot read a late decay (one
    // low average of a narrow band) leaves the last one read.
    auto meanOver = [&](int begin, int end) {
        return (prefix[static_cast<std::size_t>(end)] - prefix[static_cast<std::size_t>(begin)]) / (end - begin);
    };
    bool read = false;
    double noise = d.noise;
    const int width = static_cast<int>(
        std::nearbyint(std::clamp(10.0 / -b / 5.0, static_cast<double>(width10), static_cast<double>(m))));
    const Blocks late = average(prefix, onset, width);
    for (int iter = 0; iter < kIterations; ++iter) {
        const double past = cross + kNoiseMarginDb / -b;
        const int begin = past < noiseBegin ? static_cast<int>(std::ceil(past)) : noiseBegin;
        const double passNoise = std::max(minNoise, meanOver(begin, noiseEnd));
        double a2 = 0.0, b2 = 0.0;
        if (!lateDecay(late, passNoise, a, b, a2, b2))
            break;
        read = true;
        a = a2;
        b = b2;
        noise = passNoise;
        const double next = std::clamp((db(noise) - a) / b, static_cast<double>(onset), static_cast<double>(m));
        const bool settled = std::abs(next - cross) < 0.5 * width;
        cross = next;
        if (settled)
            break;
    }
    if (!read)
        return d;
    d.first = -firstB * std::log(10.0) / 10.0;

    d.valid = true;
    d.noise = noise;
    d.cross = cross;
    d.kappa = -b * std::log(10.0) / 10.0;
    const double atCross = std::pow(10.0, (a + b * cross) / 10.0);
    const double q = std::exp(-d.kappa);
    d.tail = d.kappa > 0.0 ? atCross * q / (1.0 - q) : 0.0;
    const double q1 = std::exp(-d.first);
    d.firstTail = d.first > 0.0 ? atCross * q1 / (1.0 - q1) : 0.0;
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
    return v;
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
