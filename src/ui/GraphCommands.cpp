/*
 * Creates the named QActions, and for buttons matching QToolButtons, of a graph window. It lays
 * the buttons out in a row that spills into an overflow menu, finds actions again by object name,
 * and runs dialogs modally. Actions are children of the owner, so lookups go through findChildren.
 * Buttons are also kept in m_buttons in creation order, which is the row's order. The withheld
 * list and the last layout are remembered, so setButtonShown can lay the row out again on its own.
 */
#include "ui/GraphCommands.h"

#include "ui/Dialogs.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include <climits>

namespace Zyl {

GraphCommands::GraphCommands(QWidget* owner, QMenuBar* menuBar) : m_owner(owner), m_menuBar(menuBar) {}

QIcon GraphCommands::ButtonIcon(const QString& glyph, int width)
{
    QPixmap pixmap(width, ButtonIconHeight);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    // Longer glyphs get a smaller font to fit: "Gate" is drawn at 9 pixels, "+M" at 12.
    font.setPixelSize(glyph.size() > 2 ? 9 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

QAction* GraphCommands::addCommand(const char* controlName, const QString& caption, std::function<void()> handler)
{
    auto* act = new QAction(caption, m_owner);
    act->setObjectName(QString::fromLatin1(controlName));
    // For example, "&Open" gets the status tip "Open".
    act->setStatusTip(QString(caption).remove(QLatin1Char('&')));
    if (handler)
        QObject::connect(act, &QAction::triggered, m_owner, [handler = std::move(handler)] { handler(); });
    return act;
}

QAction* GraphCommands::addButton(const char* controlName, const QString& toolTip, const QString& glyph,
                                  double widthFactor, std::function<void()> handler)
{
    QAction* act = addCommand(controlName, toolTip, std::move(handler));
    act->setToolTip(toolTip);
    // Listed in the overflow menu by its caption, where a lone '&' would
    // be taken for a mnemonic ("Reverberation Time & Quality").
    act->setText(QString(toolTip).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The width is truncated: a factor of 1.25 gives 42 pixels (34 × 1.25 = 42.5), with an icon 38
    // wide.
    const int width = static_cast<int>(ButtonWidth * widthFactor);
    act->setIcon(ButtonIcon(glyph, width - 4));
    auto* button = new QToolButton(m_owner);
    button->setObjectName(act->objectName());
    button->setDefaultAction(act);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(width - 4, ButtonIconHeight));
    button->setFixedSize(width, ButtonHeight);
    button->setAutoRaise(false);
    // The order of m_buttons is the order of addButton calls, which layoutButtons uses as the
    // row's order.
    m_buttons.append(button);
    return act;
}

QAction* GraphCommands::action(const QString& controlName) const
{
    // Only direct children are searched, since addCommand parents its actions to the owner; with
    // duplicate names the first one found wins.
    const QList<QAction*> all = m_owner->findChildren<QAction*>(controlName, Qt::FindDirectChildrenOnly);
    if (!all.isEmpty())
        return all.front();
    // The submenus' own actions belong to their menus.
    if (m_menuBar) {
        // Searches every menu under the bar, nested ones included, because findChildren is
        // recursive by default.
        for (QMenu* menu : m_menuBar->findChildren<QMenu*>()) {
            if (menu->menuAction()->objectName() == controlName)
                return menu->menuAction();
        }
    }
    return nullptr;
}

QList<QAction*> GraphCommands::commands() const
{
    QList<QAction*> named;
    // Unnamed actions are skipped, so every action returned can be matched by name.
    for (QAction* act : m_owner->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (!act->objectName().isEmpty())
            named.append(act);
    return named;
}

QToolButton* GraphCommands::button(const QString& controlName) const
{
    for (QToolButton* b : m_buttons) {
        if (b->objectName() == controlName)
            return b;
    }
    return nullptr;
}

void GraphCommands::layoutButtons(int top, int left, int width)
{
    m_rowTop = top;
    m_rowLeft = left;
    m_rowWidth = width;
    int total = 0;
    for (QToolButton* b : m_buttons)
        if (!m_withheld.contains(b))
            total += b->width();
    // A width of 0 means no end, so every button fits. A width of 400 gives an end of 395, leaving
    // 390 pixels from a left of 5.
    const int end = width > 0 ? width - RowMargin : INT_MAX;
    const bool overflow = total > end - left;
    // The overflow button is made on first need and reused afterwards; with no overflow so far it
    // may stay null.
    QToolButton* more = overflow ? (m_more ? m_more : makeOverflowButton()) : m_more;
    // With overflow, room is kept for the overflow button. It is 20 wide (34 × 0.6, truncated), so
    // an end of 395 becomes a limit of 375.
    const int limit = overflow ? end - more->width() : end;
    if (more)
        more->menu()->clear();
    int x = left;
    bool cut = false;
    for (QToolButton* b : m_buttons) {
        if (m_withheld.contains(b)) {
            b->hide();
            continue;
        }
        // Once one button is cut off, the rest follow it into the menu,
        // so the menu keeps the row's order.
        cut = cut || x + b->width() > limit;
        if (cut) {
            b->hide();
            more->menu()->addAction(b->defaultAction());
            continue;
        }
        b->move(x, top);
        b->show();
        x += b->width();
    }
    if (more) {
        more->move(x, top);
        // The overflow button sits right after the last shown button and stays hidden while
        // everything fits.
        more->setVisible(overflow);
    }
}

void GraphCommands::setButtonShown(const QString& controlName, bool shown)
{
    QToolButton* b = button(controlName);
    // An unknown name, or a button already in the requested state, changes nothing and skips the
    // relayout.
    if (!b || m_withheld.contains(b) == !shown)
        return;
    if (shown)
        m_withheld.removeAll(b);
    else
        m_withheld.append(b);
    // The row is laid out again with the top, left and width of the last layoutButtons call.
    layoutButtons(m_rowTop, m_rowLeft, m_rowWidth);
}

QToolButton* GraphCommands::makeOverflowButton()
{
    const int width = static_cast<int>(ButtonWidth * 0.6);
    m_more = new QToolButton(m_owner);
    m_more->setObjectName(QStringLiteral("MoreButtons"));
    m_more->setToolTip(QStringLiteral("More Buttons"));
    m_more->setIcon(ButtonIcon(QStringLiteral("\u00BB"), width - 4));
    m_more->setIconSize(QSize(width - 4, ButtonIconHeight));
    m_more->setFixedSize(width, ButtonHeight);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setMenu(new QMenu(m_more));
    return m_more;
}

QRect GraphCommands::PlotRect(QSize windowSize, int menuHeight)
{
    // For example, a 600×400 window under a 20-high bar gives QRect(5, 22, 590, 340).
    const QRect r(5, menuHeight + 2, windowSize.width() - 10, windowSize.height() - menuHeight - 40);
    if (r.width() < MinimumPlotSide || r.height() < MinimumPlotSide)
        return QRect(r.topLeft(), QSize(0, 0));
    return r;
}

void GraphCommands::RunModal(QWidget* window)
{
    auto* dialog = qobject_cast<QDialog*>(window);
    // A window that is not a QDialog is ignored.
    if (!dialog)
        return;
    if (dialog->isVisible()) {
        // Already in a modal run: a second one would nest inside it (Qt
        // refuses: "Recursive call detected") and return at once.
        if (dialog->isModal()) {
            dialog->raise();
            dialog->activateWindow();
            return;
        }
        // Shown modeless: a shown window takes no modality, so the run
        // would leave every other window taking input while its opener's
        // handler waits. Hidden first, it shows again modally.
        dialog->hide();
    }
    Dialogs().modal(dialog);
}

} // namespace Zyl
