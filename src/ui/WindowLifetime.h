#pragma once
// When the program's windows go.
//
// A window closed while a nested event loop runs (a modal panel, a
// question, a file dialog, a tool button's menu) must not be destroyed in
// that loop: what started the loop (the window's own menu entry and its
// handler, the menu itself) is still on the stack below it and goes on
// with the window when the loop returns. Qt deletes an object whose
// deferred delete was posted inside a nested loop in that same loop, so
// every window, sub-window and menu entry the program lets Qt delete goes
// through here: its destruction waits until no nested loop runs, and then
// happens as Qt would have done it. A window closed outside nested loops
// goes as before.
//
// What must follow a window as it goes (a panel that serves it hides, the
// frame's menu bar shows the next window's menus) follows its close
// through WhenGone, not its destruction: a window held back is gone for
// the user at once.
//
// scripts/check-lifetime fails on WA_DeleteOnClose, deleteLater(),
// QMdiArea::addSubWindow, QObject::destroyed or a plain delete anywhere in
// src/ outside this door.

#include <QtGlobal>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QObject;
class QWidget;

namespace Zyl {

// Sets or clears Qt::WA_DeleteOnClose on `window`; its deletion waits for
// the nested loops to end.
void SetDeleteOnClose(QWidget* window, bool on = true);

// `object->deleteLater()`, waiting for the nested loops to end.
void DeleteLater(QObject* object);

// `delete object`, its watches called first; inside a nested loop it is
// hidden (a widget) and its deletion waits as DeleteLater's does, so the
// code below that loop never finds it destroyed.
void Delete(QObject* object);

// `area->addSubWindow(widget)`: the sub-window Qt makes for the widget,
// and deletes when it closes, waits for the nested loops as well.
QMdiSubWindow* AddSubWindow(QMdiArea* area, QWidget* widget);

// How many objects are waiting for the nested loops to end.
int WaitingDeletes();

// Calls `gone` once when `target` goes: when it is closed for good
// (AnnounceGone), when its deletion is held back or, where neither comes
// first, when it is destroyed. Never after `context` is destroyed. 0 for
// no target.
using GoneId = quint64;
GoneId WhenGone(QObject* target, QObject* context, std::function<void()> gone);
// Ends that watch; 0 and an ended watch are fine.
void StopWatching(GoneId id);
// `window` (and what it holds) has closed for good: its watches are called
// now, before Qt deletes it.
void AnnounceGone(QObject* window);

// One watch at a time: a panel following the window it serves.
class GoneWatch {
public:
    GoneWatch() = default;
    GoneWatch(const GoneWatch&) = delete;
    GoneWatch& operator=(const GoneWatch&) = delete;
    ~GoneWatch() { reset(); }

    // Watches `target` in place of what was watched before.
    void watch(QObject* target, QObject* context, std::function<void()> gone)
    {
        reset();
        m_id = WhenGone(target, context, std::move(gone));
    }
    void reset()
    {
        StopWatching(m_id);
        m_id = 0;
    }

private:
    GoneId m_id = 0;
};

} // namespace Zyl
