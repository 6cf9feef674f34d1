// The wrapping of an information line into the picture's strip: the same
// rows as the search over the rest of the line for each row gave, on texts
// of every shape, and a cost that grows with the line's length, not its square (a
// line of 75 KB, the rest of a foreign file read as a date, once kept
// print and copy busy for minutes).

#include "display/GraphRenderer.h"
#include "display/PlotSurface.h"

#include "support/QtTestApp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_wrap", ZylTest::AtExit::Delete);

using namespace Zyl;

// Characters of unequal widths, as a proportional font has them, and a
// count of the characters measured.
class UnevenSurface final : public PlotSurface {
public:
    void drawLine(QPoint, QPoint, QRgb, LineStyle) override {}
    void drawPolyline(const std::vector<QPoint>&, QRgb) override {}
    void drawRectangle(int, int, int, int, QRgb, std::optional<QRgb>) override {}
    void drawText(QPoint, const std::string&, QRgb, const TextFont&) override {}
    double textWidth(const std::string& text, const TextFont& font) const override
    {
        measured += text.size();
        double w = 0.0;
        for (const char c : text)
            w += font.width * (c == 'i' || c == ' ' ? 0.4 : c == 'W' ? 1.6 : 1.0);
        return w;
    }
    mutable std::size_t measured = 0;
};

// The rows as a search over the whole rest of the line finds them, for
// every row again: the wrapping as it was.
std::vector<std::string> ReferenceRows(const PlotSurface& surface, const std::string& text, const TextFont& font,
                                       double width)
{
    std::vector<std::string> rows;
    std::string rest = text;
    while (surface.textWidth(rest, font) > width) {
        std::size_t fits = 1;
        std::size_t over = rest.size();
        while (over - fits > 1) {
            const std::size_t mid = fits + (over - fits) / 2;
            if (surface.textWidth(rest.substr(0, mid), font) <= width)
                fits = mid;
            else
                over = mid;
        }
        const std::size_t blank = rest.rfind(' ', fits);
        const std::size_t cut = blank != std::string::npos && blank > 0 ? blank : fits;
        std::string row = rest.substr(0, cut);
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        rows.push_back(row);
        rest.erase(0, cut);
        while (!rest.empty() && rest.front() == ' ')
            rest.erase(0, 1);
    }
    rows.push_back(rest);
    return rows;
}

const std::vector<std::string>& ShortTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t = {
            "",
            " ",
            "short",
            "File: C:\\Rooms\\Living room\\NewTest_ 3.LF.zyl",
            "Aperature =  30 ms",
            "a row of words that goes on well past the strip beside the plot, and on",
            "   leading blanks and    blanks   between    words    that   go   on   and   on",
            "Wordwithoutanyblankthatismuchlongerthanonerowofthestripcanhold and then words",
            "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"
            "i",
            "ends in blanks past the strip's edge                                         ",
        };
        std::mt19937 rng(49);
        const std::string alphabet = "abc iW.";
        for (int n = 0; n < 40; ++n) {
            std::string s(rng() % 200, ' ');
            for (char& c : s)
                c = alphabet[rng() % alphabet.size()];
            t.push_back(s);
        }
        return t;
    }();
    return texts;
}

TEST(WrapToWidth, GivesTheRowsItGaveBefore)
{
    const TextFont font = kFrameFont;
    UnevenSurface uneven;
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    PainterSurface real(painter, QSize(1600, 1200), image.rect(), true);
    for (const PlotSurface* surface :
         {static_cast<const PlotSurface*>(&uneven), static_cast<const PlotSurface*>(&real)})
        for (const double width : {5.0, 95.0, 380.0})
            for (const std::string& text : ShortTexts()) {
                SCOPED_TRACE(text + " in " + std::to_string(width));
                EXPECT_EQ(WrapToWidth(*surface, text, font, width), ReferenceRows(*surface, text, font, width));
            }
}

// A line of 75 KB: every row fits the strip (one that cannot fit even one
// character is that character), no text is lost but the blanks at the
// cuts, and the characters measured are a small multiple of the line's,
// where measuring the rest of the line for each row would take some
// seventy million.
TEST(WrapToWidth, ALongLineCostsInProportionToItsLength)
{
    std::string line;
    std::mt19937 rng(75);
    while (line.size() < 75000) {
        line += std::string(1 + rng() % 12, static_cast<char>('a' + rng() % 26));
        line += ' ';
    }
    line.pop_back();
    const TextFont font = kFrameFont;
    const double width = 380.0;
    UnevenSurface surface;
    const std::vector<std::string> rows = WrapToWidth(surface, line, font, width);
    EXPECT_LT(surface.measured, 20 * line.size());
    ASSERT_GT(rows.size(), 1000u);
    std::string joined;
    for (const std::string& row : rows) {
        EXPECT_TRUE(row.size() == 1 || surface.textWidth(row, font) <= width) << row;
        EXPECT_FALSE(row.empty());
        joined += (joined.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(joined, line);
    // The first rows alone, as the picture asks for them while it looks
    // for a size at which every line fits the page.
    surface.measured = 0;
    EXPECT_EQ(WrapToWidth(surface, line, font, width, 3), std::vector<std::string>(rows.begin(), rows.begin() + 3));
    EXPECT_LT(surface.measured, 20u * 3 * 40);
    EXPECT_TRUE(WrapToWidth(surface, line, font, width, 0).empty());

    // One word of 75 KB, cut where it must.
    const std::string word(75000, 'W');
    surface.measured = 0;
    const std::vector<std::string> pieces = WrapToWidth(surface, word, font, width);
    EXPECT_LT(surface.measured, 20 * word.size());
    EXPECT_EQ(pieces.size(), (word.size() + 22) / 23); // 23 of 16 units in 380
    EXPECT_EQ(pieces.front(), std::string(23, 'W'));
}

} // namespace
