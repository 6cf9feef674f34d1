/*
 * Tests for the graph renderer, mostly run against a recording surface that keeps each drawn line,
 * polyline, rectangle and text with its points, colours, style and font, so positions and counts
 * can be checked exactly. A Scene loads one view's scale into a shown record, fills the render
 * parameters and curve slots, then draws through GraphRenderer::DrawView. Its helpers pick out x
 * labels, x ticks and full-height vertical lines by comparing positions with the plot edges after
 * the draw. Further tests cover the repaint choice, which reads and resets shared values in
 * Module1, and a GraphCanvas widget grabbed at two sizes.
 */
#include "document/Axes.h"
#include "ui/GraphCanvas.h"
#include "display/GraphRenderer.h"
#include "display/PlotSurface.h"
#include "display/RepaintState.h"
#include "document/CurveRecord.h"
#include "document/Module1State.h"
#include "document/Numbers.h"

#include <gtest/gtest.h>

#include "support/QtTestApp.h"
#include "support/Grab.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Zyl;
using Kind = RecordingSurface::Kind;
using Item = RecordingSurface::Item;

// Calls QtTestApp::Install during static initialisation, so it runs before any test; the pointer
// is kept only to force that call.
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_renderer", ZylTest::AtExit::Delete);

// The widget test calls this before it creates a GraphCanvas.
QApplication& app()
{
    return ZylTest::QtTestApp::App();
}

// One view of a fresh window, drawn on a recording surface.
struct Scene {
    // Every view's record, filled by SetUpGraphics; only the record for the constructor's view
    // code is loaded into shown.
    ViewRecordArray views{};
    // The record the renderer draws from; its plot edges are read after draw() to classify the
    // recorded items.
    ViewRecord shown{};
    // Slot 0 is the header, holding CurveCount and the gate fields; slots 1 to 10 hold curves, as
    // the legend test shows: a count of 40 is bounded to 10.
    ShownCurveSet curves;
    RenderParameters params;
    // Collects every item drawn; itemsOf filters them by kind and findText finds a text by its
    // exact string.
    RecordingSurface surface;

    // The order matters: SetUpGraphics fills all records first, and LoadViewScale then copies the
    // chosen view's scale into shown. params takes the profile, the default colours and the view
    // code.
    explicit Scene(int viewCode, RenderProfile profile = RenderProfile::Screen())
    {
        SetUpGraphics(views, shown, RT60Mode);
        LoadViewScale(views[static_cast<std::size_t>(ViewRecordIndex(viewCode))], shown);
        params.profile = std::move(profile);
        params.colours = DefaultColourTable();
        params.graphShown = viewCode;
    }
    // Overrides the x limits after the view's scale has been loaded. logX 0 is linear and -1 is
    // logarithmic; the tests show that 1 draws no x axis.
    void setX(std::int16_t logX, std::int32_t lower, std::int32_t upper)
    {
        shown.LogX = logX;
        shown.LowerX = lower;
        shown.UpperX = upper;
    }
    // Curve `slot` titled `title`, with `n` points from `x(i)`, `level(i)`.
    template <class FX, class FL>
    CurveRecord& addCurve(int slot, const std::string& title, int n, FX x, FL level)
    {
        // Writes straight into the slot's record; the renderer draws a curve only when Slot equals
        // its index, so setting Slot here is what makes it drawn.
        CurveRecord& c = curves[static_cast<std::size_t>(slot)];
        c.Slot = slot;
        c.Title = title;
        c.PointCount = n;
        for (int i = 0; i < n; ++i) {
            c.X[static_cast<std::size_t>(i)] = static_cast<float>(x(i));
            c.Level[static_cast<std::size_t>(i)] = static_cast<float>(level(i));
        }
        // Raises the header count to at least this slot, so the legend lists it; the count is
        // never lowered here.
        curves[0].CurveCount = std::max(curves[0].CurveCount, slot);
        return c;
    }
    // A new renderer is built on each call, but the surface stays the same, so a second draw would
    // add to the items already recorded.
    void draw()
    {
        GraphRenderer renderer(surface, params);
        renderer.DrawView(shown, curves.span());
    }
    std::vector<Item> texts() const { return surface.itemsOf(Kind::Text); }
    std::vector<Item> lines() const { return surface.itemsOf(Kind::Line); }

