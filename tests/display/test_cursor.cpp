#include "document/Axes.h"
#include "display/Cursor.h"
#include "ui/GraphCanvas.h"
#include "display/PlotSurface.h"
#include "display/RepaintState.h"
#include "document/CurveRecord.h"
#include "document/Module1State.h"

#include <gtest/gtest.h>

#include "support/QtTestApp.h"
#include "support/Spectra.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Zyl;

// Sends synthetic mouse events, so the application is never destroyed
// (see support/QtTestApp.h).
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_cursor", ZylTest::AtExit::Keep);

QApplication& app()
{
    return ZylTest::QtTestApp::App();
}

// The linear frequency view of a fresh window, its mapping made, with
// curve 1: x = 20 (i + 1) Hz, level 60 + i / 100 dB (1000 points), and
// curve 2 with only 300 points.
struct LinearScene {
    ViewRecordArray views{};
    ViewRecord shown{};
    ShownCurveSet curves;
    ColourTableArray colours = DefaultColourTable();
    PictureGeometry picture{600, 400, 600, 400, 2};

    explicit LinearScene(std::int16_t logX = 0)
    {
        SetUpGraphics(views, shown, RT60Mode);
        LoadViewScale(views[LinearRecord], shown);
        shown.LogX = logX;
        PrepareFrame(shown);
        for (int k = 1; k <= 2; ++k) {
            CurveRecord& c = curves[static_cast<std::size_t>(k)];
            c.Slot = k;
            c.PointCount = k == 1 ? 1000 : 300;
            for (int i = 0; i < c.PointCount; ++i) {
                c.X[static_cast<std::size_t>(i)] = static_cast<float>(20 * (i + 1));
                c.Level[static_cast<std::size_t>(i)] = static_cast<float>(60.0 + i / 100.0 + (k - 1) * 10);
            }
        }
        curves[0].CurveCount = 2;
    }
    CursorReadout readout(double x) const { return ComputeCursorReadout(x, picture, shown, curves.span(), colours); }
    // The cursor value at pixel x, computed from the record's mapping.
    double valueAt(double x) const
    {
        const double v = (x * 1200.0 / picture.width - shown.XOffset) / shown.XScale;
        return shown.LogX == -1 ? std::exp(v) : v;
    }
};

const ReadoutText* textAt(const CursorReadout& r, QPoint at)
{
    for (const ReadoutText& t : r.texts)
        if (t.topLeft == at)
            return &t;
    return nullptr;
}

// ---- read-out -----------------------------------------------------------------

TEST(CursorReadout, OverlayFormReadsEveryCurveAtItsOwnPoint)
{
    struct Case {
        float value;
        float step;
        const char* text;
    };
    for (const Case& c : {Case{1234.56f, 0.1f, " 1234.5"}, Case{-199.996f, 0.01f, "-199.99"}, Case{0.55f, 0.1f, " .5"},
                          Case{99.999f, 0.01f, " 99.99"}})
        EXPECT_EQ(ReadoutValueText(c.value, c.step, true), std::optional<std::string>(c.text)) << c.value;

    // Eight curves on the grids of a 48 kHz and a 44.1 kHz file (bins of
    // 23.44 and 21.53 Hz), each level encoding its own x (level = x / 100).
    LinearScene s;
    for (int k = 1; k <= 8; ++k) {
        CurveRecord& c = s.curves[static_cast<std::size_t>(k)];
        c.Slot = k;
        c.PointCount = 1000;
        const double bin = (k % 2 == 1 ? 48000.0 : 44100.0) / 2048.0;
        for (int i = 0; i < 1000; ++i) {
            c.X[static_cast<std::size_t>(i)] = static_cast<float>(bin * i);
            c.Level[static_cast<std::size_t>(i)] = static_cast<float>(bin * i / 100.0);
        }
    }
    s.curves[0].CurveCount = 8;
    const double x = 300.0;
    const double v = s.valueAt(x);
    const CursorReadout r =
        ComputeCursorReadout(x, s.picture, s.shown, s.curves.span(), s.colours, ReadoutForm::Overlay());
    const CursorReadout old = ComputeCursorReadout(x, s.picture, s.shown, s.curves.span(), s.colours);
    const int row = r.rowHeight;
    const ReadoutText* xText = textAt(r, QPoint(r.left, 2 * row));
    ASSERT_NE(xText, nullptr);
    EXPECT_EQ(xText->text.front(), ' ');
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const ReadoutText* t = textAt(r, QPoint(r.left, (k + 3) * row));
        ASSERT_NE(t, nullptr);
        // The point at or just right of the cursor: within one bin of v.
        EXPECT_NEAR(std::stod(t->text) * 100.0, v, 24.0);
        EXPECT_EQ(t->colour, TableColour(s.colours[static_cast<std::size_t>(k + 2)]));
    }
    // The measurement window's form reads every curve at curve 1's index:
    // the 44.1 kHz rows then lie off the cursor's frequency.
    const ReadoutText* second = textAt(old, QPoint(old.left, 5 * old.rowHeight));
    ASSERT_NE(second, nullptr);
    EXPECT_GT(std::abs(std::stod(second->text) * 100.0 - v), 40.0);
}

