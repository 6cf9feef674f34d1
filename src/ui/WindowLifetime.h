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
// scripts/check-lifetime fails on WA_DeleteOnClose, deleteLater() or
// QMdiArea::addSubWindow anywhere in src/ outside this door.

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

// `area->addSubWindow(widget)`: the sub-window Qt makes for the widget,
// and deletes when it closes, waits for the nested loops as well.
QMdiSubWindow* AddSubWindow(QMdiArea* area, QWidget* widget);

// How many objects are waiting for the nested loops to end.
int WaitingDeletes();

} // namespace Zyl
