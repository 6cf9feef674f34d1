/*
 * Builds the acquisition's factory for measurement windows from four callbacks on MainGraph.
 * create makes a new window in the given MDI area. setCaption titles a window and copies the
 * caption into Module1's active caption when that window is the active one. show raises a window
 * and its subwindow. discard removes a window from Module1's records before closing it.
 */
#pragma once
// How the acquisition makes its new measurement windows: MainGraph
// windows in the frame's MDI area (or top-level without one), through the
// graph-window interface the acquisition core knows.

#include "acquisition/MeasurementHandOver.h"
#include "document/ui/MainGraph.h"
#include "ui/WindowLifetime.h"
#include "ui/WindowPlacement.h"
#include "ui/Windows.h"
#include "document/Module1State.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace Zyl {

inline Acquisition::MeasurementWindowFactory MainGraphWindowFactory(QMdiArea* area)
{
    // The area is held through a QPointer, so a create call after the area is destroyed passes
    // nullptr instead of a dangling pointer.
    QPointer<QMdiArea> guarded(area);
    Acquisition::MeasurementWindowFactory f;
    f.create = [guarded]() -> MeasurementGraphWindow* { return MainGraph::AddMeasurementWindow(guarded.data()); };
    f.setCaption = [](MeasurementGraphWindow* w, const QString& caption) {
        auto* g = static_cast<MainGraph*>(w);
        g->setWindowTitle(caption);
        if (Module1::ActiveMeasurementWindow.refersTo(g))
            Module1::ActiveWindowCaption = caption;
    };
    f.show = [](MeasurementGraphWindow* w) {
        auto* g = static_cast<MainGraph*>(w);
        if (QMdiSubWindow* sub = g->subWindow())
            sub->show();
        g->show();
        Zyl::BringNewWindowForward(g->subWindow());
    };
    f.discard = [](MeasurementGraphWindow* w) {
        auto* g = static_cast<MainGraph*>(w);
        const std::int32_t index = g->Index();
        Module1::ActiveMeasurementWindow.forget(g);
        Module1::MeasurementWindows.remove(index);
        // Closing may destroy the window itself, so this guard shows whether it still exists
        // before a deferred delete is asked for.
        QPointer<MainGraph> alive(g);
        g->closeWithoutQuestion();
        if (alive)
            Zyl::DeleteLater(alive);
    };
    return f;
}

} // namespace Zyl