TEST(CursorReadout, ValueText)
{
    struct Case {
        float value;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {-200.005f, std::nullopt},           // cuts to exactly -200
        {-200.01f, std::string(5, ' ')},     // below -200
        {-199.999f, std::string("-199.99")}, // cut toward zero
        {73.456f, std::string("73.45")},     {0.5f, std::string("0.5")},
        {-0.009f, std::string("0")},         {20000.0f, std::string("20000")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadoutValueText(c.value), c.text) << c.value;
}

TEST(CursorReadout, PointIndexStaysOnTheCurve)
{
    CurveRecord c;
    c.PointCount = 1001;
    for (int i = 0; i < 1001; ++i)
        c.X[static_cast<std::size_t>(i)] = static_cast<float>(i);
    struct Case {
        double v;
        int pointCount;
        int index;
    };
    const Case cases[] = {
        {10.5, 1001, 11},                      // X[10] <= v < X[11]
        {10.0, 1001, 11},     {-3.0, 1001, 0}, // left of the first point
        {1000.0, 1001, 1000},                  // at the last point: the last index, not 1001
        {5000.0, 1001, 1000}, {5000.0, 20, 19}, {5.0, 1, 0},
        {5.0, 0, -1},         {5.0, 4000, 6}, // a damaged count is cut to the arrays
    };
    for (const Case& k : cases) {
        c.PointCount = k.pointCount;
        EXPECT_EQ(CursorPointIndex(k.v, c), k.index) << k.v << " n " << k.pointCount;
    }
}

TEST(CursorReadout, RowsAgainstCurveData)
{
    LinearScene s;
    for (double x : {130.0, 300.0, 421.5, 520.0}) {
        const CursorReadout r = s.readout(x);
        const double v = s.valueAt(x);
        const int k = static_cast<int>(std::floor(v / 20.0)); // X[k-1] = 20k <= v < 20(k+1)
        ASSERT_EQ(r.pointIndex, k) << x;
        EXPECT_EQ(r.rowHeight, 20);
        EXPECT_EQ(r.left, 530);
        EXPECT_EQ(r.right, 598);
        EXPECT_EQ(r.bottom, 368);
        EXPECT_DOUBLE_EQ(r.markerLeft, x);
        const ReadoutText* xText = textAt(r, QPoint(530, 40));
        const ReadoutText* level1 = textAt(r, QPoint(530, 80));
        ASSERT_TRUE(xText && level1) << x;
        EXPECT_EQ(xText->text, *ReadoutValueText(s.curves[1].X[static_cast<std::size_t>(k)]));
        EXPECT_EQ(xText->colour, kBlack);
        EXPECT_EQ(level1->text, *ReadoutValueText(s.curves[1].Level[static_cast<std::size_t>(k)]));
        EXPECT_EQ(level1->colour, TableColour(s.colours[3]));
        // Curve 2 holds 300 points: beyond them its row stays empty.
        const ReadoutText* level2 = textAt(r, QPoint(530, 100));
        if (k < 300) {
            ASSERT_NE(level2, nullptr) << x;
            EXPECT_EQ(level2->text, *ReadoutValueText(s.curves[2].Level[static_cast<std::size_t>(k)]));
        } else {
            EXPECT_EQ(level2, nullptr) << x;
        }
    }
    // x = 300 px: q 600, v = 10535.8 Hz, point 526 at 10540 Hz, 65.26 dB.
    const CursorReadout mid = s.readout(300.0);
    EXPECT_EQ(mid.pointIndex, 526);
    EXPECT_EQ(textAt(mid, QPoint(530, 40))->text, "10540");
    EXPECT_EQ(textAt(mid, QPoint(530, 80))->text, "65.26");
}

TEST(CursorReadout, EndsOfTheCurveAndEmptySets)
{
    LinearScene s;
    // Right of the last point (20000 Hz at the plot's right edge, and past it).
    const CursorReadout right = s.readout(599.0);
    EXPECT_EQ(right.pointIndex, 999);
    EXPECT_EQ(textAt(right, QPoint(530, 40))->text, "20000");

    ShownCurveSet empty;
    const CursorReadout none = ComputeCursorReadout(300.0, s.picture, s.shown, empty.span(), s.colours);
    EXPECT_EQ(none.pointIndex, -1);
    EXPECT_TRUE(none.texts.empty());
    RecordingSurface surface;
    DrawCursorReadout(surface, none, s.colours);
    ASSERT_EQ(surface.items().size(), 1u); // the box alone
    EXPECT_EQ(surface.items()[0].colour, TableColour(s.colours[1]));
    EXPECT_EQ(surface.items()[0].outline, TableColour(s.colours[1]));
}

TEST(CursorReadout, LogViewShowsTheCurvesX)
{
    LinearScene s(-1);
    const CursorReadout r = s.readout(300.0);
    const double v = s.valueAt(300.0);
    const int k = static_cast<int>(std::floor(v / 20.0));
    ASSERT_EQ(r.pointIndex, k);
    // The x of the found point, not the cursor value itself.
    EXPECT_EQ(textAt(r, QPoint(530, 40))->text, std::to_string(20 * (k + 1)));
    EXPECT_NE(std::to_string(static_cast<int>(v)), std::to_string(20 * (k + 1)));
}

// ---- state machine ------------------------------------------------------------

struct FakeHost : CursorHost {
    PictureGeometry geometry{600, 400, 600, 400, 2};
    ViewRecord record;
    int view = LinearView;
    std::vector<std::string> calls;
    std::vector<double> readouts;

    FakeHost()
    {
        record.PlotLeft = 100;
        record.PlotRight = 1050;
        record.PlotTop = 100;
        record.PlotBottom = 1100;
    }
    PictureGeometry pictureGeometry() const override { return geometry; }
    const ViewRecord& shownViewRecord() const override { return record; }
    int graphShown() const override { return view; }
    void repaintPicture() override { calls.push_back("repaint"); }
    void redrawGraphFrame() override { calls.push_back("frame"); }
    void plotCurves() override { calls.push_back("curves"); }
    void redrawLegend() override { calls.push_back("legend"); }
    void showCursorReadout(double x) override
    {
        calls.push_back("readout");
        readouts.push_back(x);
    }
};

using Calls = std::vector<std::string>;

TEST(CursorKeys, HeldArrowAccelerates)
{
    FakeHost host;
    CursorController cursor(host);
    cursor.state().CursorX = 300.0f;
    cursor.keyDown(RightArrowKey);
    EXPECT_EQ(host.calls, (Calls{"frame", "legend", "readout"}));
    EXPECT_EQ(cursor.state().KeyCursorActive, -1);
    EXPECT_EQ(cursor.activeTimer(), CursorTimer::Right);
    EXPECT_EQ(cursor.timerInterval(), 50);
    EXPECT_TRUE(cursor.marker().visible);
    EXPECT_DOUBLE_EQ(cursor.marker().top, 400.0 * 1100 / 1200 + 2 - 4);
    EXPECT_DOUBLE_EQ(cursor.marker().height, 20.0);

    for (int tick = 1; tick <= 50; ++tick)
        cursor.timerTick();
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 350.0f);
    EXPECT_EQ(cursor.timerInterval(), 50);
    cursor.timerTick();
    EXPECT_EQ(cursor.state().CursorTicks, 51);
    EXPECT_EQ(cursor.timerInterval(), 1);

    // The keyboard's repeat: a release that is not one, then a press.
    cursor.keyUp(RightArrowKey, true);
    EXPECT_EQ(cursor.activeTimer(), CursorTimer::Right);
    EXPECT_EQ(cursor.timerInterval(), 1);
    cursor.keyDown(RightArrowKey);
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 351.0f);
    EXPECT_DOUBLE_EQ(host.readouts.back(), 351.0);

    cursor.keyUp(RightArrowKey);
    EXPECT_EQ(cursor.activeTimer(), CursorTimer::None);
    EXPECT_EQ(cursor.timerInterval(), 50);
    EXPECT_EQ(cursor.state().CursorTicks, 0);
    EXPECT_EQ(cursor.state().KeyCursorActive, 0);
}