    // Labels below the plot (the x axis), in drawing order.
    std::vector<std::string> xLabels() const
    {
        // Any text whose top is PlotBottom + 20 counts, so other tests that look for y labels must
        // exclude that row.
        std::vector<std::string> out;
        for (const Item& t : texts())
            if (t.points[0].y() == shown.PlotBottom + 20)
                out.push_back(t.text);
        return out;
    }
    // x of the x-axis ticks (PlotBottom + 5 .. + 15).
    std::vector<int> xTicks() const
    {
        // Only lines drawn downward from PlotBottom + 5 to PlotBottom + 15 count as ticks; grid
        // lines never match.
        std::vector<int> out;
        for (const Item& l : lines())
            if (l.points[0].y() == shown.PlotBottom + 5 && l.points[1].y() == shown.PlotBottom + 15)
                out.push_back(l.points[0].x());
        return out;
    }
    // Vertical grid lines without a tick (the 2..9 lines of a log axis).
    std::vector<Item> verticalLines() const
    {
        // Keeps vertical lines that run exactly from PlotTop to PlotBottom, which covers decade
        // lines, minor lines and the closing line.
        std::vector<Item> out;
        for (const Item& l : lines())
            if (l.points[0].x() == l.points[1].x() && l.points[0].y() == shown.PlotTop &&
                l.points[1].y() == shown.PlotBottom)
                out.push_back(l);
        return out;
    }
};

// Formats the expected labels with the renderer's own NumberText; the " 70" and " 20" searched for
// elsewhere show that positive numbers get a leading space.
std::vector<std::string> texts(std::initializer_list<int> values)
{
    std::vector<std::string> out;
    for (int v : values)
        out.push_back(NumberText(static_cast<std::int32_t>(v)));
    return out;
}

// ---- x axis ---------------------------------------------------------------

struct XAxisCase {
    const char* name;
    std::int16_t logX;
    std::int32_t lower, upper;
    std::vector<std::string> labels;
};

TEST(RendererXAxis, LabelsFollowTheTickWalk)
{
    // Linear cases step by a fifth of the span, rounded, and the upper limit always closes the
    // row. For example, 22 / 5 = 4.4 gives a step of 4 from -2: -2, 2, 6, 10, 14, 18, then 20. For
    // 0..2001, 400.2 gives a step of 400. Log cases label each power of ten times the lower limit
    // that lies inside, then the upper limit.
    const XAxisCase cases[] = {
        {"impulse default", 0, -2, 20, texts({-2, 2, 6, 10, 14, 18, 20})},
        {"energy-time default", 0, -50, 50, texts({-50, -30, -10, 10, 30, 50})},
        {"linear 20..20000", 0, 20, 20000, texts({20, 4016, 8012, 12008, 16004, 20000})},
        {"low frequency", 0, 20, 200, texts({20, 56, 92, 128, 164, 200})},
        // 2000 maps to 1049.525, rounds onto the right edge and is left out.
        {"tick rounding onto the edge", 0, 0, 2001, texts({0, 400, 800, 1200, 1600, 2001})},
        {"log 20..20000", -1, 20, 20000, texts({20, 200, 2000, 20000})},
        {"log 20..15000", -1, 20, 15000, texts({20, 200, 2000, 15000})},
        {"log 2..200", -1, 2, 200, texts({2, 20, 200})},
    };
    // A fresh scene for each case, so no items carry over between cases.
    for (const XAxisCase& c : cases) {
        Scene s(LinearView);
        s.setX(c.logX, c.lower, c.upper);
        s.draw();
        EXPECT_EQ(s.xLabels(), c.labels) << c.name;
        // One tick for each label, the closing upper limit included.
        EXPECT_EQ(s.xTicks().size(), c.labels.size()) << c.name;
    }
}

TEST(RendererXAxis, TickAndLabelPlaces)
{
    // The impulse view keeps its default -2..20 ms scale.
    Scene s(ImpulseView);
    s.draw();
    // -2..20 over 100..1050: x(v) = 100 + 950 (v + 2) / 22.
    std::vector<int> expected;
    for (int v : {-2, 2, 6, 10, 14, 18})
        expected.push_back(RoundHalfEven(100.0 + 950.0 * (v + 2) / 22.0));
    expected.push_back(1050); // 20 stands on the right edge
    EXPECT_EQ(s.xTicks(), expected);

    // Labels centred by 10 units a character.
    std::vector<QPoint> places;
    // The label row of this view lies at y 1120.
    for (const Item& t : s.texts())
        if (t.points[0].y() == 1120)
            places.push_back(t.points[0]);
    // Six labels from the tick walk, -2 to 18, and then the closing 20.
    ASSERT_EQ(places.size(), 7u);
    EXPECT_EQ(places.front(), QPoint(100 - 10, 1120)); // "-2"
    EXPECT_EQ(places.back(), QPoint(1050 - 15, 1120)); // " 20"
}

