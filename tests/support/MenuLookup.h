#pragma once
// Finding a menu of a bar and an entry of a menu by their captions, as a
// user finds them.

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>

namespace ZylTest {

// The menu of the bar entry captioned `title` ("&Window"); nullptr for none.
inline QMenu* MenuTitled(const QList<QAction*>& bar, const QString& title)
{
    for (QAction* a : bar)
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// The entry of `menu` captioned `text` ("&Step Window"); nullptr for none.
inline QAction* EntryNamed(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace ZylTest
