#pragma once
// The drawing of the two 3-D waterfall views in an oblique
// projection: slice 1 stands on the back plane (x 200..1100, y 100..800
// in logical units), each later slice k is shifted by
//   dx(k) = -Slant Depth / N (k - 1),  dy(k) = Depth / N (k - 1)
// (N = 35 slices, Slant 0.5, Depth 300: slice 35 lies 145.7 left of and
// 291.4 below slice 1). Every slice is a closed polygon, outlined in the
// slice colour and filled with the background, drawn from the back (1) to
// the front (35), so nearer slices cover what lies behind them.
//
// One renderer serves the screen and the copy-and-print picture. The
// screen frame uses colour-table entry 1 as background, writes the level
// caption upwards at the right, and every slice writes the gate text block
// of the window's settings (gate type 3 reads "Bartlet" there). The
// picture frame is white on a 1600 x 1200 window, writes the gate block
// once from the set's header (GateTime and GateWindow, so "Bartlett"), the
// profile's web caption and, after the slices, the information lines; it
// has no level caption. The frequency axis is always linear.
//
// Guards for values no dialog produces but a file can: a frequency walk
// whose step rounds to 0 (a span of 2 Hz or less) steps by 1 Hz; equal
// axis limits map as a one-unit range; a slice has as many vertices as it
// needs (up to PointCount + 3); a slice with no point inside the frequency
// axis draws nothing.
//
// Not here: when to draw (the window and its plot widget), computing the
// slices (analysis/Waterfall.h).

#include "display/GraphRenderer.h"
#include "display/PlotSurface.h"
#include "document/CurveRecord.h"
#include "document/Module1State.h"
#include "document/ViewRecord.h"

#include <QPolygon>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class MeasurementDocument;
class QPainter;

namespace Zyl {

// The layout of one waterfall drawing; rebuilt by Prepare3DLayout before
// every drawing, its mappings written by the frame drawings.
struct WaterfallLayout {
    std::int32_t SliceCount = 35;
    ViewRecord::ValueList YLabels{}; // level values with tick and label
    std::int32_t YLabelLast = 0;
    ViewRecord::ValueList YGrid{}; // level values with a grid line
    std::int32_t YGridLast = 0;
    std::int32_t LowerX = 0; // Hz
    std::int32_t UpperX = 0;
    std::int32_t LowerY = 0; // dB
    std::int32_t UpperY = 0;
    float TimeSpan = 0.0f; // ms, shown in the depth caption
    std::string XCaption;
    std::string YCaption;
    std::string Title;
    std::string ZCaption;
    // x = XScale f + XOffset, y = YScale v + YOffset (logical units).
    float XScale = 0.0f;
    float XOffset = 0.0f;
    float YScale = 0.0f;
    float YOffset = 0.0f;
    float BackLeft = 200.0f;
    float BackRight = 1100.0f;
    float BackBottom = 800.0f;
    float BackTop = 100.0f;
    float Slant = 0.5f;
    float Depth = 300.0f;
};

// SliceCount 35, the back plane, slant and depth, "Time" as depth caption,
// the span; limits, captions and title from `view` (the low-frequency
// record for the low-frequency waterfall, the cumulative-decay record for
// the high-frequency one); the level
// lists by the y tick rule of the two-dimensional views.
void Prepare3DLayout(const ViewRecord& view, WaterfallLayout& layout, float span);

// XScale/XOffset and YScale/YOffset of the layout, as the frame drawings
// set them: LowerX on BackLeft, UpperX on BackRight, LowerY on BackBottom,
// UpperY on BackTop.
void SetWaterfallMapping(WaterfallLayout& layout);

// Shift of slice k (1..SliceCount) in logical units.
float SliceDx(const WaterfallLayout& layout, int k);
float SliceDy(const WaterfallLayout& layout, int k);

// One value of the frequency scale. The walk runs from LowerX while below
// UpperX by steps of (UpperX - LowerX) / 5 rounded (at least 1), then
// UpperX: 20..200 gives 20, 56, 92, 128, 164, 200. A walk value whose back
// position rounds to BackRight or beyond gets no line, tick or label on the
// back plane (onBackPlane false); UpperX always gets them. The front scale
// ticks and labels every value.
struct WaterfallXMark {
    std::int64_t value = 0; // Hz
    bool onBackPlane = true;
    bool operator==(const WaterfallXMark&) const = default;
};
std::vector<WaterfallXMark> WaterfallFrequencyMarks(const WaterfallLayout& layout);

// The polygon of slice k of `record` on a mapped layout: the left end of
// the slice's base line; the first point at or right of BackLeft; every
// later point with BackLeft < x <= BackRight (levels held within
// BackTop..BackBottom); straight down from the last point to the base
// line; the right end of the base line. Empty when no point lies within
// the axis. Only points 0..PointCount-1 are read (PointCount cut to 0..1001).
std::vector<QPoint> SlicePolygon(const WaterfallLayout& layout, const CurveRecord& record, int k);

// The gate type's name as the screen's gate block writes it: 1 "Hamming",
// 2 "Hanning", 3 "Bartlet", 4 "Blackman", 5 "Blackman-Harris",
// 6 "Rectangular", "" otherwise.
std::string ScreenGateTypeName(std::int32_t gateType);

// A PlotSurface that also fills polygons.
class WaterfallSurface : public PlotSurface {
public:
    // Closed polygon through `vertices`, outlined in `outline` (one pixel)
    // and filled with `fill`. Fewer than three vertices draw nothing.
    virtual void drawPolygon(const std::vector<QPoint>& vertices, QRgb outline, QRgb fill) = 0;
};

// Draws on a QPainter through a PainterSurface with the same mapping.
class WaterfallPainterSurface final : public WaterfallSurface {
public:
    WaterfallPainterSurface(QPainter& painter, QSize logicalWindow, QRect target, bool antialiasText = true,
                            int minimumTextPixels = 0);

