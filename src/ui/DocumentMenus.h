#pragma once
// The menus of a document window in the frame's multiple-document area.
//
// The frame shows one menu bar. While the active sub-window holds a widget
// that implements DocumentMenus, the frame's bar shows that window's menus,
// in their order, in place of the frame's own; when the active window has
// none, or no window is left, the frame's own menus come back. A window
// that loses the activation to a tool window or a dialog of the program
// keeps its menus in the bar.
//
// What a window does to take part:
// - derive from DocumentMenus (beside QWidget) and return a QMenuBar it
//   built and owns, holding its menus (QMenuBar::addMenu);
// - not show that bar itself: keep it out of its layout and hidden. The
//   frame only borrows the bar's menus (their QActions); they stay the
//   window's, keep their enable state as the window sets it and go with
//   the window;
// - put keyboard shortcuts on actions that sit in those menus only. A menu
//   is in the frame's bar only while its window is active, so Ctrl+S saves
//   the active window and never an ambiguous one.
// Menus added to or removed from the window's bar while it is active
// appear in the frame's bar at once.
//
// AddWindowList gives any Window menu the live list of the open windows,
// AddStepWindow its Step Window entry.

#include <functional>

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;

namespace Zyl {

class DocumentMenus {
public:
    virtual ~DocumentMenus() = default;
    // The window's own menu bar (never shown by the window); nullptr when
    // it has none.
    virtual QMenuBar* documentMenuBar() const = 0;
};

// Appends, after a separator, one checkable entry per open sub-window of
// `area` in creation order ("&1 caption", ...), the active one checked;
// choosing one activates that window. Meant for the menu's aboutToShow:
// entries of an earlier call are replaced, the menu's own are kept.
void AddWindowList(QMenu* menu, QMdiArea* area);

// The shown (not hidden) sub-windows of `area`; 0 for none.
int OpenWindowCount(const QMdiArea* area);

// Appends "&Step Window" (named "StepWindow") to `menu`: it activates the
// next open window of the area `area` returns, and each time the menu is
// about to show it is enabled with two or more open windows there.
QAction* AddStepWindow(QMenu* menu, std::function<QMdiArea*()> area);

} // namespace Zyl
