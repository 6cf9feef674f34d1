/*
 * Turns the cursor's pixel position into read-out texts and draws them, and keeps the cursor's
 * state as key, mouse, timer, focus and resize events arrive. ComputeCursorReadout maps the pixel
 * x into the 1200-unit logical space, then through the view record's x mapping to a curve value,
 * and picks a point with CursorPointIndex. The controller changes m_state, m_marker, m_timer,
 * m_interval and m_moved, then routes every read-out through showCursorReadout, which places the
 * marker before it asks the host. keyDown selects a timer, each timerTick moves the cursor one
 * pixel, and keyUp or lostFocus ends the key mode.
 */
#include "display/Cursor.h"

#include "document/Axes.h"
#include "display/GraphRenderer.h"
#include "document/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Zyl {

std::optional<std::string> ReadoutValueText(float value, float step, bool signPlace)
{
    // The product is a 32-bit float before the cut, so -200.01 (stored as
    // -200.00999...) gives -20001, not -20000.
    const float per = step == 0.1f ? 10.0f : 100.0f;
    const float scaled = value * per;
    const double shown = static_cast<double>(std::trunc(scaled)) / static_cast<double>(per);
    if (shown > -200.0)
        return signPlace ? NumberText(static_cast<float>(shown)) : PlainNumberText(static_cast<float>(shown));
    if (shown < -200.0)
        return std::string(5, ' ');
    return std::nullopt; // exactly -200, or not a number
}

int CursorPointIndex(double v, const CurveRecord& curve)
{
    // A negative count becomes 0 and so returns -1, and a count above capacity reads only the
    // stored arrays.
    const int n = std::clamp(curve.PointCount, 0, CurvePointCapacity);
    if (n == 0)
        return -1;
    // With X = {10, 20, 30}, v = 25 returns 2. v = 30 matches no pair and returns 2 (n - 1), and v
    // = 5 returns 0.
    for (int i = 1; i < n; ++i) {
        if (curve.X[static_cast<std::size_t>(i - 1)] <= v && v < curve.X[static_cast<std::size_t>(i)])
            return i;
    }
    // The search alone would give n, one past the last stored point.
    if (v < curve.X[0])
        return 0;
    return n - 1;
}

CursorReadout ComputeCursorReadout(double x, const PictureGeometry& picture, const ViewRecord& record,
                                   std::span<const CurveRecord> set, const ColourTableArray& colours,
                                   const ReadoutForm& form, int minimumTextPixels)
{
    CursorReadout out;
    const double sw = picture.scaleWidth;
    const double sh = picture.scaleHeight;
    // With SW 1200 and SH 800 the box is at left 1060, top 80, right 1198 and bottom 736, with
    // rows 40 pixels high and a font of 40 by 12.
    out.rowHeight = RoundHalfEven(sh / 20.0);
    out.left = RoundHalfEven(sw * 1060.0 / 1200.0);
    out.top = 2 * out.rowHeight;
    out.right = RoundHalfEven(sw - 2.0);
    out.bottom = RoundHalfEven(sh * 0.92);
    out.font = TextFont{out.rowHeight, RoundHalfEven(sw / 100.0), 0};
    // Row k's top: k r as designed, or the rows below the x value spaced
    // by the readable font where that is higher than r.
    const TextFont readable = ReadableFont(out.font, 1.0, 1.0, minimumTextPixels);
    // A font that ReadableFont had to enlarge turns on fit mode, in which rows may overflow the
    // box.
    out.leaveOutWhatDoesNotFit = !(readable == out.font);
    out.font = readable;
    // With r = 10 and a readable height of 14, rows are 15 apart: the x value sits at 20 and curve
    // 1 (k = 4) at 50.
    const int step = std::max(out.rowHeight, out.leaveOutWhatDoesNotFit ? readable.height + 1 : 0);
    auto rowTop = [&](int k) { return 2 * out.rowHeight + (k - 2) * step; };
    auto fits = [&](int k) { return !out.leaveOutWhatDoesNotFit || rowTop(k) + out.font.height <= out.bottom; };
    if (picture.width <= 0)
        return out;

    // The pixel x becomes logical units and then scale-width pixels: width 600, x 300 and SW 580
    // give q 600 and a marker at 290.
    const double q = x * 1200.0 / picture.width;
    out.markerLeft = q * sw / 1200.0;

    const int count = UsedCurveCount(set);
    // A zero XScale would divide by zero below.
    if (count < 1 || record.XScale == 0.0f)
        return out;
    // Inverts q = v * XScale + XOffset. When LogX is -1 the result is a natural logarithm, which
    // exp turns back into the axis value.
    double v = (q - record.XOffset) / record.XScale;
    if (record.LogX == -1)
        v = std::exp(v);
    const CurveRecord& first = set[1];
    const int k = CursorPointIndex(v, first);
    if (k < 0)
        return out;
    out.pointIndex = k;

    for (int i = 1; i <= count; ++i) {
        const CurveRecord& curve = set[static_cast<std::size_t>(i)];
        // In the overlay form curves 2 and above search their own x grid, and curve 1 always uses
        // k.
        const int j = form.eachCurveAtItsOwnPoint && i > 1 ? CursorPointIndex(v, curve) : k;
        // j is checked against this curve's own count, so a shorter curve shows no row.
        if (j >= 0 && j < std::clamp(curve.PointCount, 0, CurvePointCapacity)) {
            // An empty point (-200) yields no text, so its row stays blank.
            if (auto text = ReadoutValueText(curve.Level[static_cast<std::size_t>(j)], 0.01f, form.signPlace);
                text && fits(i + 3))
                out.texts.push_back(
                    {QPoint(out.left, rowTop(i + 3)), *text, TableColour(colours[static_cast<std::size_t>(i + 2)])});
        }
        // The x value is pushed after curve 1's level, so it is the second entry in texts.
        if (i == 1) {
            if (auto text = ReadoutValueText(first.X[static_cast<std::size_t>(k)], form.xStep, form.signPlace);
                text && fits(2))
                out.texts.push_back({QPoint(out.left, rowTop(2)), *text, kBlack});
        }
    }
    return out;
}