TEST(CursorKeys, ClampsIntoThePlotAndIgnoresOtherKeys)
{
    FakeHost host;
    CursorController cursor(host);
    // Ran off the right edge on the timer; the next press brings it back.
    cursor.state().CursorX = 590.0f;
    cursor.keyDown(LeftArrowKey);
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 525.0f); // 600 * 1050 / 1200
    EXPECT_EQ(cursor.activeTimer(), CursorTimer::Left);
    EXPECT_DOUBLE_EQ(host.readouts.back(), 525.0);
    cursor.keyUp(LeftArrowKey);

    cursor.state().CursorX = 3.0f;
    cursor.keyDown(RightArrowKey);
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 50.0f);
    cursor.keyUp(RightArrowKey);

    host.calls.clear();
    cursor.keyDown(-1);
    EXPECT_EQ(host.calls, (Calls{"frame", "legend"}));
    EXPECT_EQ(cursor.state().KeyCursorActive, 0);
    // A release without an active key changes nothing.
    cursor.keyUp(LeftArrowKey);
    EXPECT_EQ(cursor.activeTimer(), CursorTimer::None);
}

TEST(CursorKeys, FocusLossEndsTheKeyMode)
{
    FakeHost host;
    CursorController cursor(host);
    cursor.state().CursorX = 300.0f;
    cursor.keyDown(RightArrowKey);
    for (int tick = 0; tick < 60; ++tick)
        cursor.timerTick();
    cursor.lostFocus();
    EXPECT_EQ(cursor.activeTimer(), CursorTimer::None);
    EXPECT_EQ(cursor.state().KeyCursorActive, 0);
    EXPECT_EQ(cursor.state().CursorTicks, 0);
    EXPECT_EQ(cursor.timerInterval(), 50);
    // Mouse placement works again at once.
    host.calls.clear();
    cursor.mouseDown(LeftMouseButton, 200.0);
    EXPECT_EQ(cursor.state().MouseCursorActive, -1);
    EXPECT_EQ(host.calls.back(), "readout");
}

