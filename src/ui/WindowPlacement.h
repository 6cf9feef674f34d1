#pragma once
// Where new document windows and tool dialogs appear.
//
// New document windows cascade: each opens a title bar's height below and
// to the right of the shown window in front (after Window > Cascade the
// last of the cascade), shrunk to the frame's area where it would reach
// past it, and back at the area's top left when the step would leave too
// little room. So a new measurement never lands on the one the user was
// looking at.
//
// Tool windows (the dialogs, the panels and the help window, top-level
// windows owned by the frame) follow one rule on every showing (below:
// the placement rule): on the screen whole, clear of the frame's bars, of
// the window they serve and of one another where the screen has room. A
// showing of a document window (a new measurement, an average, an
// overlay), a document window made the active one and Window > Cascade
// run the rule again for the tool windows, so that its title bar,
// read-out, button row and plot are in view, and Window > Tile lays the
// tiles out beside them where that leaves each its plot. A window is
// placed by its frame, the manager's title bar included, also before the
// manager has framed it.
//
// The frame itself opens at most of its screen, maximized on a small one,
// or where the last run left it while that still fits a screen.

#include <QEvent>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace Zyl {

// Moves the top-level `window` so that its frame, the window manager's
// title bar included, has its top left at `frameTopLeft` (global), also
// before its first showing, when the manager has not framed it yet: the
// frame is then taken as wide as that of `frame` (an owner on the screen),
// and KeepPendingFrame puts it where it was meant to go once it is framed.
void MoveFrameTo(QWidget* window, QPoint frameTopLeft, const QWidget* frame);
// Where the frame of the top-level `window` is, or goes to once framed.
QPoint FrameTopLeft(const QWidget* window);
// Called as `window` moves, and a little after it shows: once its manager
// has framed it, a window MoveFrameTo placed before that is moved where its
// frame was meant to go, wherever the manager put it first (a few times at
// most, should the manager insist on a place of its own).
void KeepPendingFrame(QWidget* window);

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
// after the shown sub-window in front (the last in stacking order), and
// on past any other whose title bar that place would cover, at `wanted`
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

// Moves `dialog` (a top-level window owned by the frame, or by nothing)
// beside the widget `target`, inside the frame's area where that has room,
// else on the screen below the frame's bars: where its showing's rule
// starts from.
void PlaceBeside(QWidget* dialog, const QWidget* target);

// --- tool windows ---

// Space left between a window and the one it is placed beside, pixels.
inline constexpr int BesideGap = 8;

// What tool windows of `frame` keep to, global coordinates: the frame's
// central area (below its menu and tool bars, above its status bar), cut
// to its screen's available area; that available area alone when there
// is no frame or it is not shown.
QRect ToolWindowArea(const QWidget* frame);

// `window` (a frame rectangle) moved as little as puts it inside `area`;
// one wider or taller than the area keeps to its left or top edge, so
// that its title bar stays in reach.
QRect KeepInside(const QRect& window, const QRect& area);

// Top left for a window of frame size `size` that covers none of `target`:
// right of it, left of it, below or above it, the first of these that fits
// inside `area`, level with the target's top (or left) as far as the area
// allows. Nothing when none fits.
std::optional<QPoint> AsidePosition(const QRect& target, QSize size, const QRect& area);

// --- the placement rule ---
//
// Every tool window and panel, the help window and the acquisition window
// among them, is placed by one rule on every showing: on the screen whole,
// title bar and close button included (a window wider or taller than the
// screen is cut to it); clear of the frame's menu and tool bars; clear of
// the document window it serves (its title bar with its buttons, its
// cursor read-out, its plot) and of the other shown tool windows (their
// title bars, their controls) wherever the screen has room; where it has
// none, where it covers least of them. The frame's area below its bars
// comes first, then the rest of the screen below the bars; among equal
// places the one nearest where the window was going to open (where its
// creator or a command put it, where the user left it).

// A part of the screen a window being placed leaves in view, and how much
// each of its pixels counts against a place that covers it.
struct InView {
    QRect rect;
    qint64 weight = 1;
};

// The weighted pixels of `keep` that `window` covers.
qint64 CoverCost(const QRect& window, const QList<InView>& keep);

// The rule's place (frame rectangle, global) for a window of frame size
// `size` meant to open at `wanted`: the least covering of `keep` inside
// `area`, else inside `wider` where that covers less, nearest `wanted`
// among equals, looked for again from the place found until none covers
// less: the rule run again where it put a window leaves it there. A
// window larger than the region keeps to its top left.
QRect RulePlace(QSize size, QPoint wanted, const QList<InView>& keep, const QRect& area, const QRect& wider);

// What `window`, a window owned by `frame`, leaves in view: `served` (a
// document window, nullptr for none) and the other shown windows `frame`
// owns.
QList<InView> KeptInView(const QWidget* window, const QWidget* frame, const QWidget* served);

// The rule for a window `frame` owns, as it shows (after its own show
// handlers, before it is on the screen): `placed` false (never moved by
// its creator or a command, never shown) opens it beside the document
// window `frame` has current where there is room, else where it is.
void PlaceShownToolWindow(QWidget* window, const QWidget* frame, bool placed);

