/*
 * Draws a graph window's plot into a back-buffer image and shows it, carrying the cursor's marker
 * and its keyboard and mouse input. Drawing requests from the window, from the cursor controller
 * (through the CursorHost overrides) and from the plain repaint only set flags in m_pending and
 * schedule an update. The next paintEvent copies those flags, clears them, draws the requested
 * parts through the graph renderer onto the buffer, then copies the buffer to the widget and draws
 * the marker over it. The key timer and a short release timer let an arrow key's auto-repeat reach
 * the cursor as one steady hold.
 */
#include "ui/GraphCanvas.h"

#include "document/Axes.h"
#include "display/GraphRenderer.h"
#include "display/PlotSurface.h"
#include "display/RepaintState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Only the two arrows get the cursor's own codes; every other key maps to -1, which the cursor
// receives as a key that is not an arrow.
int keyCode(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        return Zyl::LeftArrowKey;
    case Qt::Key_Right:
        return Zyl::RightArrowKey;
    // Any other key still redraws the frame; its code must not collide
    // with the two arrows (Qt's codes for '%' and '\'' do).
    default:
        return -1;
    }
}

// Press and release pass event->button(), the one button that changed; a move passes
// event->buttons(), every button held. For example, left and right held together give
// LeftMouseButton | RightMouseButton.
int buttonMask(Qt::MouseButtons buttons)
{
    int mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= Zyl::LeftMouseButton;
    if (buttons & Qt::RightButton)
        mask |= Zyl::RightMouseButton;
    if (buttons & Qt::MiddleButton)
        mask |= Zyl::MiddleMouseButton;
    // Other buttons make the state "not exactly the left button".
    if (buttons & ~(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
        mask |= 8;
    return mask;
}

} // namespace

// Reaches the canvases of every window because it walks all of the application's widgets. It only
// schedules updates, so each canvas with nothing queued makes its plain-repaint choice in
// paintEvent.
void GraphCanvas::RepaintAll()
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
        if (auto* canvas = qobject_cast<GraphCanvas*>(w))
            canvas->update();
}

