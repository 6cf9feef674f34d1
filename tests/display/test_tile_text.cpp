// The texts of a tiled plot, on the drawn picture: at the plot sizes four
// tiled windows get on the screens the program is used on, every text the
// renderer draws (title, legend, gate text, axis numbers and captions) and
// every read-out value lies wholly inside the picture, off the plot and
// its lines, off every other text, at a readable size, and a text that
// does not fit is left out whole. A plot large enough keeps the designed
// layout.

#include "display/Cursor.h"
#include "display/GraphRenderer.h"
#include "display/PlotSurface.h"
#include "document/Axes.h"
#include "document/CurveRecord.h"
#include "document/Module1State.h"

#include "support/QtTestApp.h"

#include <QImage>
#include <QLineF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_tile_text", ZylTest::AtExit::Delete);

using namespace Zyl;

// The plot (Picture1) of one of four tiled graph windows, in pixels, as
// measured on the frame's first-start size (nine tenths of the screen):
// the frame's window area split four ways (Window > Tile Vertically: one
// above another; Tile Horizontally: side by side), less each sub-window's
// title bar and borders (16 across, 28 down) and the graph window's
// margins round the plot (10 across, 40 down for the button row). At
// 1400x1000 the window area is 1258 x 832, at 1920x1080 1726 x 904; with
// the acquisition window open the tiles share what lies beside it.
struct TileCase {
    const char* name;
    QSize plot;
};
const TileCase kTiles[] = {
    {"1400x1000 one above another", QSize(1242, 140)},
    {"1400x1000 one above another, beside the acquisition window", QSize(854, 140)},
    {"1400x1000 side by side", QSize(297, 767)},
    {"1920x1080 one above another", QSize(1710, 158)},
    {"1920x1080 side by side", QSize(414, 839)},
};
// The designed window's plot (792 x 463 less the margins).
const QSize kDesignedPlot(782, 423);

const int kLeast = RenderProfile::Screen().minimumTextPixels;