// A new window's cursor (CursorX 0) reads inside its axis, at the plot's
// left edge for the picture's size of each showing, until a key or a drag
// moves it; from then on it stays where the user left it.
TEST(CursorStart, ANewCursorStartsAtTheAxisLeftEnd)
{
    FakeHost host;
    CursorController cursor(host);
    cursor.showCursorReadout(cursor.state().CursorX);
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 50.0f); // 600 * 100 / 1200
    EXPECT_DOUBLE_EQ(host.readouts.back(), 50.0);
    host.geometry = {1200, 800, 1200, 800, 2};
    cursor.showCursorReadout(cursor.state().CursorX);
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 100.0f);
    EXPECT_DOUBLE_EQ(host.readouts.back(), 100.0);
    // A picture not yet laid out leaves it alone.
    CursorController unsized(host);
    host.geometry = {};
    unsized.showCursorReadout(0.0);
    EXPECT_FLOAT_EQ(unsized.state().CursorX, 0.0f);

    // Moved by a drag, then the picture made wider: it stays.
    host.geometry = {600, 400, 600, 400, 2};
    cursor.mouseDown(LeftMouseButton, 200.0);
    cursor.mouseMove(LeftMouseButton, 70.0);
    cursor.mouseUp(LeftMouseButton);
    host.geometry = {1200, 800, 1200, 800, 2};
    cursor.showCursorReadout(cursor.state().CursorX);
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 70.0f);
    EXPECT_DOUBLE_EQ(host.readouts.back(), 70.0);
}

