#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <array>
#include <climits>

namespace Zyl {

namespace {

QSize Fit(QSize wanted, QSize room)
{
    return QSize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
}

bool TooSmall(QSize size, QSize wanted)
{
    return size.width() < wanted.width() * CascadeMinimumShare || size.height() < wanted.height() * CascadeMinimumShare;
}

// Set on a window PlaceBeside put outside the frame's area, for its
// showing to keep it there.
const char* const BesideOutside = "zylBesideOutside";

// Set on a window moved before it had a frame: its frame's top left and
// the position given to its client area (a QRect's two corners).
const char* const PendingFrame = "zylPendingFrame";

// True once Qt knows the frame of the top-level `window`.
bool Framed(const QWidget* window)
{
    return window->geometry().topLeft() != window->pos();
}

// The window manager's frame round the top-level `window`: its own once
// it has been on the screen, before that the frame's (the same manager
// draws both); none when neither is known (no window manager).
QMargins FrameMargins(const QWidget* window, const QWidget* frame)
{
    QMargins margins;
    if (const QWindow* handle = window->windowHandle())
        margins = handle->frameMargins();
    if (margins.isNull() && frame && frame != window && frame->windowHandle())
        margins = frame->windowHandle()->frameMargins();
    return margins;
}

// The height of a document window's title bar and a little more: what a
// window moved over it leaves in view when there is no room beside it.
constexpr int TitleBarAllowance = 40;

// The frame size of the top-level `window`. A window never shown has no
// frame yet: its size as it will open, with the frame's own decoration
// (the same window manager draws both).
QSize FrameSize(const QWidget* window, const QWidget* frame)
{
    QSize size = window->isVisible() || window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    size = size.expandedTo(window->minimumSize());
    return size.grownBy(FrameMargins(window, frame));
}

// A widget's rectangle in global coordinates; a window's with its frame.
QRect GlobalRect(const QWidget* w)
{
    if (w->isWindow())
        return w->frameGeometry();
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The document window a tool window of `frame` serves: the current one of
// its multiple-document area, if it is shown.
const QWidget* ServedWindow(const QWidget* frame)
{
    const auto* main = qobject_cast<const QMainWindow*>(frame);
    const auto* area = main ? qobject_cast<const QMdiArea*>(main->centralWidget()) : nullptr;
    const QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
    return sub && sub->isVisible() && !sub->isMinimized() ? sub : nullptr;
}

// The screen below the frame's bars: where a window may go when the
// frame's area has no room, still clear of the menus.
QRect BelowBars(const QWidget* frame, const QRect& area)
{
    const QScreen* screen = frame && frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return area;
    const QRect available = screen->availableGeometry();
    return QRect(QPoint(available.left(), std::max(available.top(), area.top())), available.bottomRight());
}

bool FitsBeside(const QRect& target, QSize size, const QRect& area)
{
    return target.right() + BesideGap + size.width() <= area.right() ||
           target.left() - BesideGap - size.width() >= area.left();
}

// Right of `target`, left of it, below and above it, level with its top
// (or left) as far as `area` allows.
std::array<QPoint, 4> AsidePlaces(const QRect& target, QSize size, const QRect& area)
{
    const int w = size.width();
    const int h = size.height();
    const int levelY = std::clamp(target.top(), area.top(), std::max(area.top(), area.bottom() - h + 1));
    const int levelX = std::clamp(target.left(), area.left(), std::max(area.left(), area.right() - w + 1));
    return {QPoint(target.right() + 1 + BesideGap, levelY), QPoint(target.left() - BesideGap - w, levelY),
            QPoint(levelX, target.bottom() + 1 + BesideGap), QPoint(levelX, target.top() - BesideGap - h)};
}

qint64 OverlapArea(const QRect& a, const QRect& b)
{
    const QRect both = a & b;
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// What a tool window being shown should leave in view: the document
// window it serves (its plot above all), the other shown tool windows
// (their controls), and every one's title bar with its buttons most.
struct InView {
    QRect window;
    qint64 weight = 1;
};
constexpr qint64 ServedWeight = 4;
constexpr qint64 TitleBarWeight = 50;

qint64 CoverCost(const QRect& r, const QList<InView>& keep)
{
    qint64 cost = 0;
    for (const InView& k : keep) {
        cost += OverlapArea(r, k.window) * k.weight;
        cost += OverlapArea(r, QRect(k.window.topLeft(), QSize(k.window.width(), TitleBarAllowance))) * TitleBarWeight;
    }
    return cost;
}

// `r` where it covers least of `keep` inside `area`: where it is when that
// covers nothing, else beside the served window, beside another tool
// window or in a corner of the area, the first that covers least.
QRect LeastCovering(const QRect& r, const QList<InView>& keep, const QRect& area)
{
    QList<QPoint> candidates{r.topLeft()};
    for (const InView& k : keep)
        for (const QPoint& at : AsidePlaces(k.window, r.size(), area))
            candidates.append(at);
    candidates.append({area.topLeft(), QPoint(area.right() - r.width() + 1, area.top()),
                       QPoint(area.left(), area.bottom() - r.height() + 1),
                       QPoint(area.right() - r.width() + 1, area.bottom() - r.height() + 1)});
    QRect best = KeepInside(r, area);
    qint64 bestCost = CoverCost(best, keep);
    for (const QPoint& at : candidates) {
        if (bestCost == 0)
            break;
        const QRect placed = KeepInside(QRect(at, r.size()), area);
        const qint64 cost = CoverCost(placed, keep);
        if (cost < bestCost) {
            best = placed;
            bestCost = cost;
        }
    }
    return best;
}

// What `window`, a tool window of `frame` being shown, should leave in
// view (InView).
QList<InView> KeptInView(const QWidget* window, const QWidget* frame)
{
    QList<InView> keep;
    if (const QWidget* served = ServedWindow(frame))
        keep.append({GlobalRect(served), ServedWeight});
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || w == frame || w->parentWidget() != frame || !w->isVisible() || w->isMinimized())
            continue;
        keep.append({QRect(FrameTopLeft(w), FrameSize(w, frame)), 1});
    }
    return keep;
}

} // namespace

void MoveFrameTo(QWidget* window, QPoint frameTopLeft, const QWidget* frame)
{
    if (!window)
        return;
    // A window not made yet takes its position with the frame included.
    // One made but never on the screen has no frame to Qt yet: a move
    // would place its client area there and the manager's title bar above
    // it, over whatever lies above (the frame's menus). It is moved by the
    // frame it is going to get instead.
    QPoint to = frameTopLeft;
    const bool unframed = !Framed(window) && window->testAttribute(Qt::WA_WState_Created);
    if (unframed) {
        const QMargins margins = FrameMargins(window, frame);
        to += QPoint(margins.left(), margins.top());
    }
    // Before the move, whose move event may come at once.
    window->setProperty(PendingFrame, unframed ? QVariant(QRect(frameTopLeft, to)) : QVariant());
    if (to != window->pos())
        window->move(to);
}

void KeepPendingFrame(QWidget* window)
{
    if (!window || !Framed(window))
        return;
    const QVariant pending = window->property(PendingFrame);
    if (!pending.isValid())
        return;
    window->setProperty(PendingFrame, QVariant());
    // Framed now, its client area where it was put: the frame where it was
    // meant to be, should the manager have drawn it wider or taller than
    // the frame it was taken from.
    const QRect r = pending.toRect();
    if (window->geometry().topLeft() == r.bottomRight() && window->pos() != r.topLeft())
        window->move(r.topLeft());
}

QPoint FrameTopLeft(const QWidget* window)
{
    // Moved by MoveFrameTo before its manager framed it: where its frame
    // will be, while nobody moved it since.
    const QVariant pending = window->property(PendingFrame);
    if (pending.isValid() && !Framed(window)) {
        const QRect r = pending.toRect();
        if (window->pos() == r.bottomRight())
            return r.topLeft();
    }
    return window->pos();
}

QRect CascadeGeometry(QSize area, const QRect& previous, QSize wanted)
{
    if (!previous.isNull()) {
        const QPoint at = previous.topLeft() + QPoint(CascadeStep, CascadeStep);
        const QSize size = Fit(wanted, QSize(area.width() - at.x(), area.height() - at.y()));
        const bool inside = at.x() >= 0 && at.y() >= 0;
        if (inside && !TooSmall(size, wanted))
            return QRect(at, size);
    }
    return QRect(QPoint(0, 0), Fit(wanted, area));
}

void PlaceNewSubWindow(QMdiArea* area, QMdiSubWindow* sub, QSize wanted)
{
    if (!area || !sub)
        return;
    if (wanted.isEmpty())
        wanted = sub->size();
    QRect previous;
    for (QMdiSubWindow* other : area->subWindowList(QMdiArea::CreationOrder)) {
        if (other != sub && !other->isHidden() && !other->isMinimized())
            previous = other->geometry();
    }
    // An area not laid out yet (a frame never shown) has no size to keep to.
    const QSize room = area->isVisible() ? area->viewport()->size() : QSize(INT_MAX / 2, INT_MAX / 2);
    sub->setGeometry(CascadeGeometry(room, previous, wanted));
}

void CascadeSubWindows(QMdiArea* area)
{
    if (!area)
        return;
    QMdiSubWindow* active = area->currentSubWindow();
    QList<QMdiSubWindow*> order;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isHidden() && sub != active)
            order.append(sub);
    if (active && !active->isHidden())
        order.append(active);
    if (order.isEmpty())
        return;
    QSize wanted;
    for (QMdiSubWindow* sub : order)
        wanted = wanted.expandedTo(sub->sizeHint());
    const int offset = CascadeStep * static_cast<int>(order.size() - 1);
    const QSize room = area->viewport()->size() - QSize(offset, offset);
    // Too many windows to keep the size: they overlap the area's edge
    // rather than shrink to nothing.
    const QSize size = Fit(wanted, room).expandedTo(wanted * CascadeMinimumShare);
    for (qsizetype i = 0; i < order.size(); ++i) {
        QMdiSubWindow* sub = order[i];
        sub->showNormal();
        sub->setGeometry(QRect(QPoint(CascadeStep * static_cast<int>(i), CascadeStep * static_cast<int>(i)), size));
        sub->raise();
    }
    if (active)
        area->setActiveSubWindow(active);
}

