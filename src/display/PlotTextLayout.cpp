#include "display/PlotTextLayout.h"

#include "document/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zyl {

namespace {

// Device pixels kept between two texts, and between a text and a line
// (a tiled plot has hardly more than one row of text above it).
constexpr double kGapPixels = 2.0;
constexpr double kLineGapPixels = 1.0;
// Logical x of a text centred at `centre`, kept inside the window where
// it is narrower than the window.
double centredIn(double centre, double width, double windowWidth)
{
    return std::clamp(centre - width / 2.0, 0.0, std::max(0.0, windowWidth - width));
}

// An axis number without the blank that holds a sign's place: a margin
// that takes "-100" at the least readable size may be too narrow for the
// blank besides.
std::string axisNumber(std::int32_t v)
{
    std::string text = NumberText(v);
    if (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    return text;
}

QPoint rounded(QPointF at)
{
    return {static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))};
}

} // namespace

PlotTextLayout::PlotTextLayout(const PlotSurface& surface, int minimumPixels, QSize logicalWindow)
    : m_surface(surface), m_minimumPixels(minimumPixels), m_window(logicalWindow)
{
    const QSizeF scale = surface.pixelsPerUnit();
    m_sx = scale.width() > 0.0 ? scale.width() : 1.0;
    m_sy = scale.height() > 0.0 ? scale.height() : 1.0;
}

TextFont PlotTextLayout::readable(const TextFont& design) const
{
    // An upward text runs along the target's y.
    const bool upward = design.angle == 900;
    return ReadableFont(design, upward ? m_sy : m_sx, upward ? m_sx : m_sy, m_minimumPixels);
}

bool PlotTextLayout::compact(const TextFont& design) const
{
    return !(readable(design) == design);
}

double PlotTextLayout::widthOf(const std::string& text, const TextFont& font) const
{
    return m_surface.textWidth(text, font);
}

QRectF PlotTextLayout::deviceBox(QPointF at, double width, const TextFont& font) const
{
    if (font.angle == 900)
        return {at.x() * m_sx, (at.y() - width) * m_sy, font.height * m_sx, width * m_sy};
    return {at.x() * m_sx, at.y() * m_sy, width * m_sx, font.height * m_sy};
}

bool PlotTextLayout::layAt(const std::vector<QPointF>& candidates, const std::string& text, const TextFont& font,
                           QRgb colour, const Region& region)
{
    if (text.empty())
        return false;
    const double width = widthOf(text, font);
    const QRectF inside(QPointF(region.left * m_sx, region.top * m_sy),
                        QPointF(region.right * m_sx, region.bottom * m_sy));
    for (const QPointF& at : candidates) {
        const QPoint corner = rounded(at);
        const QRectF box = deviceBox(corner, width, font);
        if (!inside.contains(box))
            continue;
        const QRectF kept = box.adjusted(-kGapPixels, -kGapPixels, kGapPixels, kGapPixels);
        if (std::any_of(m_boxes.begin(), m_boxes.end(), [&](const QRectF& other) { return kept.intersects(other); }))
            continue;
        m_boxes.push_back(box);
        m_texts.push_back({corner, text, font, colour});
        return true;
    }
    return false;
}

PlotTextLayout::Region PlotTextLayout::headerBand(const ViewRecord& record) const
{
    return {0.0, 0.0, static_cast<double>(m_window.width()), record.PlotTop - kLineGapPixels / m_sy};
}

void PlotTextLayout::layHeaderNeighbours(const ViewRecord& record, const TextFont& design)
{
    const TextFont font = readable(design);
    // The y labels reach into the band above the plot at its top.
    const Region margin{0.0, 0.0, record.PlotLeft - 10.0 - kLineGapPixels / m_sx,
                        static_cast<double>(m_window.height())};
    const int labelLast = std::clamp(record.YLabelLast, -1, ViewRecord::kListUpper);
    for (int i = 0; i <= labelLast; ++i) {
        const std::int32_t v = record.YLabels[static_cast<std::size_t>(i)];
        const std::string text = axisNumber(v);
        const double y = YPosition(record, v) - font.height / 2.0;
        layAt({QPointF(margin.right - widthOf(text, font), y)}, text, font, kBlack, margin);
    }
    // The title just above the plot leaves the rows above it to the legend.
    const Region band = headerBand(record);
    const double width = widthOf(record.Title, font);
    const double x = centredIn((record.PlotLeft + record.PlotRight) / 2.0, width, m_window.width());
    layAt({QPointF(x, std::floor(band.bottom - font.height))}, record.Title, font, kBlack, band);
}

