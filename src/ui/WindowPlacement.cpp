#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace Zyl {

namespace {

// Space between a plot and the dialog beside it.
constexpr int BesideGap = 8;

QSize Fit(QSize wanted, QSize room)
{
    return QSize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
}

bool TooSmall(QSize size, QSize wanted)
{
    return size.width() < wanted.width() * CascadeMinimumShare || size.height() < wanted.height() * CascadeMinimumShare;
}

} // namespace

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
        x = screen.right() - target.right() >= target.left() - screen.left() ? screen.right() - w + 1
                                                                              : screen.left();
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() - w + 1));
    const int y = std::clamp(target.top(), screen.top(), std::max(screen.top(), screen.bottom() - h + 1));
    return QPoint(x, y);
}

void PlaceBeside(QWidget* dialog, const QWidget* target)
{
    if (!dialog || !target)
        return;
    const QRect plot(target->mapToGlobal(QPoint(0, 0)), target->size());
    const QScreen* screen = target->screen() ? target->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A dialog never shown has no frame yet: its size as it will open.
    QSize size = dialog->isVisible() ? dialog->frameGeometry().size()
                 : dialog->testAttribute(Qt::WA_Resized) ? dialog->size()
                                                         : dialog->sizeHint();
    size = size.expandedTo(dialog->minimumSize());
    dialog->move(BesidePosition(plot, size, screen->availableGeometry()));
}

} // namespace Zyl
