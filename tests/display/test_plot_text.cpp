// Plot text that stays readable and on the page: on screen a text keeps a
// least pixel height however small the plot (tiled windows), and grown
// texts that would lie on each other are left out; print and clipboard
// keep the picture's geometry, with every information line wrapped into
// the strip right of the plot instead of running off the page.

#include "display/GraphRenderer.h"
#include "display/PlotSurface.h"

#include "support/QtTestApp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_plot_text", ZylTest::AtExit::Delete);

using namespace Zyl;

// Rows of `image` holding any dark pixel.
int InkRows(const QImage& image)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
    return rows;
}

// The 1200 x 1200 screen window on a plot 1200 wide and 100 high, as a
// tile of four windows one above another: 30 units are 2.5 pixels.
QImage DrawOnATile(int minimumPixels, const std::vector<std::pair<QPoint, std::string>>& texts)
{
    QImage image(1200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PainterSurface surface(painter, QSize(1200, 1200), image.rect(), true, minimumPixels);
    for (const auto& [at, text] : texts)
        surface.drawText(at, text, kBlack, kFrameFont);
    return image;
}

TEST(PlotText, OnScreenATextKeepsItsLeastHeightAndThePictureItsScale)
{
    ASSERT_GT(RenderProfile::Screen().minimumTextPixels, 0);
    const std::vector<std::pair<QPoint, std::string>> one{{QPoint(500, 500), "-100"}};
    const int grown = InkRows(DrawOnATile(RenderProfile::Screen().minimumTextPixels, one));
    EXPECT_GE(grown, RenderProfile::Screen().minimumTextPixels * 6 / 10) << "digits of a readable height";
    EXPECT_LE(InkRows(DrawOnATile(RenderProfile::Picture().minimumTextPixels, one)), 3) << "the picture to scale";
    // A plot large enough draws its text to scale on screen too.
    QImage large(1200, 1200, QImage::Format_RGB32);
    large.fill(Qt::white);
    {
        QPainter painter(&large);
        PainterSurface surface(painter, QSize(1200, 1200), large.rect(), true, 10);
        surface.drawText(QPoint(500, 500), "-100", kBlack, kFrameFont);
    }
    QImage toScale(1200, 1200, QImage::Format_RGB32);
    toScale.fill(Qt::white);
    {
        QPainter painter(&toScale);
        PainterSurface surface(painter, QSize(1200, 1200), toScale.rect(), true, 0);
        surface.drawText(QPoint(500, 500), "-100", kBlack, kFrameFont);
    }
    EXPECT_EQ(large, toScale);
}

TEST(PlotText, AGrownTextOnAnotherIsLeftOut)
{
    const int least = RenderProfile::Screen().minimumTextPixels;
    // Two legend rows 35 units apart, and a caption far from both.
    const QImage both = DrawOnATile(least, {{QPoint(100, 5), "GateCurve"}, {QPoint(100, 40), "SoundCard"}});
    const QImage first = DrawOnATile(least, {{QPoint(100, 5), "GateCurve"}});
    EXPECT_EQ(both, first);
    const QImage apart = DrawOnATile(least, {{QPoint(100, 5), "GateCurve"}, {QPoint(100, 600), "SoundCard"}});
    EXPECT_NE(apart, first);
}

// Records the texts as drawn through a painter surface, measured as it
// measures them.
class MeasuredSurface final : public PlotSurface {
public:
    explicit MeasuredSurface(QPainter& painter) : m_surface(painter, QSize(1600, 1200), QRect(0, 0, 1600, 1200)) {}
    void drawLine(QPoint, QPoint, QRgb, LineStyle) override {}
    void drawPolyline(const std::vector<QPoint>&, QRgb) override {}
    void drawRectangle(int, int, int, int, QRgb, std::optional<QRgb>) override {}
    void drawText(QPoint topLeft, const std::string& text, QRgb colour, const TextFont& font) override
    {
        texts.push_back({topLeft, text, font});
        m_surface.drawText(topLeft, text, colour, font);
    }
    double textWidth(const std::string& text, const TextFont& font) const override
    {
        return m_surface.textWidth(text, font);
    }
    struct Text {
        QPoint at;
        std::string text;
        TextFont font;
    };
    std::vector<Text> texts;

private:
    PainterSurface m_surface;
};

std::string Words(const std::vector<std::string>& rows)
{
    std::string all;
    for (const std::string& r : rows)
        all += (all.empty() ? "" : " ") + r;
    return all;
}

TEST(PlotText, EveryInformationLineIsWhollyOnThePage)
{
    const std::string typed = "Living room, loudspeaker on the left stand 1.2 m from the wall, microphone at the "
                              "listening seat; curtains closed, door open, measured after the new absorbers";
    const struct {
        const char* name;
        int longLines;
    } cases[] = {{"one long line", 1}, {"every line long", 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderParameters params;
        params.profile = RenderProfile::Picture();
        for (int i = 0; i < 11; ++i)
            params.informationLines.push_back(i == 2 || i < c.longLines ? typed : "Line " + std::to_string(i));
        QImage page(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&page);
        MeasuredSurface surface(painter);
        GraphRenderer(surface, params).DrawInformationLines();

        std::vector<std::string> rows;
        for (const auto& t : surface.texts) {
            EXPECT_EQ(t.at.x(), 1210);
            EXPECT_LE(t.at.x() + surface.textWidth(t.text, t.font), 1600.0) << t.text;
            EXPECT_LE(t.at.y() + t.font.height, 1200) << t.text;
            rows.push_back(t.text);
        }
        // Nothing of the user's text is lost, nor any line.
        std::string expected;
        for (const std::string& line : params.informationLines)
            expected += (expected.empty() ? "" : " ") + line;
        EXPECT_EQ(Words(rows), expected);
        if (c.longLines == 1) {
            // The lines before the long one keep their places.
            EXPECT_EQ(surface.texts[0].at.y(), 220);
            EXPECT_EQ(surface.texts[1].at.y(), 270);
            EXPECT_EQ(surface.texts[1].font, kFrameFont);
        }
    }
}

} // namespace
