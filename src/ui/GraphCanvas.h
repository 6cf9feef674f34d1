#pragma once
// The plot picture of a graph window (Picture1): shows the shown view
// through the screen profile of the graph renderer and carries the cursor.
//
// The canvas keeps a back-buffer image. Drawing requests (the window's
// LoadGraphics and RefreshGraph, the cursor's redraws and read-out, the
// plain repaint) are queued and carried out on the buffer in the next
// paintEvent, which then shows the buffer and the marker. A paint that
// nobody asked for (the picture was uncovered) is the plain repaint: full
// after a colour change or resize, otherwise the frame over the buffer,
// skipped while the cursor moves; the buffer still shows the last picture.
//
// The canvas does not own what it draws: a view source function gives it
// the window's ShownViewRecord, ShownCurves, GraphShown and PsycOnOff
// whenever it draws, so a window may replace its document freely. The
// record receives the drawing's lists and mapping, and curves on a log axis
// their lifted x values, as the renderer writes them.

#include "display/Cursor.h"
#include "document/CurveRecord.h"
#include "document/Module1State.h"
#include "document/ViewRecord.h"
#include "platform/clock/Clock.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <span>

namespace Zyl {

struct ShownView {
    ViewRecord* record = nullptr;  // ShownViewRecord
    std::span<CurveRecord> curves; // ShownCurves
    std::int32_t graphShown = 0;   // GraphShown
    std::int32_t psycOnOff = 0;    // PsycOnOff
};

} // namespace Zyl

class GraphCanvas : public QWidget, private Zyl::CursorHost {
    Q_OBJECT
public:
    using ViewSource = std::function<Zyl::ShownView()>;
    // Draws the two waterfall views onto the back buffer (`area` is its whole rect).
    using WaterfallDrawer = std::function<void(QPainter& painter, const QRect& area)>;

    // The fastest key-timer tick, ms. The cursor's fast phase asks for
    // 1 ms; the system timers it was made for tick about every 15 ms, so
    // the cursor crosses a plot in seconds rather than in a blink.
    static constexpr int kFastestTick = 15;
    // How long after an arrow key's release a press of the same key still
    // counts as the key held, ms. X delivers most of the keyboard's repeats
    // as a release and a press at once, without the repeat flag; taken as
    // they come, every repeat would restart the 50 ms timer before it
    // ticks and reset the pace.
    static constexpr int kRepeatGapMs = 30;

    explicit GraphCanvas(QWidget* parent = nullptr);

    // Asks every plot of the program to repaint (a colour change: a dialog
    // over the graph windows does not make them repaint under a compositing
    // window system).
    static void RepaintAll();

    void setViewSource(ViewSource source);
    // Defaults to Module1::ColourTable; the table must outlive the canvas.
    void setColourTable(const Zyl::ColourTableArray* table);
    // The picture's top inside its window (places the marker, as the
    // original window's control top did). 2 by default.
    void setPictureTop(int top) { m_pictureTop = top; }
    void setWaterfallDrawer(WaterfallDrawer drawer) { m_waterfall = std::move(drawer); }
    // False for an overlay window: its paints leave ColoursChanged set.
    void setClearsColoursChanged(bool clears) { m_clearsColoursChanged = clears; }
    // How the read-out writes its numbers (the measurement window's by
    // default).
    void setReadoutForm(const Zyl::ReadoutForm& form) { m_readoutForm = form; }

    // LoadGraphics and RefreshGraph: the whole frame with background, then
    // curves and legend. The record's lists and mapping and the curves'
    // log-axis lift are made at once, so the cursor and an export copy
    // taken right after see the drawn state.
    void drawGraph();
    // The frame without background, then curves and legend.
    void redrawGraph();
    // The plain repaint, decided now (Picture1.Refresh).
    void repaintPicture() override;
    void hideMarker();
    // The window's load, activate and click handlers.
    void stopCursorTimers();

    Zyl::CursorController& cursor() { return m_cursor; }
    const Zyl::CursorController& cursor() const { return m_cursor; }
    const QImage& backBuffer() const { return m_buffer; }
    // The key timer's interval while it runs, or 0.
    int keyTimerInterval() const { return m_keyTimer.isActive() ? m_keyTimer.interval() : 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // CursorHost
    Zyl::PictureGeometry pictureGeometry() const override;
    const ViewRecord& shownViewRecord() const override;
    int graphShown() const override;
    void redrawGraphFrame() override;
    void plotCurves() override;
    void redrawLegend() override;
    void showCursorReadout(double x) override;

    struct Pending {
        bool background = false; // DrawGraphFrame
        bool frame = false;      // RedrawGraphFrame
        bool curves = false;     // PlotCurves (with the legend)
        bool legend = false;     // RedrawLegend
        bool readout = false;
        bool waterfall = false;
        double readoutX = 0.0;
        bool any() const { return background || frame || curves || legend || readout || waterfall; }
    };

    Zyl::ShownView view() const;
    void takePaint();
    void ensureBuffer();
    void renderPending();
    void syncKeyTimer();
    // Carries out an arrow key's release held back for kRepeatGapMs.
    void finishKeyRelease();
    void request(bool Pending::*what);

    ViewSource m_source;
    const Zyl::ColourTableArray* m_colours;
    WaterfallDrawer m_waterfall;
    Zyl::CursorController m_cursor{*this};
    Zyl::ClockTimer m_keyTimer;
    Zyl::ClockTimer m_releaseTimer;
    int m_releasedKey = 0;   // an arrow key whose release is held back, or 0
    int m_heldBackTicks = 0; // key-timer ticks meanwhile
    QImage m_buffer;
    Pending m_pending;
    ViewRecord m_emptyRecord{};
    int m_pictureTop = 2;
    bool m_clearsColoursChanged = true;
    bool m_choosingPaint = false; // paintEvent's plain repaint is deciding
    Zyl::ReadoutForm m_readoutForm;
    QSize m_pictureSize; // size at the last resize
};
