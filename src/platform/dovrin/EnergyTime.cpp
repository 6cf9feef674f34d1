#include "platform/dovrin/Bands.h"
#include "platform/dovrin/Decay.h"
#include "platform/dovrin/Dovrin.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Dovrin {

namespace {

constexpr double kFirstMs = -50.0;
constexpr double kLastMs = 1000.0;
// The acquisition puts the analysis start this far before the peak.
constexpr double kLeadMs = 2.0;
// Data kept past the last point, so the envelope there is free of the
// segment's cut.
constexpr double kMarginS = 0.1;

float toDb(double power)
{
    if (!(power > 0.0))
        return kEtcFloorDb;
    return static_cast<float>(std::max(10.0 * std::log10(power), static_cast<double>(kEtcFloorDb)));
}

// Steps s0 (e^(k i) - 1) / k summed over `steps` points reach `span`: solve
// for the growth k by bisection (the sum grows with k).
double growthFor(double s0, int steps, double span)
{
    double lo = 1e-12, hi = 1.0;
    for (int it = 0; it < 200; ++it) {
        const double k = 0.5 * (lo + hi);
        const double reach = s0 * std::expm1(k * steps) / k;
        (reach > span ? hi : lo) = k;
    }
    return 0.5 * (lo + hi);
}

// The time grid of the full-rate curves, ms: -50 to +1000, the first step
// after the peak 50 / n ms, the step then growing by a constant factor, so
// early reflections are resolved finely and the whole second still fits.
std::vector<double> timeGrid(int n)
{
    std::vector<double> t(static_cast<std::size_t>(n));
    if (n < 20) {
        for (int i = 0; i < n; ++i)
            t[static_cast<std::size_t>(i)] = n == 1 ? 0.0 : kFirstMs + (kLastMs - kFirstMs) * i / (n - 1);
        return t;
    }
    const int zero = static_cast<int>(std::nearbyint(0.3 * (n - 1)));
    const double s0 = 50.0 / n;
    const double kNeg = growthFor(s0, zero, -kFirstMs);
    const double kPos = growthFor(s0, n - 1 - zero, kLastMs);
    for (int i = 0; i < n; ++i) {
        double v = 0.0;
        if (i < zero)
            v = -s0 * std::expm1(kNeg * (zero - i)) / kNeg;
        else if (i > zero)
            v = s0 * std::expm1(kPos * (i - zero)) / kPos;
        t[static_cast<std::size_t>(i)] = v;
    }
    t.front() = kFirstMs;
    t.back() = kLastMs;
    return t;
}

// Sample position (fractional) of a grid time.
double samplePosition(double ms, int rateHz, int pre)
{
    return pre + (ms + kLeadMs) * rateHz / 1000.0;
}

// Envelope of `shape` (whole band when null) at the full rate, over the part
// of the data that the grid reaches.
bands::Envelope gridEnvelope(const std::int16_t* s, int rateHz, int pre, const bands::BandShape* shape)
{
    // The segment ends where the grid's reach does, not at the data's valid
    // length (zeros past it are data too): the transform size then depends
    // on the rate and the analysis start only.
    const double reach = samplePosition(kLastMs, rateHz, pre) + kMarginS * rateHz;
    const int end = static_cast<int>(std::clamp(reach, 0.0, static_cast<double>(kDecaySamples)));
    if (end <= 0) {
        bands::scratch(bands::kEnvelopeSlot).clear();
        return {bands::scratch(bands::kEnvelopeSlot)};
    }
    const int size = bands::niceFftSize(end + std::max(end / 2, rateHz / 10));
    const bands::SegmentSpectrum spectrum(s, end, size);
    return spectrum.envelope(shape, rateHz, 0.0, 1.0);
}

// Peak of `power` (unit step) over each grid point's interval; where an
// interval holds no sample, the value interpolated at the point.
void peakHold(const std::vector<double>& power, const std::vector<double>& gridMs, int rateHz, int pre, float* y)
{
    const int n = static_cast<int>(gridMs.size());
    const int size = static_cast<int>(power.size());
    for (int i = 0; i < n; ++i) {
        const double at = samplePosition(gridMs[static_cast<std::size_t>(i)], rateHz, pre);
        const double lo = i > 0 ? samplePosition(0.5 * (gridMs[i - 1] + gridMs[i]), rateHz, pre) : at;
        const double hi = i + 1 < n ? samplePosition(0.5 * (gridMs[i] + gridMs[i + 1]), rateHz, pre) : at;
        double best = 0.0;
        bool any = false;
        const double first = std::max(0.0, std::ceil(lo));
        const double last = std::min(static_cast<double>(size - 1), std::floor(hi));
        for (double j = first; j <= last; j += 1.0) {
            best = std::max(best, power[static_cast<std::size_t>(j)]);
            any = true;
        }
        if (!any && at >= 0.0 && at <= size - 1) {
            const std::size_t j = static_cast<std::size_t>(std::floor(at));
            const double f = at - static_cast<double>(j);
            best = j + 1 < power.size() ? (1.0 - f) * power[j] + f * power[j + 1] : power[j];
        }
        y[i] = toDb(best);
    }
}

void bandCurve(const std::int16_t* s, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre,
               const bands::BandShape* shape)
{
    if (n <= 0)
        return;
    const std::vector<double> grid = timeGrid(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(grid[static_cast<std::size_t>(i)]);
    if (rateHz <= 0) {
        std::fill(y, y + n, kEtcFloorDb);
        return;
    }
    const bands::Envelope env = gridEnvelope(s, rateHz, pre, shape);
    peakHold(env.power, grid, rateHz, pre, y);
}

} // namespace

void GetFullRangeETC(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz,
                     std::int32_t pre)
{
    bandCurve(samples, x, y, n, rateHz, pre, nullptr);
}

void GetETCTwo(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre)
{
    const bands::BandShape band = bands::fromEdges(500.0, 1000.0);
    bandCurve(samples, x, y, n, rateHz, pre, &band);
}

void GetETCThree(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre)
{
    const bands::BandShape band = bands::fromEdges(1000.0, 2000.0);
    bandCurve(samples, x, y, n, rateHz, pre, &band);
}

void GetETCFour(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre)
{
    const bands::BandShape band = bands::fromEdges(2000.0, 4000.0);
    bandCurve(samples, x, y, n, rateHz, pre, &band);
}

void GetETCFive(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre)
{
    const bands::BandShape band = bands::fromEdges(4000.0, 8000.0);
    bandCurve(samples, x, y, n, rateHz, pre, &band);
}

void GetETCOne(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre)
{
    if (n <= 0)
        return;
    const std::vector<double> grid = timeGrid(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(grid[static_cast<std::size_t>(i)]);
    std::fill(y, y + n, kEtcFloorDb);
    if (rateHz <= 0)
        return;

    const int valid = bands::validLength(samples, kDecaySamples);
    const int onset = decay::onsetSample(samples, 0, valid, rateHz);
    if (onset < 0)
        return;

    // The level reference: the peak of the full-range curve.
    const bands::Envelope env = gridEnvelope(samples, rateHz, pre, nullptr);
    std::vector<float> full(static_cast<std::size_t>(n));
    peakHold(env.power, grid, rateHz, pre, full.data());
    const double peakDb = *std::max_element(full.begin(), full.end());

    std::vector<double>& energy = bands::scratch(bands::kEnergySlot);
    energy.resize(static_cast<std::size_t>(valid));
    for (int i = 0; i < valid; ++i)
        energy[static_cast<std::size_t>(i)] = static_cast<double>(samples[i]) * samples[i];
    const decay::NoiseDecay nd = decay::analyse(energy, onset, valid - valid / 10, valid, rateHz);
    std::vector<double>& sch = bands::scratch(bands::kSchroederSlot);
    decay::schroeder(energy, nd, sch);
    const double atOnset = sch[static_cast<std::size_t>(onset)];
    if (!(atOnset > 0.0))
        return;

    for (int i = 0; i < n; ++i) {
        const double p = samplePosition(grid[static_cast<std::size_t>(i)], rateHz, pre);
        if (p > valid - 1)
            break;
        double v = sch.front();
        if (p > 0.0) {
            const std::size_t j = static_cast<std::size_t>(std::floor(p));
            const double f = p - static_cast<double>(j);
            v = j + 1 < sch.size() ? (1.0 - f) * sch[j] + f * sch[j + 1] : sch[j];
        }
        if (v > 0.0)
            y[i] = std::max(kEtcFloorDb, static_cast<float>(10.0 * std::log10(v / atOnset) + peakDb));
    }
}

void GetDownSampledETC(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz,
                       std::int32_t /*preFullRate*/)
{
    if (n <= 0)
        return;
    const double perMs = std::max(rateHz, 1) / 1000.0;
    for (int i = 0; i < n; ++i) {
        x[i] = static_cast<float>(i / perMs - kLeadMs);
        y[i] = kEtcFloorDb;
    }
    if (rateHz <= 0)
        return;
    // The callers' count is at the full rate; the decimated data keep the
    // same 48 ms lead before the analysis start.
    const int start = static_cast<int>(std::nearbyint(0.048 * rateHz));
    const long want = static_cast<long>(start) + n + rateHz / 10;
    const int end = static_cast<int>(std::min<long>(kDecaySamples, want));
    if (end <= start)
        return;
    const int size = bands::niceFftSize(end + std::max(end / 2, rateHz / 10));
    const bands::SegmentSpectrum spectrum(samples, end, size);
    const bands::Envelope env = spectrum.envelope(nullptr, rateHz, 0.0, 1.0);
    for (int i = 0; i < n && start + i < static_cast<int>(env.power.size()); ++i)
        y[i] = toDb(env.power[static_cast<std::size_t>(start + i)]);
}

} // namespace Dovrin
