/*
 * Draws the two waterfall views. A back plane of 900 by 700 logical units is laid out, and each
 * curve slice is placed on it as a filled polygon, shifted down and to the left according to its
 * index. Prepare3DLayout fills the layout from a view record. drawFrame then calls
 * SetWaterfallMapping to turn the limits into scales and offsets, and SlicePolygon reads that
 * mapping, so the frame must be drawn before any slice. The screen path uses the colour table's
 * background and draws the gate block after every slice; the picture path uses white, draws the
 * gate block once and adds the caption. Surfaces without a polygon primitive get one from a local
 * adapter that fills columns with rectangles.
 */
#include "display/WaterfallRenderer.h"

#include "document/Axes.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/Numbers.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace Zyl {

namespace {

int rounded(double v)
{
    return RoundHalfEven(v);
}

int textLength(const std::string& text)
{
    return static_cast<int>(text.size());
}

int listLast(std::int32_t last)
{
    // Both a negative and an oversized stored last index stay inside the tick arrays; a negative
    // one still draws entry 0.
    return std::clamp(last, 0, ViewRecord::kListUpper);
}

// A limit pair as the mappings divide by it: equal limits count as one
// unit, so every position stays finite.
float mappedRange(std::int32_t lower, std::int32_t upper)
{
    // The difference is widened to 64 bits, so extreme int32 limits cannot overflow it.
    const std::int64_t range = static_cast<std::int64_t>(upper) - lower;
    return range == 0 ? 1.0f : static_cast<float>(range);
}

} // namespace

// ---- layout ---------------------------------------------------------------

void Prepare3DLayout(const ViewRecord& view, WaterfallLayout& layout, float span)
{
    // Fixed geometry: the back plane spans x 200..1100 and y 100..800, with smaller y higher on
    // the page. The slices recede 300 units down (Depth) and 150 units left (Slant times Depth).
    layout.SliceCount = 35;
    layout.TimeSpan = span;
    layout.ZCaption = "Time";
    layout.BackLeft = 200.0f;
    layout.BackRight = 1100.0f;
    layout.BackBottom = 800.0f;
    layout.BackTop = 100.0f;
    layout.Slant = 0.5f;
    layout.Depth = 300.0f;

    layout.LowerX = view.LowerX;
    layout.UpperX = view.UpperX;
    layout.LowerY = view.LowerY;
    layout.UpperY = view.UpperY;
    layout.XCaption = view.XCaption;
    layout.YCaption = view.YCaption;
    layout.Title = view.Title;

    // A scratch record holding only the level limits, so the tick computation writes into it and
    // not into the caller's view.
    ViewRecord ticks{};
    ticks.LowerY = view.LowerY;
    ticks.UpperY = view.UpperY;
    SetYAxisTicks(ticks);
    layout.YLabels = ticks.YLabels;
    layout.YLabelLast = ticks.YLabelLast;
    layout.YGrid = ticks.YGrid;
    layout.YGridLast = ticks.YGridLast;
}

void SetWaterfallMapping(WaterfallLayout& layout)
{
    // Worked numbers: levels 0..100 give YScale (100 - 800) / 100 = -7 and YOffset 800, so level 0
    // maps to y 800 and level 100 to y 100. Limits of 20..20000 Hz give XScale 900 / 19980, and 20
    // Hz maps to x 200.
    layout.YScale = (layout.BackTop - layout.BackBottom) / mappedRange(layout.LowerY, layout.UpperY);
    layout.YOffset = layout.BackBottom - layout.YScale * static_cast<float>(layout.LowerY);
    layout.XScale = (layout.BackRight - layout.BackLeft) / mappedRange(layout.LowerX, layout.UpperX);
    layout.XOffset = layout.BackLeft - layout.XScale * static_cast<float>(layout.LowerX);
}

float SliceDx(const WaterfallLayout& layout, int k)
{
    // A SliceCount of zero or below counts as 1, so the division cannot be by zero.
    const int n = layout.SliceCount > 0 ? layout.SliceCount : 1;
    // Slice 1 is not shifted. With 35 slices each further slice moves 150/35 ≈ 4.29 units left, so
    // slice 35 sits about 145.7 units left of the back plane.
    return -layout.Slant * layout.Depth / static_cast<float>(n) * static_cast<float>(k - 1);
}

