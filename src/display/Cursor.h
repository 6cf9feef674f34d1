#pragma once
// The cursor of a graph window: a thin marker at the bottom edge of the
// plot, moved by the left and right arrow keys (accelerating while held)
// or by dragging with the left mouse button, and a read-out box at the
// right of the plot with the x value and every shown curve's level at the
// cursor. The waterfall views have none.
//
// CursorController is the state machine alone: the widget passes its key,
// mouse, timer, focus and resize events in and carries out what the
// controller asks of its CursorHost (redraws, the read-out, "repaint now").
// Timers are the controller's state (which one runs and at what interval);
// the widget mirrors them with real timers. The read-out arithmetic is a
// plain function of the picture size, the shown record's mapping and the
// curve set, so tests check it against curve data directly.
//
// Positions: the cursor lives in pixels of the plot picture; the record's
// plot rectangle and mapping are in the 1200 x 1200 logical units of the
// screen drawing.

#include "display/PlotSurface.h"
#include "document/CurveRecord.h"
#include "document/Module1State.h"
#include "document/ViewRecord.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Zyl {

// Key codes and mouse buttons as the handlers compare them.
inline constexpr int LeftArrowKey = 37;
inline constexpr int RightArrowKey = 39;
enum MouseButtons : int { LeftMouseButton = 1, RightMouseButton = 2, MiddleMouseButton = 4 };

// Pixel size of the plot picture: outer width and height (W, H), inner
// scale width and height (SW, SH), and the picture's top in its window,
// which places the marker.
struct PictureGeometry {
    int width = 0;
    int height = 0;
    int scaleWidth = 0;
    int scaleHeight = 0;
    int top = 0;
};

// ---- read-out --------------------------------------------------------

// One text of the read-out, in pixels of the picture.
struct ReadoutText {
    QPoint topLeft;
    std::string text;
    QRgb colour = kBlack;
};

struct CursorReadout {
    // The box (left, top, right, bottom in pixels) in colour-table entry 1.
    int rowHeight = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    TextFont font;
    // The font was made readable on a picture too small for the designed
    // one: a text that would not fit in the box is left out whole.
    bool leaveOutWhatDoesNotFit = false;
    // Left edge of the marker, pixels.
    double markerLeft = 0.0;
    // The curve point the read-out shows; -1 when it shows none (no curve,
    // no points, or no x mapping).
    int pointIndex = -1;
    std::vector<ReadoutText> texts;
};

// The text a read-out row shows for a level or x value: the value cut
// toward zero to hundredths (in 32-bit float arithmetic), written plainly
// with up to seven significant digits when above -200, five blanks when
// below, and nothing (nullopt) at exactly -200: the floor of the dB
// conversions, an empty point. Cut to `step` instead (0.1: the value times
// 1 / step cut in 32-bit float arithmetic), and written with a sign place
// (a blank before a value that is not negative, no 0 before the point)
// when `signPlace`.
std::optional<std::string> ReadoutValueText(float value, float step = 0.01f, bool signPlace = false);

// How a window's read-out writes its numbers and which points it reads.
// The measurement window's: x cut to 0.01, plain text, every curve at the
// point found on curve 1. The overlay's (Overlay()): x cut to 0.1, x and
// levels with a sign place, and every curve at its own point for the
// cursor's x, because its curves come from files of different rates and
// bandwidths whose x grids differ.
struct ReadoutForm {
    float xStep = 0.01f;
    bool signPlace = false;
    bool eachCurveAtItsOwnPoint = false;
    static ReadoutForm Measurement() { return {}; }
    static ReadoutForm Overlay() { return {0.1f, true, true}; }
};

// The point of `curve` a cursor value `v` falls on: the first i in
// 1..n-1 with X[i-1] <= v < X[i]. Outside the curve's x range it shows
// the nearest end, point 0 left of the first x and point n-1 from the last
// x on; the read-out never reads past the curve's last point. -1 for a
// curve without points.
int CursorPointIndex(double v, const CurveRecord& curve);