void DrawCursorReadout(PlotSurface& pixels, const CursorReadout& readout, const ColourTableArray& colours)
{
    // Filling the whole box in entry 1 erases the previous read-out before the new texts go on.
    const QRgb back = TableColour(colours[1]);
    pixels.drawRectangle(readout.left, readout.top, readout.right, readout.bottom, back, back);
    for (const ReadoutText& t : readout.texts) {
        if (readout.leaveOutWhatDoesNotFit && t.topLeft.x() + pixels.textWidth(t.text, readout.font) > readout.right)
            continue;
        pixels.drawText(t.topLeft, t.text, t.colour, readout.font);
    }
}

// ---- state machine ------------------------------------------------------

namespace {
// The state's flags use -1 for true. The checks below test them only for nonzero.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
} // namespace

bool CursorController::onWaterfall() const
{
    const int view = m_host.graphShown();
    return IsWaterfallView(view);
}

void CursorController::placeMarkerBar()
{
    const PictureGeometry g = m_host.pictureGeometry();
    const ViewRecord& r = m_host.shownViewRecord();
    // The bar sits 4 pixels above the plot's bottom edge: height 600, PlotBottom 1100 and top 30
    // give 576, with a bar height of 30.
    m_marker.top = static_cast<double>(g.height) * r.PlotBottom / 1200.0 + g.top - 4.0;
    m_marker.height = g.height / 20.0;
}

void CursorController::showCursorReadout(double x)
{
    const PictureGeometry g = m_host.pictureGeometry();
    // Until a key or the mouse moves it, the cursor of a new window sits at
    // its axis's left end, at every size of the picture: left of the axis
    // it would read the curve's first stored point, which the axis leaves
    // out (1.09 Hz on a 20 Hz axis).
    if (!m_moved && g.width > 0 && x == static_cast<double>(m_state.CursorX)) {
        const ViewRecord& r = m_host.shownViewRecord();
        const float leftEdge = static_cast<float>(static_cast<double>(g.width) * r.PlotLeft / 1200.0);
        if (m_state.CursorX < leftEdge) {
            m_state.CursorX = leftEdge;
            x = leftEdge;
        }
    }
    // A zero width would divide by zero. The host is still asked for the read-out.
    if (g.width > 0) {
        const double q = x * 1200.0 / g.width;
        m_marker.left = q * g.scaleWidth / 1200.0;
        m_marker.visible = true;
    }
    m_host.showCursorReadout(x);
}