float SliceDy(const WaterfallLayout& layout, int k)
{
    const int n = layout.SliceCount > 0 ? layout.SliceCount : 1;
    // Example: with 35 slices the step is 300/35 ≈ 8.57 units down, and slice 35 lies about 291.4
    // below the back plane.
    return layout.Depth / static_cast<float>(n) * static_cast<float>(k - 1);
}

std::vector<WaterfallXMark> WaterfallFrequencyMarks(const WaterfallLayout& layout)
{
    std::vector<WaterfallXMark> marks;
    // The walk is done in 64 bits, so `f += step` cannot overflow for an upper limit near the
    // int32 maximum.
    const std::int64_t upper = layout.UpperX;
    // The step is a fifth of the span; a span under 3 Hz would round it to
    // 0 and the walk would never reach the upper limit.
    const double fifth = (static_cast<double>(upper) - layout.LowerX) / 5.0;
    // Example: 20..20000 gives a step of 3996 and marks at 20, 4016, 8012, 12008 and 16004, with
    // 20000 appended after the loop. A span of 2 rounds 0.4 to 0, and the max lifts the step to 1.
    const std::int64_t step = std::max<std::int64_t>(1, RoundHalfEven(fifth));
    for (std::int64_t f = layout.LowerX; f < upper; f += step) {
        const int x = rounded(layout.XScale * static_cast<float>(f) + layout.XOffset);
        // A mark whose rounded position reaches or passes the right edge is flagged as off the
        // back plane; the front scale still draws it.
        marks.push_back({f, static_cast<float>(x) < layout.BackRight});
    }
    // The upper limit is always the last mark and is always flagged as on the back plane, even if
    // it coincides with a stepped mark.
    marks.push_back({upper, true});
    return marks;
}

std::vector<QPoint> SlicePolygon(const WaterfallLayout& layout, const CurveRecord& record, int k)
{
    const float dx = SliceDx(layout, k);
    const float dy = SliceDy(layout, k);
    // A stored point count beyond the arrays or below zero is clamped, so the lambdas never index
    // past X or Level.
    const int n = std::clamp(record.PointCount, 0, CurvePointCapacity);

    auto xOf = [&](int i) { return layout.XScale * record.X[static_cast<std::size_t>(i)] + layout.XOffset; };
    auto yOf = [&](int i) {
        const float y = layout.YScale * record.Level[static_cast<std::size_t>(i)] + layout.YOffset;
        // Levels below the bottom edge, or non-finite levels, are pinned to the bottom; those
        // above the top are pinned to the top. A slice therefore never leaves the plane
        // vertically.
        if (!std::isfinite(y) || y > layout.BackBottom)
            return layout.BackBottom;
        return y < layout.BackTop ? layout.BackTop : y;
    };

    int first = 0;
    // The test is written as a negation, so a NaN x counts as left of the plane and is skipped.
    while (first < n && !(xOf(first) >= layout.BackLeft))
        ++first;
    // No point at or right of the left edge, or the first one already past
    // the right edge: nothing of the slice lies on the axis.
    if (first >= n || xOf(first) > layout.BackRight)
        return {};

    std::vector<QPoint> vertices;
    vertices.reserve(static_cast<std::size_t>(n - first) + 3);
    // Vertex order: the shifted bottom-left corner, the first visible point, the later points
    // inside the plane, a drop to the base under the last kept vertex, then the bottom-right
    // corner. Filling closes the shape back to the first vertex.
    vertices.emplace_back(rounded(layout.BackLeft + dx), rounded(layout.BackBottom + dy));
    vertices.emplace_back(rounded(xOf(first) + dx), rounded(dy + yOf(first)));
    for (int i = first + 1; i < n; ++i) {
        const float x = xOf(i);
        // Later points outside the plane are dropped, not clipped, so the upper chain joins kept
        // points directly. A point exactly on the left edge is kept only as the first point.
        if (x > layout.BackLeft && x <= layout.BackRight)
            vertices.emplace_back(rounded(x + dx), rounded(dy + yOf(i)));
    }
    // The base of slice k is the bottom edge moved down by its dy; the same amount drawFrame uses
    // for that slice's baseline.
    const int base = rounded(dy + layout.BackBottom);
    vertices.emplace_back(vertices.back().x(), base);
    vertices.emplace_back(rounded(layout.BackRight + dx), base);
    return vertices;
}