// The rule again for every shown window owned by the top-level window of
// `served` (a document window just shown, made active, cascaded or tiled,
// or given its final form after its showing: its file read) that is off
// the screen or covers `served` or another tool window, against `served`
// as its layout is about to lay it out; one after another while any
// moves; where that leaves any over another or over `served`, all of them
// placed afresh in turn (in a few orders), when that covers less.
void KeepToolWindowsClear(const QWidget* served);

// Makes every move and resize of `frame` (the owner of the tool windows)
// keep its shown tool windows on the screen below its bars.
void FollowFrame(QWidget* frame);

// Makes every showing of the document window `sub` (a measurement made,
// an average, an overlay), and every time it becomes the active one
// (Window > N, a click), keep the tool windows clear of it.
void FollowDocumentWindow(QMdiSubWindow* sub);

// What a window following the rule does with its own events: a showing by
// the program (not the desktop's) places it by PlaceShownToolWindow once
// its show handlers have run (`placed`: its WA_Moved before them), and a
// few times within ShowingSettledMs after puts it where its frame was
// meant to go and runs the rule once more against the other windows'
// frames as the manager has them by then; a move finishes a placement
// made before its manager framed it; a resize that would take it off the
// screen or over the frame's bars brings it back.
void FollowPlacementRule(QWidget* window, const QEvent* event, bool placed);

// How long after a showing, in ms, the rule has looked at the window for
// the last time: the last look is due at 1200 ms, and a busy desktop runs
// timers a little late.
inline constexpr int ShowingSettledMs = 1500;

// Takes the looks after a showing at once, in the next turns of the event
// loop, instead of on the clock. Only where no window manager frames the
// windows (an offscreen run) is there nothing to wait for: a run that
// replays its input then places every window alike however busy the
// machine is.
void LookAtShowingsAtOnce(bool atOnce);

// A window that follows the placement rule on every showing. Its event()
// is final, so that no window derived from it can show without the rule.
template <class Base>
class PlacedWindow : public Base {
public:
    using Base::Base;

protected:
    bool event(QEvent* event) final
    {
        // A deferred delete has destroyed the window by the time its
        // handler returns: nothing of it may be read after that.
        if (event->type() == QEvent::DeferredDelete)
            return Base::event(event);
        const bool placed = this->testAttribute(Qt::WA_Moved);
        const bool done = Base::event(event);
        FollowPlacementRule(this, event, placed);
        return done;
    }
};

// How Window > Tile lays the windows out.
enum class TileDirection { OneAboveAnother, SideBySide };

// The least a tile's plot is worth showing at, pixels: below it a user
// can read neither its axes nor its trace.
inline constexpr QSize UsablePlot(120, 60);

// A strip beside the tool windows holds the tiles only where it keeps
// this share of the area across the tiling's direction (the width for
// tiles one above another): a sliver beside a tool window is worse than
// tiles the rule then moves the tool windows off.
inline constexpr double TileCrossShareKept = 1.0 / 3.0;

// The places of `count` tiles laid out `direction` in `all`, none smaller
// than `least` (frame included) where that can be had, with the shown
// tool windows at `tools` (the same coordinates): in the free part beside
// them that suits the direction (for tiles one above another the tallest,
// for tiles side by side the widest) where each tile there is at least
// `least`; else over the whole of `all` in one line where that holds
// them, else in a grid over it (columns of tiles one above another, rows
// of tiles side by side, as few as hold them); where nothing holds them,
// the grid whose tiles come nearest `least`.
QList<QRect> TileRects(const QRect& all, const QList<QRect>& tools, int count, TileDirection direction, QSize least);

// The least tile (frame included) for the sub-windows `subs`: its plot
// UsablePlot at least, with its button row, and its title bar wide
// enough for its name beside the buttons.
QSize LeastTile(const QList<QMdiSubWindow*>& subs);

// The title bar of `sub` too narrow for its window's whole caption (a
// file's full path) shows the caption's end, the file's name, where Qt
// would cut the end off; the whole caption again once it fits.
void KeepNameInTitle(QMdiSubWindow* sub);

// Window > Tile: the sub-windows `subs` of `area` (the shown ones, in the
// area's order) laid out by TileRects beside the shown tool windows of its
// frame, then those tool windows placed again by the rule against the
// active one (KeepToolWindowsClear).
void TileSubWindows(QMdiArea* area, const QList<QMdiSubWindow*>& subs, TileDirection direction);

// A new document window just shown (a measurement made, an average):
// made the active window of its area, the frame made the active window
// (unless a modal dialog runs), so its menus and keys are live, and the
// tool windows kept clear of it (KeepToolWindowsClear).
void BringNewWindowForward(QMdiSubWindow* sub);

// --- the frame ---

struct FramePlace {
    QRect geometry; // client area, global coordinates (normal state)
    bool maximized = false;
};

// A screen is small below these available sizes: the frame opens
// maximized there.
inline constexpr QSize SmallScreen(1024, 720);
// The share of a larger screen's available width and height the frame
// opens at, from the area's top left.
inline constexpr double FrameShareOfScreen = 0.9;

// The frame's first place on a screen whose available area is
// `available`.
FramePlace FirstFramePlace(const QRect& available);

// True when `geometry` (client area, global) lies inside one of the
// `screens` (available areas) with room for a title bar above it.
bool FitsOneScreen(const QRect& geometry, const QList<QRect>& screens, int titleBar);

} // namespace Zyl
