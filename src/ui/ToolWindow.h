#pragma once
// The tool windows' common behaviour and the registry that holds one
// instance of each.
//
// A tool window is "loaded" from its creation until it is closed for good.
// Closing it by its frame or its Close button closes it for good (its
// onUnload() runs and the object is deleted); the next use through the
// registry creates a fresh instance and runs its onLoad() again. A window
// that hides instead (the mixer) refuses the user's close, but not the
// shutdown's. Hiding a dialog (Escape, a modal dialog's end) keeps it
// loaded: done() (and so accept() and reject(), which Escape calls) hides
// the window instead of closing it, since Qt 6's QDialog::done() would
// close a WA_DeleteOnClose dialog without the close event that runs the
// unload handler. For the same reason exec() is ours: Qt's deletes a
// WA_DeleteOnClose dialog when its modal run ends, which would destroy the
// window behind its opener's back and without its unload handler. A window
// whose close has an effect of its own (a run stopped, a setting saved)
// says so, and Escape closes it instead (closesOnEscape()).
//
// Where it opens: by the placement rule (ui/WindowPlacement.h) on every
// showing, which no tool window can leave out: on the screen, clear of the
// frame's bars, of the window it serves and of the other tool windows
// where there is room; beside the window it serves when it has no place
// of its own; a window that shows again starts from where it was left.
//
// Part of the window kit below every window folder, so that each can derive
// from ToolWindow and reach the registry without knowing the frame; the
// application defines which windows exist (ToolWindowList.cpp).

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

#include <functional>

#include "document/ContextIDs.h"
#include "ui/WindowLifetime.h"
#include "ui/WindowPlacement.h"

class ToolWindow : public Zyl::PlacedWindow<QDialog> {
public:
    explicit ToolWindow(QWidget* parent = nullptr) : Zyl::PlacedWindow<QDialog>(parent) { Zyl::SetDeleteOnClose(this); }

    // The load handler; the registry runs it once per creation.
    virtual void onLoad() {}
    // The unload handler; runs once when the window is closed for good.
    virtual void onUnload() {}
    // True for a window that a close by the user only hides.
    virtual bool hidesInsteadOfClosing() const { return false; }
    // True for a window whose close does more than end its use: stops
    // what it runs, saves, or puts another window back. Escape then closes
    // it as its close box does; hidden instead, it would keep running out
    // of the user's reach, or drop what the close would have kept.
    virtual bool closesOnEscape() const { return false; }

    bool isUnloaded() const { return m_unloaded; }

    // Ends a modal run or dismisses the window (Escape): hides it, keeping
    // it loaded, and emits what QDialog::done() emits.
    void done(int result) override
    {
        setResult(result);
        hide(); // also ends a modal exec()
        if (result == QDialog::Accepted)
            emit accepted();
        else if (result == QDialog::Rejected)
            emit rejected();
        emit finished(result);
    }

    // Escape: closes a window that closesOnEscape(), else hides it.
    void reject() override
    {
        if (closesOnEscape() && isVisible()) {
            close();
            return;
        }
        done(QDialog::Rejected);
    }

    // A modal run. The window outlives a run that ends in a hide (OK,
    // Escape) and stays loaded; one closed for good during the run is
    // deleted once control is back in the event loop, so the opener may
    // still test it through a QPointer right after this returns.
    int exec() override
    {
        const QPointer<ToolWindow> self(this);
        Zyl::SetDeleteOnClose(this, false);
        const int result = QDialog::exec();
        if (!self)
            return QDialog::Rejected; // destroyed during the run (shutdown)
        Zyl::SetDeleteOnClose(this, true);
        if (m_unloaded)
            Zyl::DeleteLater(this);
        return result;
    }

    // Closes the window for good without asking (shutdown): runs the
    // unload handler and hides it; the caller deletes it.
    void unloadNow()
    {
        m_shutdown = true;
        runUnload();
        hide();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!m_shutdown && hidesInsteadOfClosing()) {
            hide();
            event->ignore();
            return;
        }
        runUnload();
        event->accept();
    }

private:
    void runUnload()
    {
        if (m_unloaded)
            return;
        m_unloaded = true;
        onUnload();
    }

    bool m_unloaded = false;
    bool m_shutdown = false;
};

namespace Zyl {

// One instance per tool window, by class name.
class ToolWindowRegistry {
public:
    using Factory = std::function<ToolWindow*(QWidget* parent)>;
    // Settings the frame makes on a fresh instance before its load handler.
    using Placement = std::function<void(ToolWindow*)>;

    void define(const QString& name, Factory make, Placement place = {})
    {
        m_defs.insert(name, Definition{std::move(make), std::move(place)});
    }
    QStringList definedNames() const { return m_defs.keys(); }
    void undefineAll()
    {
        releaseAll();
        m_defs.clear();
    }

    // The parent of the tool windows (the frame), which they keep below
    // the bars of as it moves and changes size.
    void setParentWidget(QWidget* parent)
    {
        m_parent = parent;
        FollowFrame(parent);
    }

    // The loaded instance, nullptr when there is none.
    ToolWindow* loaded(const QString& name) const
    {
        const QPointer<ToolWindow> w = m_windows.value(name);
        return w && !w->isUnloaded() ? w.data() : nullptr;
    }

    // The loaded instance, created hidden (and its load handler run) when
    // there is none. nullptr only for a name never defined.
    ToolWindow* window(const QString& name)
    {
        if (ToolWindow* w = loaded(name))
            return w;
        auto def = m_defs.constFind(name);
        if (def == m_defs.constEnd())
            return nullptr;
        ToolWindow* w = def->make(m_parent);
        w->setObjectName(name);
        w->hide();
        m_windows.insert(name, w);
        m_log.append(name);
        if (def->place)
            def->place(w);
        w->onLoad();
        return w;
    }

    template <class W>
    W* get()
    {
        return qobject_cast<W*>(window(QString::fromLatin1(W::staticMetaObject.className())));
    }
    template <class W>
    W* ifLoaded() const
    {
        return qobject_cast<W*>(loaded(QString::fromLatin1(W::staticMetaObject.className())));
    }

    // Closes a loaded window for good now (its unload handler runs) and
    // destroys it; a window that is not loaded is skipped.
    void unload(const QString& name)
    {
        QPointer<ToolWindow> w = m_windows.take(name);
        if (!w)
            return;
        if (!w->isUnloaded())
            w->unloadNow();
        Zyl::Delete(w.data());
    }

    // Destroys every instance still held, loaded or not.
    void releaseAll()
    {
        const QStringList names = m_windows.keys();
        for (const QString& n : names)
            unload(n);
    }

    // Names in the order instances were created (for diagnostics and tests).
    const QStringList& creationLog() const { return m_log; }
    void clearCreationLog() { m_log.clear(); }

private:
    struct Definition {
        Factory make;
        Placement place;
    };
    QMap<QString, Definition> m_defs;
    QMap<QString, QPointer<ToolWindow>> m_windows;
    QStringList m_log;
    QPointer<QWidget> m_parent;
};

inline ToolWindowRegistry& ToolWindows()
{
    static ToolWindowRegistry registry;
    return registry;
}

// A tool window of any folder, by its name in the registry (created when
// it is not loaded); nullptr for a name the registry does not know.
inline ToolWindow* Tool(const char* name)
{
    return ToolWindows().window(QString::fromLatin1(name));
}

} // namespace Zyl
