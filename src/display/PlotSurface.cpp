#include "display/PlotSurface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Zyl {

QRgb TableColour(std::int32_t entry)
{
    return qRgb(entry & 0xFF, (entry >> 8) & 0xFF, (entry >> 16) & 0xFF);
}

TextFont ReadableFont(const TextFont& font, double along, double up, int minimumPixels)
{
    if (minimumPixels <= 0 || along <= 0.0 || up <= 0.0)
        return font;
    const double leastWidth = minimumPixels / 2.0;
    if (font.height * up >= minimumPixels && font.width * along >= leastWidth)
        return font;
    // A hair under the whole unit, so that a size met exactly stays.
    constexpr double slack = 1e-9;
    TextFont readable = font;
    readable.height = static_cast<int>(std::ceil(minimumPixels / up - slack));
    readable.width = static_cast<int>(std::ceil(leastWidth / along - slack));
    return readable;
}

namespace {

QPen cosmeticPen(QRgb colour, LineStyle style)
{
    // Width 0: one device pixel whatever the mapping, as a GDI pen of
    // width 1 is.
    QPen pen(QColor::fromRgb(colour), 0, style == LineStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCosmetic(true);
    return pen;
}

// A font whose cell (ascent + descent) is `height` units high, and the
// horizontal factor that makes its average character `width` units wide.
// GDI builds such a font by asking for both; Qt fonts only take a size, so
// the width comes from a scale of the text. The face is the default one,
// as no face name is given.
struct ScaledFont {
    QFont font;
    double xScale = 1.0;
};

ScaledFont scaledFont(const TextFont& wanted, QPaintDevice* device, bool antialias)
{
    const int height = wanted.height > 0 ? wanted.height : 1;
    QFont font;
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setPixelSize(height);
    const QFontMetricsF probe(font, device);
    if (probe.height() > 0) {
        const int size = static_cast<int>(height * height / probe.height());
        font.setPixelSize(size > 0 ? size : 1);
    }
    const QFontMetricsF metrics(font, device);
    ScaledFont result{font, 1.0};
    if (metrics.averageCharWidth() > 0 && wanted.width > 0)
        result.xScale = wanted.width / metrics.averageCharWidth();
    return result;
}

} // namespace

PainterSurface::PainterSurface(QPainter& painter, QSize logicalWindow, QRect target, bool antialiasText,
                               int minimumTextPixels)
    : m_painter(painter), m_antialiasText(antialiasText), m_minimumTextPixels(minimumTextPixels)
{
    m_painter.save();
    m_painter.setWindow(QRect(QPoint(0, 0), logicalWindow));
    m_painter.setViewport(target);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, antialiasText);
    m_painter.setBrush(Qt::NoBrush);
}

PainterSurface::~PainterSurface()
{
    m_painter.restore();
}

void PainterSurface::drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style)
{
    m_painter.setPen(cosmeticPen(colour, style));
    m_painter.drawLine(from, to);
}

void PainterSurface::drawPolyline(const std::vector<QPoint>& points, QRgb colour)
{
    if (points.size() < 2)
        return;
    m_painter.setPen(cosmeticPen(colour, LineStyle::Solid));
    m_painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void PainterSurface::drawRectangle(int left, int top, int right, int bottom, QRgb fill, std::optional<QRgb> outline)
{
    const QRect area(left, top, right - left, bottom - top);
    m_painter.fillRect(area, QColor::fromRgb(fill));
    if (outline) {
        m_painter.setPen(cosmeticPen(*outline, LineStyle::Solid));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(left, top, right - left - 1, bottom - top - 1));
    }
}

void PainterSurface::drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font)
{
    if (text.empty())
        return;
    const ScaledFont scaled = scaledFont(font, m_painter.device(), m_antialiasText);
    m_painter.save();
    m_painter.setFont(scaled.font);
    m_painter.setPen(QColor::fromRgb(colour));
    m_painter.translate(topLeft);
    if (font.angle != 0)
        m_painter.rotate(-font.angle / 10.0);
    if (m_minimumTextPixels > 0 && !growToMinimum(topLeft, text.size(), font)) {
        m_painter.restore();
        return;
    }
    const QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetricsF metrics(scaled.font, m_painter.device());
    {
        const QTransform t = m_painter.combinedTransform();
        const QPointF origin = t.map(QPointF(0.0, 0.0));
        DrawnText drawn;
        drawn.text = text;
        drawn.box = t.mapRect(QRectF(0.0, 0.0, metrics.horizontalAdvance(shown) * scaled.xScale, font.height));
        drawn.pixelHeight = QLineF(origin, t.map(QPointF(0.0, font.height))).length();
        drawn.pixelCharWidth = QLineF(origin, t.map(QPointF(font.width, 0.0))).length();
        m_drawn.push_back(std::move(drawn));
    }
    m_painter.scale(scaled.xScale, 1.0);
    m_painter.drawText(QPointF(0.0, metrics.ascent()), shown);
    m_painter.restore();
}