GraphCanvas::GraphCanvas(QWidget* parent) : QWidget(parent), m_colours(&Module1::ColourTable)
{
    setObjectName(QStringLiteral("Picture1"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_keyTimer.setPrecise(true);
    // After each tick the cursor may change phase and interval, so syncKeyTimer restarts the timer
    // at the new interval or stops it.
    m_keyTimer.onTimeout([this] {
        // A key whose release may be a repeat's stands still meanwhile; the
        // timer keeps its phase, and the press that follows makes up the
        // ticks it held back.
        if (m_releasedKey != 0) {
            ++m_heldBackTicks;
            return;
        }
        m_cursor.timerTick();
        syncKeyTimer();
    });
    // Fires once, kRepeatGapMs after an arrow's release, unless a press of the same key stops it
    // first.
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.onTimeout([this] { finishKeyRelease(); });
}

void GraphCanvas::setViewSource(ViewSource source)
{
    m_source = std::move(source);
}

void GraphCanvas::setColourTable(const Zyl::ColourTableArray* table)
{
    // A null table brings back the default rather than leaving m_colours null, because
    // ensureBuffer and renderPending dereference it without a check.
    m_colours = table ? table : &Module1::ColourTable;
}

Zyl::ShownView GraphCanvas::view() const
{
    // With no source the view is empty: no record, no curves and graph 0. renderPending then draws
    // at most a waterfall.
    return m_source ? m_source() : Zyl::ShownView{};
}

// ---- requests -------------------------------------------------------------

void GraphCanvas::request(bool Pending::*what)
{
    // The member pointer selects the flag; for example, request(&Pending::legend) sets
    // m_pending.legend.
    m_pending.*what = true;
    // Asked for by the paint that is choosing what to draw: drawn by that
    // same paint. Scheduling another would repaint forever while idle.
    if (!m_choosingPaint)
        update();
}

void GraphCanvas::drawGraph()
{
    const Zyl::ShownView v = view();
    // A waterfall view queues only the waterfall; its record is neither prepared nor framed.
    if (Zyl::IsWaterfallView(v.graphShown)) {
        request(&Pending::waterfall);
        return;
    }
    if (v.record)
        Zyl::PrepareViewForDrawing(*v.record, v.curves);
    // This line sets the flag without an update of its own, because the request on the next line
    // schedules one repaint for both flags.
    m_pending.background = true;
    request(&Pending::curves);
}

void GraphCanvas::redrawGraph()
{
    m_pending.frame = true;
    request(&Pending::curves);
}

void GraphCanvas::repaintPicture()
{
    // Decided here, outside paintEvent, so the request can schedule the update. If Skip queues
    // nothing, the paint that follows decides again in paintEvent.
    takePaint();
    update();
}

void GraphCanvas::hideMarker()
{
    // The marker is drawn over the buffer and never into it, so removing it needs only a new
    // paint, not a re-render.
    m_cursor.hideMarker();
    update();
}

void GraphCanvas::stopCursorTimers()
{
    m_cursor.disableTimers();
    // The key timer follows the cursor's timers, so it stops or slows as they do.
    syncKeyTimer();
}

void GraphCanvas::takePaint()
{
    const Zyl::ShownView v = view();
    Zyl::CursorState& s = m_cursor.state();
    switch (Zyl::TakePaintChoice(v.graphShown, s.KeyCursorActive != 0, s.MouseCursorActive != 0, s.FullRepaintPending,
                                 *m_colours, m_clearsColoursChanged)) {
    // Full draws the frame with its background plus the curves, and the read-out again at the
    // current cursor x.
    case Zyl::PaintChoice::Full:
        m_pending.background = true;
        m_pending.curves = true;
        m_cursor.showCursorReadout(s.CursorX);
        break;
    // FrameOnly redraws the frame over the buffer without clearing the background.
    case Zyl::PaintChoice::FrameOnly:
        m_pending.frame = true;
        m_pending.curves = true;
        m_cursor.showCursorReadout(s.CursorX);
        break;
    case Zyl::PaintChoice::Waterfall:
        m_pending.waterfall = true;
        break;
    // Skip queues nothing, and the buffer keeps showing the last picture.
    case Zyl::PaintChoice::Skip:
        break;
    }
}

// ---- CursorHost -----------------------------------------------------------

Zyl::PictureGeometry GraphCanvas::pictureGeometry() const
{
    // The picture has no border: outer and inner size are the same.
    return Zyl::PictureGeometry{width(), height(), width(), height(), m_pictureTop};
}

const ViewRecord& GraphCanvas::shownViewRecord() const
{
    const Zyl::ShownView v = view();
    // Falls back to m_emptyRecord, a member, so the cursor always gets a reference that stays
    // valid when the view has no record.
    return v.record ? *v.record : m_emptyRecord;
}

int GraphCanvas::graphShown() const
{
    return view().graphShown;
}

void GraphCanvas::redrawGraphFrame()
{
    // The CursorHost redraws only queue their work; the cursor sees the drawing after the next
    // paint.
    request(&Pending::frame);
}

void GraphCanvas::plotCurves()
{
    request(&Pending::curves);
}

void GraphCanvas::redrawLegend()
{
    request(&Pending::legend);
}

void GraphCanvas::showCursorReadout(double x)
{
    // Only the latest x is drawn, because a second read-out request before the paint overwrites
    // this one.
    m_pending.readoutX = x;
    request(&Pending::readout);
}

// ---- painting -------------------------------------------------------------

void GraphCanvas::ensureBuffer()
{
    const qreal ratio = devicePixelRatioF();
    // The size is counted in device pixels. For example, a 400×300 widget at ratio 2 gets an
    // 800×600 image tagged with ratio 2, so painting in widget coordinates still lines up.
    const QSize pixels = size() * ratio;
    // An unchanged pixel size keeps the buffer and its picture; only a change allocates a new one.
    // The minimum of 1×1 keeps a zero-sized widget from leaving the image null.
    if (m_buffer.size() == pixels && !m_buffer.isNull())
        return;
    // A new buffer starts as a freshly sized control does: in the
    // background colour, until a full repaint draws on it.
    m_buffer = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_buffer.setDevicePixelRatio(ratio);
    // The fill uses colour table entry 1, the background colour named in the comment above;
    // renderPending uses the same entry when there is no waterfall drawer.
    m_buffer.fill(QColor::fromRgb(Zyl::TableColour((*m_colours)[1])));
}

void GraphCanvas::renderPending()
{
    // Copying the queue and emptying it before drawing means anything requested during the drawing
    // waits for a later paint instead of being lost.
    const Pending pending = m_pending;
    m_pending = Pending{};
    if (!pending.any())
        return;
    const Zyl::ShownView v = view();
    QPainter painter(&m_buffer);
    const QRect area(QPoint(0, 0), size());

    // The waterfall covers the whole area first. Without a drawer, the area is filled with the
    // background colour.
    if (pending.waterfall) {
        if (m_waterfall)
            m_waterfall(painter, area);
        else
            painter.fillRect(area, QColor::fromRgb(Zyl::TableColour((*m_colours)[1])));
    }
    // Without a record, the frame, curve, legend and read-out requests are dropped, because the
    // queue is already cleared.
    if (!v.record)
        return;

    Zyl::RenderParameters parameters;
    parameters.profile = Zyl::RenderProfile::Screen();
    parameters.colours = *m_colours;
    parameters.graphShown = v.graphShown;
    parameters.psycOnOff = v.psycOnOff;
    {
        // The screen profile's logical size is mapped onto the widget's area. The surface and the
        // renderer end with this block, before the read-out's pixel surface uses the same painter.
        Zyl::PainterSurface surface(painter, QSize(parameters.profile.logicalWidth, parameters.profile.logicalHeight),
                                    area, parameters.profile.antialiasText, parameters.profile.minimumTextPixels);
        Zyl::GraphRenderer renderer(surface, parameters);
        // A background draw also covers a frame redraw, and curves include the legend. So frame
        // alone runs only without a background request, and legend alone only without a curves
        // request.
        if (pending.background)
            renderer.DrawGraphFrame(*v.record);
        else if (pending.frame)
            renderer.RedrawGraphFrame(*v.record);
        if (pending.curves)
            renderer.PlotCurves(v.curves, *v.record);
        else if (pending.legend)
            renderer.RedrawLegend(v.curves, v.record);
    }
    // The read-out is drawn last, on top of the frame and curves.
    if (pending.readout) {
        // The read-out works in pixels: one logical unit per pixel.
        Zyl::PainterSurface pixels(painter, size(), area, true, parameters.profile.minimumTextPixels);
        const Zyl::CursorReadout readout =
            Zyl::ComputeCursorReadout(pending.readoutX, pictureGeometry(), *v.record, v.curves, *m_colours,
                                      m_readoutForm, parameters.profile.minimumTextPixels);
        Zyl::DrawCursorReadout(pixels, readout, *m_colours);
    }
}

void GraphCanvas::paintEvent(QPaintEvent*)
{
    ensureBuffer();
    // Only a paint with nothing queued chooses for itself. m_choosingPaint keeps request() from
    // scheduling another update for the work it queues.
    if (!m_pending.any()) {
        // The system asked: the plain repaint.
        m_choosingPaint = true;
        takePaint();
        m_choosingPaint = false;
    }
    renderPending();

    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_buffer);
    const Zyl::CursorMarker& marker = m_cursor.marker();
    // The marker is one pixel wide, in the palette's window-text colour, and painted on the widget
    // rather than the buffer.
    if (marker.visible)
        painter.fillRect(QRectF(marker.left, marker.top, 1.0, marker.height), palette().windowText());
}

void GraphCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ensureBuffer();
    // Qt repeats the resize event of a widget never shown (with no old
    // size) whenever it is grabbed; only a change of size resizes the
    // picture.
    if (size() == m_pictureSize)
        return;
    m_pictureSize = size();
    m_cursor.resized();
}

