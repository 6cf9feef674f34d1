/*
 * Runs one of three window actions: a window that implements PanelServices runs its own member;
 * otherwise a MeasurementDocumentWindow has the analysis functions run on its document, with
 * redraw and save-dialog hooks built here. A null window, or one of neither kind, is left alone.
 */
#include "analysis/ui/PanelServices.h"

#include "analysis/AnalysisHooks.h"
#include "analysis/CalibrationFromMeasurement.h"
#include "analysis/Recalculate.h"
#include "document/GraphWindow.h"
#include "document/MeasurementDocument.h"
#include "ui/Dialogs.h"

namespace PanelService {

void Run(GraphWindow* window, Kind kind, QWidget* dialogParent)
{
    if (!window)
        return;
    // PanelServices is tried first, so a window that is both kinds uses its own members, not the
    // engine's.
    if (auto* services = dynamic_cast<PanelServices*>(window)) {
        switch (kind) {
        case Kind::ReferenceCalibration:
            services->CreateReferenceCalibrationFile();
            break;
        case Kind::SmoothedCalibration:
            services->CreateSmoothedCalibrationFile();
            break;
        case Kind::RTLimitsAndTitles:
            services->ReSetRTLimitsAndTitles();
            break;
        }
        return;
    }
    auto* documentWindow = dynamic_cast<MeasurementDocumentWindow*>(window);
    if (!documentWindow)
        return;
    Analysis::AnalysisHooks hooks;
    // The redraw hook goes back to the same window the action runs on.
    hooks.loadGraphics = [window] { window->LoadGraphics(); };
    // The save dialog is parented on `dialogParent`, which may be nullptr.
    hooks.saveAs = [dialogParent](const QString& title, const QString& fileName, const QString& filter) {
        // The writers ask their own overwrite question.
        return Zyl::AskSaveFileName(dialogParent, title, fileName, filter);
    };
    MeasurementDocument& doc = documentWindow->document();
    switch (kind) {
    case Kind::ReferenceCalibration:
        Analysis::CreateReferenceCalibrationFile(doc, hooks);
        break;
    case Kind::SmoothedCalibration:
        Analysis::CreateSmoothedCalibrationFile(doc, hooks);
        break;
    case Kind::RTLimitsAndTitles:
        Analysis::ReSetRTLimitsAndTitles(doc, hooks);
        break;
    }
}

} // namespace PanelService
