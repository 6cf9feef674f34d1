#pragma once
// The overlay window's own entries for the view codes of the measurement
// window (document/ViewTable.h): it shows fewer views, keeps help for
// fewer, and has two limit tables of its own. One row per code the
// overlay knows; a code without a row shows nothing and changes nothing.
//
// Where the overlay differs from the measurement window: no help topic for
// the reverberation view and the decay views (cumulative decay and both
// waterfalls); the record
// getters know the cumulative-decay record for 10 and 11 but not the
// low-frequency waterfall 12; a redraw after a limit change reloads the
// record only for 1 to 7; the fractional-octave view keeps the log flag
// given in SetAllAxisLimits and forces it in SetAxisLimits; the impulse
// view has no SetAllAxisLimits row and the reverberation view no
// SetAxisLimits row.

#include "document/ViewTable.h"
#include "overlay/OverlayDocument.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Overlay {

struct OverlayViewInfo {
    Zyl::ViewCode code;
    // Record the getters read and the limit tables write, -1 none.
    int record;
    // RefreshGraph reloads the record into CurrentView.
    bool refreshReloadsRecord;
    // CurveSetIndex the view draws, -1 none (the view then shows nothing).
    int curveSet;
    // Drawn only with TwoChannel 1 in OverlayConfig.
    bool needsTwoChannel;
    std::int32_t helpContext;                 // 0 none
    std::optional<Zyl::ViewLimits> limits;    // SetAxisLimits
    std::optional<Zyl::ViewLimits> allLimits; // SetAllAxisLimits
    // The y limits read as -180..180 whatever the record holds.
    bool fullTurnY;
};

namespace detail {
inline constexpr Zyl::ViewLimits kLinear{Zyl::LimitLog::Linear, Zyl::LimitY::Given, 0, 0};
inline constexpr Zyl::ViewLimits kLog{Zyl::LimitLog::Log, Zyl::LimitY::Given, 0, 0};
inline constexpr Zyl::ViewLimits kGiven{Zyl::LimitLog::Given, Zyl::LimitY::Given, 0, 0};
inline constexpr Zyl::ViewLimits kImpulse{Zyl::LimitLog::Linear, Zyl::LimitY::Fixed, -100, 100};
inline constexpr Zyl::ViewLimits kPhase{Zyl::LimitLog::Given, Zyl::LimitY::Fixed, -180, 180};
} // namespace detail

inline constexpr std::array<OverlayViewInfo, 10> kOverlayViews = {{
    {Zyl::ImpulseView, Zyl::ImpulseRecord, true, ImpulseSet, false, 640, detail::kImpulse, std::nullopt, false},
    {Zyl::LinearView, Zyl::LinearRecord, true, LinearSet, false, 710, detail::kGiven, detail::kGiven, false},
    {Zyl::FractionalOctaveView, Zyl::FractionalOctaveRecord, true, LogSet, false, 810, detail::kLog, detail::kGiven,
     false},
    {Zyl::LowFrequencyView, Zyl::LowFrequencyRecord, true, LowFrequencySet, false, 720, detail::kLinear,
     detail::kLinear, false},
    {Zyl::ReverberationView, Zyl::ReverberationRecord, true, -1, false, 0, std::nullopt, detail::kLog, false},
    {Zyl::EnergyTimeView, Zyl::EnergyTimeRecord, true, EnergyTimeSet, false, 500, detail::kLinear, detail::kLinear,
     false},
    {Zyl::PhaseView, Zyl::PhaseRecord, true, PhaseSet, true, 760, detail::kPhase, detail::kPhase, true},
    {Zyl::CumulativeDecayView, Zyl::CumulativeDecayRecord, false, -1, false, 0, detail::kLinear, detail::kLinear,
     false},
    {Zyl::HighFrequencyWaterfallView, Zyl::CumulativeDecayRecord, false, -1, false, 0, detail::kLinear, detail::kLinear,
     false},
    {Zyl::LowFrequencyWaterfallView, -1, false, -1, false, 0, std::nullopt, std::nullopt, false},
}};

// The row of a code; nullptr for a code that is no view.
constexpr const OverlayViewInfo* FindOverlayView(int code)
{
    for (const OverlayViewInfo& v : kOverlayViews)
        if (v.code == code)
            return &v;
    return nullptr;
}

} // namespace Overlay