    void drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style) override;
    void drawPolyline(const std::vector<QPoint>& points, QRgb colour) override;
    void drawRectangle(int left, int top, int right, int bottom, QRgb fill, std::optional<QRgb> outline) override;
    void drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font) override;
    double textWidth(const std::string& text, const TextFont& font) const override;
    void drawPolygon(const std::vector<QPoint>& vertices, QRgb outline, QRgb fill) override;

private:
    QPainter& m_painter;
    PainterSurface m_plot;
};

// Keeps what was drawn: the plain primitives in `plot`, the polygons in
// order, each with the number of plain items drawn before it.
class WaterfallRecordingSurface final : public WaterfallSurface {
public:
    struct Polygon {
        std::vector<QPoint> vertices;
        QRgb outline = kBlack;
        QRgb fill = kWhite;
        std::size_t plotItemsBefore = 0;
    };

    void drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style) override;
    void drawPolyline(const std::vector<QPoint>& points, QRgb colour) override;
    void drawRectangle(int left, int top, int right, int bottom, QRgb fill, std::optional<QRgb> outline) override;
    void drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font) override;
    void drawPolygon(const std::vector<QPoint>& vertices, QRgb outline, QRgb fill) override;

    const RecordingSurface& plot() const { return m_plot; }
    const std::vector<Polygon>& polygons() const { return m_polygons; }

private:
    RecordingSurface m_plot;
    std::vector<Polygon> m_polygons;
};

class WaterfallRenderer {
public:
    // `parameters` gives the colours (entry 1 the screen background) and,
    // for the picture, the web caption and the information lines.
    WaterfallRenderer(WaterfallSurface& surface, const RenderParameters& parameters);

    // Screen frame: background, level grid and scale, back and front
    // frequency scales, slice base lines, depth caption with the span, x
    // caption, title, and the upward level caption. Sets the mappings.
    void Draw3DWaterfall(WaterfallLayout& layout);
    // One slice on screen, filled with the background, then the gate block
    // of `gateMs` and `gateType`.
    void Draw3DSlicePolygon(const WaterfallLayout& layout, const CurveRecord& record, QRgb colour, int k, float gateMs,
                            std::int32_t gateType);
    // Picture frame: white background, no level caption; after the base
    // lines the gate block of `gateMs` and `gateWindowName`, after the
    // title the web caption. Sets the mappings.
    void Draw3DWaterfallMetafile(WaterfallLayout& layout, float gateMs, const std::string& gateWindowName);
    // One slice in the picture, filled white, no gate block.
    void Draw3DSlicePolygonMetafile(const WaterfallLayout& layout, const CurveRecord& record, QRgb colour, int k);

    // The whole screen drawing: the frame, then slices 1..SliceCount whose
    // element holds Slot k, in colour-table entry 3.
    void DrawScreen(WaterfallLayout& layout, std::span<const CurveRecord> slices, float gateMs, std::int32_t gateType);
    // The picture's waterfall: the frame with the header's gate time and
    // name, then slices 1..header count whose element holds Slot k. The
    // information lines are the picture's to add afterwards.
    void DrawPicture(WaterfallLayout& layout, std::span<const CurveRecord> slices);

private:
    void drawFrame(WaterfallLayout& layout, QRgb background, bool picture, float gateMs, const std::string& gateName);
    void drawGateBlock(float gateMs, const std::string& gateName);

    WaterfallSurface& m_surface;
    const RenderParameters& m_parameters;
};

// -- a measurement window's waterfalls --

// What one waterfall view of a document draws: its record (the
// low-frequency one for 12, the cumulative-decay one for 11), span, set,
// gate time and type. False for any other view code.
struct WaterfallSource {
    const ViewRecord* record = nullptr;
    float spanMs = 0.0f;
    std::span<const CurveRecord> slices;
    float gateMs = 0.0f;
    std::int32_t gateType = 0;
};
bool WaterfallSourceOf(const MeasurementDocument& doc, std::int32_t viewCode, WaterfallSource* source);

// The shown waterfall (GraphShown a waterfall view) of `doc` on screen, from its
// stored slices only, into `area` of `painter` (a 1200 x 1200 logical
// window). Another view code fills the area with the background. This is
// the plot widget's waterfall drawer.
void PaintWaterfallView(QPainter& painter, const QRect& area, const MeasurementDocument& doc,
                        const ColourTableArray& colours);

// Waterfall `viewCode` of `doc` as the copy-and-print picture draws it
// (frame and slices; the picture adds the information lines), through
// `parameters` (the picture profile: colours, web caption). On a
// WaterfallSurface the slices are its polygons; on any other PlotSurface
// each slice's inside is filled with one-unit-wide rectangles under its
// outline, which shows the same at the picture's resolution. Another view
// code draws nothing. This is the picture's waterfall drawer.
void DrawWaterfallPicture(PlotSurface& surface, const MeasurementDocument& doc, std::int32_t viewCode,
                          const RenderParameters& parameters);

} // namespace Zyl