TEST(RendererXAxis, LogMinorLinesAndTheirPens)
{
    // The fractional-octave view defaults to a log axis over 20..20000.
    Scene screen(FractionalOctaveView);
    screen.draw();
    // Three decades of 20: labelled 20, 200, 2000 one unit left of their
    // place, 8 minor lines each, and the closing line at 20000.
    const std::vector<Item> vertical = screen.verticalLines();
    // For example, 3 decade lines + 24 minor lines + 1 closing line at 20000 gives 28.
    EXPECT_EQ(vertical.size(), 3u + 24u + 1u);
    for (const Item& l : vertical)
        EXPECT_EQ(l.style, LineStyle::Solid);
    // The first tick is one unit left of the plot's left edge at 100.
    EXPECT_EQ(screen.xTicks().front(), 99);
    EXPECT_EQ(screen.xTicks().back(), 1050);

    // With 20..10000 the minor lines 12000..18000 fall right of the plot.
    Scene narrow(FractionalOctaveView);
    narrow.setX(-1, 20, 10000);
    narrow.draw();
    // Minor lines right of PlotRight are still drawn, and so still recorded; this counts how many
    // there are. Over the 2000 decade the minor lines run from 4000 to 18000, and 12000, 14000,
    // 16000 and 18000 pass the upper limit of 10000, which makes 4.
    int beyond = 0;
    for (const Item& l : narrow.verticalLines())
        beyond += l.points[0].x() > narrow.shown.PlotRight ? 1 : 0;
    EXPECT_EQ(beyond, 4);

    // The picture draws the minor lines dotted, and the closing line with
    // its tick in the pen left selected by the last of them.
    Scene picture(FractionalOctaveView, RenderProfile::Picture());
    picture.setX(-1, 20, 15000);
    picture.draw();
    int dotted = 0;
    for (const Item& l : picture.verticalLines())
        dotted += l.style == LineStyle::Dot ? 1 : 0;
    // 24 minor lines plus the closing line at 15000 are dotted; the three decade lines are not.
    EXPECT_EQ(dotted, 24 + 1);
    // The closing label carries the leading space that NumberText gives positive numbers.
    const Item* closing = picture.surface.findText(" 15000");
    ASSERT_NE(closing, nullptr);
}

// ---- y axis, captions, background -------------------------------------------

TEST(RendererFrame, YLabelsAndGrid)
{
    Scene s(LinearView); // 70..100 dB
    s.draw();
    std::vector<std::string> labels;
    std::vector<int> grid;
    // A y label lies more than 10 units left of the plot, is not in the x-label row, and uses an
    // unrotated font; the rotated y caption has angle 900.
    for (const Item& t : s.texts())
        if (t.points[0].x() < s.shown.PlotLeft - 10 && t.points[0].y() != s.shown.PlotBottom + 20 && t.font.angle == 0)
            labels.push_back(t.text);
    for (const Item& l : s.lines())
        if (l.points[0].y() == l.points[1].y() && l.points[0].x() == s.shown.PlotLeft &&
            l.points[1].x() == s.shown.PlotRight)
            grid.push_back(l.points[0].y());
    // A span of 30 dB in ten steps of 3 gives 11 labels. The matching grid runs from 1100 up to
    // 100, 100 units apart.
    EXPECT_EQ(labels, texts({70, 73, 76, 79, 82, 85, 88, 91, 94, 97, 100}));
    ASSERT_EQ(grid.size(), 11u);
    EXPECT_EQ(grid.front(), 1100);
    EXPECT_EQ(grid.back(), 100);
    const Item* seventy = s.surface.findText(" 70");
    ASSERT_NE(seventy, nullptr);
    // The label's top sits 15 units above its grid line at 1100, left of the plot edge.
    EXPECT_EQ(seventy->points[0], QPoint(100 - 19 - 36, 1100 - 15));
    EXPECT_EQ(seventy->colour, kBlack);
}

TEST(RendererFrame, CaptionsAndTitleByProfile)
{
    struct Case {
        RenderProfile profile;
        int captionY, titleY;
    };
    RenderProfile picture = RenderProfile::Picture();
    // A caption is set so the picture has one to draw; it appears exactly when the profile's
    // whiteBackground is set.
    picture.webCaption = "zyl.example";
    const Case cases[] = {{RenderProfile::Screen(), 1150, 65}, {picture, 1160, 70}};
    for (const Case& c : cases) {
        Scene s(ImpulseView, c.profile);
        s.draw();
        const Item* x = s.surface.findText("Time (ms)");
        const Item* title = s.surface.findText("Impulse Response");
        const Item* y = s.surface.findText("Level (%)");
        ASSERT_TRUE(x && title && y);
        // Captions are centred at 10 units a character. "Time (ms)" has 9 characters, so (950 -
        // 90) / 2 + 100 = 530. The title's 16 characters give 160.
        EXPECT_EQ(x->points[0], QPoint((950 - 90) / 2 + 100, c.captionY));
        EXPECT_EQ(title->points[0], QPoint((950 - 160) / 2 + 100, c.titleY));
        // The rotated "Level (%)" is 90 units long; the centre of 100..1100 is 600, and half its
        // length added gives 645.
        EXPECT_EQ(y->points[0], QPoint(10, 600 + 45));
        EXPECT_EQ(y->font.angle, 900);
        EXPECT_EQ(s.surface.findText("zyl.example") != nullptr, c.profile.whiteBackground);
    }
    // The reverberation view's plot starts at 150.
    Scene rt(ReverberationView);
    rt.draw();
    const Item* rtTitle = rt.surface.findText("Reverberation Time");
    ASSERT_NE(rtTitle, nullptr);
    // "Reverberation Time" has 18 characters, so 180 units, centred on a plot 900 wide that starts
    // at 150.
    EXPECT_EQ(rtTitle->points[0].x(), (900 - 180) / 2 + 150);
}

