#pragma once
// The recalculations a new measurement window runs once its impulses are
// loaded, in their order. One list serves the hand-over of a new
// measurement, the start-up warm-up and the benchmarks, so that what is
// warmed and timed is what a new measurement runs.

#include <span>

namespace Zyl {

// One view's recalculation (the window's Recalculate... operation).
enum class Recalculation {
    Impulse,          // RecalculateImpulse
    Phase,            // RecalculatePhase
    CumulativeDecay,  // RecalculateCSD
    EnergyTime,       // RecalculateETC
    FractionalOctave, // RecalcLog
    Linear,           // RecalculateLinearFrequency
    LowFrequency,     // RecalculateLF
    Reverberation,    // RecalculateRT
};

// A full-range window (long, short or test-CD): the impulse view once more
// at the end, so it is the view shown.
inline constexpr Recalculation kFullRangeRecalculations[] = {
    Recalculation::Impulse,          Recalculation::Phase,  Recalculation::CumulativeDecay, Recalculation::EnergyTime,
    Recalculation::FractionalOctave, Recalculation::Linear, Recalculation::LowFrequency,    Recalculation::Impulse,
};

// A low-frequency window: no cumulative decay and no linear view.
inline constexpr Recalculation kLowFrequencyRecalculations[] = {
    Recalculation::Impulse,          Recalculation::Phase,        Recalculation::EnergyTime,
    Recalculation::FractionalOctave, Recalculation::LowFrequency,
};

inline std::span<const Recalculation> NewMeasurementRecalculations(bool lowFrequency)
{
    if (lowFrequency)
        return kLowFrequencyRecalculations;
    return kFullRangeRecalculations;
}

} // namespace Zyl