QPoint BesidePosition(const QRect& target, QSize dialog, const QRect& screen)
{
    const int w = dialog.width();
    const int h = dialog.height();
    const int rightX = target.right() + 1 + BesideGap;
    const int leftX = target.left() - BesideGap - w;
    int x;
    if (rightX + w - 1 <= screen.right())
        x = rightX;
    else if (leftX >= screen.left())
        x = leftX;
    else
        x = screen.right() - target.right() >= target.left() - screen.left() ? screen.right() - w + 1 : screen.left();
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() - w + 1));
    const int y = std::clamp(target.top(), screen.top(), std::max(screen.top(), screen.bottom() - h + 1));
    return QPoint(x, y);
}

void PlaceBeside(QWidget* dialog, const QWidget* target)
{
    if (!dialog || !target)
        return;
    const QRect plot(target->mapToGlobal(QPoint(0, 0)), target->size());
    const QWidget* frame = dialog->parentWidget();
    const QSize size = FrameSize(dialog, frame);
    const QRect area = ToolWindowArea(frame);
    if (area.isEmpty())
        return;
    // Beside the plot inside the frame's area, else beside it on the
    // screen below the frame's bars, else wherever the area leaves most.
    const QRect wider = BelowBars(frame, area);
    const bool inArea = FitsBeside(plot, size, area) || !FitsBeside(plot, size, wider);
    MoveFrameTo(dialog, BesidePosition(plot, size, inArea ? area : wider), frame);
    // Its next showing keeps it there, outside the frame's area if need be.
    dialog->setProperty(BesideOutside, !inArea);
}

