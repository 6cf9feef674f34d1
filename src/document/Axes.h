#pragma once
// Axis state of a graph window as plain data: the defaults a new window
// starts with, the two ways limits change, the y tick and grid lists and
// the x tick walks, and the value-to-position mapping the frame drawing
// stores in the record. No painting happens here: the screen renderer and
// the picture for copy and print take these lists and numbers and draw
// them, so both show the same axes.
//
// Positions are logical units of the drawing window (plot rectangle
// normally 100..1050 across, 100..1100 down, y growing downwards).
//
// Records that break the axis invariants (Lower < Upper on both axes,
// LowerX >= 1 on a logarithmic axis) can arrive from files. They are kept
// as they are; the walks and mappings below work with sane stand-ins for
// them, so every walk ends and every position is finite.

#include "document/ViewRecord.h"
#include "document/ViewTable.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Zyl {

// Reverberation-view modes (RTControlMode) that decide its y limits.
enum RTMode : int {
    ClarityMode = 1,    // -40..40 dB
    DefinitionMode = 2, // 0..100 %
    RT60Mode = 3,       // 0..3000 ms
    RT30Mode = 4,       // 0..1500 ms
    RT20Mode = 5,       // 0..1000 ms
};

// Copies the axis state from one record to another: LogX, the four limits,
// the captions and title, the plot rectangle, MetafileDC, Metafile and
// TextColour. The value lists with their counts, the four mapping fields
// and GridColour and BackColour stay as the destination had them.
void LoadViewScale(const ViewRecord& source, ViewRecord& destination);

// The operations below take a window's view records (`views`,
// indexed as ViewRecordIndex gives) and its working copy of the shown view
// (`shown`, ShownViewRecord).

// Whose starting scale the view table's record defaults give.
enum class RecordDefaultsOf { Measurement, Overlay };
// Sets every record a flat view of the view table owns to that row's
// defaults (limits, captions, title, plot rectangle) for `window`; other
// fields stay as they are.
void SetViewRecordDefaults(ViewRecordArray& views, RecordDefaultsOf window);

// Stores a limit change into record `record` as `limits` says (see
// ViewTable.h; `rtControlMode` serves LimitY::ByRTMode) and copies the
// record into `shown`. False, with nothing changed, for a record outside
// kViewRecordCount or the reverberation rule in an unknown mode.
bool ApplyViewLimits(ViewRecordArray& views, ViewRecord& shown, int record, const ViewLimits& limits, int rtControlMode,
                     std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY, bool log);

// Captions, titles, plot rectangles and starting limits of every record, then SetAllAxisLimits(20, 20000, 70, 100,
// logarithmic). The window afterwards shows the impulse view (GraphShown = ImpulseView) and loads it.
void SetUpGraphics(ViewRecordArray& views, ViewRecord& shown, int rtControlMode);

// Sets every record from one set of limits, each view keeping the ranges
// that only make sense for it (impulse -2..20 ms, energy-time -50..50 ms,
// low frequency 20..200 Hz, phase -180..180 degrees, the reverberation y
// range by mode). Only the fractional-octave and reverberation views take
// `log`. Each record set is copied into `shown` in turn, so the
// reverberation record ends there, or the impulse record when
// rtControlMode is not one of the five modes (then the reverberation
// record is left unchanged).
void SetAllAxisLimits(ViewRecordArray& views, ViewRecord& shown, int rtControlMode, std::int32_t lowerX,
                      std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY, bool log);

// Changes the record of the shown view only and copies it into
// `shown`; no redraw. Only the linear and phase views take `log`;
// the impulse and phase views, and the reverberation view in clarity and
// definition mode, keep their fixed y ranges. An unknown view code, or the
// reverberation view in an unknown mode, changes nothing.
void SetAxisLimits(ViewRecordArray& views, ViewRecord& shown, int graphShown, int rtControlMode, std::int32_t lowerX,
                   std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY, bool log);

// The y tick step for a range R = |UpperY - LowerY|: 1 up to 10, 3 up to
// 30, 6 up to 60, 10 up to 120, then doubling per doubled range (20 up to
// 240 ... 80 up to 960), 200 up to 2000 and doubling again (3200 up to
// 32000, 6400 up to 64000, ...). Always at least 1.
std::int64_t YTickStep(std::int64_t range);

// Fills YLabels and YGrid alike and sets YLabelLast = YGridLast: LowerY,
// LowerY + s, ... until the first value above UpperY - s, which is replaced
// by UpperY, so the lists end on UpperY and the last gap is at least one
// step and less than two. With the limits reversed the walk runs from the
// smaller to the larger; equal limits give the one value.
void SetYAxisTicks(ViewRecord& view);

// YScale and YOffset, so that LowerY lies on PlotBottom and UpperY on
// PlotTop. Equal limits map as a one-unit range.
void SetYMapping(ViewRecord& view);

// XScale and XOffset for a linear (LogX 0) or logarithmic (LogX -1) axis;
// on a log axis the mapped value is ln x. Any other LogX leaves both
// fields as they were and returns false (such a record shows no x axis
// and no curves).
bool SetXMapping(ViewRecord& view);

// Mapped position of a value, as a 32-bit float (what the curves use) and
// rounded half to even (what the frame uses). `v` is the plain value on
// either axis; the logarithm is taken here on a log axis (v <= 0 maps as
// the lower limit stand-in below).
float MapY(const ViewRecord& view, double v);
float MapX(const ViewRecord& view, double v);
std::int32_t YPosition(const ViewRecord& view, double v);

// Limits a log axis is mapped and walked with: LowerX, or 1 when LowerX is
// below 1 (and at most one below the 32-bit maximum); UpperX, or lower + 1
// when UpperX is not above that. The record itself keeps its limits.
struct LogXRange {
    std::int32_t lower = 1;
    std::int32_t upper = 2;
};
LogXRange EffectiveLogXRange(const ViewRecord& view);

// Step of the linear x walk: (UpperX - LowerX) / 5, rounded half to even,
// and at least 1 (a range under 3 units would round to 0).
std::int64_t LinearXStep(const ViewRecord& view);

// One vertical line of the x axis. Step and End marks on a linear axis and
// Decade and End marks on a log axis get a grid line from PlotTop to
// PlotBottom, a tick from PlotBottom + 5 to PlotBottom + 15 and the number
// text of `value`; Minor marks (2..9 times a decade, log axis only) get the
// grid line alone and may lie right of PlotRight.
enum class XMarkKind { Step, Decade, Minor, End };
struct XMark {
    XMarkKind kind = XMarkKind::Step;
    std::int64_t value = 0; // Hz or ms; fits 32 bits except far minor lines
    std::int32_t x = 0;     // logical x, rounded half to even
    bool operator==(const XMark&) const = default;
};

// The x marks of a record whose mapping SetXMapping has just set, in
// drawing order. Linear: from LowerX in LinearXStep steps while below
// UpperX, kept only where the rounded position lies left of PlotRight, then
// UpperX. Logarithmic: the decades LowerX, 10 LowerX, ... below UpperX one
// unit left of their mapped place, then their minor lines 2..9 times each
// decade (also past UpperX), then UpperX at its mapped place if that is not
// right of PlotRight. Empty for any other LogX.
std::vector<XMark> XAxisMarks(const ViewRecord& view);

// Frame arithmetic in one call: SetYAxisTicks, SetYMapping, SetXMapping.
// Returns the x marks (empty when no x axis is drawn).
std::vector<XMark> PrepareFrame(ViewRecord& view);

} // namespace Zyl