void CursorController::keyDown(int key)
{
    if (onWaterfall()) {
        m_marker.visible = false;
        return;
    }
    // A left-button drag owns the cursor, so keys do nothing until it ends.
    if (m_state.MouseCursorActive)
        return;
    m_host.redrawGraphFrame();
    m_host.redrawLegend();
    // Any other key still redraws the frame and the legend.
    if (key != LeftArrowKey && key != RightArrowKey)
        return;

    m_state.KeyCursorActive = kTrue;
    m_moved = true;
    placeMarkerBar();
    m_marker.visible = true;

    const PictureGeometry g = m_host.pictureGeometry();
    const ViewRecord& r = m_host.shownViewRecord();
    const float leftEdge = static_cast<float>(static_cast<double>(g.width) * r.PlotLeft / 1200.0);
    const float rightEdge = static_cast<float>(static_cast<double>(g.width) * r.PlotRight / 1200.0);
    // Keeps the cursor inside the plot rectangle, in picture pixels.
    if (m_state.CursorX <= leftEdge)
        m_state.CursorX = leftEdge;
    if (m_state.CursorX >= rightEdge)
        m_state.CursorX = rightEdge;
    m_marker.left = m_state.CursorX;

    // The widget runs a real timer for this one; each of its ticks calls timerTick.
    m_timer = key == LeftArrowKey ? CursorTimer::Left : CursorTimer::Right;
    showCursorReadout(m_state.CursorX);
}

void CursorController::keyUp(int key, bool autoRepeat)
{
    if (autoRepeat || onWaterfall() || !m_state.KeyCursorActive)
        return;
    if (key != LeftArrowKey && key != RightArrowKey)
        return;
    disableTimers();
    // The next key press starts at the slow rate again.
    m_interval = kSlowInterval;
    m_state.CursorTicks = 0;
    m_state.KeyCursorActive = kFalse;
}

void CursorController::timerTick()
{
    if (m_timer == CursorTimer::None)
        return;
    // Each tick moves the cursor one pixel and redraws only the legend.
    m_state.CursorX += m_timer == CursorTimer::Left ? -1.0f : 1.0f;
    m_host.redrawLegend();
    ++m_state.CursorTicks;
    // The 51st tick is the first above kSlowTicks and switches to the fast interval.
    if (m_state.CursorTicks > kSlowTicks)
        m_interval = kFastInterval;
}

void CursorController::mouseDown(int button, double y)
{
    // The picture is repainted even on a waterfall view.
    m_host.repaintPicture();
    if (onWaterfall()) {
        m_marker.visible = false;
        return;
    }
    m_host.redrawGraphFrame();
    m_host.plotCurves();
    // Other buttons, and presses during key mode, stop after the redraws.
    if (button != LeftMouseButton || m_state.KeyCursorActive)
        return;
    placeMarkerBar();
    m_state.MouseCursorActive = kTrue;

    const PictureGeometry g = m_host.pictureGeometry();
    if (g.width <= 0 || g.height <= 0)
        return;
    const ViewRecord& r = m_host.shownViewRecord();
    // The test uses the stored CursorX, because the press passes only y. The point must lie
    // strictly inside the plot rectangle.
    const double qx = m_state.CursorX * 1200.0 / g.width;
    const double qy = y * 1200.0 / g.height;
    if (r.PlotLeft < qx && qx < r.PlotRight && r.PlotTop < qy && qy < r.PlotBottom) {
        m_marker.left = m_state.CursorX;
        showCursorReadout(m_state.CursorX);
    }
}

void CursorController::mouseMove(int buttons, double x)
{
    if (onWaterfall() || buttons != LeftMouseButton)
        return;
    // During key mode a drag keeps the key-driven position.
    if (!m_state.KeyCursorActive) {
        m_state.CursorX = static_cast<float>(x);
        m_moved = true;
    }
    m_state.MouseCursorActive = kTrue;
    // A drag shows a read-out only once a press or key has made the marker visible.
    if (m_marker.visible) {
        m_host.redrawGraphFrame();
        m_host.redrawLegend();
        showCursorReadout(m_state.CursorX);
    }
}

void CursorController::mouseUp(int button)
{
    if (onWaterfall() || button != LeftMouseButton)
        return;
    m_state.MouseCursorActive = kFalse;
    // The release shows the read-out at the final position.
    showCursorReadout(m_state.CursorX);
}

void CursorController::lostFocus()
{
    disableTimers();
    if (m_state.KeyCursorActive) {
        m_interval = kSlowInterval;
        m_state.CursorTicks = 0;
        m_state.KeyCursorActive = kFalse;
    }
}

void CursorController::resized()
{
    // The next paint clears this flag.
    m_state.FullRepaintPending = 1;
    m_host.repaintPicture();
}

void CursorController::disableTimers()
{
    // The interval is left as it is. keyUp and lostFocus reset it to slow themselves.
    m_timer = CursorTimer::None;
}

} // namespace Zyl