TEST(RendererFrame, BackgroundOnlyOnFullFrame)
{
    Scene s(LinearView);
    // Entry 1 colours the background.
    s.params.colours[1] = Rgb(10, 20, 30);
    s.params.colours[2] = Rgb(200, 0, 0); // the grid face is never drawn
    s.draw();
    const std::vector<Item> rects = s.surface.itemsOf(Kind::Rectangle);
    // On screen a single rectangle covers the whole 1200 x 1200 window in the background colour.
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].colour, qRgb(10, 20, 30));
    EXPECT_EQ(rects[0].points[1], QPoint(1200, 1200));
    // Frame and grid lines are black, whatever entry 2 holds.
    for (const Item& l : s.lines())
        EXPECT_EQ(l.colour, kBlack);

    // Redrawing only the frame, onto a fresh surface, draws no background rectangle but exactly as
    // many lines as the full draw.
    RecordingSurface again;
    GraphRenderer redraw(again, s.params);
    redraw.RedrawGraphFrame(s.shown);
    EXPECT_TRUE(again.itemsOf(Kind::Rectangle).empty());
    EXPECT_EQ(again.itemsOf(Kind::Line).size(), s.lines().size());

    Scene picture(LinearView, RenderProfile::Picture());
    picture.draw();
    const std::vector<Item> pictureRects = picture.surface.itemsOf(Kind::Rectangle);
    // The picture draws a white page first, then the plot frame with a black outline, one unit
    // past the right and bottom edges at 1050 and 1100.
    ASSERT_EQ(pictureRects.size(), 2u);
    EXPECT_EQ(pictureRects[0].colour, kWhite);
    EXPECT_EQ(pictureRects[1].points[0], QPoint(100, 100));
    EXPECT_EQ(pictureRects[1].points[1], QPoint(1051, 1101));
    EXPECT_EQ(pictureRects[1].outline, kBlack);
}

TEST(RendererFrame, DegenerateRecordsEnd)
{
    struct Case {
        std::int16_t logX;
        std::int32_t lowerX, upperX, lowerY, upperY;
    };
    // Each case makes an axis step impossible or nearly so: a zero step, zero span, a log axis
    // from zero or below it, and the extreme int32 limits.
    const Case cases[] = {
        {0, 5, 7, 70, 100},      // span 2: the rounded step would be 0
        {0, 5, 5, 70, 100},      // equal x limits
        {-1, 0, 20000, 70, 100}, // log axis from 0
        {-1, -50, -10, 70, 100}, // log axis below 0
        {0, 20, 20000, 80, 80},  // equal y limits
        {0, -2147483647, 2147483647, -2147483647, 2147483647},
    };
    for (const RenderProfile& profile : {RenderProfile::Screen(), RenderProfile::Picture()}) {
        for (const Case& c : cases) {
            Scene s(LinearView, profile);
            s.setX(c.logX, c.lowerX, c.upperX);
            s.shown.LowerY = c.lowerY;
            s.shown.UpperY = c.upperY;
            // 1001 points with x from -500 to 500 and levels from 0 to 49, so the curve crosses
            // every degenerate range.
            s.addCurve(
                1, "c", 1001, [](int i) { return i - 500; }, [](int i) { return i % 50; });
            s.draw();
            // Each draw must end with fewer than 400 recorded items, both on screen and in the
            // picture.
            EXPECT_LT(s.surface.items().size(), 400u);
        }
    }
}

TEST(RendererFrame, UnknownAxisKindDrawsNoXAxisAndNoCurves)
{
    Scene s(LinearView);
    // Neither 0 (linear) nor -1 (log).
    s.shown.LogX = 1;
    s.addCurve(
        1, "Curve one", 10, [](int i) { return 100 * i; }, [](int) { return 80; });
    s.draw();
    // Without an x mapping there are no x ticks and no curves, but the y labels, the title and the
    // legend are still drawn.
    EXPECT_TRUE(s.xTicks().empty());
    EXPECT_TRUE(s.surface.itemsOf(Kind::Polyline).empty());
    EXPECT_NE(s.surface.findText(" 70"), nullptr);
    EXPECT_NE(s.surface.findText("Linear Frequency Response"), nullptr);
    EXPECT_NE(s.surface.findText("Curve one"), nullptr);
}

// ---- curves -------------------------------------------------------------------