QRect ToolWindowArea(const QWidget* frame)
{
    const QScreen* screen = frame && frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!frame || !frame->isVisible() || frame->isMinimized())
        return available;
    const QWidget* inner = frame;
    if (const auto* main = qobject_cast<const QMainWindow*>(frame); main && main->centralWidget())
        inner = main->centralWidget();
    const QRect inside = QRect(inner->mapToGlobal(QPoint(0, 0)), inner->size()) & available;
    return inside.isEmpty() ? available : inside;
}

QRect KeepInside(const QRect& window, const QRect& area)
{
    QRect r = window;
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

std::optional<QPoint> AsidePosition(const QRect& target, QSize size, const QRect& area)
{
    for (const QPoint& at : AsidePlaces(target, size, area)) {
        if (area.contains(QRect(at, size)))
            return at;
    }
    return std::nullopt;
}

void PlaceShownToolWindow(QWidget* window, const QWidget* frame, bool placed)
{
    if (!window)
        return;
    const QRect area = ToolWindowArea(frame);
    if (area.isEmpty())
        return;
    QRect r(FrameTopLeft(window), FrameSize(window, frame));
    const QList<InView> keep = KeptInView(window, frame);
    if (!placed) {
        // Nobody placed it: beside the window it serves where there is room.
        if (!keep.isEmpty() && keep.first().weight == ServedWeight) {
            if (const auto at = AsidePosition(keep.first().window, r.size(), area))
                r.moveTopLeft(*at);
        }
    }
    if (window->property(BesideOutside).isValid()) {
        // Placed beside a plot by PlaceBeside: there, on the screen outside
        // a small frame if need be, clear of the menus.
        const bool outside = placed && window->property(BesideOutside).toBool();
        window->setProperty(BesideOutside, false);
        r = KeepInside(r, outside ? BelowBars(frame, area) : area);
    } else {
        // Any other keeps to the area, off what the user is working with
        // where the area has room.
        r = LeastCovering(r, keep, area);
    }
    MoveFrameTo(window, r.topLeft(), frame);
    // Placed now: the next showing keeps this place, or the user's.
    window->setAttribute(Qt::WA_Moved);
}

void UncoverWindow(const QWidget* shown)
{
    if (!shown || !shown->isVisible())
        return;
    const QWidget* frame = shown->window();
    if (!frame || frame == shown)
        return;
    const QRect target = GlobalRect(shown);
    const QRect area = ToolWindowArea(frame);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == frame || w->parentWidget() != frame || !w->isVisible() || w->isMinimized())
            continue;
        const QSize size = FrameSize(w, frame);
        if (!QRect(FrameTopLeft(w), size).intersects(target))
            continue;
        std::optional<QPoint> at = AsidePosition(target, size, area);
        if (!at)
            at = AsidePosition(target, size, BelowBars(frame, area));
        if (!at) {
            // No room anywhere: over the side of the window that leaves its
            // title bar and most of it in view.
            QRect r = KeepInside(QRect(BesidePosition(target, size, area), size), area);
            if (r.top() <= target.top() + TitleBarAllowance)
                r.moveTop(std::min(target.top() + TitleBarAllowance, area.bottom() - r.height() + 1));
            at = r.topLeft();
        }
        MoveFrameTo(w, *at, frame);
    }
}