QSizeF PainterSurface::pixelsPerUnit() const
{
    const QTransform t = m_painter.combinedTransform();
    return {QLineF(t.map(QPointF(0.0, 0.0)), t.map(QPointF(1.0, 0.0))).length(),
            QLineF(t.map(QPointF(0.0, 0.0)), t.map(QPointF(0.0, 1.0))).length()};
}

double PainterSurface::textWidth(const std::string& text, const TextFont& font) const
{
    const ScaledFont scaled = scaledFont(font, m_painter.device(), m_antialiasText);
    const QFontMetricsF metrics(scaled.font, m_painter.device());
    return metrics.horizontalAdvance(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))) *
           scaled.xScale;
}

bool PainterSurface::growToMinimum(QPoint topLeft, std::size_t length, const TextFont& font)
{
    // Device pixels a logical unit up the text and along it, rotated or not.
    const QTransform t = m_painter.combinedTransform();
    const QPointF origin = t.map(QPointF(0.0, 0.0));
    const double up = QLineF(origin, t.map(QPointF(0.0, 1.0))).length();
    const double along = QLineF(origin, t.map(QPointF(1.0, 0.0))).length();
    const double height = std::max(font.height, 1);
    if (up <= 0.0 || along <= 0.0)
        return true;
    // A text its caller made readable stays as it is. Any other: as high
    // as the minimum, and as wide as a font of that height is, where the
    // plot's stretch leaves it lower or narrower.
    if (ReadableFont(font, along, up, m_minimumTextPixels) == font)
        return true;
    const double growY = std::max(1.0, m_minimumTextPixels / (height * up));
    const double growX = std::max(1.0, m_minimumTextPixels / (height * along));
    if (growX == 1.0 && growY == 1.0)
        return true;
    const QSizeF box(font.width * static_cast<double>(length), height);
    QPointF shift;
    if (font.angle == 0) {
        // Kept inside the drawing window, so that a text at its edge is
        // not cut off.
        const QRectF window = m_painter.window();
        const QSizeF grown(box.width() * growX, box.height() * growY);
        const QPointF at = QPointF(topLeft) + QPointF(box.width() - grown.width(), box.height() - grown.height()) / 2;
        shift.setX(std::clamp(at.x(), window.left(), std::max(window.left(), window.right() - grown.width())) - at.x());
        shift.setY(std::clamp(at.y(), window.top(), std::max(window.top(), window.bottom() - grown.height())) - at.y());
    }
    const QPointF middle(box.width() / 2.0, box.height() / 2.0);
    m_painter.translate(middle + shift);
    m_painter.scale(growX, growY);
    m_painter.translate(-middle);
    // Grown texts that would lie on one already drawn (the rows of a legend,
    // neighbouring axis numbers) are left out: one readable is worth more
    // than two on top of each other.
    const QRectF drawn = m_painter.combinedTransform().mapRect(QRectF(QPointF(0.0, 0.0), box));
    for (const QRectF& other : m_grown)
        if (other.adjusted(-1.0, -1.0, 1.0, 1.0).intersects(drawn))
            return false;
    m_grown.push_back(drawn);
    return true;
}

void RecordingSurface::drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style)
{
    Item item;
    item.kind = Kind::Line;
    item.points = {from, to};
    item.colour = colour;
    item.style = style;
    m_items.push_back(std::move(item));
}

void RecordingSurface::drawPolyline(const std::vector<QPoint>& points, QRgb colour)
{
    if (points.size() < 2)
        return;
    Item item;
    item.kind = Kind::Polyline;
    item.points = points;
    item.colour = colour;
    m_items.push_back(std::move(item));
}

void RecordingSurface::drawRectangle(int left, int top, int right, int bottom, QRgb fill, std::optional<QRgb> outline)
{
    Item item;
    item.kind = Kind::Rectangle;
    item.points = {QPoint(left, top), QPoint(right, bottom)};
    item.colour = fill;
    item.outline = outline;
    m_items.push_back(std::move(item));
}

void RecordingSurface::drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font)
{
    Item item;
    item.kind = Kind::Text;
    item.points = {topLeft};
    item.colour = colour;
    item.text = text;
    item.font = font;
    m_items.push_back(std::move(item));
}

std::vector<RecordingSurface::Item> RecordingSurface::itemsOf(Kind kind) const
{
    std::vector<Item> out;
    for (const Item& item : m_items)
        if (item.kind == kind)
            out.push_back(item);
    return out;
}

const RecordingSurface::Item* RecordingSurface::findText(const std::string& text) const
{
    for (const Item& item : m_items)
        if (item.kind == Kind::Text && item.text == text)
            return &item;
    return nullptr;
}

} // namespace Zyl
