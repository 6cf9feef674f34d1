#pragma once
// The views of a measurement window by their codes, and one row per view
// of everything the program decides by the code: the controls that show
// it (names, captions, tips, glyphs and their places), the axis record it
// shows with that record's defaults and place in files, the curve set it
// draws, its help topic, its gating panel, the gate time it reports, the
// check before the sequential window opens and what a sequential take
// recomputes, how a limit change is stored, the axis ranges offered for
// it, what its legend says of the gate, and whether an averaged window
// keeps gating on it.
//
// Adding a view means adding its code and its row here (a record of its
// own also takes a slot in document/ViewRecord.h, and its curve set a
// member of the document), and a row in the overlay's own table
// (overlay/OverlayViews.h) where the overlay shows it.
//
// The codes are the integers GraphShown holds; they are what windows pass
// one another, so they never change value. No window or drawing is known
// here; the document only as the owner of the curve sets the rows name.

#include "document/MeasurementDocument.h"
#include "document/NewMeasurementRecalculations.h"
#include "document/ViewRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// Where a view's controls go and what they say. The View menu lists the
// entries by `menuPlace`, the toolbar its buttons by `buttonPlace` among
// the window's command buttons (their places are the kit's); the
// waterfalls' entries go to the Waterfall Plots submenu instead.
struct ViewControls {
    // Control names: the View menu entry and the toolbar button.
    const char* entry;
    const char* button;
    const char* caption; // the entry's, with its mnemonic
    int menuPlace;       // 1, 2, ...: order in its menu
    // The measurement window starts a group of entries with this one.
    bool separatorBefore;
    const char* tip;
    const char* glyph;
    double width; // in standard button widths
    int buttonPlace;
    // The overlay window has the entry and the button too; its phase entry
    // leaves the active window as it is.
    bool inOverlay;
    bool overlayEntryKeepsActive;
};

// The starting scale of a record: LogX (-1 logarithmic, 0 linear) and the
// four limits.
struct RecordScale {
    std::int16_t logX;
    std::int32_t lowerX, upperX, lowerY, upperY;
};

// What a new window puts into the record a flat view owns: its captions,
// title and plot rectangle, and its starting scale in the measurement and
// in the overlay window. Only LogX and the limits are stored in files,
// each record's group at `storedPlace` of the file's axis groups (-1: the
// record is not stored, and a window always starts it from here).
struct RecordDefaults {
    const char* xCaption;
    const char* yCaption;
    const char* title;
    std::int32_t plotLeft, plotRight, plotBottom, plotTop;
    RecordScale measurement;
    RecordScale overlay;
    int storedPlace;
};

// The curve set of a view in a document: one accessor per member.
using CurveSetAccessor = std::span<CurveRecord> (*)(MeasurementDocument&);
template <auto Set>
std::span<CurveRecord> CurvesOf(MeasurementDocument& doc)
{
    return doc.*Set;
}

