#include "ui/FrameMenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

namespace Zyl {

namespace {

// The menu of `bar` whose underlined letter is `key`, shown and enabled.
QAction* MenuOfKey(const QMenuBar* bar, int key)
{
    const QKeySequence wanted(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key)));
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->isEnabled() && !a->isSeparator() && QKeySequence::mnemonic(a->text()) == wanted)
            return a;
    return nullptr;
}

// Sees a key press only once no shortcut of the window took it: the
// window's own mnemonics come first.
class FrameMenuKeys final : public QObject {
public:
    explicit FrameMenuKeys(QMainWindow* frame) : QObject(frame), m_frame(frame) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_frame)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        if (key->modifiers() != Qt::AltModifier || window == m_frame || window->parentWidget() != m_frame ||
            QApplication::activeModalWidget() || QApplication::activePopupWidget() || !m_frame->isVisible())
            return QObject::eventFilter(watched, event);
        QMenuBar* bar = m_frame->menuBar();
        QAction* menu = MenuOfKey(bar, key->key());
        if (!menu)
            return QObject::eventFilter(watched, event);
        m_frame->activateWindow();
        bar->setActiveAction(menu); // opens its menu
        return true;
    }

private:
    QPointer<QMainWindow> m_frame;
};

} // namespace

void ReachFrameMenusFromItsWindows(QMainWindow* frame)
{
    if (!frame || frame->property("zylMenuKeys").toBool())
        return;
    frame->setProperty("zylMenuKeys", true);
    qApp->installEventFilter(new FrameMenuKeys(frame));
}

} // namespace Zyl
