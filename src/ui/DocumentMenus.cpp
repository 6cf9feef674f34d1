/*
 * Keeps a numbered list of the visible subwindows at the end of a menu, and a Step Window action.
 * List entries carry a dynamic property, so each rebuild first removes what the last one added.
 * Step Window is enabled again each time the menu is about to show, from the count of visible
 * subwindows.
 */
#include "ui/DocumentMenus.h"
#include "ui/WindowLifetime.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace Zyl {

namespace {

const char* const WindowListEntry = "zylWindowListEntry";

} // namespace

void AddWindowList(QMenu* menu, QMdiArea* area)
{
    if (!menu)
        return;
    // Removes every tagged action from an earlier call, the separator included, so calling again
    // never duplicates entries. With a null area this only clears the list.
    for (QAction* a : menu->actions()) {
        if (a->property(WindowListEntry).toBool()) {
            menu->removeAction(a);
            DeleteLater(a);
        }
    }
    if (!area)
        return;
    QList<QMdiSubWindow*> open;
    // Hidden subwindows are skipped, so the numbers count only visible ones, in creation order.
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isHidden())
            open.append(sub);
    if (open.isEmpty())
        return;
    QAction* separator = menu->addSeparator();
    separator->setProperty(WindowListEntry, true);
    // The current window, not only the active one: while the menu is open
    // the frame itself is not the active window on every platform.
    QMdiSubWindow* current = area->currentSubWindow();
    for (qsizetype i = 0; i < open.size(); ++i) {
        QMdiSubWindow* sub = open[i];
        const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        // The first nine entries get mnemonics &1 to &9. The tenth reads "10 title" with no
        // mnemonic.
        const QString text =
            i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title) : QStringLiteral("%1 %2").arg(i + 1).arg(title);
        QAction* entry = menu->addAction(text);
        entry->setProperty(WindowListEntry, true);
        entry->setCheckable(true);
        entry->setChecked(sub == current);
        // If the area or the subwindow is destroyed before the entry is triggered, the click does
        // nothing.
        QPointer<QMdiArea> guardedArea(area);
        QPointer<QMdiSubWindow> guardedSub(sub);
        QObject::connect(entry, &QAction::triggered, entry, [guardedArea, guardedSub] {
            if (guardedArea && guardedSub)
                guardedArea->setActiveSubWindow(guardedSub);
        });
    }
}

int OpenWindowCount(const QMdiArea* area)
{
    if (!area)
        return 0;
    int open = 0;
    for (const QMdiSubWindow* sub : area->subWindowList())
        if (!sub->isHidden())
            ++open;
    return open;
}

QAction* AddStepWindow(QMenu* menu, std::function<QMdiArea*()> area)
{
    QAction* step = menu->addAction(QStringLiteral("&Step Window"));
    step->setObjectName(QStringLiteral("StepWindow"));
    // Stays disabled until the menu first shows.
    step->setEnabled(false);
    QObject::connect(step, &QAction::triggered, step, [area] {
        if (QMdiArea* a = area())
            a->activateNextSubWindow();
    });
    // area() is called again on each show, so the current area is used; a null area counts 0.
    // Enabled only with two or more visible subwindows.
    QObject::connect(menu, &QMenu::aboutToShow, step, [step, area] { step->setEnabled(OpenWindowCount(area()) > 1); });
    return step;
}

} // namespace Zyl