struct ViewInfo {
    ViewCode code;
    ViewControls controls;
    // The axis record shown; the waterfalls share the record of the
    // cumulative-decay and low-frequency views.
    ViewRecordSlot record;
    // The defaults of that record; a waterfall's are its flat view's.
    RecordDefaults defaults;
    // The set the view draws: the flat view's own curves, a waterfall's
    // slices (built elsewhere, see ViewWaterfall).
    CurveSetAccessor curves;
    // The window's operation that computes that set (none for the
    // waterfalls, whose panels build their slices).
    std::optional<Recalculation> recalculation;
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

namespace detail {
inline constexpr std::int16_t kLogX = -1;
inline constexpr std::int16_t kLinearX = 0;
// Records a waterfall borrows: it starts nothing of its own.
inline constexpr RecordDefaults kBorrowed{nullptr, nullptr, nullptr, 0, 0, 0, 0, {}, {}, -1};
} // namespace detail

// The measurement window's views. The rows are in the order a view switch
// tests for the panel to open: a panel's recalculation may switch the
// view, and the rows after it then see the new one.
inline constexpr std::array<ViewInfo, 10> kMeasurementViews = {{
    {.code = EnergyTimeView,
     .controls = {.entry = "EnergyTimeCurves",
                  .button = "ETCBut",
                  .caption = "&ETC",
                  .menuPlace = 3,
                  .separatorBefore = false,
                  .tip = "Energy Time Curves",
                  .glyph = "ETC",
                  .width = 1.0,
                  .buttonPlace = 100,
                  .inOverlay = true,
                  .overlayEntryKeepsActive = false},
     .record = EnergyTimeRecord,
     .defaults = {"Time (ms)",
                  "Energy (dB)",
                  "Energy Time Curves",
                  100,
                  1050,
                  1100,
                  100,
                  {detail::kLinearX, -50, 50, 70, 100},
                  {detail::kLinearX, -50, 50, 70, 100},
                  1},
     .curves = &CurvesOf<&MeasurementDocument::ETCCurves>,
     .recalculation = Recalculation::EnergyTime,
     .waterfall = ViewWaterfall::None,
     .helpContext = 500,
     .panel = "ETC",
     .panelNeedsTwoChannel = false,
     .gate = ViewGate::None,
     .sequentialCheck = SequentialCheck::None,
     .sequentialUpdate = SequentialUpdate::EnergyTime,
     .gatingWhenAveraged = false,
     .fullTurnY = false,
     .limits = {LimitLog::Linear, LimitY::Given, 0, 0},
     .axisRanges = AxisRanges::EnergyTime,
     .logSwitch = false,
     .legendGate = LegendGate::None},
    {.code = CumulativeDecayView,
     .controls = {.entry = "CSD",
                  .button = "CSDButton",
                  .caption = "&Cumulative Decay",
                  .menuPlace = 8,
                  .separatorBefore = false,
                  .tip = "Cumulative Spectral Display",
                  .glyph = "CSD",
                  .width = 1.0,
                  .buttonPlace = 140,
                  .inOverlay = false,
                  .overlayEntryKeepsActive = false},
     .record = CumulativeDecayRecord,
     .defaults = {"Frequency (Hz)",
                  "Energy (dB)",
                  "Cumulative Decay",
                  100,
                  1050,
                  1100,
                  100,
                  {detail::kLinearX, 20, 20000, 70, 100},
                  {detail::kLinearX, 200, 20000, 70, 100},
                  0},
     .curves = &CurvesOf<&MeasurementDocument::CSDCurves>,
     .recalculation = Recalculation::CumulativeDecay,
     .waterfall = ViewWaterfall::None,
     .helpContext = 770,
     .panel = "CSDWindow",
     .panelNeedsTwoChannel = false,
     .gate = ViewGate::CumulativeDecay,
     .sequentialCheck = SequentialCheck::None,
     .sequentialUpdate = SequentialUpdate::CumulativeDecay,
     .gatingWhenAveraged = false,
     .fullTurnY = false,
     .limits = {LimitLog::Linear, LimitY::Given, 0, 0},
     .axisRanges = AxisRanges::Frequency,
     .logSwitch = false,
     .legendGate = LegendGate::Gate},
    {.code = ImpulseView,
     .controls = {.entry = "ImpulseTitle",
                  .button = "ImpulseBut",
                  .caption = "&Impulse Response",
                  .menuPlace = 1,
                  .separatorBefore = false,
                  .tip = "Impulse Response",
                  .glyph = "IR",
                  .width = 1.0,
                  .buttonPlace = 50,
                  .inOverlay = true,
                  .overlayEntryKeepsActive = false},
     .record = ImpulseRecord,
     // Several starting values are overwritten at once by the window's
     // SetAllAxisLimits (the impulse and phase views become linear, the
     // low-frequency view ends at 200 Hz); they are the records' first state.
     .defaults = {"Time (ms)",
                  "Level (%)",
                  "Impulse Response",
                  100,
                  1050,
                  1100,
                  100,
                  {detail::kLogX, -2, 20, -100, 100},
                  {detail::kLinearX, -2, 20, -100, 100},
                  4},
     .curves = &CurvesOf<&MeasurementDocument::ImpulseCurves>,
     .recalculation = Recalculation::Impulse,
     .waterfall = ViewWaterfall::None,
     .helpContext = 640,
     .panel = "ImpulseControl",
     .panelNeedsTwoChannel = false,
     .gate = ViewGate::None,
     .sequentialCheck = SequentialCheck::None,
     .sequentialUpdate = SequentialUpdate::Impulse,
     .gatingWhenAveraged = false,
     .fullTurnY = false,
     .limits = {LimitLog::Linear, LimitY::Fixed, -100, 100},
     .axisRanges = AxisRanges::Impulse,
     .logSwitch = false,
     .legendGate = LegendGate::Gate},
    {.code = LinearView,
     .controls = {.entry = "LinearFrequencyResponse",
                  .button = "LinFreqResp",
                  .caption = "&Linear Frequency Response",
                  .menuPlace = 2,
                  .separatorBefore = false,
                  .tip = "Linear Frequency Response",
                  .glyph = "Lin",
                  .width = 1.0,
                  .buttonPlace = 60,
                  .inOverlay = true,
                  .overlayEntryKeepsActive = false},
     .record = LinearRecord,
     .defaults = {"Frequency (Hz)",
                  "Level (dB)",
                  "Linear Frequency Response",
                  100,
                  1050,
                  1100,
                  100,
                  {detail::kLinearX, 20, 20000, 70, 100},
                  {detail::kLinearX, 20, 20000, 70, 100},
                  5},
     .curves = &CurvesOf<&MeasurementDocument::LinearCurves>,
     .recalculation = Recalculation::Linear,
     .waterfall = ViewWaterfall::None,
     .helpContext = 710,
     .panel = "LinearFrequencyControl",
     .panelNeedsTwoChannel = false,
     .gate = ViewGate::Linear,
     .sequentialCheck = SequentialCheck::None,
     .sequentialUpdate = SequentialUpdate::Linear,
     .gatingWhenAveraged = false,
     .fullTurnY = false,
     .limits = {LimitLog::Given, LimitY::Given, 0, 0},
     .axisRanges = AxisRanges::Frequency,
     .logSwitch = true,
     .legendGate = LegendGate::Gate},
    {.code = LowFrequencyView,
     .controls = {.entry = "VoltageTitle",
                  .button = "LowFreqBut",
                  .caption = "Low Frequency &Response",
                  .menuPlace = 5,
                  .separatorBefore = false,
                  .tip = "Low Frequency Room Response",
                  .glyph = "LF",
                  .width = 1.0,
                  .buttonPlace = 70,
                  .inOverlay = true,
                  .overlayEntryKeepsActive = false},
     .record = LowFrequencyRecord,
     .defaults = {"Frequency (Hz)",
                  "Level (dB)",
                  "Low Frequency Response",
                  100,
                  1050,
                  1100,
                  100,
                  {detail::kLinearX, 20, 20000, 70, 100},
                  {detail::kLinearX, 20, 200, 70, 100},
                  3},
     .curves = &CurvesOf<&MeasurementDocument::LFCurves>,
     .recalculation = Recalculation::LowFrequency,
     .waterfall = ViewWaterfall::None,
     .helpContext = 720,
     .panel = "LowFrequencyControl",
     .panelNeedsTwoChannel = false,
     .gate = ViewGate::LowFrequency,
     .sequentialCheck = SequentialCheck::LowFrequencySlices,
     .sequentialUpdate = SequentialUpdate::LowFrequencyWithinLimits,
     .gatingWhenAveraged = false,
     .fullTurnY = false,
     .limits = {LimitLog::Linear, LimitY::Given, 0, 0},
     .axisRanges = AxisRanges::Frequency,
     .logSwitch = false,
     .legendGate = LegendGate::Gate},
    {.code = ReverberationView,
     .controls = {.entry = "ReverberationTitle",
                  .button = "RT60But",
                  .caption = "&Reverberation Time",
                  .menuPlace = 4,
                  .separatorBefore = false,
                  .tip = "Reverberation Time & Quality",
                  .glyph = "RT",
                  .width = 1.0,
                  .buttonPlace = 90,
                  .inOverlay = false,
                  .overlayEntryKeepsActive = false},
     .record = ReverberationRecord,
     .defaults = {"Frequency (Hz)",
                  "Time (ms)",
                  "Reverberation Time",
                  150,
                  1050,
                  1100,
                  100,
                  {detail::kLogX, 20, 20000, 0, 3000},
                  {detail::kLogX, 20, 20000, -50, 40},
                  2},
     .curves = &CurvesOf<&MeasurementDocument::RTCurves>,
     .recalculation = Recalculation::Reverberation,
     .waterfall = ViewWaterfall::None,
     .helpContext = 730,
     .panel = "RT60Control",
     .panelNeedsTwoChannel = false,
     .gate = ViewGate::ReverberationEnd,
     .sequentialCheck = SequentialCheck::ReverberationEnd,
     .sequentialUpdate = SequentialUpdate::ReverberationWithinLimits,
     .gatingWhenAveraged = false,
     .fullTurnY = false,
     .limits = {LimitLog::Log, LimitY::ByRTMode, 0, 0},
     .axisRanges = AxisRanges::Frequency,
     .logSwitch = false,
     .legendGate = LegendGate::None},
    {.code = FractionalOctaveView,
     .controls = {.entry = "ImpedanceTitle",
                  .button = "LogFreqRespBut",
                  .caption = "Logarthmic &Frequency Response",
                  .menuPlace = 6,
                  .separatorBefore = true,
                  .tip = "Logarthmic Frequency Response",
                  .glyph = "Log",
                  .width = 1.0,
                  .buttonPlace = 120,
                  .inOverlay = true,
                  .overlayEntryKeepsActive = false},
     .record = FractionalOctaveRecord,
     .defaults = {"Frequency (Hz)",
                  "Level (dB)",
                  "Fractional Oct Response",
                  100,
                  1050,
                  1100,
                  100,
                  {detail::kLogX, 20, 20000, 70, 100},
                  {detail::kLogX, 20, 20000, 70, 100},
                  6},
     .curves = &CurvesOf<&MeasurementDocument::LogCurves>,
     .recalculation = Recalculation::FractionalOctave,
     .waterfall = ViewWaterfall::None,
     .helpContext = 810,
     .panel = "LogFreqControl",
     .panelNeedsTwoChannel = false,
     .gate = ViewGate::FractionalOctave,
     .sequentialCheck = SequentialCheck::None,
     .sequentialUpdate = SequentialUpdate::FractionalOctave,
     .gatingWhenAveraged = true,
     .fullTurnY = false,
     .limits = {LimitLog::Log, LimitY::Given, 0, 0},
     .axisRanges = AxisRanges::Frequency,
     .logSwitch = false,
     .legendGate = LegendGate::SmoothedGate},
    {.code = PhaseView,
     .controls = {.entry = "LoudspeakeTitle",
                  .button = "SNBut",
                  .caption = "&Loudspeaker Phase",
                  .menuPlace = 7,
                  .separatorBefore = false,
                  .tip = "Loudspeaker Phase Response",
                  .glyph = "Ph",
                  .width = 1.0,
                  .buttonPlace = 130,
                  .inOverlay = true,
                  .overlayEntryKeepsActive = true},
     .record = PhaseRecord,
     .defaults = {"Frequency (Hz)",
                  "Phase (degrees)",
                  "Loudspeaker Phase",
                  100,
                  1050,
                  1100,
                  100,
                  {detail::kLogX, 20, 20000, -180, 180},
                  {detail::kLinearX, 20, 20000, -180, 180},
                  7},
     .curves = &CurvesOf<&MeasurementDocument::PhaseCurves>,
     .recalculation = Recalculation::Phase,
     .waterfall = ViewWaterfall::None,
     .helpContext = 760,
     .panel = "PhaseControl",
     .panelNeedsTwoChannel = true,
     .gate = ViewGate::Phase,
     .sequentialCheck = SequentialCheck::None,
     .sequentialUpdate = SequentialUpdate::PhaseOfTwoChannels,
     .gatingWhenAveraged = false,
     .fullTurnY = true,
     .limits = {LimitLog::Given, LimitY::Fixed, -180, 180},
     .axisRanges = AxisRanges::Frequency,
     .logSwitch = true,
     .legendGate = LegendGate::Gate},
    {.code = LowFrequencyWaterfallView,
     .controls = {.entry = "WLF",
                  .button = "LFTD",
                  .caption = "Waterfall (&Low Frequency)",
                  .menuPlace = 1,
                  .separatorBefore = false,
                  .tip = "3 D Low Frequency Spectral Decay plot",
                  .glyph = "3",
                  .width = 0.4,
                  .buttonPlace = 80,
                  .inOverlay = false,
                  .overlayEntryKeepsActive = false},
     .record = LowFrequencyRecord,
     .defaults = detail::kBorrowed,
     .curves = &CurvesOf<&MeasurementDocument::LFTDCurves>,
     .recalculation = std::nullopt,
     .waterfall = ViewWaterfall::LowFrequency,
     .helpContext = 720,
     .panel = "TDLFForm",
     .panelNeedsTwoChannel = false,
     .gate = ViewGate::LowFrequencyWaterfall,
     .sequentialCheck = SequentialCheck::LowFrequencyWaterfall,
     .sequentialUpdate = SequentialUpdate::None,
     .gatingWhenAveraged = false,
     .fullTurnY = false,
     .limits = {LimitLog::Linear, LimitY::Given, 0, 0},
     .axisRanges = AxisRanges::Frequency,
     .logSwitch = false,
     .legendGate = LegendGate::Gate},
    {.code = HighFrequencyWaterfallView,
     .controls = {.entry = "WHF",
                  .button = "CSDTD",
                  .caption = "&Waterfall (High Frequency)",
                  .menuPlace = 2,
                  .separatorBefore = false,
                  .tip = "3 D High Frequency Spectral Decay plot",
                  .glyph = "3",
                  .width = 0.4,
                  .buttonPlace = 150,
                  .inOverlay = false,
                  .overlayEntryKeepsActive = false},
     .record = CumulativeDecayRecord,
     .defaults = detail::kBorrowed,
     .curves = &CurvesOf<&MeasurementDocument::CSDTDCurves>,
     .recalculation = std::nullopt,
     .waterfall = ViewWaterfall::HighFrequency,
     .helpContext = 770,
     .panel = "TDCSDForm",
     .panelNeedsTwoChannel = false,
     .gate = ViewGate::HighFrequencyWaterfall,
     .sequentialCheck = SequentialCheck::None,
     .sequentialUpdate = SequentialUpdate::None,
     .gatingWhenAveraged = false,
     .fullTurnY = false,
     .limits = {LimitLog::Linear, LimitY::Given, 0, 0},
     .axisRanges = AxisRanges::Frequency,
     .logSwitch = false,
     .legendGate = LegendGate::Gate},
}};

// The place of each stored record in the files' axis groups, and their
// count: the records a file keeps, whatever the window holds in memory.
inline constexpr int kStoredViewRecordCount = [] {
    int n = 0;
    for (const ViewInfo& v : kMeasurementViews)
        n += v.defaults.storedPlace >= 0 ? 1 : 0;
    return n;
}();
// Record slots in the order files keep their axis groups.
inline constexpr std::array<int, kStoredViewRecordCount> kStoredViewOrder = [] {
    std::array<int, kStoredViewRecordCount> order{};
    for (const ViewInfo& v : kMeasurementViews)
        if (v.defaults.storedPlace >= 0)
            order[static_cast<std::size_t>(v.defaults.storedPlace)] = v.record;
    return order;
}();

// The row of a code; nullptr for a code that is no view.
constexpr const ViewInfo* FindView(int code)
{
    for (const ViewInfo& v : kMeasurementViews)
        if (v.code == code)
            return &v;
    return nullptr;
}

// The waterfall of a code (None for the flat views and unknown codes).
constexpr ViewWaterfall WaterfallOf(int viewCode)
{
    const ViewInfo* v = FindView(viewCode);
    return v ? v->waterfall : ViewWaterfall::None;
}

// True for the two waterfall codes.
constexpr bool IsWaterfallView(int viewCode)
{
    return WaterfallOf(viewCode) != ViewWaterfall::None;
}

} // namespace Zyl