TEST(RendererCurves, ClippedToThePlot)
{
    Scene s(ImpulseView); // -2..20 ms, -100..100 %
    // Levels far above the top, x from -5 to 25 ms in steps of 0.5.
    s.addCurve(
        1, "Impulse", 61, [](int i) { return -5.0 + 0.5 * i; }, [](int) { return 500.0; });
    s.draw();
    const std::vector<Item> polylines = s.surface.itemsOf(Kind::Polyline);
    ASSERT_EQ(polylines.size(), 1u);
    const std::vector<QPoint>& p = polylines[0].points;
    // The pen starts at -2 ms (the first point at the left edge), then
    // every point up to 20 ms; 20.5 .. 25 are skipped.
    EXPECT_EQ(p.front(), QPoint(100, 100));
    EXPECT_EQ(p.back(), QPoint(1050, 100));
    // From -2 to 20 in steps of 0.5 gives 44 intervals, so 45 points; all of them are clamped to
    // the top edge at y 100.
    EXPECT_EQ(p.size(), 45u);
    for (const QPoint& q : p)
        EXPECT_EQ(q.y(), 100);
    // Slot k takes colour table entry k + 2, so slot 1 uses entry 3.
    EXPECT_EQ(polylines[0].colour, TableColour(s.params.colours[3]));
}

TEST(RendererCurves, NeverReadPastTheLastPoint)
{
    Scene s(ImpulseView);
    // Three points left of the plot; what lies behind them in the arrays
    // is stale and inside the plot, and must not start a line.
    CurveRecord& c = s.addCurve(
        1, "left", 3, [](int i) { return -10 + i; }, [](int) { return 0; });
    // Stale data past PointCount, inside the plot; it is only read if the renderer reads past the
    // last point.
    for (std::size_t i = 3; i < 10; ++i)
        c.X[i] = 5.0f;
    // A full curve of 1001 points ending exactly at the right edge.
    s.addCurve(
        2, "full", 1001, [](int i) { return -2.0 + 22.0 * i / 1000.0; }, [](int) { return 0; });
    s.draw();
    const std::vector<Item> polylines = s.surface.itemsOf(Kind::Polyline);
    // The "left" curve lies wholly left of -2 ms, so it yields no polyline; the only one is slot
    // 2's, in entry 4.
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polylines[0].colour, TableColour(s.params.colours[4]));
    EXPECT_EQ(polylines[0].points.size(), 1001u);
    // Its last point at 20 ms lands exactly on the right edge at 1050.
    EXPECT_EQ(polylines[0].points.back().x(), 1050);
}