// ---- input ----------------------------------------------------------------

void GraphCanvas::syncKeyTimer()
{
    if (m_cursor.activeTimer() == Zyl::CursorTimer::None) {
        m_keyTimer.stop();
        return;
    }
    // The interval is clamped up: the cursor's 1 ms fast phase runs at 15 ms.
    const int interval = std::max(m_cursor.timerInterval(), kFastestTick);
    // A running timer with the same interval is left alone, since restarting it would reset its
    // phase and delay the next tick.
    if (!m_keyTimer.isActive() || m_keyTimer.interval() != interval)
        m_keyTimer.start(interval);
}

void GraphCanvas::finishKeyRelease()
{
    // Stopped here as well because a press or another release may carry out the release before the
    // timer fires.
    m_releaseTimer.stop();
    if (m_releasedKey == 0)
        return;
    const int key = m_releasedKey;
    // The held state is cleared before keyUp, so a tick arriving from inside keyUp's effects is
    // not counted as held back.
    m_releasedKey = 0;
    m_heldBackTicks = 0;
    m_cursor.keyUp(key);
    syncKeyTimer();
}

void GraphCanvas::keyPressEvent(QKeyEvent* event)
{
    const int key = keyCode(event);
    if (m_releasedKey == key) {
        // The release just before was the keyboard's repeat: still held,
        // at the pace counted from the first press.
        m_releaseTimer.stop();
        m_releasedKey = 0;
        // Replays the ticks swallowed during the gap; for example, if the key timer fired once
        // meanwhile, the cursor gets one tick now.
        for (; m_heldBackTicks > 0; --m_heldBackTicks)
            m_cursor.timerTick();
    } else {
        // A different key, or no release pending, carries out any held release first, so the
        // cursor sees that release before this press.
        finishKeyRelease();
    }
    m_cursor.keyDown(key);
    syncKeyTimer();
    event->accept();
}