bool PlotTextLayout::xTicksGiveWay(const ViewRecord& record, const TextFont& design) const
{
    const double row = readable(design).height + kLineGapPixels / m_sy;
    return record.PlotBottom + 15.0 + row > m_window.height() && record.PlotBottom + row <= m_window.height();
}

void PlotTextLayout::layXAxisTexts(const ViewRecord& record, const std::vector<XMark>& marks, const TextFont& design,
                                   const TextFont& yCaptionDesign)
{
    const TextFont font = readable(design);
    const double windowWidth = m_window.width();
    const double windowHeight = m_window.height();
    // Under the ticks, which end 15 below the plot.
    const double ticks = xTicksGiveWay(record, design) ? 0.0 : 15.0;
    const Region below{0.0, record.PlotBottom + ticks + kLineGapPixels / m_sy, windowWidth, windowHeight};
    for (const XMark& mark : marks) {
        if (mark.kind == XMarkKind::Minor)
            continue;
        const std::string text = axisNumber(static_cast<std::int32_t>(std::clamp<std::int64_t>(
            mark.value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
        const double width = widthOf(text, font);
        const double top = std::ceil(below.top);
        layAt({QPointF(mark.x - width / 2.0, top), QPointF(centredIn(mark.x, width, windowWidth), top)}, text, font,
              kBlack, below);
    }
    const double captionWidth = widthOf(record.XCaption, font);
    const double captionX = centredIn((record.PlotLeft + record.PlotRight) / 2.0, captionWidth, windowWidth);
    layAt({QPointF(captionX, 1150.0), QPointF(captionX, windowHeight - font.height)}, record.XCaption, font, kBlack,
          below);

    // The upward caption, centred on the plot's height in the left margin.
    const TextFont upward = readable(yCaptionDesign);
    const Region margin{0.0, 0.0, record.PlotLeft - 10.0 - kLineGapPixels / m_sx, windowHeight};
    const double length = widthOf(record.YCaption, upward);
    const double foot = std::clamp(600.0 + length / 2.0, length, windowHeight);
    layAt({QPointF(10.0, foot), QPointF(0.0, foot)}, record.YCaption, upward, kBlack, margin);
}

void PlotTextLayout::layInHeader(QPoint designed, const std::string& text, const TextFont& design, QRgb colour,
                                 const ViewRecord& record)
{
    const TextFont font = readable(design);
    const Region band = headerBand(record);
    const double width = widthOf(text, font);
    // Texts after one another in a row stand a least text height apart,
    // so that neighbours do not read as one.
    const double gapX = std::max<double>(kGapPixels, m_minimumPixels) / m_sx;
    const double step = font.height + kGapPixels / m_sy;
    std::vector<double> tops{static_cast<double>(designed.y())};
    for (double top = 0.0; top + font.height <= band.bottom; top += step)
        tops.push_back(top);
    // After the texts already laid, leftmost first: the legend reads on
    // from left to right.
    std::vector<double> after;
    for (const QRectF& box : m_boxes)
        after.push_back(std::ceil(box.right() / m_sx + gapX));
    std::sort(after.begin(), after.end());
    // A text designed for the right half (the gate lines) keeps to the
    // right edge before it goes after another.
    std::vector<double> lefts{static_cast<double>(designed.x())};
    const bool rightHalf = designed.x() * 2 >= m_window.width();
    if (rightHalf)
        lefts.push_back(m_window.width() - width);
    lefts.insert(lefts.end(), after.begin(), after.end());
    if (!rightHalf)
        lefts.push_back(m_window.width() - width);
    std::vector<QPointF> candidates;
    for (double top : tops)
        for (double left : lefts)
            candidates.emplace_back(left, top);
    layAt(candidates, text, font, colour, band);
}

} // namespace Zyl
