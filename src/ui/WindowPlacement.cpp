#include "ui/WindowPlacement.h"

#include "ui/GraphCanvas.h"
#include "ui/GraphCommands.h"
#include "ui/GraphWindowWidget.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWidget>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <limits>
#include <utility>

namespace Zyl {

namespace {

// Set on a window following the rule at its first showing: how many such
// showings came before it, in this run.
const char* const ShowingOrder = "zylShowingOrder";
qint64 g_showings = 0;

// The windows `frame` owns (its tool windows and help), in one order on
// every run: Qt lists its top-level windows in the order of a hash of
// their addresses, and the windows placed one after another, or the tile
// area cut down by one after another, would each come out otherwise. Two
// alike windows (one name, one title) go in the order they first showed.
QList<QWidget*> OwnedWindows(const QWidget* frame)
{
    QList<QWidget*> out;
    if (!frame)
        return out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != frame && w->parentWidget() == frame)
            out.append(w);
    const auto order = [](const QWidget* w) {
        const QVariant v = w->property(ShowingOrder);
        return v.isValid() ? v.toLongLong() : std::numeric_limits<qint64>::max();
    };
    std::stable_sort(out.begin(), out.end(), [&order](const QWidget* a, const QWidget* b) {
        const QString ka = a->objectName() + QLatin1Char('/') + QLatin1String(a->metaObject()->className());
        const QString kb = b->objectName() + QLatin1Char('/') + QLatin1String(b->metaObject()->className());
        if (ka != kb)
            return ka < kb;
        if (a->windowTitle() != b->windowTitle())
            return a->windowTitle() < b->windowTitle();
        return order(a) < order(b);
    });
    return out;
}

// Set on a sub-window whose title bar shows its caption cut at the start.
const char* const NameOnlyTitle = "zylNameOnlyTitle";

// What the style draws the title bar of `sub`, `width` wide, from.
QStyleOptionTitleBar TitleBarOption(const QMdiSubWindow* sub, int width)
{
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.text = sub->windowTitle();
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = Qt::WindowActive;
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, width, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
    return option;
}

QSize Fit(QSize wanted, QSize room)
{
    return QSize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
}

bool TooSmall(QSize size, QSize wanted)
{
    return size.width() < wanted.width() * CascadeMinimumShare || size.height() < wanted.height() * CascadeMinimumShare;
}

// Set on a window moved before it had a frame: its frame's top left and
// the position given to its client area (a QRect's two corners).
const char* const PendingFrame = "zylPendingFrame";
// How often a pending frame was put right once the manager had framed the
// window: a manager that keeps its own place is given up on.
const char* const PendingTries = "zylPendingTries";
constexpr int MostPendingTries = 3;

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

// How much a pixel counts against a place that covers it: any part of the
// document window served (its plot, where there is no room elsewhere);
// far more another tool window, and most a title bar with its buttons,
// every control (the served window's button row, another tool window's
// buttons and boxes) and the served window's read-out, so that a window
// with no free place covers the plot, or a tool window's empty ground,
// rather than anything a user clicks or reads.
constexpr qint64 ServedWeight = 4;
constexpr qint64 ToolWindowWeight = 200;
constexpr qint64 TitleBarWeight = 1000;
constexpr qint64 ControlWeight = 1000;
constexpr qint64 ReadoutWeight = 1000;
// The served window's title bar and buttons most of all: a tool window
// with no free place covers another tool window rather than them, so that
// the window a user made or brought forward can be moved and worked.
constexpr qint64 ServedControlWeight = 5000;

// The cursor read-out's column: the right 140 of the plot picture's 1200
// logical units, the box's left edge at 1060.
constexpr double ReadoutShare = 140.0 / 1200.0;

// The grid the rule tries places on, beside the places next to each
// window it keeps in view, pixels.
constexpr int PlaceGrid = 16;

// What a user clicks or types into inside `window`: its shown buttons,
// boxes, lists and sliders, with the window's client area at `origin`
// (global), each cut to `within`.
void AddControls(QList<InView>& keep, const QWidget* window, QPoint origin, const QRect& within,
                 qint64 weight = ControlWeight)
{
    for (const QWidget* c : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QComboBox*>(c) ||
                             qobject_cast<const QLineEdit*>(c) || qobject_cast<const QAbstractSpinBox*>(c) ||
                             qobject_cast<const QAbstractSlider*>(c);
        // Not those of a dialog it owns (a file dialog open over it): they
        // go with the dialog.
        if (!control || c->window() != window->window() || !c->isVisibleTo(window))
            continue;
        const QRect r = QRect(origin + c->mapTo(window, QPoint(0, 0)), c->size()) & within;
        if (!r.isEmpty())
            keep.append({r, weight});
    }
}

// The parts of the document window `served` (a sub-window, or a window of
// its own) a tool window leaves in view.
void AddServed(QList<InView>& keep, const QWidget* served)
{
    const QRect whole = GlobalRect(served);
    keep.append({whole, ServedWeight});
    int titleBar = TitleBarAllowance;
    const QWidget* inner = served;
    if (const auto* sub = qobject_cast<const QMdiSubWindow*>(served); sub && sub->widget()) {
        inner = sub->widget();
        titleBar = std::max(inner->mapTo(served, QPoint(0, 0)).y(), 16);
    }
    keep.append({QRect(whole.topLeft(), QSize(whole.width(), titleBar)), ServedControlWeight});
    if (const auto* graph = dynamic_cast<const GraphWindowWidget*>(inner); graph && graph->canvas()) {
        const QRect plot = GlobalRect(graph->canvas());
        const int width = static_cast<int>(plot.width() * ReadoutShare) + 1;
        if (graph->canvas()->isVisible())
            keep.append({QRect(plot.right() + 1 - width, plot.top(), width, plot.height()) & whole, ReadoutWeight});
    }
    // Its button row, as a window's buttons count.
    AddControls(keep, inner, inner->mapToGlobal(QPoint(0, 0)), whole, ServedControlWeight);
}

// What the tool window `w` of `frame`, its frame at `r`, leaves in view:
// its ground, its title bar and its controls.
void AddToolWindow(QList<InView>& keep, const QWidget* w, const QWidget* frame, const QRect& r)
{
    const QMargins margins = FrameMargins(w, frame);
    const int titleBar = std::max(margins.top(), 16);
    keep.append({r, ToolWindowWeight});
    keep.append({QRect(r.topLeft(), QSize(r.width(), titleBar)), TitleBarWeight});
    // Its client area where its frame is or goes (a move may wait for
    // the manager), not where Qt has it now.
    AddControls(keep, w, r.topLeft() + QPoint(margins.left(), margins.top()), r);
}

// Every place the rule weighs for a window of `size` in `region`: where it
// was going to open, beside each window kept in view (level with its top
// or bottom, its left or right), the corners and a grid over the region;
// each moved inside the region.
QList<QRect> Candidates(QSize size, QPoint wanted, const QList<InView>& keep, const QRect& region)
{
    QList<QRect> out;
    const auto add = [&](QPoint at) { out.append(KeepInside(QRect(at, size), region)); };
    add(wanted);
    const int w = size.width();
    const int h = size.height();
    for (const InView& k : keep) {
        const QRect& t = k.rect;
        for (const int y : {t.top(), t.bottom() - h + 1, wanted.y()}) {
            add(QPoint(t.right() + 1 + BesideGap, y));
            add(QPoint(t.left() - BesideGap - w, y));
        }
        for (const int x : {t.left(), t.right() - w + 1, wanted.x()}) {
            add(QPoint(x, t.bottom() + 1 + BesideGap));
            add(QPoint(x, t.top() - BesideGap - h));
        }
    }
    const int lastX = std::max(region.left(), region.right() - w + 1);
    const int lastY = std::max(region.top(), region.bottom() - h + 1);
    for (int y = region.top();; y = std::min(y + PlaceGrid, lastY)) {
        for (int x = region.left();; x = std::min(x + PlaceGrid, lastX)) {
            add(QPoint(x, y));
            if (x == lastX)
                break;
        }
        if (y == lastY)
            break;
    }
    return out;
}

// The frame rectangle of the top-level `window` owned by `frame`, where it
// is or goes to once framed.
QRect FrameRect(const QWidget* window, const QWidget* frame)
{
    return QRect(FrameTopLeft(window), FrameSize(window, frame));
}

// A window's frame cut to fit `room`: one that grew wider or taller than
// the screen (a long line) is made smaller as far as its controls allow,
// so that its title bar's buttons stay on the screen.
void FitInto(QWidget* window, const QWidget* frame, const QRect& room)
{
    const QMargins margins = FrameMargins(window, frame);
    const QSize most = room.size().shrunkBy(margins);
    const QSize size = window->size();
    if (size.width() <= most.width() && size.height() <= most.height())
        return;
    window->resize(size.boundedTo(most).expandedTo(window->minimumSize()));
}

// The rule again for the shown `window` owned by `frame`, moved only where
// it is off the screen or where another place covers less of what it
// leaves in view (`served` and the other windows, as they are now).
void PlaceAgainIfCovering(QWidget* window, const QWidget* frame, const QWidget* served, const QRect& area)
{
    if (!window->isVisible() || window->isMinimized())
        return;
    const QRect wider = BelowBars(frame, area);
    const QRect r = FrameRect(window, frame);
    const QList<InView> keep = KeptInView(window, frame, served);
    const qint64 cost = CoverCost(r, keep);
    if (cost == 0 && wider.contains(r))
        return;
    const QRect to = RulePlace(r.size(), r.topLeft(), keep, area, wider);
    if (to.topLeft() != r.topLeft() && (CoverCost(to, keep) < cost || !wider.contains(r)))
        MoveFrameTo(window, to.topLeft(), frame);
}

// A little after a showing, once the manager has framed `window`: where
// its frame was meant to go (KeepPendingFrame), then the rule once more
// against the other windows' frames as the manager has them by now. On a
// loaded desktop the place chosen as it showed may rest on a frame that
// was still on its way (another window's move not yet confirmed), or the
// manager may have put the window where it liked: either leaves it over
// the controls it was meant to keep clear of.
void SettleShownWindow(QWidget* window)
{
    KeepPendingFrame(window);
    if (!window->isVisible() || !Framed(window) || window->property(PendingFrame).isValid())
        return;
    const QWidget* frame = window->parentWidget();
    const QRect area = ToolWindowArea(frame);
    if (frame && !area.isEmpty())
        PlaceAgainIfCovering(window, frame, ServedWindow(frame), area);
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
    // frame it is going to get instead, and put right once it has it
    // (KeepPendingFrame): the manager may frame it before or after the move
    // reaches it, and with margins of its own.
    QPoint to = frameTopLeft;
    const bool unframed = !Framed(window) && window->testAttribute(Qt::WA_WState_Created);
    if (unframed) {
        const QMargins margins = FrameMargins(window, frame);
        to += QPoint(margins.left(), margins.top());
    }
    // Before the move, whose move event may come at once.
    window->setProperty(PendingFrame, unframed ? QVariant(QRect(frameTopLeft, to)) : QVariant());
    window->setProperty(PendingTries, 0);
    if (to != window->pos())
        window->move(to);
}

void KeepPendingFrame(QWidget* window)
{
    if (!window || !window->isVisible() || !Framed(window))
        return;
    const QVariant pending = window->property(PendingFrame);
    if (!pending.isValid())
        return;
    // Framed now: the frame where it was meant to be, wherever the manager
    // put it first.
    const QPoint meant = pending.toRect().topLeft();
    const int tries = window->property(PendingTries).toInt();
    if (window->pos() == meant || tries >= MostPendingTries) {
        window->setProperty(PendingFrame, QVariant());
        return;
    }
    window->setProperty(PendingTries, tries + 1);
    window->move(meant);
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
    // Shown and framed: where the manager has the frame. QWidget counts the
    // frame in its position only once it has taken in the manager's
    // margins, which may lag behind a showing: until then its position is
    // the client area's, a title bar's height too low.
    if (const QWindow* handle = window->windowHandle();
        handle && window->isVisible() && !handle->frameMargins().isNull())
        return handle->framePosition();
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
    // From the window in front (the one the user was looking at, the last
    // of a cascade), not the one made last: Window > Cascade or a click may
    // have put an older window in front, which a step from the newest one
    // could land exactly on.
    QList<QRect> shown;
    for (QMdiSubWindow* other : area->subWindowList(QMdiArea::StackingOrder)) {
        if (other != sub && !other->isHidden() && !other->isMinimized())
            shown.append(other->geometry());
    }
    // An area not laid out yet (a frame never shown) has no size to keep to.
    const QSize room = area->isVisible() ? area->viewport()->size() : QSize(INT_MAX / 2, INT_MAX / 2);
    QRect r = CascadeGeometry(room, shown.isEmpty() ? QRect() : shown.last(), wanted);
    // A place on another window's title bar (the cascade's next step, when
    // a window further along it is behind the front one) steps on past it.
    for (qsizetype tries = 0; tries < shown.size(); ++tries) {
        const auto under = std::find_if(shown.begin(), shown.end(), [&r](const QRect& other) {
            const QPoint d = other.topLeft() - r.topLeft();
            return std::abs(d.x()) < CascadeStep && std::abs(d.y()) < CascadeStep;
        });
        if (under == shown.end())
            break;
        r = CascadeGeometry(room, *under, wanted);
    }
    sub->setGeometry(r);
    FollowDocumentWindow(sub);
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
    KeepToolWindowsClear(order.last());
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

qint64 CoverCost(const QRect& window, const QList<InView>& keep)
{
    qint64 cost = 0;
    for (const InView& k : keep)
        cost += OverlapArea(window, k.rect) * k.weight;
    return cost;
}

namespace {

QRect RulePlaceOnce(QSize size, QPoint wanted, const QList<InView>& keep, const QRect& area, const QRect& wider)
{
    QRect best;
    qint64 bestCost = -1;
    bool bestInArea = false;
    qint64 bestDistance = 0;
    for (const QRect& region : {area, wider}) {
        if (region.isEmpty())
            continue;
        // The rest of the screen only where the frame's area leaves none free.
        if (bestCost == 0)
            break;
        const bool inArea = area.contains(region);
        for (const QRect& r : Candidates(size, wanted, keep, region)) {
            const qint64 cost = CoverCost(r, keep);
            const QPoint step = r.topLeft() - wanted;
            const qint64 distance = qint64(step.x()) * step.x() + qint64(step.y()) * step.y();
            const bool better = bestCost < 0 || cost < bestCost ||
                                (cost == bestCost && (inArea != bestInArea ? inArea : distance < bestDistance));
            if (better) {
                best = r;
                bestCost = cost;
                bestInArea = inArea;
                bestDistance = distance;
            }
        }
    }
    return bestCost < 0 ? QRect(wanted, size) : best;
}

// How often the rule looks again from the place it chose.
constexpr int MostRuleRounds = 8;

} // namespace

QRect RulePlace(QSize size, QPoint wanted, const QList<InView>& keep, const QRect& area, const QRect& wider)
{
    // The places weighed lie beside the windows kept in view and level
    // with where the window starts from: from the place chosen, others
    // may cover less. Looked at again from there until none does, so that
    // the rule run once more where a window was put leaves it there.
    QRect best = RulePlaceOnce(size, wanted, keep, area, wider);
    qint64 cost = CoverCost(best, keep);
    for (int round = 0; round < MostRuleRounds && cost > 0; ++round) {
        const QRect next = RulePlaceOnce(size, best.topLeft(), keep, area, wider);
        const qint64 nextCost = CoverCost(next, keep);
        if (nextCost >= cost)
            break;
        best = next;
        cost = nextCost;
    }
    return best;
}

QList<InView> KeptInView(const QWidget* window, const QWidget* frame, const QWidget* served)
{
    QList<InView> keep;
    if (served && served != window && served->isVisible())
        AddServed(keep, served);
    for (const QWidget* w : OwnedWindows(frame)) {
        if (w == window || !w->isVisible() || w->isMinimized())
            continue;
        AddToolWindow(keep, w, frame, FrameRect(w, frame));
    }
    return keep;
}

void PlaceShownToolWindow(QWidget* window, const QWidget* frame, bool placed)
{
    if (!window)
        return;
    const QRect area = ToolWindowArea(frame);
    if (area.isEmpty())
        return;
    const QRect wider = BelowBars(frame, area);
    // Its size as it opens: controls its show handlers changed (a long
    // line) lay out first, and nothing grows past the screen.
    if (QLayout* layout = window->layout())
        layout->activate();
    FitInto(window, frame, wider);
    const QRect r = FrameRect(window, frame);
    const QWidget* served = ServedWindow(frame);
    QPoint wanted = r.topLeft();
    if (!placed && served) {
        // Nobody placed it: beside the window it serves where there is room.
        if (const auto at = AsidePosition(GlobalRect(served), r.size(), area))
            wanted = *at;
    }
    MoveFrameTo(window, RulePlace(r.size(), wanted, KeptInView(window, frame, served), area, wider).topLeft(), frame);
    // Placed now: the next showing starts from this place, or the user's.
    window->setAttribute(Qt::WA_Moved);
}

namespace {

// The shown windows of `frame` with where their frames are (or are to
// go), in the order OwnedWindows gives.
struct Placed {
    QWidget* window;
    QRect rect;
};

QList<Placed> ShownOwned(const QWidget* frame)
{
    QList<Placed> out;
    for (QWidget* w : OwnedWindows(frame))
        if (w->isVisible() && !w->isMinimized())
            out.append({w, FrameRect(w, frame)});
    return out;
}

// What the window `placed[index]` covers of `served` and of the others
// where `placed` has them.
qint64 CostAmong(const QList<Placed>& placed, qsizetype index, const QWidget* frame, const QWidget* served)
{
    QList<InView> keep;
    if (served && served->isVisible())
        AddServed(keep, served);
    for (qsizetype i = 0; i < placed.size(); ++i)
        if (i != index)
            AddToolWindow(keep, placed[i].window, frame, placed[i].rect);
    return CoverCost(placed[index].rect, keep);
}

qint64 TotalCost(const QList<Placed>& placed, const QWidget* frame, const QWidget* served)
{
    qint64 total = 0;
    for (qsizetype i = 0; i < placed.size(); ++i)
        total += CostAmong(placed, i, frame, served);
    return total;
}

// The windows of `order` placed one after another, each by the rule
// against `served` and the ones placed before it, nearest where it is.
QList<Placed> PlacedInTurn(QList<Placed> order, const QWidget* frame, const QWidget* served, const QRect& area)
{
    const QRect wider = BelowBars(frame, area);
    QList<InView> keep;
    if (served && served->isVisible())
        AddServed(keep, served);
    for (Placed& p : order) {
        p.rect = RulePlace(p.rect.size(), p.rect.topLeft(), keep, area, wider);
        AddToolWindow(keep, p.window, frame, p.rect);
    }
    return order;
}

// Moving the windows one at a time stops where each has the room it
// found taken by the next: all of them placed again in turn, in a few
// orders (the largest first, for the small ones fit round them; the ones
// covering most first; as they are listed), the one covering least
// taken where it covers less than the windows do now.
void PlaceAllAfresh(const QWidget* frame, const QWidget* served, const QRect& area)
{
    const QList<Placed> now = ShownOwned(frame);
    qint64 best = TotalCost(now, frame, served);
    if (best == 0 || now.size() < 2)
        return;
    QList<Placed> largest = now;
    std::stable_sort(largest.begin(), largest.end(), [](const Placed& a, const Placed& b) {
        return qint64(a.rect.width()) * a.rect.height() > qint64(b.rect.width()) * b.rect.height();
    });
    QList<std::pair<qint64, qsizetype>> covering;
    for (qsizetype i = 0; i < now.size(); ++i)
        covering.append({-CostAmong(now, i, frame, served), i});
    std::stable_sort(covering.begin(), covering.end());
    QList<Placed> worst;
    for (const auto& c : covering)
        worst.append(now[c.second]);
    QList<Placed> chosen;
    for (const QList<Placed>& order : {largest, worst, now}) {
        const QList<Placed> placed = PlacedInTurn(order, frame, served, area);
        const qint64 cost = TotalCost(placed, frame, served);
        if (cost < best) {
            best = cost;
            chosen = placed;
        }
    }
    for (const Placed& p : chosen)
        if (p.rect.topLeft() != FrameTopLeft(p.window))
            MoveFrameTo(p.window, p.rect.topLeft(), frame);
}

// How often the windows are looked at again, one after another.
constexpr int MostPlacingRounds = 3;

// The layouts of `window` and of every widget inside it brought up to
// date, from the outside in.
void LayOutNow(const QWidget* window)
{
    QList<QLayout*> layouts;
    if (QLayout* own = window->layout())
        layouts.append(own);
    for (const QWidget* w : window->findChildren<QWidget*>())
        if (QLayout* l = w->layout(); l && w->window() == window->window() && w->isVisibleTo(window))
            layouts.append(l);
    for (QLayout* l : layouts)
        l->activate();
}

} // namespace

void KeepToolWindowsClear(const QWidget* served)
{
    if (!served || !served->isVisible())
        return;
    const QWidget* frame = served->window();
    if (!frame || frame == served)
        return;
    const QRect area = ToolWindowArea(frame);
    if (area.isEmpty())
        return;
    // Weighed where its buttons go, not where they were before a change
    // of size or of the buttons shown that its layout has yet to take in.
    LayOutNow(served);
    // A window moved off the room another one then takes may find a
    // better place once that one moved: again while any moves.
    const auto eachInTurn = [&] {
        bool moved = false;
        for (QWidget* w : OwnedWindows(frame)) {
            const QPoint before = FrameTopLeft(w);
            PlaceAgainIfCovering(w, frame, served, area);
            moved = moved || FrameTopLeft(w) != before;
        }
        return moved;
    };
    for (int round = 0; round < MostPlacingRounds && eachInTurn(); ++round) {
    }
    PlaceAllAfresh(frame, served, area);
    for (int round = 0; round < MostPlacingRounds && eachInTurn(); ++round) {
    }
}

namespace {

// Runs the rule for the tool windows as the document window it watches
// shows.
class DocumentWindowWatch final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous())
            KeepToolWindowsClear(static_cast<QWidget*>(watched));
        // A tile made wide again (Cascade, a resize) shows its whole title.
        if (event->type() == QEvent::Resize && watched->property(NameOnlyTitle).toBool())
            KeepNameInTitle(static_cast<QMdiSubWindow*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

// A resize (grown controls, a long text) leaves the frame of `window` off
// the screen or over the frame's bars: back below them, as little moved as
// that takes.
void KeepOnScreen(QWidget* window)
{
    if (!window->isVisible() || !Framed(window))
        return;
    const QWidget* frame = window->parentWidget();
    const QRect room = BelowBars(frame, ToolWindowArea(frame));
    const QRect r = window->frameGeometry();
    if (!room.isEmpty() && !room.contains(r))
        window->move(KeepInside(r, room).topLeft());
}

// Keeps the shown windows of the frame it watches below its bars as the
// frame moves or changes size (a narrow frame's menu bar takes two rows).
class FrameWatch final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !m_pending) {
            // After the frame's layout has placed its bars anew.
            m_pending = true;
            QTimer::singleShot(0, this, [this, frame = QPointer<QObject>(watched)] {
                m_pending = false;
                if (auto* w = qobject_cast<QWidget*>(frame.data()))
                    KeepBelowBars(w);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void KeepBelowBars(QWidget* frame)
    {
        for (QWidget* w : OwnedWindows(frame))
            KeepOnScreen(w);
    }
    bool m_pending = false;
};

} // namespace

void FollowFrame(QWidget* frame)
{
    if (!frame || frame->property("zylFollowed").toBool())
        return;
    frame->setProperty("zylFollowed", true);
    frame->installEventFilter(new FrameWatch(frame));
}

void FollowDocumentWindow(QMdiSubWindow* sub)
{
    if (!sub || sub->property("zylFollowed").toBool())
        return;
    sub->setProperty("zylFollowed", true);
    sub->installEventFilter(new DocumentWindowWatch(sub));
    // An older window brought forward (Window > N, a click) is looked at
    // as a new one is: the tool windows were placed against another.
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [sub](Qt::WindowStates before, Qt::WindowStates now) {
                         if (!(before & Qt::WindowActive) && (now & Qt::WindowActive) && sub->isVisible())
                             KeepToolWindowsClear(sub);
                     });
}

namespace {
bool g_looksAtOnce = false;
} // namespace

void LookAtShowingsAtOnce(bool atOnce)
{
    g_looksAtOnce = atOnce;
}

void FollowPlacementRule(QWidget* window, const QEvent* event, bool placed)
{
    switch (event->type()) {
    case QEvent::Show:
        if (event->spontaneous())
            return;
        if (!window->property(ShowingOrder).isValid())
            window->setProperty(ShowingOrder, g_showings++);
        PlaceShownToolWindow(window, window->parentWidget(), placed);
        // The manager frames it later: where it ends up is looked at again
        // then (its move event), and a little after, should no move come.
        for (const int ms : {100, 400, 1200}) {
            QTimer::singleShot(g_looksAtOnce ? 0 : ms, window, [w = QPointer<QWidget>(window)] {
                if (w)
                    SettleShownWindow(w);
            });
        }
        return;
    case QEvent::Move:
        KeepPendingFrame(window);
        return;
    case QEvent::Resize:
        if (!window->property(PendingFrame).isValid())
            KeepOnScreen(window);
        return;
    default:
        return;
    }
}

namespace {

// The parts of `all` that none of `tools` (each with BesideGap round it)
// covers, as rectangles between their edges: every free rectangle that
// cannot grow is among them.
QList<QRect> FreeRects(const QRect& all, const QList<QRect>& tools)
{
    QList<QRect> blocks;
    for (const QRect& t : tools) {
        const QRect b = t.marginsAdded(QMargins(BesideGap, BesideGap, BesideGap, BesideGap)) & all;
        if (!b.isEmpty())
            blocks.append(b);
    }
    if (blocks.isEmpty())
        return {all};
    // Edges as half-open bounds: a rectangle runs from one to the next.
    QList<int> xs{all.left(), all.right() + 1};
    QList<int> ys{all.top(), all.bottom() + 1};
    for (const QRect& b : blocks) {
        xs << b.left() << b.right() + 1;
        ys << b.top() << b.bottom() + 1;
    }
    for (QList<int>* edges : {&xs, &ys}) {
        std::sort(edges->begin(), edges->end());
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    QList<QRect> out;
    for (qsizetype x0 = 0; x0 < xs.size(); ++x0)
        for (qsizetype x1 = x0 + 1; x1 < xs.size(); ++x1)
            for (qsizetype y0 = 0; y0 < ys.size(); ++y0)
                for (qsizetype y1 = y0 + 1; y1 < ys.size(); ++y1) {
                    const QRect r(QPoint(xs[x0], ys[y0]), QPoint(xs[x1] - 1, ys[y1] - 1));
                    if (std::none_of(blocks.begin(), blocks.end(), [&r](const QRect& b) { return b.intersects(r); }))
                        out.append(r);
                    else
                        break; // taller from this top covers it too
                }
    return out;
}

// The font a title bar's text is drawn in: the window's own, in bold
// (the style cuts the text in it once more as it draws).
QFont TitleFont(const QMdiSubWindow* sub)
{
    QFont font = sub->font();
    font.setBold(true);
    return font;
}

// How wide a text the title bar of `sub`, `width` wide, shows whole: its
// label, less the sub-window's border round the bar and the room the
// style keeps beside the text.
int TitleRoom(const QMdiSubWindow* sub, int width)
{
    constexpr int Border = 4;
    constexpr int TextMargin = 16;
    const QStyleOptionTitleBar option = TitleBarOption(sub, width - 2 * Border);
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, sub).width() -
           TextMargin;
}

// `count` tiles of one size in one line over `r`, from its top left.
QList<QRect> Line(const QRect& r, int count, bool stacked)
{
    QList<QRect> out;
    const int size = (stacked ? r.height() : r.width()) / count;
    for (int i = 0; i < count; ++i)
        out.append(stacked ? QRect(r.left(), r.top() + i * size, r.width(), size)
                           : QRect(r.left() + i * size, r.top(), size, r.height()));
    return out;
}

// `count` tiles in `lines` lines over `r` (columns of tiles one above
// another, rows of tiles side by side), the last line holding what is
// left, its tiles longer.
QList<QRect> Grid(const QRect& r, int count, int lines, bool stacked)
{
    const int per = (count + lines - 1) / lines;
    QList<QRect> out;
    const QList<QRect> strips = Line(r, lines, !stacked);
    for (int i = 0; i < lines && count > 0; ++i) {
        const int here = std::min(per, count);
        out.append(Line(strips[i], here, stacked));
        count -= here;
    }
    return out;
}

// How near the smallest of `tiles` comes to `least`: 1 or more when
// every tile holds it.
double Reach(const QList<QRect>& tiles, QSize least)
{
    double reach = std::numeric_limits<double>::max();
    for (const QRect& t : tiles)
        reach = std::min(
            {reach, double(t.width()) / std::max(1, least.width()), double(t.height()) / std::max(1, least.height())});
    return reach;
}

} // namespace

QList<QRect> TileRects(const QRect& all, const QList<QRect>& tools, int count, TileDirection direction, QSize least)
{
    if (count <= 0 || all.isEmpty())
        return {};
    const bool stacked = direction == TileDirection::OneAboveAnother;
    const auto holds = [&](const QRect& r) { return Reach(Line(r, count, stacked), least) >= 1.0; };
    // Beside the tool windows: the longest free part along the tiling,
    // the widest across it among equals.
    std::optional<QRect> beside;
    const auto along = [stacked](const QRect& r) { return stacked ? r.height() : r.width(); };
    const auto across = [stacked](const QRect& r) { return stacked ? r.width() : r.height(); };
    for (const QRect& r : FreeRects(all, tools)) {
        if (across(r) < across(all) * TileCrossShareKept || !holds(r))
            continue;
        if (!beside || along(r) > along(*beside) || (along(r) == along(*beside) && across(r) > across(*beside)))
            beside = r;
    }
    if (beside)
        return Line(*beside, count, stacked);
    if (holds(all))
        return Line(all, count, stacked);
    // A grid over the whole: as few lines as hold the tiles, else the one
    // that comes nearest.
    QList<QRect> best;
    double bestReach = -1;
    for (int lines = 2; lines <= count; ++lines) {
        const QList<QRect> tiles = Grid(all, count, lines, stacked);
        const double reach = Reach(tiles, least);
        if (reach >= 1.0)
            return tiles;
        if (reach > bestReach) {
            best = tiles;
            bestReach = reach;
        }
    }
    return best.isEmpty() ? Line(all, count, stacked) : best;
}

QSize LeastTile(const QList<QMdiSubWindow*>& subs)
{
    // The graph window's own margins round its plot, at any size.
    const QSize probe(1000, 1000);
    const QSize plotMargins = probe - GraphCommands::PlotRect(probe, 0).size();
    QSize least;
    for (const QMdiSubWindow* sub : subs) {
        const QWidget* inner = sub->widget();
        // The sub-window's frame and title bar round its widget.
        QSize chrome(8, 30);
        if (inner && sub->isVisible() && !sub->isMinimized() && !sub->isMaximized())
            chrome = (sub->size() - inner->size()).expandedTo(QSize(0, 0));
        QSize need = chrome;
        if (dynamic_cast<const GraphWindowWidget*>(inner))
            need += UsablePlot + plotMargins;
        // The file's name beside the title bar's buttons, as the style
        // lays them out: a title too long for the bar keeps its end
        // (KeepNameInTitle).
        const QString name =
            QStringLiteral("\u2026") + QFileInfo(inner ? inner->windowTitle() : sub->windowTitle()).fileName();
        // A few pixels over: the text is cut on fractional advances.
        const int title =
            probe.width() - TitleRoom(sub, probe.width()) + QFontMetrics(TitleFont(sub)).horizontalAdvance(name) + 4;
        need.setWidth(std::max(need.width(), title));
        least = least.expandedTo(need);
    }
    return least;
}

void KeepNameInTitle(QMdiSubWindow* sub)
{
    const QWidget* inner = sub ? sub->widget() : nullptr;
    if (!inner)
        return;
    const QString full = inner->windowTitle();
    const int room = TitleRoom(sub, sub->width());
    const QFontMetrics metrics(TitleFont(sub));
    const QString shown =
        metrics.horizontalAdvance(full) <= room ? full : metrics.elidedText(full, Qt::ElideLeft, std::max(room, 0));
    sub->setProperty(NameOnlyTitle, shown != full);
    if (sub->windowTitle() != shown)
        sub->setWindowTitle(shown);
}

void TileSubWindows(QMdiArea* area, const QList<QMdiSubWindow*>& subs, TileDirection direction)
{
    if (!area || subs.isEmpty())
        return;
    for (QMdiSubWindow* sub : subs)
        sub->showNormal();
    const QRect all = area->viewport()->rect();
    QList<QRect> tools;
    if (const QWidget* frame = area->window(); area->isVisible() && frame && frame != area) {
        const QPoint origin = area->viewport()->mapToGlobal(QPoint(0, 0));
        for (const QWidget* w : OwnedWindows(frame))
            if (w->isVisible() && !w->isMinimized())
                tools.append(QRect(FrameTopLeft(w), FrameSize(w, frame)).translated(-origin));
    }
    const QList<QRect> tiles = TileRects(all, tools, static_cast<int>(subs.size()), direction, LeastTile(subs));
    for (qsizetype i = 0; i < subs.size() && i < tiles.size(); ++i) {
        subs[i]->setGeometry(tiles[i]);
        KeepNameInTitle(subs[i]);
    }
    // Where the tiles leave no room beside them, off the active one.
    KeepToolWindowsClear(area->currentSubWindow());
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
    KeepToolWindowsClear(sub);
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
    // The title bar's top in 64 bits: a stored top near the least int has
    // no room above it, and moving it up must not wrap round to the bottom.
    const qint64 framedTop = static_cast<qint64>(geometry.top()) - titleBar;
    for (const QRect& screen : screens) {
        if (screen.isValid() && screen.left() <= geometry.left() && geometry.right() <= screen.right() &&
            screen.top() <= framedTop && geometry.bottom() <= screen.bottom())
            return true;
    }
    return false;
}

} // namespace Zyl