TEST(CursorMouse, DragMovesTheCursor)
{
    FakeHost host;
    CursorController cursor(host);
    cursor.state().CursorX = 300.0f;
    cursor.mouseDown(LeftMouseButton, 200.0);
    EXPECT_EQ(host.calls, (Calls{"repaint", "frame", "curves", "readout"}));
    EXPECT_EQ(cursor.state().MouseCursorActive, -1);
    EXPECT_DOUBLE_EQ(cursor.marker().left, 300.0);

    // Keys are ignored during the drag.
    host.calls.clear();
    cursor.keyDown(RightArrowKey);
    EXPECT_TRUE(host.calls.empty());

    cursor.mouseMove(LeftMouseButton, 410.0);
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 410.0f);
    EXPECT_EQ(host.calls, (Calls{"frame", "legend", "readout"}));
    EXPECT_DOUBLE_EQ(cursor.marker().left, 410.0);
    // Not exactly the left button: ignored.
    cursor.mouseMove(LeftMouseButton | RightMouseButton, 200.0);
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 410.0f);

    host.calls.clear();
    cursor.mouseUp(LeftMouseButton);
    EXPECT_EQ(cursor.state().MouseCursorActive, 0);
    EXPECT_EQ(host.calls, (Calls{"readout"}));
}

TEST(CursorMouse, PressOutsideThePlotOrWithAKeyHeld)
{
    FakeHost host;
    CursorController cursor(host);
    cursor.state().CursorX = 300.0f;
    cursor.mouseDown(LeftMouseButton, 10.0); // above the plot
    EXPECT_EQ(host.calls, (Calls{"repaint", "frame", "curves"}));
    EXPECT_FALSE(cursor.marker().visible);
    cursor.mouseUp(LeftMouseButton);

    cursor.keyDown(RightArrowKey);
    host.calls.clear();
    cursor.mouseDown(LeftMouseButton, 200.0);
    EXPECT_EQ(host.calls, (Calls{"repaint", "frame", "curves"}));
    EXPECT_EQ(cursor.state().MouseCursorActive, 0);
    // A drag with the key held keeps the cursor where the key put it.
    cursor.mouseMove(LeftMouseButton, 100.0);
    EXPECT_FLOAT_EQ(cursor.state().CursorX, 300.0f);
    EXPECT_EQ(cursor.state().MouseCursorActive, -1);
}

TEST(CursorWaterfall, OnlyHidesTheMarker)
{
    FakeHost host;
    CursorController cursor(host);
    cursor.showCursorReadout(300.0);
    ASSERT_TRUE(cursor.marker().visible);
    host.view = HighFrequencyWaterfallView;
    host.calls.clear();
    cursor.keyDown(RightArrowKey);
    EXPECT_FALSE(cursor.marker().visible);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(cursor.state().KeyCursorActive, 0);

    host.view = LowFrequencyWaterfallView;
    cursor.mouseDown(LeftMouseButton, 200.0);
    EXPECT_EQ(host.calls, (Calls{"repaint"}));
    cursor.mouseMove(LeftMouseButton, 200.0);
    cursor.mouseUp(LeftMouseButton);
    EXPECT_EQ(host.calls, (Calls{"repaint"}));
    EXPECT_EQ(cursor.state().MouseCursorActive, 0);
}

