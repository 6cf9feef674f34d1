#pragma once
// The views of a measurement window by their codes, and one row per view
// of everything the program decides by the code: the controls that show
// it, the axis record and the curve set it shows, its help topic, its
// gating panel, the gate time it reports, the check before the sequential
// window opens and what a sequential take recomputes, how a limit change
// is stored, the axis ranges offered for it, what its legend says of the
// gate, and whether an averaged window keeps gating on it.
// Adding a view means adding its code and its row here, and a row in the
// overlay's own table (overlay/OverlayViews.h) where the overlay shows it.
//
// The codes are the integers GraphShown holds; they are what windows pass
// one another, so they never change value. Plain data: no window, drawing
// or document is known here.

#include <array>
#include <cstdint>
#include <string_view>

namespace Zyl {

// View codes of the measurement window (GraphShown). 8 and 9 are no views.
enum ViewCode : int {
    ImpulseView = 1,
    LinearView = 2,
    FractionalOctaveView = 3,
    LowFrequencyView = 4,
    ReverberationView = 5,
    EnergyTimeView = 6,
    PhaseView = 7,
    CumulativeDecayView = 10,
    HighFrequencyWaterfallView = 11,
    LowFrequencyWaterfallView = 12,
};

// Indices into the eight view records.
enum ViewRecordSlot : int {
    ImpulseRecord = 0,
    LinearRecord = 1,
    FractionalOctaveRecord = 2,
    LowFrequencyRecord = 3,
    ReverberationRecord = 4,
    EnergyTimeRecord = 5,
    PhaseRecord = 6,
    CumulativeDecayRecord = 7,
};

// The curve set a view draws; None for the waterfalls, whose slices are
// built elsewhere (see ViewWaterfall), and for unknown codes.
enum class ViewCurveSet {
    None,
    Impulse,          // ImpulseCurves 0..4, view 1
    Linear,           // LinearCurves 0..6, view 2
    FractionalOctave, // LogCurves 0..8, view 3
    LowFrequency,     // LFCurves 0..8, view 4
    Reverberation,    // RTCurves 0..2, view 5
    EnergyTime,       // ETCCurves 0..8, view 6
    Phase,            // PhaseCurves 0..3, view 7
    CumulativeDecay,  // CSDCurves 0..8, view 10
};

// The three-dimensional views: high frequency (CSDTD curves and settings)
// and low frequency (LFTD).
enum class ViewWaterfall { None, HighFrequency, LowFrequency };

// The setting a view reports as its gate time (GetShownGateTime).
enum class ViewGate {
    None,                   // 0
    Linear,                 // LinearGateTime
    FractionalOctave,       // LogGateTime
    LowFrequency,           // LowFreqGateTime
    ReverberationEnd,       // RTFinish, ms
    Phase,                  // PhaseGateTime
    CumulativeDecay,        // CSDGateTime
    HighFrequencyWaterfall, // CSDTDGateTime
    LowFrequencyWaterfall,  // LFTDGateTime
};

// What is checked against the sequential limits before the sequential
// window opens on a view.
enum class SequentialCheck {
    None,
    LowFrequencySlices,    // slice span + 1.25 gate + 50 ms
    ReverberationEnd,      // RTFinish + 50 ms
    LowFrequencyWaterfall, // 1.25 gate + 50 ms + LFTDTimeSpan
};

// What a sequential take recomputes while the view is shown (the mapping
// to the recalculations is the analysis engine's, analysis/Sequential.cpp).
enum class SequentialUpdate {
    None,                      // the waterfalls: nothing
    Impulse,                   // RecalculateImpulse
    Linear,                    // the sequential variant of the linear view
    LowFrequencyWithinLimits,  // RecalculateLF within the slice-span limit
    FractionalOctave,          // RecalcLog
    ReverberationWithinLimits, // RecalculateRT within the finish-time limit
    EnergyTime,                // RecalculateETC
    PhaseOfTwoChannels,        // RecalculatePhase, a message in one channel
    CumulativeDecay,           // RecalculateCSD
};

// The axis ranges the axis-limits dialog lists for the view.
enum class AxisRanges { Frequency, Impulse, EnergyTime };

// What the legend says of the gate beside the curve titles.
enum class LegendGate {
    None, // nothing
    Gate, // the gate window and the gate time
    // The same, but nothing under psychoacoustic smoothing, and the
    // picture's long "Gate Window:" label only where the picture asks for
    // it on this view as well.
    SmoothedGate,
};

// How a limit change stores LogX: as given, or always logarithmic or linear.
enum class LimitLog { Given, Log, Linear };
// How it stores the y limits: as given, a fixed range, or by the
// reverberation view's mode (RT modes as given, clarity and definition
// their fixed range, an unknown mode changes nothing).
enum class LimitY { Given, Fixed, ByRTMode };

struct ViewLimits {
    LimitLog log = LimitLog::Given;
    LimitY y = LimitY::Given;
    std::int32_t lowerY = 0; // LimitY::Fixed only
    std::int32_t upperY = 0;
};

struct ViewInfo {
    ViewCode code;
    // The controls that show the view: its entry in the View menu (the
    // Waterfall Plots submenu for the waterfalls) and its toolbar button.
    const char* entry;
    const char* button;
    // The axis record shown; the waterfalls share the record of the
    // cumulative-decay and low-frequency views.
    ViewRecordSlot record;
    ViewCurveSet curves;
    ViewWaterfall waterfall;
    std::int32_t helpContext;
    // The gating or parameter panel the view opens: the tool window of
    // that class name in the registry.
    std::string_view panel;
    // The panel opens only in a two-channel window; a one-channel window
    // gets a warning instead.
    bool panelNeedsTwoChannel;
    ViewGate gate;
    SequentialCheck sequentialCheck;
    SequentialUpdate sequentialUpdate;
    // An averaged window's gating stays enabled while this view is shown
    // (and its toolbar button enables it).
    bool gatingWhenAveraged;
    // The y limits read as -180..180 whatever the record holds.
    bool fullTurnY;
    // A limit change of the shown view (SetAxisLimits).
    ViewLimits limits;
    AxisRanges axisRanges;
    // The axis-limits dialog offers the logarithmic-scale switch.
    bool logSwitch;
    LegendGate legendGate;
};

// The measurement window's views. The rows are in the order a view switch
// tests for the panel to open: a panel's recalculation may switch the
// view, and the rows after it then see the new one.
inline constexpr std::array<ViewInfo, 10> kMeasurementViews = {{
    {EnergyTimeView,
     "EnergyTimeCurves",
     "ETCBut",
     EnergyTimeRecord,
     ViewCurveSet::EnergyTime,
     ViewWaterfall::None,
     500,
     "ETC",
     false,
     ViewGate::None,
     SequentialCheck::None,
     SequentialUpdate::EnergyTime,
     false,
     false,
     {LimitLog::Linear, LimitY::Given, 0, 0},
     AxisRanges::EnergyTime,
     false,
     LegendGate::None},
    {CumulativeDecayView,
     "CSD",
     "CSDButton",
     CumulativeDecayRecord,
     ViewCurveSet::CumulativeDecay,
     ViewWaterfall::None,
     770,
     "CSDWindow",
     false,
     ViewGate::CumulativeDecay,
     SequentialCheck::None,
     SequentialUpdate::CumulativeDecay,
     false,
     false,
     {LimitLog::Linear, LimitY::Given, 0, 0},
     AxisRanges::Frequency,
     false,
     LegendGate::Gate},
    {ImpulseView,
     "ImpulseTitle",
     "ImpulseBut",
     ImpulseRecord,
     ViewCurveSet::Impulse,
     ViewWaterfall::None,
     640,
     "ImpulseControl",
     false,
     ViewGate::None,
     SequentialCheck::None,
     SequentialUpdate::Impulse,
     false,
     false,
     {LimitLog::Linear, LimitY::Fixed, -100, 100},
     AxisRanges::Impulse,
     false,
     LegendGate::Gate},
    {LinearView,
     "LinearFrequencyResponse",
     "LinFreqResp",
     LinearRecord,
     ViewCurveSet::Linear,
     ViewWaterfall::None,
     710,
     "LinearFrequencyControl",
     false,
     ViewGate::Linear,
     SequentialCheck::None,
     SequentialUpdate::Linear,
     false,
     false,
     {LimitLog::Given, LimitY::Given, 0, 0},
     AxisRanges::Frequency,
     true,
     LegendGate::Gate},
    {LowFrequencyView,
     "VoltageTitle",
     "LowFreqBut",
     LowFrequencyRecord,
     ViewCurveSet::LowFrequency,
     ViewWaterfall::None,
     720,
     "LowFrequencyControl",
     false,
     ViewGate::LowFrequency,
     SequentialCheck::LowFrequencySlices,
     SequentialUpdate::LowFrequencyWithinLimits,
     false,
     false,
     {LimitLog::Linear, LimitY::Given, 0, 0},
     AxisRanges::Frequency,
     false,
     LegendGate::Gate},
    {ReverberationView,
     "ReverberationTitle",
     "RT60But",
     ReverberationRecord,
     ViewCurveSet::Reverberation,
     ViewWaterfall::None,
     730,
     "RT60Control",
     false,
     ViewGate::ReverberationEnd,
     SequentialCheck::ReverberationEnd,
     SequentialUpdate::ReverberationWithinLimits,
     false,
     false,
     {LimitLog::Log, LimitY::ByRTMode, 0, 0},
     AxisRanges::Frequency,
     false,
     LegendGate::None},
    {FractionalOctaveView,
     "ImpedanceTitle",
     "LogFreqRespBut",
     FractionalOctaveRecord,
     ViewCurveSet::FractionalOctave,
     ViewWaterfall::None,
     810,
     "LogFreqControl",
     false,
     ViewGate::FractionalOctave,
     SequentialCheck::None,
     SequentialUpdate::FractionalOctave,
     true,
     false,
     {LimitLog::Log, LimitY::Given, 0, 0},
     AxisRanges::Frequency,
     false,
     LegendGate::SmoothedGate},
    {PhaseView,
     "LoudspeakeTitle",
     "SNBut",
     PhaseRecord,
     ViewCurveSet::Phase,
     ViewWaterfall::None,
     760,
     "PhaseControl",
     true,
     ViewGate::Phase,
     SequentialCheck::None,
     SequentialUpdate::PhaseOfTwoChannels,
     false,
     true,
     {LimitLog::Given, LimitY::Fixed, -180, 180},
     AxisRanges::Frequency,
     true,
     LegendGate::Gate},
    {LowFrequencyWaterfallView,
     "WLF",
     "LFTD",
     LowFrequencyRecord,
     ViewCurveSet::None,
     ViewWaterfall::LowFrequency,
     720,
     "TDLFForm",
     false,
     ViewGate::LowFrequencyWaterfall,
     SequentialCheck::LowFrequencyWaterfall,
     SequentialUpdate::None,
     false,
     false,
     {LimitLog::Linear, LimitY::Given, 0, 0},
     AxisRanges::Frequency,
     false,
     LegendGate::Gate},
    {HighFrequencyWaterfallView,
     "WHF",
     "CSDTD",
     CumulativeDecayRecord,
     ViewCurveSet::None,
     ViewWaterfall::HighFrequency,
     770,
     "TDCSDForm",
     false,
     ViewGate::HighFrequencyWaterfall,
     SequentialCheck::None,
     SequentialUpdate::None,
     false,
     false,
     {LimitLog::Linear, LimitY::Given, 0, 0},
     AxisRanges::Frequency,
     false,
     LegendGate::Gate},
}};

// The row of a code; nullptr for a code that is no view (0, 8, 9, ...).
constexpr const ViewInfo* FindView(int code)
{
    for (const ViewInfo& v : kMeasurementViews)
        if (v.code == code)
            return &v;
    return nullptr;
}

// The curve set of a code (None for the waterfalls and unknown codes).
constexpr ViewCurveSet ViewCurveSetOf(int viewCode)
{
    const ViewInfo* v = FindView(viewCode);
    return v ? v->curves : ViewCurveSet::None;
}

// The waterfall of a code (None for the flat views and unknown codes).
constexpr ViewWaterfall WaterfallOf(int viewCode)
{
    const ViewInfo* v = FindView(viewCode);
    return v ? v->waterfall : ViewWaterfall::None;
}

// True for the two waterfall codes (11, 12).
constexpr bool IsWaterfallView(int viewCode)
{
    return WaterfallOf(viewCode) != ViewWaterfall::None;
}

} // namespace Zyl