// Every slot 1..10 whose record has Slot equal to its index is drawn; the
// header's count decides the legend only.
TEST(RendererCurves, DrawnBySlotNotByCount)
{
    struct Case {
        const char* name;
        std::int32_t headerCount;
        std::vector<int> filled;    // slots given a curve
        std::vector<int> wrongSlot; // of those, records whose Slot is not their index
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {"beyond the count", 1, {1, 2, 3}, {}, {1, 2, 3}},
        {"count zero, slot ten", 0, {10}, {}, {10}},
        {"a gap by Slot", 3, {1, 2, 3}, {2}, {1, 3}},
        {"count past ten", 40, {1, 10}, {}, {1, 10}},
    };
    for (const Case& c : cases) {
        Scene s(ImpulseView);
        // Sets entry slot + 2 to the slot number, so each polyline's colour names its slot.
        for (int slot = 1; slot <= 10; ++slot) // a colour of its own for each slot
            s.params.colours[static_cast<std::size_t>(slot + 2)] = slot;
        for (int slot : c.filled)
            s.addCurve(
                slot, "c" + std::to_string(slot), 3, [](int i) { return i; }, [](int) { return 0; });
        // Zeroing Slot in a filled record makes it fail the Slot == index check.
        for (int slot : c.wrongSlot)
            s.curves[static_cast<std::size_t>(slot)].Slot = 0;
        // Overrides the count that addCurve raised, so the header count can be tested on its own.
        s.curves[0].CurveCount = c.headerCount;
        s.draw();
        std::vector<int> drawn;
        // Maps each polyline back to its slot through its colour.
        for (const Item& p : s.surface.itemsOf(Kind::Polyline))
            for (int slot = 1; slot <= 10; ++slot)
                if (p.colour == TableColour(s.params.colours[static_cast<std::size_t>(slot + 2)]))
                    drawn.push_back(slot);
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

TEST(RendererCurves, LogAxisLiftsLeadingZerosToOne)
{
    Scene s(FractionalOctaveView);
    s.addCurve(
        1, "Log", 5, [](int i) { return i == 0 ? 0.0 : 10.0 * i; }, [](int) { return 80; });
    s.curves[1].X[1] = 0.5f;
    s.draw();
    // Drawing rewrites the caller's curve in place: leading values below 1 become 1, and 20
    // onwards stay as they were.
    EXPECT_EQ(s.curves[1].X[0], 1.0f);
    EXPECT_EQ(s.curves[1].X[1], 1.0f);
    EXPECT_EQ(s.curves[1].X[2], 20.0f);

    // The same lift without drawing, for the export copy.
    Scene prepared(FractionalOctaveView);
    prepared.addCurve(
        1, "Log", 3, [](int i) { return i == 0 ? 0.0 : 30.0 * i; }, [](int) { return 80; });
    // Does the same lift and sets the x mapping without drawing, so an exported copy matches what
    // the screen shows.
    PrepareViewForDrawing(prepared.shown, prepared.curves.span());
    EXPECT_EQ(prepared.curves[1].X[0], 1.0f);
    EXPECT_NE(prepared.shown.XScale, 0.0f);
}

// ---- legend -----------------------------------------------------------------

TEST(RendererLegend, RowsColumnsAndColours)
{
    Scene s(LinearView);
    // Zero points, so only the legend titles are drawn.
    for (int i = 1; i <= 9; ++i)
        s.addCurve(
            i, "Curve " + std::to_string(i), 0, [](int) { return 0; }, [](int) { return 0; });
    s.curves[2].Slot = 0; // not drawn, but its title is written
    s.draw();
    struct Expect {
        int curve;
        QPoint at;
    };
    // Curve k goes in column (k - 1) / 2, at x = 100 + 200 * column, with odd curves at y 5 and
    // even ones at y 40. Curve 9 is in column 4, at 900.
    for (const Expect& e : {Expect{1, {100, 5}}, Expect{2, {100, 40}}, Expect{3, {300, 5}}, Expect{9, {900, 5}}}) {
        const Item* t = s.surface.findText("Curve " + std::to_string(e.curve));
        ASSERT_NE(t, nullptr) << e.curve;
        EXPECT_EQ(t->points[0], e.at) << e.curve;
        // A title takes the colour of its slot's entry even when the curve itself is not drawn.
        EXPECT_EQ(t->colour, TableColour(s.params.colours[static_cast<std::size_t>(e.curve + 2)])) << e.curve;
    }

    Scene picture(LinearView, RenderProfile::Picture());
    picture.addCurve(
        1, "One", 0, [](int) { return 0; }, [](int) { return 0; });
    picture.addCurve(
        2, "Two", 0, [](int) { return 0; }, [](int) { return 0; });
    picture.draw();
    const Item* two = picture.surface.findText("Two");
    ASSERT_NE(two, nullptr);
    // In the picture the second row sits at y 35, in a font 25 high.
    EXPECT_EQ(two->points[0], QPoint(100, 35));
    EXPECT_EQ(two->font.height, 25);
}

TEST(RendererLegend, CountBoundedBySet)
{
    // A header claiming more curves than the set holds.
    ShownCurveSet shown;
    shown[0].CurveCount = 40;
    for (std::size_t i = 1; i < shown.size(); ++i)
        shown[i].Title = "T" + std::to_string(i);
    CurveSet<5> small;
    small[0].CurveCount = 8;
    for (std::size_t i = 1; i < small.size(); ++i)
        small[i].Title = "S" + std::to_string(i);
    // The count is bounded by the set's size less the header, and negative counts give 0. For
    // example, 40 with 11 records gives 10, 8 with 5 records gives 4, and -3 gives 0.
    EXPECT_EQ(UsedCurveCount(shown.span()), 10);
    EXPECT_EQ(UsedCurveCount(small.span()), 4);
    small[0].CurveCount = -3;
    EXPECT_EQ(UsedCurveCount(small.span()), 0);

    RenderParameters params;
    params.colours = DefaultColourTable();
    RecordingSurface surface;
    GraphRenderer renderer(surface, params);
    // DrawLegend on its own writes the bounded count of titles, here 10 out of a claimed 40.
    renderer.DrawLegend(shown.span());
    int titles = 0;
    for (const Item& t : surface.itemsOf(Kind::Text))
        titles += t.text[0] == 'T' ? 1 : 0;
    EXPECT_EQ(titles, 10);
}

TEST(RendererLegend, GateTextByView)
{
    struct Case {
        int view;
        std::int32_t psyc;
        bool picture;
        const char* windowLine; // nullptr: no gate text
    };
    // The gate text appears for the impulse, linear, fractional-octave and cumulative-decay views,
    // but not in the fractional-octave view when psyc is on, nor for reverberation or energy-time.
    // Only the linear view's picture prefixes "Gate".
    const Case cases[] = {
        {ImpulseView, 0, false, "Window:Hanning"},
        {LinearView, 0, false, "Window:Hanning"},
        {FractionalOctaveView, 0, false, "Window:Hanning"},
        {FractionalOctaveView, 1, false, nullptr},
        {ReverberationView, 0, false, nullptr},
        {EnergyTimeView, 0, false, nullptr},
        {CumulativeDecayView, 0, false, "Window:Hanning"},
        {LinearView, 0, true, "Gate Window:Hanning"},
        {FractionalOctaveView, 0, true, "Window:Hanning"},
        {FractionalOctaveView, 1, true, nullptr},
        {EnergyTimeView, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        Scene s(c.view, c.picture ? RenderProfile::Picture() : RenderProfile::Screen());
        s.params.psycOnOff = c.psyc;
        s.curves[0].GateWindow = "Hanning";
        s.curves[0].GateTime = 5.0f;
        s.draw();
        const Item* window = c.windowLine ? s.surface.findText(c.windowLine) : nullptr;
        // GateTime 5.0 is written as a whole number of milliseconds.
        const Item* time = s.surface.findText("Gate Time: 5 ms");
        if (c.windowLine) {
            ASSERT_NE(window, nullptr) << c.view;
            ASSERT_NE(time, nullptr) << c.view;
            // The gate lines are 30 units apart, from (900, 30).
            EXPECT_EQ(window->points[0], QPoint(900, 30));
            EXPECT_EQ(time->points[0], QPoint(900, 60));
            EXPECT_EQ(time->colour, kBlack);
        } else {
            EXPECT_EQ(time, nullptr) << c.view << " psyc " << c.psyc;
        }
    }
}

TEST(RendererPicture, InformationLinesOnlyInThePicture)
{
    // Eleven lines, "Info 0" to "Info 10", drawn in both profiles.
    for (bool picture : {false, true}) {
        Scene s(LinearView, picture ? RenderProfile::Picture() : RenderProfile::Screen());
        for (int i = 0; i <= 10; ++i)
            s.params.informationLines.push_back("Info " + std::to_string(i));
        s.draw();
        const Item* last = s.surface.findText("Info 10");
        EXPECT_EQ(last != nullptr, picture);
        if (last) {
            // The strip starts at x 1210; the eleventh line's top is at 720.
            EXPECT_EQ(last->points[0], QPoint(1210, 720));
        }
    }
}

TEST(RendererPicture, PainterTargetKeepsTheInformationStrip)
{
    Scene s(LinearView, RenderProfile::Picture());
    s.addCurve(
        1, "Curve", 100, [](int i) { return 20 + 200 * i; }, [](int) { return 85; });
    QImage image(800, 600, QImage::Format_RGB32);
    // A colour the renderer does not use here, so untouched pixels can be told apart.
    image.fill(qRgb(1, 2, 3));
    {
        QPainter painter(&image);
        // Maps the 1600 x 1200 unit page onto an 800 x 600 image.
        PainterSurface surface(painter, QSize(1600, 1200), image.rect(), true);
        GraphRenderer renderer(surface, s.params);
        renderer.DrawView(s.shown, s.curves.span());
    }
    // 1600 x 1200 onto 800 x 600: half a pixel per unit.
    EXPECT_EQ(image.pixel(20, 20) & 0xffffff, 0xffffffu);  // the white square
    // Pixel 700 is unit 1400, right of the 1200-unit page, and keeps the fill colour.
    EXPECT_EQ(image.pixel(700, 20) & 0xffffff, 0x010203u); // the strip right of 1200
    // Pixel (300, 50) is unit (600, 100), on the top edge of the plot frame.
    EXPECT_EQ(image.pixel(300, 50) & 0xffffff, 0x000000u); // the plot frame's top edge
}

// ---- repaint choice ---------------------------------------------------------

TEST(RepaintChoice, SharedValuesDecideFullOrFrameOnly)
{
    ColourTableArray colours = DefaultColourTable();
    std::int32_t pendingA = 0;
    std::int32_t pendingB = 0;
    // A shared flag in Module1, read and reset by whichever window asks first; that is why the
    // result depends on the order of the calls.
    Module1::ColoursChanged = 1;
    // The first window after a colour change repaints fully, the second
    // finds the values already reset.
    EXPECT_EQ(TakePaintChoice(LinearView, false, false, pendingA, colours), PaintChoice::Full);
    EXPECT_EQ(TakePaintChoice(LinearView, false, false, pendingB, colours), PaintChoice::FrameOnly);
    // A background colour that differs from Module1::LastBackColour forces a full repaint, and the
    // new colour is stored there.
    colours[1] = Rgb(1, 2, 3);
    EXPECT_EQ(TakePaintChoice(LinearView, false, false, pendingA, colours), PaintChoice::Full);
    EXPECT_EQ(Module1::LastBackColour, colours[1]);
    // The window's own pending flag also forces a full repaint, and the call resets it.
    pendingA = 1;
    EXPECT_EQ(TakePaintChoice(ImpulseView, false, false, pendingA, colours), PaintChoice::Full);
    EXPECT_EQ(pendingA, 0);
    // A moving cursor skips the drawing but the values are still taken.
    colours[2] = Rgb(9, 9, 9);
    pendingA = 1;
    // The first bool set gives Skip, yet the pending flag is consumed all the same, so the next
    // call finds nothing pending and returns FrameOnly.
    EXPECT_EQ(TakePaintChoice(LinearView, true, false, pendingA, colours), PaintChoice::Skip);
    EXPECT_EQ(pendingA, 0);
    EXPECT_EQ(TakePaintChoice(LinearView, false, false, pendingA, colours), PaintChoice::FrameOnly);
    // Both waterfall views return Waterfall whatever the two bools are.
    EXPECT_EQ(TakePaintChoice(HighFrequencyWaterfallView, true, true, pendingA, colours), PaintChoice::Waterfall);
    EXPECT_EQ(TakePaintChoice(LowFrequencyWaterfallView, false, false, pendingA, colours), PaintChoice::Waterfall);
}

// ---- the widget ---------------------------------------------------------------

// A window's shown view, as the canvas reads it.
struct WindowView {
    // Stands for a window's own records; the canvas reaches them only through the view source.
    ViewRecordArray views{};
    ViewRecord shown{};
    ShownCurveSet curves;
    std::int32_t graphShown = ImpulseView;
};

void fillImpulse(WindowView& w)
{
    SetUpGraphics(w.views, w.shown, RT60Mode);
    // Indexes the record array with ImpulseRecord directly.
    LoadViewScale(w.views[ImpulseRecord], w.shown);
    w.graphShown = ImpulseView;
    CurveRecord& c = w.curves[1];
    c.Slot = 1;
    c.Title = "Impulse";
    c.PointCount = 1001;
    for (int i = 0; i < 1001; ++i) {
        // t runs from -2 to 20 ms in 0.022 ms steps. The level is zero before 0, then a decaying
        // cosine starting at 90.
        const double t = -2.0 + 22.0 * i / 1000.0;
        c.X[static_cast<std::size_t>(i)] = static_cast<float>(t);
        c.Level[static_cast<std::size_t>(i)] =
            t < 0 ? 0.0f : static_cast<float>(90.0 * std::exp(-t / 3.0) * std::cos(2.0 * t));
    }
    w.curves[0].CurveCount = 1;
    w.curves[0].GateTime = 5.0f;
    w.curves[0].GateWindow = "Hanning";
}

void fillLogFrequency(WindowView& w)
{
    SetUpGraphics(w.views, w.shown, RT60Mode);
    LoadViewScale(w.views[FractionalOctaveRecord], w.shown);
    w.graphShown = FractionalOctaveView;
    for (int k = 1; k <= 3; ++k) {
        CurveRecord& c = w.curves[static_cast<std::size_t>(k)];
        c.Slot = k;
        c.Title = "Curve " + std::to_string(k);
        c.PointCount = 1001;
        for (int i = 0; i < 1001; ++i) {
            // f runs log-spaced from 20 to 20000 Hz. The level is a parabola in log10(f / 1000)
            // peaking at 1 kHz, raised 4 dB per curve so the three curves stay apart.
            const double f = 20.0 * std::pow(1000.0, i / 1000.0);
            c.X[static_cast<std::size_t>(i)] = static_cast<float>(f);
            c.Level[static_cast<std::size_t>(i)] =
                static_cast<float>(85.0 + 4.0 * k - 6.0 * std::log10(f / 1000.0) * std::log10(f / 1000.0));
        }
    }
    w.curves[0].CurveCount = 3;
    w.curves[0].GateTime = 300.0f;
    w.curves[0].GateWindow = "Hamming";
}

// Compares RGB only, ignoring the alpha byte.
int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    return n;
}

TEST(GraphCanvasGrab, DrawsViewsAtTwoSizes)
{
    app();
    // The top-level widget count is checked again at the end, so no canvas may outlive its loop.
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    struct Case {
        const char* name;
        void (*fill)(WindowView&);
        int curves;
    };
    for (const Case& c : {Case{"impulse", &fillImpulse, 1}, Case{"logfreq", &fillLogFrequency, 3}}) {
        for (QSize size : {QSize(780, 420), QSize(400, 600)}) {
            WindowView w;
            c.fill(w);
            GraphCanvas canvas;
            // Captures w by reference; w is declared before the canvas, so it is destroyed after
            // it.
            canvas.setViewSource([&w] { return ShownView{&w.shown, w.curves.span(), w.graphShown, 0}; });
            canvas.resize(size);
            canvas.drawGraph();
            const QImage image = canvas.grab().toImage();
            ZylTest::SaveGrab(image, QStringLiteral("render-%1-%2x%3.png")
                                         .arg(QString::fromLatin1(c.name))
                                         .arg(size.width())
                                         .arg(size.height()));
            // The canvas takes its colours from the shared Module1::ColourTable, so the expected
            // background comes from there.
            const QRgb back = TableColour(Module1::ColourTable[1]);
            EXPECT_EQ(image.pixel(2, 2) & 0xffffff, back & 0xffffff);
            // Each curve's colour, entry k + 2, must cover more than 50 pixels at both window
            // sizes.
            for (int k = 1; k <= c.curves; ++k)
                EXPECT_GT(countColour(image, TableColour(Module1::ColourTable[static_cast<std::size_t>(k + 2)])), 50)
                    << c.name << " curve " << k;
            // The mapping was stored in the record the window owns.
            EXPECT_NE(w.shown.XScale, 0.0f);
        }
    }
    // Each canvas went out of scope with its loop iteration, so the count matches the one taken
    // before.
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), before);
}

} // namespace
