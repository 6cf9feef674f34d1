#pragma once
// Where new document windows and tool dialogs appear.
//
// New document windows cascade: each opens a title bar's height below and
// to the right of the window opened before it that is still open, shrunk
// to the frame's area where it would reach past it, and back at the
// area's top left when the step would leave too little room. So a new
// measurement never lands on the one the user was looking at.
//
// Tool dialogs that edit a plot open beside it: to its right where the
// screen has room, else to its left, else on the side with more room,
// always inside the screen.

#include <QPoint>
#include <QRect>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace Zyl {

// The step between cascaded windows, in pixels.
inline constexpr int CascadeStep = 24;
// A window is never shrunk below this share of its wanted size by the
// cascade: below it the cascade starts again at the top left.
inline constexpr double CascadeMinimumShare = 0.6;

// The geometry of a new window of size `wanted` in an area of size `area`
// (area coordinates): at (0, 0) when `previous` is empty, else one step
// below and right of its top left; its size cut to what the area leaves.
QRect CascadeGeometry(QSize area, const QRect& previous, QSize wanted);

// Places `sub`, just added to `area` and not shown yet, by CascadeGeometry
// after the last other visible sub-window in creation order, at `wanted`
// (the window's own size when empty).
void PlaceNewSubWindow(QMdiArea* area, QMdiSubWindow* sub, QSize wanted = QSize());

// Window > Cascade: the shown sub-windows of `area` one step apart from its
// top left, in creation order with the active one last and in front, so
// that every title bar stays in view; all of one size, the largest of
// their wanted sizes that the area leaves room for.
void CascadeSubWindows(QMdiArea* area);

// Top left (frame included) for a dialog of frame size `dialog` beside
// `target` (global coordinates), inside `screen` (its available area).
QPoint BesidePosition(const QRect& target, QSize dialog, const QRect& screen);

// Moves `dialog` (a top-level window) beside the widget `target`.
void PlaceBeside(QWidget* dialog, const QWidget* target);

} // namespace Zyl
