#include "analysis/WarmUp.h"

#include "analysis/Recalculate.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace Analysis {

namespace {

// A room as a measurement hands it over: the direct sound 50 ms in, a
// decaying tail and background noise to the last stored sample, so every
// analysis works at the sizes a real full-length measurement needs.
std::vector<std::int16_t> syntheticRoom(std::int32_t rateHz)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(MeasurementDocument::SampleCount), 0);
    const std::size_t peak = static_cast<std::size_t>(std::lround(0.05 * rateHz));
    std::uint32_t seed = 2718u;
    for (std::size_t i = 0; i < s.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double u = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
        const double t = (static_cast<double>(i) - static_cast<double>(peak)) / rateHz;
        const double v = 8.0 * u + (t > 0.0 ? 6000.0 * std::exp(-11.5 * t) * u : 0.0);
        s[i] = static_cast<std::int16_t>(std::lround(v));
    }
    if (peak < s.size())
        s[peak] = 30000;
    return s;
}

void warmUp(std::int32_t rateHz)
{
    std::vector<std::int16_t> mic = syntheticRoom(rateHz);
    std::vector<std::int16_t> ref(mic.size(), 0);
    ref[static_cast<std::size_t>(std::lround(0.05 * rateHz))] = 30000;
    MeasurementConfig c;
    Module1::SetDefaultConfiguration(c);
    c.TwoChannel = 1;
    const auto doc = Zyl::NewMeasurementDocument(mic, ref, c, rateHz);

    RecalculateImpulse(*doc);
    RecalculatePhase(*doc);
    RecalculateCSD(*doc);
    RecalculateETC(*doc);
    RecalcLog(*doc);
    RecalculateLinearFrequency(*doc);
    RecalculateLF(*doc);
    RecalculateRT(*doc);
}

} // namespace

void WarmUp(std::int32_t rateHz)
{
    if (rateHz <= 0)
        return;
    // Short of memory, each analysis makes what it needs when it runs, as
    // it would without a warm-up; start-up must not fail for it.
    try {
        warmUp(rateHz);
    } catch (const std::bad_alloc&) {
    }
}

} // namespace Analysis