std::string ScreenGateTypeName(std::int32_t gateType)
{
    // The screen has always written type 3 with one t; the copy does not.
    return gateType == 3 ? "Bartlet" : GateTypeName(gateType);
}

// ---- surfaces -------------------------------------------------------------

WaterfallPainterSurface::WaterfallPainterSurface(QPainter& painter, QSize logicalWindow, QRect target,
                                                 bool antialiasText, int minimumTextPixels)
    : m_painter(painter), m_plot(painter, logicalWindow, target, antialiasText, minimumTextPixels)
{}

// Every primitive except polygons goes to the wrapped plot surface, which was built on the same
// painter, so polygons and other drawing interleave in call order.
void WaterfallPainterSurface::drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style)
{
    m_plot.drawLine(from, to, colour, style);
}

void WaterfallPainterSurface::drawPolyline(const std::vector<QPoint>& points, QRgb colour)
{
    m_plot.drawPolyline(points, colour);
}

void WaterfallPainterSurface::drawRectangle(int left, int top, int right, int bottom, QRgb fill,
                                            std::optional<QRgb> outline)
{
    m_plot.drawRectangle(left, top, right, bottom, fill, outline);
}

void WaterfallPainterSurface::drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font)
{
    m_plot.drawText(topLeft, text, colour, font);
}

double WaterfallPainterSurface::textWidth(const std::string& text, const TextFont& font) const
{
    return m_plot.textWidth(text, font);
}

void WaterfallPainterSurface::drawPolygon(const std::vector<QPoint>& vertices, QRgb outline, QRgb fill)
{
    // Fewer than three vertices draws nothing. This includes the empty list SlicePolygon returns
    // for a slice that lies off the plane.
    if (vertices.size() < 3)
        return;
    // One device pixel wide whatever the mapping, as the frame's pens.
    QPen pen(QColor::fromRgb(outline), 0);
    pen.setCosmetic(true);
    m_painter.setPen(pen);
    m_painter.setBrush(QColor::fromRgb(fill));
    m_painter.drawPolygon(vertices.data(), static_cast<int>(vertices.size()));
    // The brush is cleared so that later drawing on the shared painter does not inherit the slice
    // fill.
    m_painter.setBrush(Qt::NoBrush);
}

// Records like the painter surface, but polygons are stored rather than drawn.
void WaterfallRecordingSurface::drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style)
{
    m_plot.drawLine(from, to, colour, style);
}

void WaterfallRecordingSurface::drawPolyline(const std::vector<QPoint>& points, QRgb colour)
{
    m_plot.drawPolyline(points, colour);
}

void WaterfallRecordingSurface::drawRectangle(int left, int top, int right, int bottom, QRgb fill,
                                              std::optional<QRgb> outline)
{
    m_plot.drawRectangle(left, top, right, bottom, fill, outline);
}

void WaterfallRecordingSurface::drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font)
{
    m_plot.drawText(topLeft, text, colour, font);
}

void WaterfallRecordingSurface::drawPolygon(const std::vector<QPoint>& vertices, QRgb outline, QRgb fill)
{
    if (vertices.size() < 3)
        return;
    // Each stored polygon carries the number of plot items recorded before it, which fixes its
    // place in the drawing sequence.
    m_polygons.push_back({vertices, outline, fill, m_plot.items().size()});
}

// ---- renderer -------------------------------------------------------------

WaterfallRenderer::WaterfallRenderer(WaterfallSurface& surface, const RenderParameters& parameters)
    : m_surface(surface), m_parameters(parameters)
{}

