#include "display/GraphRenderer.h"

#include "document/Axes.h"
#include "document/Numbers.h"
#include "document/ViewTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace Zyl {

namespace {

constexpr std::int16_t kLogAxis = -1;
constexpr std::int16_t kLinearAxis = 0;
// Curve records hold points 0..1000.
constexpr int kLastCurveIndex = 10;

int textLength(const std::string& text)
{
    return static_cast<int>(text.size());
}

std::int32_t markValue(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Left edge of a text of `length` characters centred over the plot.
int centredOverPlot(const ViewRecord& record, int length)
{
    return RoundHalfEven((static_cast<double>(record.PlotRight) - record.PlotLeft - 10.0 * length) / 2.0 +
                         record.PlotLeft);
}

// The information lines: their left edge, the top of the first, the step
// between them, and the room kept at the page's right edge.
constexpr int InformationLeft = 1210;
constexpr int InformationTop = 220;
constexpr int InformationSpacing = 50;
constexpr int InformationMargin = 10;

} // namespace

// A row is found from the widths of its characters, each measured once:
// their sum tells where the row will end, and the row's start is then
// measured whole there and one character further (more only where the
// sum was off), never the rest of the line. So a line costs in proportion
// to its length, not to its length squared; the rows are those a search
// over the whole rest of the line for each row would give.
std::vector<std::string> WrapToWidth(const PlotSurface& surface, const std::string& text, const TextFont& font,
                                     double width, std::size_t maxRows)
{
    std::vector<std::string> rows;
    if (maxRows == 0)
        return rows;
    const std::string_view all(text);
    std::size_t from = 0;
    auto fitsWithin = [&](std::size_t length) {
        return surface.textWidth(std::string(all.substr(from, length)), font) <= width;
    };
    std::array<double, 256> advances;
    advances.fill(-1.0);
    auto advance = [&](char c) {
        double& a = advances[static_cast<unsigned char>(c)];
        if (a < 0.0)
            a = surface.textWidth(std::string(1, c), font);
        return a;
    };
    for (;;) {
        const std::size_t left = all.size() - from;
        if (left == 0)
            break;
        std::size_t guess = 0;
        for (double sum = 0.0; guess < left && (sum += advance(all[from + guess])) <= width;)
            ++guess;
        // The longest start that fits, at least one character: `fits`
        // fits (or is that one), `over` does not.
        std::size_t fits = 1;
        std::size_t over = std::max<std::size_t>(guess, 1);
        bool restFits = false;
        if (fitsWithin(over)) {
            for (std::size_t step = 1;; step *= 2) {
                fits = over;
                if (fits == left) {
                    restFits = true;
                    break;
                }
                over = std::min(fits + step, left);
                if (!fitsWithin(over))
                    break;
            }
            if (restFits)
                break;
        } else {
            for (std::size_t step = 1; over > 1; step *= 2) {
                const std::size_t shorter = over > step + 1 ? over - step : 1;
                if (shorter == 1 || fitsWithin(shorter)) {
                    fits = shorter;
                    break;
                }
                over = shorter;
            }
        }
        while (over - fits > 1) {
            const std::size_t mid = fits + (over - fits) / 2;
            if (fitsWithin(mid))
                fits = mid;
            else
                over = mid;
        }
        const std::size_t blank = all.substr(from, fits + 1).rfind(' ');
        const std::size_t cut = blank != std::string_view::npos && blank > 0 ? blank : fits;
        std::string_view row = all.substr(from, cut);
        while (!row.empty() && row.back() == ' ')
            row.remove_suffix(1);
        rows.emplace_back(row);
        if (rows.size() == maxRows)
            return rows;
        from += cut;
        while (from < all.size() && all[from] == ' ')
            ++from;
    }
    rows.emplace_back(all.substr(from));
    return rows;
}

RenderProfile RenderProfile::Screen()
{
    RenderProfile p;
    p.minimumTextPixels = ScreenMinimumTextPixels;
    return p;
}

RenderProfile RenderProfile::Picture()
{
    RenderProfile p;
    p.logicalWidth = 1600;
    p.logicalHeight = 1200;
    p.whiteBackground = true;
    p.plotFrame = true;
    p.xCaptionY = 1160;
    p.titleY = 70;
    p.minorLineStyle = LineStyle::Dot;
    p.legendFontHeight = 25;
    p.legendSecondRowY = 35;
    p.longGateWindowLabel = true;
    p.topEdgeOverCurves = true;
    p.informationLines = true;
    p.antialiasText = true;
    return p;
}

int LastCurveSlot(std::span<const CurveRecord> set)
{
    return set.empty() ? 0 : std::min(static_cast<int>(set.size()) - 1, kLastCurveIndex);
}

int UsedCurveCount(std::span<const CurveRecord> set)
{
    if (set.empty())
        return 0;
    return std::clamp(set[0].CurveCount, 0, LastCurveSlot(set));
}

std::vector<QPoint> CurvePolyline(const ViewRecord& record, CurveRecord& curve)
{
    std::vector<QPoint> points;
    const bool log = record.LogX == kLogAxis;
    if (!log && record.LogX != kLinearAxis)
        return points;
    const int n = std::clamp(curve.PointCount, 0, CurvePointCapacity);

    auto xAt = [&](int i) -> float {
        const float v = curve.X[static_cast<std::size_t>(i)];
        return MapX(record, v);
    };
    auto pointAt = [&](int i, float x) {
        float y = record.YScale * curve.Level[static_cast<std::size_t>(i)] + record.YOffset;
        if (y < static_cast<float>(record.PlotTop))
            y = static_cast<float>(record.PlotTop);
        if (y > static_cast<float>(record.PlotBottom))
            y = static_cast<float>(record.PlotBottom);
        return QPoint(RoundHalfEven(x), RoundHalfEven(y));
    };

    // Positioning: the pen moves along the points left of the plot and
    // stops on the first one at or past its left edge. The walk stays
    // within the curve's own points: a curve of 1001 points ends at 1000.
    int i = 0;
    bool positioned = false;
    float lastX = 0.0f;
    QPoint pen;
    while ((!positioned || lastX < static_cast<float>(record.PlotLeft)) && i < n) {
        if (log && curve.X[static_cast<std::size_t>(i)] < 1.0f)
            curve.X[static_cast<std::size_t>(i)] = 1.0f;
        lastX = xAt(i);
        pen = pointAt(i, lastX);
        positioned = true;
        ++i;
    }
    if (!positioned)
        return points;
    points.push_back(pen);
    for (; i < n; ++i) {
        const float x = xAt(i);
        if (static_cast<float>(record.PlotLeft) <= x && x <= static_cast<float>(record.PlotRight))
            points.push_back(pointAt(i, x));
    }
    return points;
}

GraphRenderer::GraphRenderer(PlotSurface& surface, const RenderParameters& parameters)
    : m_surface(surface), m_parameters(parameters)
{}

void GraphRenderer::DrawGraphFrame(ViewRecord& record)
{
    drawFrame(record, true);
}

void GraphRenderer::RedrawGraphFrame(ViewRecord& record)
{
    drawFrame(record, false);
}

void GraphRenderer::drawXMarkLines(const ViewRecord& record, int x, std::int64_t value, LineStyle style, bool labelled)
{
    m_surface.drawLine(QPoint(x, record.PlotTop), QPoint(x, record.PlotBottom), kBlack, style);
    if (!labelled)
        return;
    m_surface.drawLine(QPoint(x, record.PlotBottom + 5), QPoint(x, record.PlotBottom + 15), kBlack, style);
    const std::string text = NumberText(markValue(value));
    m_surface.drawText(QPoint(x - 5 * textLength(text), record.PlotBottom + 20), text, kBlack, kFrameFont);
}

void GraphRenderer::drawFrame(ViewRecord& record, bool background)
{
    const RenderProfile& profile = m_parameters.profile;
    if (background) {
        const QRgb back = profile.whiteBackground ? kWhite : TableColour(m_parameters.colours[1]);
        m_surface.drawRectangle(0, 0, 1200, 1200, back);
        if (profile.plotFrame)
            m_surface.drawRectangle(record.PlotLeft, record.PlotTop, record.PlotRight + 1, record.PlotBottom + 1,
                                    kWhite, kBlack);
    }

    const std::vector<XMark> marks = PrepareFrame(record);

    const int gridLast = std::clamp(record.YGridLast, -1, ViewRecord::kListUpper);
    for (int i = 0; i <= gridLast; ++i) {
        const std::int32_t y = YPosition(record, record.YGrid[static_cast<std::size_t>(i)]);
        m_surface.drawLine(QPoint(record.PlotLeft, y), QPoint(record.PlotRight, y), kBlack);
    }
    const int labelLast = std::clamp(record.YLabelLast, -1, ViewRecord::kListUpper);
    for (int i = 0; i <= labelLast; ++i) {
        const std::int32_t v = record.YLabels[static_cast<std::size_t>(i)];
        const std::int32_t y = YPosition(record, v);
        m_surface.drawLine(QPoint(record.PlotLeft - 10, y), QPoint(record.PlotLeft - 5, y), kBlack);
        const std::string text = NumberText(v);
        m_surface.drawText(QPoint(record.PlotLeft - 19 - 12 * textLength(text), y - 15), text, kBlack, kFrameFont);
    }

    // The pen of a mark is the one the picture has selected at that point:
    // solid for steps and decades, the minor style for the 2..9 lines, and
    // the closing line keeps whichever came last.
    LineStyle pen = LineStyle::Solid;
    for (const XMark& mark : marks) {
        switch (mark.kind) {
        case XMarkKind::Step:
        case XMarkKind::Decade:
            pen = LineStyle::Solid;
            drawXMarkLines(record, mark.x, mark.value, pen, true);
            break;
        case XMarkKind::Minor:
            pen = profile.minorLineStyle;
            drawXMarkLines(record, mark.x, mark.value, pen, false);
            break;
        case XMarkKind::End:
            drawXMarkLines(record, mark.x, mark.value, pen, true);
            break;
        }
    }

    m_surface.drawText(QPoint(centredOverPlot(record, textLength(record.XCaption)), profile.xCaptionY), record.XCaption,
                       kBlack, kFrameFont);
    m_surface.drawText(QPoint(centredOverPlot(record, textLength(record.Title)), profile.titleY), record.Title, kBlack,
                       kFrameFont);
    if (!profile.webCaption.empty())
        m_surface.drawText(QPoint(800, 1160), profile.webCaption, kBlack, kFrameFont);
    m_surface.drawText(QPoint(10, RoundHalfEven(600.0 + 10.0 * textLength(record.YCaption) / 2.0)), record.YCaption,
                       kBlack, kYCaptionFont);
}

void GraphRenderer::PlotCurve(const ViewRecord& record, CurveRecord& curve, std::int32_t colourEntry)
{
    m_surface.drawPolyline(CurvePolyline(record, curve), TableColour(colourEntry));
    if (m_parameters.profile.topEdgeOverCurves)
        m_surface.drawLine(QPoint(record.PlotLeft, record.PlotTop), QPoint(record.PlotRight, record.PlotTop), kBlack);
}

void GraphRenderer::DrawCurves(std::span<CurveRecord> set, const ViewRecord& record)
{
    const int last = LastCurveSlot(set);
    for (int i = 1; i <= last; ++i) {
        CurveRecord& curve = set[static_cast<std::size_t>(i)];
        if (curve.Slot == i)
            PlotCurve(record, curve, m_parameters.colours[static_cast<std::size_t>(i + 2)]);
    }
}

void GraphRenderer::PlotCurves(std::span<CurveRecord> set, const ViewRecord& record)
{
    DrawCurves(set, record);
    DrawLegend(set);
}

void GraphRenderer::DrawLegend(std::span<const CurveRecord> set)
{
    if (set.empty())
        return;
    const RenderProfile& profile = m_parameters.profile;
    const TextFont font{profile.legendFontHeight, 10, 0};
    const int count = UsedCurveCount(set);
    for (int i = 1; i <= count; ++i) {
        const QPoint at(100 + 200 * ((i - 1) / 2), i % 2 == 1 ? 5 : profile.legendSecondRowY);
        m_surface.drawText(at, set[static_cast<std::size_t>(i)].Title,
                           TableColour(m_parameters.colours[static_cast<std::size_t>(i + 2)]), font);
    }

    const ViewInfo* view = FindView(m_parameters.graphShown);
    const LegendGate gate = view ? view->legendGate : LegendGate::Gate;
    if (gate == LegendGate::None)
        return;
    if (gate == LegendGate::SmoothedGate && m_parameters.psycOnOff != 0)
        return;
    const bool longLabel =
        profile.longGateWindowLabel && (gate != LegendGate::SmoothedGate || profile.longGateWindowLabelOnView3);
    const char* label = longLabel ? "Gate Window:" : "Window:";
    m_surface.drawText(QPoint(900, 30), label + set[0].GateWindow, kBlack, font);
    m_surface.drawText(QPoint(900, 60), "Gate Time:" + NumberText(set[0].GateTime) + " ms", kBlack, font);
}

void GraphRenderer::DrawInformationLines()
{
    if (!m_parameters.profile.informationLines)
        return;
    const std::vector<std::string>& lines = m_parameters.informationLines;
    const std::size_t count = std::min<std::size_t>(lines.size(), 11);
    const RenderProfile& profile = m_parameters.profile;
    const double width = profile.logicalWidth - InformationLeft - InformationMargin;
    // A line that fits the strip right of the plot stands where it always
    // did; a longer one (the user's own Properties text) goes on in rows
    // below it, and the lines after it move down. Should they then pass
    // the page's foot, all of them take a smaller font, so that the whole
    // of every line is on the page.
    for (int step = 0;; ++step) {
        const double scale = 1.0 - 0.15 * step;
        const TextFont font{static_cast<int>(std::lround(kFrameFont.height * scale)),
                            static_cast<int>(std::lround(kFrameFont.width * scale)), 0};
        const int spacing = static_cast<int>(std::lround(InformationSpacing * scale));
        // At a size that is not the last, wrapping stops one row past what
        // the page holds: that row already says the size is too large.
        const bool smallest = scale < 0.3;
        const std::size_t pageRows =
            static_cast<std::size_t>(std::max(0, (profile.logicalHeight - font.height - InformationTop) / spacing + 1));
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < count && (smallest || rows.size() <= pageRows); ++i) {
            const std::vector<std::string> pieces =
                WrapToWidth(m_surface, lines[i], font, width,
                            smallest ? std::numeric_limits<std::size_t>::max() : pageRows + 1 - rows.size());
            rows.insert(rows.end(), pieces.begin(), pieces.end());
        }
        const int last = InformationTop + spacing * (static_cast<int>(rows.size()) - 1);
        if (last + font.height <= profile.logicalHeight || smallest) {
            for (std::size_t r = 0; r < rows.size(); ++r)
                m_surface.drawText(QPoint(InformationLeft, InformationTop + spacing * static_cast<int>(r)), rows[r],
                                   kBlack, font);
            return;
        }
    }
}

void GraphRenderer::DrawView(ViewRecord& record, std::span<CurveRecord> set)
{
    DrawGraphFrame(record);
    if (m_parameters.profile.informationLines) {
        DrawCurves(set, record);
        DrawInformationLines();
        DrawLegend(set);
    } else {
        PlotCurves(set, record);
    }
}

void PrepareViewForDrawing(ViewRecord& record, std::span<CurveRecord> set)
{
    PrepareFrame(record);
    const int last = LastCurveSlot(set);
    for (int i = 1; i <= last; ++i) {
        CurveRecord& curve = set[static_cast<std::size_t>(i)];
        if (curve.Slot == i)
            CurvePolyline(record, curve);
    }
}

} // namespace Zyl
