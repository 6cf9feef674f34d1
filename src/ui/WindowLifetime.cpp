#include "ui/WindowLifetime.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace Zyl {

namespace {

// The program's own loop is the first; a loop inside it is nested.
bool insideNestedLoop()
{
    return QThread::currentThread()->loopLevel() > 1;
}

// Holds back the deferred deletes of the objects it watches while a nested
// loop runs and gives them back once the event loop is about to wait
// outside every nested loop: no code of a nested run is on the stack then.
class LifetimeGuard final : public QObject {
public:
    static LifetimeGuard& instance()
    {
        // Never destroyed: it may still watch objects after the application
        // object has gone.
        static auto* guard = new LifetimeGuard;
        return *guard;
    }

    void watch(QObject* object) { object->installEventFilter(this); }

    GoneId whenGone(QObject* target, QObject* context, std::function<void()> gone)
    {
        // Watches whose target or context went unnoticed are dropped here.
        std::erase_if(m_watches, [](const Watch& w) { return !w.target || !w.context; });
        const GoneId id = ++m_lastId;
        const QMetaObject::Connection destroyed =
            connect(target, &QObject::destroyed, context, [this, id] { fire(id); });
        m_watches.push_back(Watch{id, target, context, std::move(gone), destroyed});
        return id;
    }

    void stop(GoneId id)
    {
        const auto it = std::find_if(m_watches.begin(), m_watches.end(), [id](const Watch& w) { return w.id == id; });
        if (it == m_watches.end())
            return;
        disconnect(it->destroyed);
        m_watches.erase(it);
    }

    int waiting() const
    {
        return static_cast<int>(
            std::count_if(m_waiting.begin(), m_waiting.end(), [](const QPointer<QObject>& p) { return !p.isNull(); }));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::DeferredDelete || !insideNestedLoop())
            return false;
        hold(watched);
        return true;
    }

private:
    struct Watch {
        GoneId id;
        QPointer<QObject> target;
        QPointer<QObject> context;
        std::function<void()> gone;
        QMetaObject::Connection destroyed;
    };

    // The watch ends before its call, which may start or end watches.
    void fire(GoneId id)
    {
        const auto it = std::find_if(m_watches.begin(), m_watches.end(), [id](const Watch& w) { return w.id == id; });
        if (it == m_watches.end())
            return;
        Watch w = std::move(*it);
        m_watches.erase(it);
        disconnect(w.destroyed);
        if (w.context && w.gone)
            w.gone();
    }

public:
    // The watches of `object` and of what it would take with it (a
    // sub-window's window) are called.
    void gone(QObject* object)
    {
        std::vector<GoneId> going;
        for (const Watch& w : m_watches)
            for (const QObject* o = w.target; o; o = o->parent())
                if (o == object) {
                    going.push_back(w.id);
                    break;
                }
        for (const GoneId id : going)
            fire(id);
    }

private:
    void hold(QObject* object)
    {
        gone(object);
        if (std::find(m_waiting.begin(), m_waiting.end(), object) == m_waiting.end())
            m_waiting.emplace_back(object);
        if (m_armed)
            return;
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            m_armed = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &LifetimeGuard::check);
        }
    }

    // Called each time the event loop is about to wait, only while some
    // object is held back: nothing runs for it in an idle program.
    void check()
    {
        if (insideNestedLoop())
            return;
        disconnect(m_armed);
        m_armed = {};
        // Posted from a handler, so that Qt deletes them in this loop; from
        // here (outside any handler) it would keep them until the loop ends.
        QMetaObject::invokeMethod(
            this, [this] { release(); }, Qt::QueuedConnection);
    }

    void release()
    {
        std::vector<QPointer<QObject>> waiting;
        waiting.swap(m_waiting);
        for (const QPointer<QObject>& p : waiting)
            if (p)
                p->deleteLater(); // held back again if a nested loop runs by now
    }

    std::vector<QPointer<QObject>> m_waiting;
    QMetaObject::Connection m_armed;
    std::vector<Watch> m_watches;
    GoneId m_lastId = 0;
};

} // namespace

void SetDeleteOnClose(QWidget* window, bool on)
{
    if (!window)
        return;
    if (on)
        LifetimeGuard::instance().watch(window);
    window->setAttribute(Qt::WA_DeleteOnClose, on);
}

void DeleteLater(QObject* object)
{
    if (!object)
        return;
    LifetimeGuard::instance().watch(object);
    object->deleteLater();
}

void Delete(QObject* object)
{
    if (!object)
        return;
    if (insideNestedLoop()) {
        if (object->isWidgetType())
            static_cast<QWidget*>(object)->hide();
        DeleteLater(object);
        return;
    }
    LifetimeGuard::instance().gone(object);
    delete object;
}

QMdiSubWindow* AddSubWindow(QMdiArea* area, QWidget* widget)
{
    if (!area || !widget)
        return nullptr;
    QMdiSubWindow* sub = area->addSubWindow(widget);
    if (sub)
        LifetimeGuard::instance().watch(sub);
    return sub;
}

int WaitingDeletes()
{
    return LifetimeGuard::instance().waiting();
}

GoneId WhenGone(QObject* target, QObject* context, std::function<void()> gone)
{
    if (!target || !context)
        return 0;
    return LifetimeGuard::instance().whenGone(target, context, std::move(gone));
}

void StopWatching(GoneId id)
{
    if (id != 0)
        LifetimeGuard::instance().stop(id);
}

void AnnounceGone(QObject* window)
{
    if (window)
        LifetimeGuard::instance().gone(window);
}

} // namespace Zyl