void WaterfallRenderer::drawGateBlock(float gateMs, const std::string& gateName)
{
    // The gate block's four lines sit at the top-left, outside the back plane, in 30 and 40 unit
    // steps.
    m_surface.drawText(QPoint(10, 20), "Gate Time", kBlack, kFrameFont);
    m_surface.drawText(QPoint(10, 50), NumberText(gateMs) + " ms", kBlack, kFrameFont);
    m_surface.drawText(QPoint(10, 90), "Gate Truncation ", kBlack, kFrameFont);
    m_surface.drawText(QPoint(10, 120), gateName, kBlack, kFrameFont);
}

void WaterfallRenderer::drawFrame(WaterfallLayout& layout, QRgb background, bool picture, float gateMs,
                                  const std::string& gateName)
{
    const WaterfallLayout& l = layout;
    // The 1200 square is cleared before anything else. The mapping is then computed here, and
    // every slice drawn after the frame relies on it.
    m_surface.drawRectangle(0, 0, 1200, 1200, background);
    SetWaterfallMapping(layout);

    // Level grid across the back plane, then the scale at its right.
    for (int i = 0; i <= listLast(l.YGridLast); ++i) {
        const int y = rounded(l.YScale * static_cast<float>(l.YGrid[static_cast<std::size_t>(i)]) + l.YOffset);
        m_surface.drawLine(QPoint(rounded(l.BackLeft), y), QPoint(rounded(l.BackRight), y), kBlack);
    }
    for (int i = 0; i <= listLast(l.YLabelLast); ++i) {
        const std::int32_t v = l.YLabels[static_cast<std::size_t>(i)];
        const float y = l.YScale * static_cast<float>(v) + l.YOffset;
        const int yi = rounded(y);
        // A 5-unit tick just right of the back plane at 1100. Its label starts at x 1110, 15 units
        // above the tick.
        m_surface.drawLine(QPoint(1110, yi), QPoint(1105, yi), kBlack);
        m_surface.drawText(QPoint(1110, rounded(static_cast<float>(yi) - 15.0f)), NumberText(v), kBlack, kFrameFont);
    }

    const std::vector<WaterfallXMark> marks = WaterfallFrequencyMarks(layout);
    const int top = rounded(l.BackTop);
    const int bottom = rounded(l.BackBottom);
    for (const WaterfallXMark& m : marks) {
        // Marks flagged as off the plane are skipped here, so no line or label is drawn at the
        // right edge unless it is the upper limit.
        if (!m.onBackPlane)
            continue;
        const int x = rounded(l.XScale * static_cast<float>(m.value) + l.XOffset);
        const std::string label = NumberText(static_cast<std::int32_t>(m.value));
        m_surface.drawLine(QPoint(x, top), QPoint(x, bottom), kBlack);
        m_surface.drawLine(QPoint(x, top - 5), QPoint(x, top - 15), kBlack);
        // Labels are centred by allowing 10 units per character; "4016" starts 20 units left of
        // its line.
        m_surface.drawText(QPoint(rounded(x - 5.0 * textLength(label)), 60), label, kBlack, kFrameFont);
    }
    // The front scale sits at the full depth, below the front slice.
    for (const WaterfallXMark& m : marks) {
        // The front scale is shifted 150 units left (Slant times Depth) and drawn at y 1105..1115,
        // just below the last baseline. Every mark is drawn here, including those flagged off the
        // plane.
        const float x =
            static_cast<float>(rounded(l.XScale * static_cast<float>(m.value) + l.XOffset)) - l.Slant * l.Depth;
        const int xi = rounded(x);
        const std::string label = NumberText(static_cast<std::int32_t>(m.value));
        m_surface.drawLine(QPoint(xi, 1105), QPoint(xi, 1115), kBlack);
        m_surface.drawText(QPoint(rounded(x - 5.0f * static_cast<float>(textLength(label))), 1119), label, kBlack,
                           kFrameFont);
    }

    // One baseline per slice, stepped like SliceDx and SliceDy, so line i is the base of slice i +
    // 1. With 35 slices the last line lies at y 800 + 34 × 300/35 ≈ 1091.
    const int n = l.SliceCount > 0 ? l.SliceCount : 1;
    for (int i = 0; i < n; ++i) {
        const float shift = static_cast<float>(i) * l.Slant * l.Depth / static_cast<float>(n);
        const int y = rounded(static_cast<float>(bottom) + static_cast<float>(i) * l.Depth / static_cast<float>(n));
        m_surface.drawLine(QPoint(rounded(l.BackLeft - shift), y), QPoint(rounded(l.BackRight - shift), y), kBlack);
    }
    // The picture draws the gate block once, with the frame. The screen draws it after each slice
    // instead.
    if (picture)
        drawGateBlock(gateMs, gateName);

    // With the fixed geometry the depth caption starts at x 1100 - 75 + 20 = 1045, at y 950, and
    // the time span goes below it at y 975.
    const int depthX = rounded(l.BackRight - l.Slant * l.Depth / 2.0f + 20.0f);
    m_surface.drawText(QPoint(depthX, rounded(l.Depth / 2.0f + l.BackBottom)), l.ZCaption, kBlack, kFrameFont);
    m_surface.drawText(QPoint(depthX, rounded(l.Depth / 2.0f + l.BackBottom + 25.0f)),
                       "(" + NumberText(l.TimeSpan) + " " + "ms" + " " + ")", kBlack, kFrameFont);

    const float plane = l.BackRight - l.BackLeft;
    // The x caption is centred under the front edge. For a 10-character caption: (900 - 100) / 2 +
    // 200 - 150 = 450, at y 800 + 300 + 45 = 1145.
    m_surface.drawText(QPoint(rounded((plane - 10.0f * static_cast<float>(textLength(l.XCaption))) / 2.0f + l.BackLeft -
                                      l.Slant * l.Depth),
                              rounded(l.BackBottom + l.Depth + 45.0f)),
                       l.XCaption, kBlack, kFrameFont);
    m_surface.drawText(
        QPoint(rounded((plane - 10.0f * static_cast<float>(textLength(l.Title))) / 2.0f + l.BackLeft), 25), l.Title,
        kBlack, kFrameFont);

    // The picture returns before the level caption and adds the web caption only when the profile
    // has one.
    if (picture) {
        if (!m_parameters.profile.webCaption.empty())
            m_surface.drawText(QPoint(800, 1160), m_parameters.profile.webCaption, kBlack, kFrameFont);
        return;
    }
    // Screen only: the level caption goes at x 1150. Its y is 450, the middle of the plane, plus 5
    // units per character.
    m_surface.drawText(
        QPoint(rounded(l.BackRight + 50.0f),
               rounded(10.0f * static_cast<float>(textLength(l.YCaption)) / 2.0f + (l.BackTop + l.BackBottom) / 2.0f)),
        l.YCaption, kBlack, kYCaptionFont);
}

