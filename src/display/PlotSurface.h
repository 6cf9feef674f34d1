#pragma once
// What the graph renderer draws through: lines, polylines, filled
// rectangles and texts in the logical units of a drawing window, with GDI's
// conventions (a text is placed by the top-left corner of its box, pens
// are one pixel wide whatever the mapping, a rectangle's right and bottom
// edges lie outside it).
//
// PainterSurface maps the logical window onto a rectangle of a QPainter's
// device (widget back buffer, QPicture, printer page), stretched in x and y
// independently as the original mapping mode did. RecordingSurface keeps
// every primitive with its logical coordinates so that tests can check
// positions and strings without comparing pixels.

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace Zyl {

enum class LineStyle { Solid, Dot };

// A font given as GDI gives it: the cell height and the average character
// width in logical units, and the angle of the text's baseline in tenths of
// a degree, counter-clockwise (900: the text runs upwards).
struct TextFont {
    int height = 30;
    int width = 10;
    int angle = 0;
    bool operator==(const TextFont&) const = default;
};

// `font` as it still reads where a logical unit is `along` device pixels
// along the text and `up` across it: unchanged where its cell is at least
// `minimumPixels` high and its average character half that wide;
// otherwise the least readable cell, that high and half that wide. Sizes
// are whole logical units, rounded up; 0 or a target without pixels keeps
// the font.
TextFont ReadableFont(const TextFont& font, double along, double up, int minimumPixels);

// A text as a surface put it on its target: the device box of its cell
// (the advance of its characters by the font's height), its cell height
// and average character width in device pixels.
struct DrawnText {
    std::string text;
    QRectF box;
    double pixelHeight = 0.0;
    double pixelCharWidth = 0.0;
};

// Colour-table entries are 0x00BBGGRR; the surfaces take QRgb.
QRgb TableColour(std::int32_t entry);
inline constexpr QRgb kBlack = 0xff000000u;
inline constexpr QRgb kWhite = 0xffffffffu;

class PlotSurface {
public:
    virtual ~PlotSurface() = default;
    virtual void drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style = LineStyle::Solid) = 0;
    // Joins the points in order; fewer than two draw nothing.
    virtual void drawPolyline(const std::vector<QPoint>& points, QRgb colour) = 0;
    // Fills left..right-1 by top..bottom-1 with `fill`; with `outline` the
    // border of that area is drawn in it.
    virtual void drawRectangle(int left, int top, int right, int bottom, QRgb fill,
                               std::optional<QRgb> outline = std::nullopt) = 0;
    // `text` is Latin-1, as the documents keep it; `topLeft` is the corner
    // of the unrotated text box.
    virtual void drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font) = 0;
    // How wide `text` comes out in logical units; by default the average
    // character width a character, as the texts are centred.
    virtual double textWidth(const std::string& text, const TextFont& font) const
    {
        return static_cast<double>(font.width) * static_cast<double>(text.size());
    }
    // Device pixels a logical unit covers across and down; a target
    // without pixels (a recording) counts one each.
    virtual QSizeF pixelsPerUnit() const { return {1.0, 1.0}; }
};

// Draws on `painter`, mapping the logical window (0, 0, logicalWidth,
// logicalHeight) onto `target` in the painter's own coordinates. The
// painter's state is restored when the surface goes away.
class PainterSurface final : public PlotSurface {
public:
    // A text whose cell would be less than `minimumTextPixels` device
    // pixels high is drawn that high, enlarged about the middle of its box
    // (so that centred texts stay centred), unless its font is readable
    // already (ReadableFont); 0 keeps every text to scale.
    PainterSurface(QPainter& painter, QSize logicalWindow, QRect target, bool antialiasText = true,
                   int minimumTextPixels = 0);
    ~PainterSurface() override;
    PainterSurface(const PainterSurface&) = delete;
    PainterSurface& operator=(const PainterSurface&) = delete;

    void drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style) override;
    void drawPolyline(const std::vector<QPoint>& points, QRgb colour) override;
    void drawRectangle(int left, int top, int right, int bottom, QRgb fill, std::optional<QRgb> outline) override;
    void drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font) override;
    double textWidth(const std::string& text, const TextFont& font) const override;
    QSizeF pixelsPerUnit() const override;

    // Every text drawn so far, in order, where it came out.
    const std::vector<DrawnText>& drawnTexts() const { return m_drawn; }

private:
    // Scales the painter, at a text's top left, so that the text comes out
    // at least m_minimumTextPixels high; false when the grown text would
    // lie on another grown one and is not to be drawn.
    bool growToMinimum(QPoint topLeft, std::size_t length, const TextFont& font);

    QPainter& m_painter;
    bool m_antialiasText;
    int m_minimumTextPixels;
    std::vector<QRectF> m_grown; // device boxes of the grown texts drawn
    std::vector<DrawnText> m_drawn;
};

// Keeps what was drawn, in order.
class RecordingSurface final : public PlotSurface {
public:
    enum class Kind { Line, Polyline, Rectangle, Text };
    struct Item {
        Kind kind = Kind::Line;
        std::vector<QPoint> points; // line: from, to; rectangle: top-left, bottom-right (exclusive)
        QRgb colour = kBlack;       // pen, text or fill colour
        std::optional<QRgb> outline;
        LineStyle style = LineStyle::Solid;
        std::string text;
        TextFont font;
    };

    void drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style) override;
    void drawPolyline(const std::vector<QPoint>& points, QRgb colour) override;
    void drawRectangle(int left, int top, int right, int bottom, QRgb fill, std::optional<QRgb> outline) override;
    void drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font) override;

    const std::vector<Item>& items() const { return m_items; }
    std::vector<Item> itemsOf(Kind kind) const;
    // The first text item equal to `text`, or nullptr.
    const Item* findText(const std::string& text) const;
    void clear() { m_items.clear(); }

private:
    std::vector<Item> m_items;
};

} // namespace Zyl