TEST(CursorResize, AsksForAFullRepaint)
{
    FakeHost host;
    CursorController cursor(host);
    cursor.resized();
    EXPECT_EQ(cursor.state().FullRepaintPending, 1);
    EXPECT_EQ(host.calls, (Calls{"repaint"}));
}

// ---- through the widget ---------------------------------------------------------

struct CanvasFixture : ::testing::Test {
    QApplication& application = app(); // before any widget
    LinearScene scene;
    GraphCanvas canvas;
    ColourTableArray colours = DefaultColourTable();

    CanvasFixture()
    {
        canvas.setColourTable(&colours);
        canvas.setViewSource([this] { return ShownView{&scene.shown, scene.curves.span(), LinearView, 0}; });
        canvas.resize(600, 400);
        canvas.drawGraph();
        canvas.grab();
    }
    void key(QEvent::Type type, int qtKey, bool autoRepeat = false)
    {
        QKeyEvent event(type, qtKey, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(&canvas, &event);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, canvas.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    }
    // An arrow key's release takes effect once no press followed it.
    void releaseSettled()
    {
        ZylTest::WaitFor([this] { return canvas.cursor().state().KeyCursorActive == 0; }, 1000);
    }
    CursorReadout readoutNow() const
    {
        return ComputeCursorReadout(canvas.cursor().state().CursorX, scene.picture, scene.shown, scene.curves.span(),
                                    colours);
    }
};

TEST_F(CanvasFixture, KeysMoveTheReadout)
{
    canvas.cursor().state().CursorX = 300.0f;
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(canvas.keyTimerInterval(), 50);
    for (int i = 0; i < 20; ++i)
        canvas.cursor().timerTick();
    key(QEvent::KeyRelease, Qt::Key_Right, true); // auto-repeat release: ignored
    key(QEvent::KeyPress, Qt::Key_Right, true);
    EXPECT_EQ(canvas.keyTimerInterval(), 50);
    EXPECT_FLOAT_EQ(canvas.cursor().state().CursorX, 320.0f);
    const CursorReadout r = readoutNow();
    const int k = static_cast<int>(std::floor(scene.valueAt(320.0) / 20.0));
    EXPECT_EQ(r.pointIndex, k);
    EXPECT_EQ(textAt(r, QPoint(530, 80))->text, *ReadoutValueText(scene.curves[1].Level[static_cast<std::size_t>(k)]));
    key(QEvent::KeyRelease, Qt::Key_Right);
    releaseSettled();
    EXPECT_EQ(canvas.keyTimerInterval(), 0);
    EXPECT_EQ(canvas.cursor().state().KeyCursorActive, 0);
}

// X's key repeat as Qt often delivers it: a release and, at once, a press
// of the same key, neither flagged as a repeat. The key counts as held: the
// timer keeps running and its pace is counted from the first press. Only a
// release no press follows within the gap ends the key mode.
TEST_F(CanvasFixture, AReleaseAndAPressAtOnceAreTheKeyHeld)
{
    canvas.cursor().state().CursorX = 300.0f;
    key(QEvent::KeyPress, Qt::Key_Right);
    for (int i = 0; i < 60; ++i)
        canvas.cursor().timerTick();
    EXPECT_EQ(canvas.cursor().timerInterval(), 1);
    for (int repeat = 0; repeat < 5; ++repeat) {
        key(QEvent::KeyRelease, Qt::Key_Right);
        key(QEvent::KeyPress, Qt::Key_Right);
    }
    EXPECT_EQ(canvas.cursor().state().CursorTicks, 60);
    EXPECT_EQ(canvas.keyTimerInterval(), GraphCanvas::kFastestTick);
    EXPECT_FLOAT_EQ(canvas.cursor().state().CursorX, 360.0f);

    // Released for good: the key mode ends once the gap has passed, the
    // cursor where it was at the release.
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(canvas.cursor().state().KeyCursorActive, -1);
    ZylTest::WaitFor([this] { return canvas.cursor().state().KeyCursorActive == 0; }, 1000);
    EXPECT_EQ(canvas.cursor().state().KeyCursorActive, 0);
    EXPECT_EQ(canvas.cursor().state().CursorTicks, 0);
    EXPECT_EQ(canvas.keyTimerInterval(), 0);
    EXPECT_FLOAT_EQ(canvas.cursor().state().CursorX, 360.0f);

    // A press of the other arrow key after a release is a new press.
    key(QEvent::KeyPress, Qt::Key_Right);
    for (int i = 0; i < 10; ++i)
        canvas.cursor().timerTick();
    key(QEvent::KeyRelease, Qt::Key_Right);
    key(QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(canvas.cursor().state().CursorTicks, 0);
    EXPECT_EQ(canvas.cursor().activeTimer(), CursorTimer::Left);
    EXPECT_EQ(canvas.keyTimerInterval(), 50);
    key(QEvent::KeyRelease, Qt::Key_Left);
}

TEST_F(CanvasFixture, MouseDragMovesTheReadout)
{
    canvas.cursor().state().CursorX = 300.0f;
    mouse(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {444, 200}, Qt::NoButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(canvas.cursor().state().CursorX, 444.0f);
    EXPECT_TRUE(canvas.cursor().marker().visible);
    EXPECT_DOUBLE_EQ(canvas.cursor().marker().left, 444.0);
    mouse(QEvent::MouseButtonRelease, {444, 200}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(canvas.cursor().state().MouseCursorActive, 0);
    const CursorReadout r = readoutNow();
    const int k = static_cast<int>(std::floor(scene.valueAt(444.0) / 20.0));
    EXPECT_EQ(r.pointIndex, k);
    EXPECT_EQ(textAt(r, QPoint(530, 40))->text, std::to_string(20 * (k + 1)));
    // The marker is drawn over the buffer, in the window-text colour.
    const QImage shot = canvas.grab().toImage();
    EXPECT_EQ(shot.pixel(444, 400 * 1100 / 1200), canvas.palette().windowText().color().rgb());
}

TEST_F(CanvasFixture, FocusLossLetsPlainRepaintsResume)
{
    canvas.cursor().state().CursorX = 300.0f;
    key(QEvent::KeyPress, Qt::Key_Right);
    ASSERT_EQ(canvas.cursor().state().KeyCursorActive, -1);
    canvas.grab(); // carries out the key's own redraws
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&canvas, &out);
    EXPECT_EQ(canvas.keyTimerInterval(), 0);
    // A new background colour reaches the buffer on the next plain paint,
    // which a stuck key mode would skip.
    colours[1] = Rgb(250, 240, 200);
    canvas.grab();
    EXPECT_EQ(canvas.backBuffer().pixel(3, 3) & 0xffffff, TableColour(colours[1]) & 0xffffff);
}

TEST_F(CanvasFixture, PaintIsSkippedWhileAKeyIsHeld)
{
    canvas.cursor().state().CursorX = 300.0f;
    key(QEvent::KeyPress, Qt::Key_Right);
    canvas.grab(); // carries out the key's own redraws
    colours[1] = Rgb(250, 240, 200);
    canvas.grab();
    EXPECT_NE(canvas.backBuffer().pixel(3, 3) & 0xffffff, TableColour(colours[1]) & 0xffffff);
    // The skipped paint still took the new colours as seen, so the paint
    // after the release is a frame-only one; the next full one shows them.
    key(QEvent::KeyRelease, Qt::Key_Right);
    releaseSettled();
    canvas.grab();
    EXPECT_NE(canvas.backBuffer().pixel(3, 3) & 0xffffff, TableColour(colours[1]) & 0xffffff);
    canvas.drawGraph();
    canvas.grab();
    EXPECT_EQ(canvas.backBuffer().pixel(3, 3) & 0xffffff, TableColour(colours[1]) & 0xffffff);
}

} // namespace