void WaterfallRenderer::Draw3DWaterfall(WaterfallLayout& layout)
{
    // The screen background is colour-table entry 1; slices are later filled with the same colour.
    drawFrame(layout, TableColour(m_parameters.colours[1]), false, 0.0f, {});
}

void WaterfallRenderer::Draw3DSlicePolygon(const WaterfallLayout& layout, const CurveRecord& record, QRgb colour, int k,
                                           float gateMs, std::int32_t gateType)
{
    m_surface.drawPolygon(SlicePolygon(layout, record, k), colour, TableColour(m_parameters.colours[1]));
    // The gate block is drawn again after every slice, so it ends up above all of them.
    drawGateBlock(gateMs, ScreenGateTypeName(gateType));
}

void WaterfallRenderer::Draw3DWaterfallMetafile(WaterfallLayout& layout, float gateMs,
                                                const std::string& gateWindowName)
{
    drawFrame(layout, kWhite, true, gateMs, gateWindowName);
}

void WaterfallRenderer::Draw3DSlicePolygonMetafile(const WaterfallLayout& layout, const CurveRecord& record,
                                                   QRgb colour, int k)
{
    m_surface.drawPolygon(SlicePolygon(layout, record, k), colour, kWhite);
}

void WaterfallRenderer::DrawScreen(WaterfallLayout& layout, std::span<const CurveRecord> slices, float gateMs,
                                   std::int32_t gateType)
{
    Draw3DWaterfall(layout);
    const QRgb colour = TableColour(m_parameters.colours[3]);
    // Record 0 is the header and is never drawn. The loop stops at SliceCount or at the last
    // record, whichever comes first; an empty span gives -1 and no slices.
    const int last = std::min(layout.SliceCount, static_cast<int>(slices.size()) - 1);
    for (int k = 1; k <= last; ++k) {
        const CurveRecord& r = slices[static_cast<std::size_t>(k)];
        // Only records whose Slot equals their index are drawn. Empty or misplaced records leave a
        // gap, while the baselines are still drawn.
        if (r.Slot == k)
            Draw3DSlicePolygon(layout, r, colour, k, gateMs, gateType);
    }
}

