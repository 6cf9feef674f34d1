#pragma once
// Axis state of one two-dimensional view of a measurement window, plus the
// scratch state the frame drawing fills in (tick and grid lists, the
// value-to-pixel mapping). A measurement window keeps one of these per
// view with a record of its own (kViewRecordCount), and one working copy
// for the view on screen.
//
// Only LogX and the four axis limits are kept in measurement files; the
// captions, title and plot rectangle always come from the window's defaults.
// This header does not know about windows, drawing or curve sets.

#include <array>
#include <cstdint>
#include <string>

namespace Zyl {
class BinaryReader;
class BinaryWriter;

// The records of a measurement window by index: one per flat view (the
// waterfalls borrow theirs, see ViewTable.h). A view with a record of its
// own takes the next slot.
enum ViewRecordSlot : int {
    ImpulseRecord = 0,
    LinearRecord = 1,
    FractionalOctaveRecord = 2,
    LowFrequencyRecord = 3,
    ReverberationRecord = 4,
    EnergyTimeRecord = 5,
    PhaseRecord = 6,
    CumulativeDecayRecord = 7,
    ViewRecordSlotCount
};
} // namespace Zyl

struct ViewRecord {
    // Highest index of the value lists (they hold indices 0..100).
    static constexpr int kListUpper = 100;
    using ValueList = std::array<std::int32_t, kListUpper + 1>;

    // -1: logarithmic x axis, 0: linear. The drawing knows only these two
    // values; any other draws neither the x axis nor the curves.
    std::int16_t LogX = 0;

    ValueList XTicks{};     // extra x tick values; kept empty
    ValueList YLabels{};    // y values with a tick and a number label
    ValueList ExtraTicks{}; // a further list, kept empty
    ValueList YGrid{};      // y values with a horizontal grid line

    std::int32_t XTickCount = 0;     // entries in XTicks; stays 0
    std::int32_t YLabelLast = 0;     // last index of YLabels in use
    std::int32_t ExtraTickCount = 0; // stays 0
    std::int32_t YGridLast = 0;      // last index of YGrid in use

    // Axis limits: x in the view's x unit (Hz or ms), y in its y unit
    // (dB, %, degrees or ms). Lower < Upper; LowerX >= 1 on a log axis.
    std::int32_t LowerX = 0;
    std::int32_t UpperX = 0;
    std::int32_t LowerY = 0;
    std::int32_t UpperY = 0;

    // Latin-1 bytes, as everywhere in the documents.
    std::string XCaption;
    std::string YCaption;
    std::string Title;

    // Mapping filled by each frame drawing, in logical units of the drawing
    // window: pixel x = XScale * v + XOffset with v the value on a linear
    // axis and its natural logarithm on a logarithmic one; pixel y =
    // YScale * v + YOffset.
    float XScale = 0.0f;
    float XOffset = 0.0f;
    float YScale = 0.0f;
    float YOffset = 0.0f;

    // Plot rectangle in logical units. y grows downwards, so PlotBottom
    // (normally 1100) is the larger number and PlotTop (100) the smaller.
    std::int32_t PlotLeft = 0;
    std::int32_t PlotRight = 0;
    std::int32_t PlotBottom = 0;
    std::int32_t PlotTop = 0;

    // Handles of a picture being recorded and of the finished picture. The
    // picture drawing keeps its own painter, so these are only carried along
    // (copied with the axis state) for callers that tag a record with them.
    std::int32_t MetafileDC = 0;
    std::int32_t Metafile = 0;

    // 0xAARRGGBB (the QRgb layout). Set on the working record when a window
    // loads; the drawings take their colours from the colour table instead.
    std::uint32_t GridColour = 0;
    std::uint32_t BackColour = 0;
    std::uint32_t TextColour = 0xff000000u;
};

// Number of view records a measurement window holds in memory (indices
// 0..7). What files keep is the view table's kStoredViewRecordCount.
inline constexpr int kViewRecordCount = Zyl::ViewRecordSlotCount;
using ViewRecordArray = std::array<ViewRecord, kViewRecordCount>;

namespace Zyl {

// Record index of a view code: 1 -> 0, 2 -> 1, 3 -> 2, 4 and 12 -> 3,
// 5 -> 4, 6 -> 5, 7 -> 6, 10 and 11 -> 7; any other code gives -1.
// (The waterfall views share the axis state of the
// cumulative-decay and low-frequency views.)
int ViewRecordIndex(int viewCode);

// True for the codes of the two-dimensional views that draw a curve set of
// their own: 1 to 7 and 10.
bool IsFlatView(int viewCode);

// The stored axis group of one record: LogX as a 16-bit integer, then
// LowerX, UpperX, LowerY, UpperY as 32-bit integers (18 bytes).
inline constexpr int kAxisGroupBytes = 18;
void WriteAxisGroup(BinaryWriter& out, const ViewRecord& view);
// Reads the same five fields into `view`, leaving every other field as it
// was. A short buffer gives zeros and sets in.readPastEnd().
void ReadAxisGroup(BinaryReader& in, ViewRecord& view);

// The stored groups of the records, in the order files keep them (the
// view table's kStoredViewOrder: cumulative decay, energy-time,
// reverberation, low frequency, impulse, linear, fractional octave,
// phase), 18 bytes each, and back.
void WriteAxisGroups(BinaryWriter& out, const ViewRecordArray& views);
void ReadAxisGroups(BinaryReader& in, ViewRecordArray& views);

} // namespace Zyl
