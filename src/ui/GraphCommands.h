#pragma once
// The command plumbing of a graph window (measurement or overlay): every
// menu entry and toolbar button is a QAction named after its control, and a
// button's action also drives a QToolButton of the same name in the row
// below the plot. Buttons show a short glyph drawn on the fly, so the row
// reads at a glance without image files. A row wider than its window (the
// windows tiled side by side) ends in an overflow button whose menu holds
// the commands of the buttons cut off, so every command stays in reach. Modal dialogs opened from a
// command run through the dialog seam (ui/Dialogs.h), so tests never block.

#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QAction;
class QDialog;
class QMenuBar;
class QToolButton;
class QWidget;

namespace Zyl {

class GraphCommands {
public:
    // The designed width of a plain button and the row's height, pixels.
    static constexpr int ButtonWidth = 34;
    static constexpr int ButtonHeight = 34;
    static constexpr int ButtonIconHeight = 24;

    // Actions and buttons become children of `owner`; `menuBar` is where
    // submenu actions are searched by name.
    GraphCommands(QWidget* owner, QMenuBar* menuBar);

    // An action named `controlName`, its status tip the caption without
    // '&', running `handler` when triggered (none when empty).
    QAction* addCommand(const char* controlName, const QString& caption, std::function<void()> handler);
    // The same with a toolbar button `widthFactor` plain buttons wide
    // showing `glyph`; `toolTip` is also its caption.
    QAction* addButton(const char* controlName, const QString& toolTip, const QString& glyph, double widthFactor,
                       std::function<void()> handler);

    // The action of a control (a submenu's own action included), nullptr
    // for an unknown name.
    QAction* action(const QString& controlName) const;
    // The toolbar button of that name, nullptr for a menu entry.
    QToolButton* button(const QString& controlName) const;
    const QList<QToolButton*>& buttons() const { return m_buttons; }
    // Every named action of the owner: its commands, menu entries and
    // buttons alike.
    QList<QAction*> commands() const;
    // Lefts and sizes as designed, from `left`; the row's top at `top`.
    // With a `width` (the window's), the row ends RowMargin inside it: the
    // buttons that would pass that end hide, and the overflow button after
    // the last one shown lists their commands.
    void layoutButtons(int top, int left = 5, int width = 0);
    // Shows or withholds a button (a command the window offers no more);
    // a withheld button is in neither the row nor the overflow menu. Lays
    // the row out again as last laid out.
    void setButtonShown(const QString& controlName, bool shown);
    static constexpr int RowMargin = 5;
    // The plot's place in a graph window of `windowSize` under a menu bar
    // `menuHeight` high: 5 in from the left, 2 below the bar, 10 narrower
    // than the window and 40 lower than the area under the bar (room for
    // the button row), at every size, so that the plot's axes and the row
    // stay inside the window. A window with no room for a plot
    // MinimumPlotSide wide and high leaves it out whole: an empty
    // rectangle at the plot's top left.
    static QRect PlotRect(QSize windowSize, int menuHeight);
    static constexpr int MinimumPlotSide = 40;

    static QIcon ButtonIcon(const QString& glyph, int width);

    // Shows a dialog modally; returns when it hides or closes. A dialog
    // shown modeless shows again modally; one already in a modal run is
    // only raised (runs never nest). Every window's modal dialogs go
    // through it; the run itself is the dialog seam's (Dialogs().modal),
    // which tests replace with one that does not block.
    static void RunModal(QWidget* window);

private:
    QToolButton* makeOverflowButton();

    QWidget* m_owner;
    QMenuBar* m_menuBar;
    QList<QToolButton*> m_buttons;
    QList<QToolButton*> m_withheld;
    QToolButton* m_more = nullptr;
    // The row as last laid out.
    int m_rowTop = 0;
    int m_rowLeft = 5;
    int m_rowWidth = 0;
};

} // namespace Zyl