void WaterfallRenderer::DrawPicture(WaterfallLayout& layout, std::span<const CurveRecord> slices)
{
    // The picture reads the gate time and gate window name from header record 0; an empty span
    // gives 0 ms and an empty name.
    const float gateMs = slices.empty() ? 0.0f : slices[0].GateTime;
    const std::string gateName = slices.empty() ? std::string() : slices[0].GateWindow;
    Draw3DWaterfallMetafile(layout, gateMs, gateName);
    const QRgb colour = TableColour(m_parameters.colours[3]);
    // The picture is bounded by the header's CurveCount rather than SliceCount, clamped to the
    // span. A count of 50 over 36 records draws slices 1..35.
    const int count = slices.empty() ? 0 : std::clamp(slices[0].CurveCount, 0, static_cast<int>(slices.size()) - 1);
    for (int k = 1; k <= count; ++k) {
        const CurveRecord& r = slices[static_cast<std::size_t>(k)];
        if (r.Slot == k)
            Draw3DSlicePolygonMetafile(layout, r, colour, k);
    }
}

// ---- a window's waterfalls ------------------------------------------------

bool WaterfallSourceOf(const MeasurementDocument& doc, std::int32_t viewCode, WaterfallSource* source)
{
    // Returns false for a flat view code, or when the view has no record index. With a null
    // `source` it only reports whether a waterfall source exists.
    const ViewWaterfall waterfall = WaterfallOf(viewCode);
    if (waterfall == ViewWaterfall::None)
        return false;
    const int index = ViewRecordIndex(viewCode);
    if (index < 0 || !source)
        return index >= 0;
    const bool low = waterfall == ViewWaterfall::LowFrequency;
    source->record = &doc.ViewRecords[static_cast<std::size_t>(index)];
    // The low-frequency waterfall reads the LFTD fields and the other waterfall the CSDTD fields.
    // The record pointer and the slice span point into `doc`, so the source must not outlive it.
    source->spanMs = low ? doc.LFTDTimeSpan : doc.CSDTDTimeSpan;
    source->slices = low ? doc.LFTDCurves.span() : doc.CSDTDCurves.span();
    source->gateMs = low ? doc.LFTDGateTime : doc.CSDTDGateTime;
    source->gateType = low ? doc.LFTDGateType : doc.CSDTDGateType;
    return true;
}

void PaintWaterfallView(QPainter& painter, const QRect& area, const MeasurementDocument& doc,
                        const ColourTableArray& colours)
{
    WaterfallSource source;
    if (!WaterfallSourceOf(doc, doc.GraphShown, &source)) {
        // Flat or unknown view codes fill the area with the background colour and draw nothing
        // else.
        painter.fillRect(area, QColor::fromRgb(TableColour(colours[1])));
        return;
    }
    RenderParameters parameters;
    parameters.profile = RenderProfile::Screen();
    parameters.colours = colours;
    parameters.graphShown = doc.GraphShown;
    // The screen profile's logical window is stretched onto `area`.
    WaterfallPainterSurface surface(painter, QSize(parameters.profile.logicalWidth, parameters.profile.logicalHeight),
                                    area, parameters.profile.antialiasText, parameters.profile.minimumTextPixels);
    WaterfallLayout layout;
    Prepare3DLayout(*source.record, layout, source.spanMs);
    // The layout is rebuilt from the view record on every paint, so changed limits show at the
    // next repaint.
    WaterfallRenderer(surface, parameters).DrawScreen(layout, source.slices, source.gateMs, source.gateType);
}

