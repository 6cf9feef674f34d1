// The analyses of a first measurement, run ahead on synthetic data so that
// what they make once per size and rate (the transform plans) exists
// before a measurement does.

#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Workspace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Dovrin {

std::vector<std::int16_t> WarmUpRoom(std::int32_t rateHz, std::int32_t length)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(kDecaySamples), 0);
    length = std::clamp(length, 1, kDecaySamples);
    if (rateHz <= 0)
        return s;
    std::uint32_t seed = 12345u;
    const int peak = static_cast<int>(std::lround(0.05 * rateHz));
    for (int i = 0; i < length; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double u = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
        const double t = static_cast<double>(i - peak) / rateHz;
        const double v = 8.0 * u + (t > 0.0 ? 8000.0 * std::exp(-13.8 * t) * u : 0.0);
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
    }
    s[static_cast<std::size_t>(peak)] = 30000;
    s[static_cast<std::size_t>(length - 1)] = 3;
    return s;
}

namespace {

// The analyses themselves, with the views' default gates and orders.
void warmUp(int rateHz, int length)
{
    const std::vector<std::int16_t> system = WarmUpRoom(rateHz, length);
    std::vector<std::int16_t> reference(static_cast<std::size_t>(kDecaySamples), 0);
    const int pre = static_cast<int>(std::lround(0.048 * rateHz));
    reference[static_cast<std::size_t>(pre + std::lround(0.002 * rateHz))] = 30000;
    std::vector<float> x(static_cast<std::size_t>(kDecaySamples)), y(x.size());
    constexpr int kPoints = 1000;

    // The impulse view's sound-card compensation.
    TimeDomainCompensation(system.data(), reference.data(), 32000, y.data(), kPoints, 100.0f, rateHz, 0.002f);
    // Linear, waterfall and phase views: orders 11 to 13 by gate time.
    for (int order = 11; order <= 13; ++order) {
        CalcLFResponse(system.data(), x.data(), y.data(), kPoints, 10.0f, 1, pre, rateHz, 0, order, 0.0f, 0);
        CalcRealImagFreq(system.data(), x.data(), y.data(), kPoints, 10.0f, 1, pre, rateHz, 0, order);
        MinimumPhase(system.data(), reference.data(), x.data(), y.data(), order, rateHz, kPoints, 1, 10.0f);
    }
    // Low-frequency view at the full rate.
    CalcLFResponse(system.data(), x.data(), y.data(), kPoints, 100.0f, 1, pre, rateHz, 0, 15, 0.0f, 0);
    // Fractional-octave view: orders 16 to 18 by gate time.
    for (int order = 16; order <= 18; ++order)
        GetLogResponse(system.data(), 20.0f, 1, 1.0f / 3.0f, pre, 500, x.data(), y.data(), order, rateHz);
    // Energy-time view (its octave bands share the whole band's transforms).
    GetFullRangeETC(system.data(), x.data(), y.data(), kPoints, rateHz, pre);
    // Reverberation view: the 31 bands' transforms and weights.
    ReverberationTime(system.data(), x.data(), y.data(), rateHz, pre, 50, 200, 31, 16, 60.0f);
}

} // namespace

void WarmUp(std::int32_t rateHz)
{
    if (rateHz <= 0)
        return;
    // A warm-up that runs out of memory leaves each analysis to make what
    // it needs itself, as it would without one; it must not end a thread
    // (and with it the program) by throwing.
    try {
        // What the analyses keep for a caller is dropped with this
        // workspace: only the shared tables stay, which cost a first call
        // most (plans are made from sines and cosines of every size), at a
        // fraction of the memory the buffers would hold for good.
        Workspace own;
        const Workspace::Use use(own);
        for (const std::int32_t length : kWarmUpLengths)
            warmUp(rateHz, length);
    } catch (...) {
    }
    GiveBackFreeMemory();
}

} // namespace Dovrin