void GraphCanvas::keyReleaseEvent(QKeyEvent* event)
{
    const int key = keyCode(event);
    // Only a non-repeat arrow release while the key cursor is active is held back; every other
    // release goes straight to the cursor.
    if (!event->isAutoRepeat() && m_cursor.state().KeyCursorActive &&
        (key == Zyl::LeftArrowKey || key == Zyl::RightArrowKey)) {
        finishKeyRelease(); // another arrow's, still held back
        m_releasedKey = key;
        m_releaseTimer.start(kRepeatGapMs);
        event->accept();
        return;
    }
    m_cursor.keyUp(key, event->isAutoRepeat());
    syncKeyTimer();
    event->accept();
}

void GraphCanvas::mousePressEvent(QMouseEvent* event)
{
    // Taking focus on a click makes the arrow keys reach this canvas. A press passes y and a move
    // passes x to the cursor.
    setFocus(Qt::MouseFocusReason);
    m_cursor.mouseDown(buttonMask(event->button()), event->position().y());
}

void GraphCanvas::mouseMoveEvent(QMouseEvent* event)
{
    m_cursor.mouseMove(buttonMask(event->buttons()), event->position().x());
}

void GraphCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    m_cursor.mouseUp(buttonMask(event->button()));
}

void GraphCanvas::focusOutEvent(QFocusEvent* event)
{
    m_releaseTimer.stop();
    // A release held back at focus loss is dropped without a keyUp; lostFocus tells the cursor
    // instead.
    m_releasedKey = 0;
    m_heldBackTicks = 0;
    m_cursor.lostFocus();
    syncKeyTimer();
    QWidget::focusOutEvent(event);
}