// The read-out at pixel position `x`: box, marker place, and one row per
// curve 1..UsedCurveCount(set) in colour entry i + 2 at (left, (i + 3) r),
// with the x value of curve 1 in black at (left, 2r). Every curve is read
// at the point found on curve 1; a curve with fewer points leaves its row
// empty. Where the font of r by SW / 100 pixels would not read
// (`minimumTextPixels`, 0 for none: ReadableFont), the rows take the least
// readable font, lie at least its height apart below the x value, and a
// row past the box's foot is left out.
CursorReadout ComputeCursorReadout(double x, const PictureGeometry& picture, const ViewRecord& record,
                                   std::span<const CurveRecord> set, const ColourTableArray& colours,
                                   const ReadoutForm& form = ReadoutForm::Measurement(), int minimumTextPixels = 0);
// Draws the box and texts on a surface in pixel units; with
// leaveOutWhatDoesNotFit, a text wider than the box from its left edge is
// not drawn.
void DrawCursorReadout(PlotSurface& pixels, const CursorReadout& readout, const ColourTableArray& colours);

// ---- state machine ------------------------------------------------------

// The cursor state of a graph window.
struct CursorState {
    float CursorX = 0.0f;                // pixels from the picture's left edge
    std::int16_t MouseCursorActive = 0;  // -1 while a left-button drag lasts
    std::int16_t KeyCursorActive = 0;    // -1 while an arrow key moves the cursor
    std::int32_t CursorTicks = 0;        // timer ticks since the key went down
    std::int32_t FullRepaintPending = 0; // 1 after a resize, until the next paint
};

struct CursorMarker {
    bool visible = false;
    double left = 0.0;
    double top = 0.0;
    double height = 1.0;
};

enum class CursorTimer { None, Left, Right };

// What the controller asks of the window that shows the graph.
class CursorHost {
public:
    virtual ~CursorHost() = default;
    virtual PictureGeometry pictureGeometry() const = 0;
    virtual const ViewRecord& shownViewRecord() const = 0;
    virtual int graphShown() const = 0;
    // The plot picture's paint, at once (full, frame-only or skipped).
    virtual void repaintPicture() = 0;
    // The frame without background (RedrawGraphFrame and ...AtCursor).
    virtual void redrawGraphFrame() = 0;
    virtual void plotCurves() = 0;
    virtual void redrawLegend() = 0;
    // The read-out box and texts at pixel position x; the marker has been
    // placed by the controller already.
    virtual void showCursorReadout(double x) = 0;
};

class CursorController {
public:
    // Intervals of the key timers: 50 ms for the first 50 ticks (20 pixels
    // a second), then as fast as the timer ticks.
    static constexpr int kSlowInterval = 50;
    static constexpr int kFastInterval = 1;
    static constexpr int kSlowTicks = 50;

    explicit CursorController(CursorHost& host) : m_host(host) {}

    void keyDown(int key);
    // A release the keyboard's auto-repeat generates is not a release:
    // it would stop the timers and reset the acceleration on every repeat.
    void keyUp(int key, bool autoRepeat = false);
    // One tick of whichever key timer runs.
    void timerTick();
    void mouseDown(int button, double y);
    void mouseMove(int buttons, double x);
    void mouseUp(int button);
    // Focus loss stops the timers and also ends the key mode: the key's
    // release will go to another window, and until it came the picture's
    // plain repaints would stay skipped.
    void lostFocus();
    void resized();
    // The window's load, activate and click handlers stop the timers.
    void disableTimers();

    // Places the marker and asks for the read-out at pixel position x.
    // Until a key or a drag first moves it, a cursor left of the plot
    // (CursorX 0 in a new window) is put at the plot's left edge first.
    void showCursorReadout(double x);
    void hideMarker() { m_marker.visible = false; }

    CursorState& state() { return m_state; }
    const CursorState& state() const { return m_state; }
    const CursorMarker& marker() const { return m_marker; }
    CursorTimer activeTimer() const { return m_timer; }
    int timerInterval() const { return m_interval; }

private:
    bool onWaterfall() const;
    void placeMarkerBar();

    CursorHost& m_host;
    CursorState m_state;
    CursorMarker m_marker;
    CursorTimer m_timer = CursorTimer::None;
    int m_interval = kSlowInterval;
    bool m_moved = false;
};

} // namespace Zyl
