#pragma once
// The drawing of a two-dimensional view: background, y grid with labels,
// the linear or logarithmic x axis with grid and labels, captions and
// title, the curves in their colours and the legend with the gate text.
//
// One renderer serves every target. It draws in logical units through a
// PlotSurface; a RenderProfile holds everything in which the screen and
// the copy-and-print picture differ (window width, background, plot frame,
// caption places, dotted minor lines, legend font and rows, gate label,
// information lines). The axis arithmetic comes from document/Axes.h, so
// every tick walk ends whatever limits a record holds.
//
// Calling order for one view: a frame routine first (it fills the
// record's y lists and both mappings), then PlotCurves, which uses that
// mapping and ends with the legend. The renderer keeps no state of its own
// beyond what it writes into the record, and into a curve on a log axis
// (x values below 1 met before the plot's left edge become 1, so their
// logarithm exists).
//
// Not here: when to draw (the plot widget and its paint choice), the
// cursor read-out (display/Cursor.h), the waterfalls.

#include "display/PlotSurface.h"
#include "display/PlotTextLayout.h"
#include "document/CurveRecord.h"
#include "document/Module1State.h"
#include "document/ViewRecord.h"

#include <limits>
#include <span>
#include <string>
#include <vector>

namespace Zyl {

// The least height of plot text on screen, in pixels: what still reads.
inline constexpr int ScreenMinimumTextPixels = 10;

struct RenderProfile {
    // The logical drawing window, mapped onto the whole target.
    int logicalWidth = 1200;
    int logicalHeight = 1200;
    // Background square 0..1200: colour-table entry 1 on screen, white in
    // the picture (whose strip right of 1200 stays unpainted).
    bool whiteBackground = false;
    // A black rectangle round the plot, filled white (picture).
    bool plotFrame = false;
    int xCaptionY = 1150;
    int titleY = 65;
    // Pen of the 2..9 lines of a log axis; the picture draws them dotted,
    // and its closing line at UpperX in the same pen.
    LineStyle minorLineStyle = LineStyle::Solid;
    // Legend font height and the top of its second row.
    int legendFontHeight = 30;
    int legendSecondRowY = 40;
    // "Gate Window:" in place of "Window:" on every view but 3 (picture).
    bool longGateWindowLabel = false;
    // ... on the fractional-octave view too (the overlay's picture).
    bool longGateWindowLabelOnView3 = false;
    // The plot's top edge drawn again over each curve (picture).
    bool topEdgeOverCurves = false;
    // Drawn at (800, 1160) when not empty (picture).
    std::string webCaption;
    // FormInfo 0..10 at (1210, 220 + 50 i) (picture).
    bool informationLines = false;
    // Text smoothing. Off on screen: frame-only repaints draw the same
    // texts again over the back buffer, and smoothed edges would darken.
    bool antialiasText = false;
    // The least height of a text in device pixels, 0 for none. On screen a
    // small plot (tiled windows) would shrink its text past reading; the
    // picture keeps its geometry for print and clipboard.
    int minimumTextPixels = 0;