QRect TileArea(const QMdiArea* area)
{
    if (!area)
        return QRect();
    const QRect all = area->viewport()->rect();
    const QWidget* frame = area->window();
    if (!area->isVisible() || !frame)
        return all;
    const QPoint origin = area->viewport()->mapToGlobal(QPoint(0, 0));
    QRect free = all.translated(origin);
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == frame || w->parentWidget() != frame || !w->isVisible() || w->isMinimized())
            continue;
        const QRect tool(FrameTopLeft(w), FrameSize(w, frame));
        if (!tool.intersects(free))
            continue;
        // The largest strip beside the window: left, right, above or below.
        const QRect strips[] = {
            QRect(free.topLeft(), QPoint(tool.left() - BesideGap - 1, free.bottom())),
            QRect(QPoint(tool.right() + 1 + BesideGap, free.top()), free.bottomRight()),
            QRect(free.topLeft(), QPoint(free.right(), tool.top() - BesideGap - 1)),
            QRect(QPoint(free.left(), tool.bottom() + 1 + BesideGap), free.bottomRight()),
        };
        QRect best;
        for (const QRect& strip : strips)
            if (strip.isValid() && qint64(strip.width()) * strip.height() > qint64(best.width()) * best.height())
                best = strip;
        free = best;
    }
    // Tiles too small to read are worse than a tool window over them.
    if (free.width() < all.width() * TileShareKept || free.height() < all.height() * TileShareKept)
        return all;
    return free.translated(-origin);
}

void BringNewWindowForward(QMdiSubWindow* sub)
{
    if (!sub || sub->isHidden())
        return;
    if (QMdiArea* area = sub->mdiArea())
        area->setActiveSubWindow(sub);
    // The tool window that made the measurement keeps the keyboard
    // otherwise: the user's next Save would not reach the new window.
    if (QWidget* frame = sub->window(); frame != sub && !QApplication::activeModalWidget())
        frame->activateWindow();
    UncoverWindow(sub);
}

FramePlace FirstFramePlace(const QRect& available)
{
    if (available.width() < SmallScreen.width() || available.height() < SmallScreen.height())
        return {available, true};
    const QSize size(static_cast<int>(available.width() * FrameShareOfScreen),
                     static_cast<int>(available.height() * FrameShareOfScreen));
    return {QRect(available.topLeft(), size), false};
}

bool FitsOneScreen(const QRect& geometry, const QList<QRect>& screens, int titleBar)
{
    if (!geometry.isValid())
        return false;
    const QRect framed = geometry.adjusted(0, -titleBar, 0, 0);
    for (const QRect& screen : screens) {
        if (screen.contains(framed))
            return true;
    }
    return false;
}

} // namespace Zyl
