#pragma once
// What the measurement window and the overlay window are alike in: a
// widget in the frame's area with a plot (GraphCanvas), a button row below
// it and a menu bar the frame shows while the window is active
// (DocumentMenus), all of its controls made by GraphCommands. The window
// events are handled here once:
// - a close asks QueryUnload (unless the close was agreed already), then
//   the window's windowClosed;
// - a resize places the plot (GraphCommands::PlotRect) and the button row
//   under it, both inside the window: one too small for a plot hides it
//   and keeps the row;
// - an activation stops a cursor moved by key and, when the window is the
//   active one, calls windowActivated; a press on the window's own surface
//   stops that cursor too;
// - the focus coming in calls windowFocused.
// Both windows open at the designed size, 792 x 463 pixels.

#include "ui/DocumentMenus.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class GraphCanvas;
class QAction;
class QMdiSubWindow;
class QMenuBar;
class QToolButton;

namespace Zyl {

class GraphCommands;

class GraphWindowWidget : public QWidget, public DocumentMenus {
public:
    ~GraphWindowWidget() override;

    // The close question. `frameClosing`: the frame is shutting down, where
    // a cancelled save dialog lets the window close unsaved. True when the
    // window may close.
    virtual bool QueryUnload(bool frameClosing) = 0;
    // Closes the window (and its sub-window) without asking again.
    void closeWithoutQuestion();
    // The frame's shutdown over `windows`: first each is asked
    // (QueryUnload(true)); one that stays open stops there and returns
    // false with every window still open. Otherwise all of them close and
    // true is returned.
    static bool CloseAllAsked(const std::vector<GraphWindowWidget*>& windows);

    // The action of a menu entry or toolbar button by its control name;
    // nullptr for an unknown name.
    QAction* action(const QString& controlName) const;
    // The toolbar button of that name; nullptr for a menu entry.
    QToolButton* button(const QString& controlName) const;

    // The window's menus; the frame shows them while the window is active.
    QMenuBar* menuBar() const { return m_menuBar; }
    QMenuBar* documentMenuBar() const override { return m_menuBar; }
    GraphCanvas* canvas() const { return m_plot; }
    QWidget* Picture1() const;
    QMdiSubWindow* subWindow() const;
    // Closed for good (its deletion may still be to come).
    bool isClosed() const { return m_closed; }
    // The designed size: the sub-window opens at it (the layout alone would
    // ask for no more than the menu bar).
    QSize sizeHint() const override;

protected:
    explicit GraphWindowWidget(QWidget* parent);

    // File > Save to the window's own file `path`: a window without a file
    // of its own (no name, or one the program made up for a new window)
    // asks for one instead (saveAs), and an existing file is replaced only
    // when the user agrees; write(path) writes it. True when saved.
    bool SaveToOwnFile(const QString& path, const std::function<bool()>& saveAs,
                       const std::function<bool(const QString&)>& write) const;
    // Whether the window's path names a file of its own: one it was opened
    // from or saved to. A new overlay only has the name the program gave it
    // ("NewOverlay 3": no folder, no extension), under which nothing was
    // chosen or written yet. A measurement window's made-up name is a file
    // in the start folder, with its extension ("NewTest_ 3.zyl"), that Save
    // writes to without a question, so it counts as its own.
    bool m_ownFile = false;

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    // The window's part of the events above; none by default.
    virtual void windowClosed() {}
    virtual void windowActivated() {}
    virtual void windowFocused() {}
    // After a resize placed the plot.
    virtual void plotPlaced() {}

    QMenuBar* m_menuBar = nullptr;
    GraphCanvas* m_plot = nullptr;
    std::unique_ptr<GraphCommands> m_commands;
    // Set once the close was agreed (shutdown, failed open): closeEvent
    // then asks nothing.
    bool m_closeAgreed = false;
    bool m_closed = false;
};

} // namespace Zyl