    static RenderProfile Screen();
    static RenderProfile Picture();
};

struct RenderParameters {
    RenderProfile profile = RenderProfile::Screen();
    ColourTableArray colours{};
    // GraphShown and PsycOnOff decide the gate text: none on the
    // reverberation and energy-time views, none on the fractional-octave
    // view with the psycho-acoustic response on.
    std::int32_t graphShown = 1;
    std::int32_t psycOnOff = 0;
    // The window's information lines (picture profile only).
    std::vector<std::string> informationLines;
};

// Fonts of the frame texts and of the upward y caption.
inline constexpr TextFont kFrameFont{30, 10, 0};
inline constexpr TextFont kYCaptionFont{30, 10, 900};

// Highest curve index a set's curve loops and legend visit: the header's
// CurveCount, but never past the set's last element nor past curve 10
// (whose colour is the table's last entry). 0 for an empty set.
int UsedCurveCount(std::span<const CurveRecord> set);
// Highest slot the curve loops visit: every record 1..10 (never past the
// set's last element) whose Slot equals its index is drawn, whatever the
// header's count says, so a curve placed beyond the count still shows.
// The legend and the read-out list 1..UsedCurveCount.
int LastCurveSlot(std::span<const CurveRecord> set);

// The polyline of one curve as the renderer draws it: the pen starts at
// the first point at or right of PlotLeft (points before it only move the
// pen), then joins every later point whose x lies within the plot, points
// outside being skipped without lifting the pen; y is held within
// PlotTop..PlotBottom. Only points 0..PointCount-1 are read (PointCount cut
// to 0..1001). On a log axis x values below 1 met while positioning become
// 1 in `curve`. Empty for a LogX other than 0 and -1.
std::vector<QPoint> CurvePolyline(const ViewRecord& record, CurveRecord& curve);

// `text` cut into rows no wider than `width` as `surface` draws them: at
// blanks, a word longer than a row cut where it must; blanks at a cut are
// dropped. An empty text is one empty row. Only the first `maxRows` rows
// are made (the rest of the text is left out).
std::vector<std::string> WrapToWidth(const PlotSurface& surface, const std::string& text, const TextFont& font,
                                     double width, std::size_t maxRows = std::numeric_limits<std::size_t>::max());

class GraphRenderer {
public:
    GraphRenderer(PlotSurface& surface, const RenderParameters& parameters);

    // The whole frame: background (and the picture's plot frame), grid,
    // ticks, labels, captions, title. Fills the record's y lists and its
    // four mapping fields.
    void DrawGraphFrame(ViewRecord& record);
    // The same without the background, over what the target already shows.
    void RedrawGraphFrame(ViewRecord& record);
    void RedrawGraphFrameAtCursor(ViewRecord& record) { RedrawGraphFrame(record); }

    // Every used curve (record i with Slot i, i = 1..LastCurveSlot) in
    // colour-table entry i + 2, then the legend.
    void PlotCurves(std::span<CurveRecord> set, const ViewRecord& record);
    // The curves alone, without the legend (the picture's DrawCurves).
    void DrawCurves(std::span<CurveRecord> set, const ViewRecord& record);
    void PlotCurve(const ViewRecord& record, CurveRecord& curve, std::int32_t colourEntry);
    // Curve titles in two rows and the gate text from the header. With
    // the record, on a plot too small for the designed places, the texts
    // share the band above the plot with the title (PlotTextLayout); the
    // record is not used otherwise.
    void DrawLegend(std::span<const CurveRecord> set, const ViewRecord* record = nullptr);
    void RedrawLegend(std::span<const CurveRecord> set, const ViewRecord* record = nullptr) { DrawLegend(set, record); }
    // The information lines of the parameters, when the profile has them.
    void DrawInformationLines();

    // A view as the profile draws it in one go: on screen DrawGraphFrame
    // and PlotCurves; for the picture frame, curves, information lines and
    // legend, in that order.
    void DrawView(ViewRecord& record, std::span<CurveRecord> set);

private:
    void drawFrame(ViewRecord& record, bool background);
    // A mark's grid line, and its tick and number where asked.
    void drawXMarkLines(const ViewRecord& record, int x, std::int64_t value, LineStyle style, bool ticked,
                        bool numbered);
    // True where the designed fonts would not read on the target: the
    // texts are laid out by PlotTextLayout instead.
    bool compactText() const;
    // The gate lines the shown view has in its legend.
    void appendGateText(std::span<const CurveRecord> set, std::vector<LaidText>& texts) const;

    PlotSurface& m_surface;
    const RenderParameters& m_parameters;
};

// The arithmetic side effects of drawing a view, without drawing: the
// record's y lists and mapping, and the log-axis x lift of the curves that
// PlotCurves would draw. A window runs it when it loads a view, so the
// cursor and the export copy see the drawn state before the next paint.
void PrepareViewForDrawing(ViewRecord& record, std::span<CurveRecord> set);

} // namespace Zyl