// Draws through a painter surface and keeps the lines' device places;
// `textsOnly` leaves everything but the texts off the image.
class TileSurface final : public PlotSurface {
public:
    TileSurface(QImage& image, bool textsOnly, int minimumPixels = kLeast)
        : m_painter(&image), m_surface(m_painter, QSize(1200, 1200), image.rect(), false, minimumPixels),
          m_textsOnly(textsOnly)
    {}
    void drawLine(QPoint from, QPoint to, QRgb colour, LineStyle style) override
    {
        lines.push_back(QLineF(device(from), device(to)));
        if (!m_textsOnly)
            m_surface.drawLine(from, to, colour, style);
    }
    void drawPolyline(const std::vector<QPoint>& points, QRgb colour) override
    {
        if (!m_textsOnly)
            m_surface.drawPolyline(points, colour);
    }
    void drawRectangle(int left, int top, int right, int bottom, QRgb fill, std::optional<QRgb> outline) override
    {
        if (!m_textsOnly)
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
    QSizeF pixelsPerUnit() const override { return m_surface.pixelsPerUnit(); }

    QPointF device(QPoint p) const
    {
        const QSizeF s = m_surface.pixelsPerUnit();
        return {p.x() * s.width(), p.y() * s.height()};
    }
    const std::vector<DrawnText>& texts() const { return m_surface.drawnTexts(); }
    std::vector<QLineF> lines;

private:
    QPainter m_painter;
    PainterSurface m_surface;
    bool m_textsOnly;
};

struct View {
    int code;
    int curves;
    const char* gateWindow;
};

struct Drawn {
    std::vector<DrawnText> texts;
    std::vector<QLineF> lines;
    QRectF plot; // device pixels
    QImage picture;
    QImage textsOnly;
    std::string title;
};

Drawn DrawTile(const View& v, QSize size, int minimumPixels = kLeast)
{
    ViewRecordArray views{};
    ViewRecord shown{};
    SetUpGraphics(views, shown, RT60Mode);
    LoadViewScale(views[static_cast<std::size_t>(ViewRecordIndex(v.code))], shown);
    ShownCurveSet curves;
    for (int slot = 1; slot <= v.curves; ++slot) {
        CurveRecord& c = curves[static_cast<std::size_t>(slot)];
        c.Slot = slot;
        c.Title = "NewTest_ " + std::to_string(slot);
        c.PointCount = 200;
        for (int i = 0; i < c.PointCount; ++i) {
            c.X[static_cast<std::size_t>(i)] =
                static_cast<float>(shown.LowerX + i * (shown.UpperX - shown.LowerX) / 200.0);
            c.Level[static_cast<std::size_t>(i)] = static_cast<float>(shown.LowerY + (i % 17) * 2);
        }
    }
    curves[0].CurveCount = v.curves;
    curves[0].GateWindow = v.gateWindow;
    curves[0].GateTime = 20;
    RenderParameters params;
    params.colours = DefaultColourTable();
    params.graphShown = v.code;
    params.profile.minimumTextPixels = minimumPixels;

    Drawn out;
    out.title = shown.Title;
    out.picture = QImage(size, QImage::Format_RGB32);
    out.picture.fill(Qt::white);
    {
        TileSurface surface(out.picture, false, minimumPixels);
        GraphRenderer(surface, params).DrawView(shown, curves.span());
        out.texts = surface.texts();
        out.lines = surface.lines;
        const QPointF topLeft = surface.device(QPoint(shown.PlotLeft, shown.PlotTop));
        const QPointF bottomRight = surface.device(QPoint(shown.PlotRight, shown.PlotBottom));
        out.plot = QRectF(topLeft, bottomRight);
    }
    out.textsOnly = QImage(size, QImage::Format_RGB32);
    out.textsOnly.fill(Qt::white);
    {
        TileSurface surface(out.textsOnly, true, minimumPixels);
        GraphRenderer(surface, params).DrawView(shown, curves.span());
    }
    return out;
}

bool Found(const std::vector<DrawnText>& texts, const std::string& text)
{
    return std::any_of(texts.begin(), texts.end(), [&](const DrawnText& t) { return t.text == text; });
}

// Every drawn text readable, whole, and clear of the plot, its lines and
// the other texts; no ink outside the texts' boxes.
void ExpectReadable(const Drawn& d, QSize size)
{
    const QRectF image(QPointF(0, 0), QSizeF(size));
    for (std::size_t i = 0; i < d.texts.size(); ++i) {
        const DrawnText& t = d.texts[i];
        SCOPED_TRACE(t.text);
        EXPECT_GE(t.pixelHeight, kLeast - 1e-6);
        EXPECT_GE(t.pixelCharWidth, kLeast / 2.0 - 1e-6);
        EXPECT_TRUE(image.contains(t.box)) << "cut at the picture's edge";
        EXPECT_FALSE(t.box.intersects(d.plot)) << "over the plot";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(t.box.intersects(d.texts[j].box)) << "on " << d.texts[j].text;
        for (const QLineF& line : d.lines) {
            const QRectF lineBox = QRectF(line.p1(), line.p2()).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
            EXPECT_FALSE(t.box.intersects(lineBox)) << "on a line";
        }
    }
    int stray = 0;
    for (int y = 0; y < d.textsOnly.height(); ++y)
        for (int x = 0; x < d.textsOnly.width(); ++x) {
            if (d.textsOnly.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            const QRectF pixel(x, y, 1, 1);
            const bool inside = std::any_of(d.texts.begin(), d.texts.end(), [&](const DrawnText& t) {
                return t.box.adjusted(-1, -1, 1, 1).intersects(pixel);
            });
            stray += inside ? 0 : 1;
        }
    EXPECT_EQ(stray, 0) << "ink outside every text's box";
}

TEST(TileText, EveryTextOfATileReadsWholeOrIsLeftOut)
{
    const View viewsDrawn[] = {
        {1, 1, "Blackman-Harris"}, {1, 4, "Blackman-Harris"}, {3, 6, "Hamming"}, {5, 2, "Hanning"}};
    for (const TileCase& tile : kTiles) {
        for (const View& v : viewsDrawn) {
            SCOPED_TRACE(std::string(tile.name) + ", view " + std::to_string(v.code) + " with " +
                         std::to_string(v.curves) + " curves");
            const Drawn d = DrawTile(v, tile.plot);
            ExpectReadable(d, tile.plot);
            // What a tile always has room for: the view's title and the
            // first curve's name.
            EXPECT_TRUE(Found(d.texts, d.title));
            EXPECT_TRUE(Found(d.texts, "NewTest_ 1"));
        }
    }
}

TEST(TileText, APlotLargeEnoughKeepsTheDesignedLayout)
{
    for (const View& v : {View{1, 4, "Blackman-Harris"}, View{5, 2, "Hanning"}}) {
        SCOPED_TRACE(v.code);
        const Drawn screen = DrawTile(v, kDesignedPlot);
        const Drawn toScale = DrawTile(v, kDesignedPlot, 0);
        EXPECT_EQ(screen.picture, toScale.picture);
        EXPECT_EQ(Found(screen.texts, "Gate Time: 20 ms"), v.code == 1);
    }
}

// The read-out column of a tiled window: each value at a readable size
// inside the box, or not drawn.
TEST(TileText, ReadoutValuesReadWholeOrAreLeftOut)
{
    ViewRecordArray views{};
    ViewRecord shown{};
    SetUpGraphics(views, shown, RT60Mode);
    LoadViewScale(views[static_cast<std::size_t>(ViewRecordIndex(2))], shown);
    PrepareFrame(shown);
    ShownCurveSet curves;
    const float levels[] = {-12.34f, 87.65f, -123.45f, 5.5f};
    for (int slot = 1; slot <= 4; ++slot) {
        CurveRecord& c = curves[static_cast<std::size_t>(slot)];
        c.Slot = slot;
        c.PointCount = 100;
        for (int i = 0; i < c.PointCount; ++i) {
            c.X[static_cast<std::size_t>(i)] = 20.0f + 200.0f * static_cast<float>(i);
            c.Level[static_cast<std::size_t>(i)] = levels[slot - 1];
        }
    }
    curves[0].CurveCount = 4;
    const ColourTableArray colours = DefaultColourTable();
    for (const TileCase& tile : kTiles) {
        SCOPED_TRACE(tile.name);
        const QSize size = tile.plot;
        const PictureGeometry picture{size.width(), size.height(), size.width(), size.height(), 2};
        const CursorReadout readout = ComputeCursorReadout(size.width() / 2.0, picture, shown, curves.span(), colours,
                                                           ReadoutForm::Measurement(), kLeast);
        ASSERT_GE(readout.pointIndex, 0);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterSurface pixels(painter, size, image.rect(), true, kLeast);
        DrawCursorReadout(pixels, readout, colours);
        const QRectF box(QPointF(readout.left, readout.top), QPointF(readout.right, readout.bottom));
        for (const DrawnText& t : pixels.drawnTexts()) {
            SCOPED_TRACE(t.text);
            EXPECT_GE(t.pixelHeight, kLeast - 1e-6);
            EXPECT_GE(t.pixelCharWidth, kLeast / 2.0 - 1e-6);
            EXPECT_TRUE(box.contains(t.box));
        }
        // Side by side the column is narrow but still shows the x value.
        EXPECT_FALSE(pixels.drawnTexts().empty());
    }
    // A window of the designed size draws the read-out as designed.
    const PictureGeometry designed{kDesignedPlot.width(), kDesignedPlot.height(), kDesignedPlot.width(),
                                   kDesignedPlot.height(), 2};
    const CursorReadout asDesigned = ComputeCursorReadout(300.0, designed, shown, curves.span(), colours);
    const CursorReadout onScreen =
        ComputeCursorReadout(300.0, designed, shown, curves.span(), colours, ReadoutForm::Measurement(), kLeast);
    EXPECT_EQ(onScreen.font, asDesigned.font);
    ASSERT_EQ(onScreen.texts.size(), asDesigned.texts.size());
    for (std::size_t i = 0; i < onScreen.texts.size(); ++i)
        EXPECT_EQ(onScreen.texts[i].topLeft, asDesigned.texts[i].topLeft);
}

} // namespace