namespace {

// A polygon primitive for surfaces that have none. The slices are filled
// as the region under their upper chain, column by column of one logical
// unit (adjacent columns of equal height merged into one rectangle), then
// outlined.
class RectangleFilledSurface final : public WaterfallSurface {
public:
    explicit RectangleFilledSurface(PlotSurface& surface) : m_surface(surface) {}

    void drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style) override
    {
        m_surface.drawLine(from, to, colour, style);
    }
    void drawPolyline(const std::vector<QPoint>& points, QRgb colour) override
    {
        m_surface.drawPolyline(points, colour);
    }
    void drawRectangle(int left, int top, int right, int bottom, QRgb fill, std::optional<QRgb> outline) override
    {
        m_surface.drawRectangle(left, top, right, bottom, fill, outline);
    }
    void drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font) override
    {
        m_surface.drawText(topLeft, text, colour, font);
    }
    double textWidth(const std::string& text, const TextFont& font) const override
    {
        return m_surface.textWidth(text, font);
    }
    void drawPolygon(const std::vector<QPoint>& vertices, QRgb outline, QRgb fill) override
    {
        if (vertices.size() < 3)
            return;
        // This is the bounding box. `bottom` is the largest y, the base of the slice, and every
        // column starts there before the edges lower it.
        int left = vertices.front().x();
        int right = left;
        int bottom = vertices.front().y();
        for (const QPoint& p : vertices) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            bottom = std::max(bottom, p.y());
        }
        // Highest point of the outline over each column's centre.
        std::vector<double> top(static_cast<std::size_t>(right - left) + 1, bottom);
        // Each edge is sampled at the centre of every column it spans, and the highest point, the
        // smallest y, is kept. A vertical edge spans no column, so the division below never meets
        // equal x values.
        for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
            const QPoint a = vertices[i];
            const QPoint b = vertices[i + 1];
            const int from = std::min(a.x(), b.x());
            const int to = std::max(a.x(), b.x());
            for (int c = from; c < to; ++c) {
                // Example: for the edge (0, 10) to (4, 2), column 1 is sampled at 1.5, so t =
                // 0.375 and y = 10 - 3 = 7.
                const double t = (c + 0.5 - a.x()) / (b.x() - a.x());
                const double y = a.y() + t * (b.y() - a.y());
                double& slot = top[static_cast<std::size_t>(c - left)];
                slot = std::min(slot, y);
            }
        }
        int c = left;
        while (c < right) {
            // Rounding up starts each column's fill at the first whole unit below the outline.
            // Neighbouring columns with the same rounded top are merged into one rectangle, and
            // the loop stops at the column before `right`.
            const int y = static_cast<int>(std::ceil(top[static_cast<std::size_t>(c - left)]));
            int end = c + 1;
            while (end < right && static_cast<int>(std::ceil(top[static_cast<std::size_t>(end - left)])) == y)
                ++end;
            // A column whose top is still at the base has nothing above the base to fill.
            if (y < bottom)
                m_surface.drawRectangle(c, y, end, bottom, fill);
            c = end;
        }
        // The outline is closed by repeating the first vertex. It is drawn after the fill, so the
        // fill does not cover it.
        std::vector<QPoint> closed = vertices;
        closed.push_back(vertices.front());
        m_surface.drawPolyline(closed, outline);
    }

private:
    PlotSurface& m_surface;
};

} // namespace

void DrawWaterfallPicture(PlotSurface& surface, const MeasurementDocument& doc, std::int32_t viewCode,
                          const RenderParameters& parameters)
{
    WaterfallSource source;
    // Flat or unknown view codes draw nothing into the picture.
    if (!WaterfallSourceOf(doc, viewCode, &source))
        return;
    WaterfallLayout layout;
    Prepare3DLayout(*source.record, layout, source.spanMs);
    // A surface that already draws polygons, such as the recorded picture's surface, gets them
    // directly. Any other plot surface is wrapped in the rectangle filler above.
    if (auto* polygons = dynamic_cast<WaterfallSurface*>(&surface)) {
        WaterfallRenderer(*polygons, parameters).DrawPicture(layout, source.slices);
        return;
    }
    RectangleFilledSurface filled(surface);
    WaterfallRenderer(filled, parameters).DrawPicture(layout, source.slices);
}

} // namespace Zyl
