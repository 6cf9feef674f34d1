#pragma once
// How the gating panels run the members of a measurement window that the
// graph-window interface does not carry (PanelServices, in the kit's
// ui/WindowInterfaces.h, which MainGraph derives from; the panels reach
// it by dynamic_cast).
//
// A window that does not derive from it but is a MeasurementDocumentWindow
// gets the analysis engine's own functions run on its document instead,
// with the window's LoadGraphics as the redraw and a plain Qt file dialog
// as the save dialog (RunPanelService). Any other window gets nothing.

#include "ui/WindowInterfaces.h"

class QWidget;
class GraphWindow;

namespace PanelService {

enum class Kind { ReferenceCalibration, SmoothedCalibration, RTLimitsAndTitles };

// Runs `kind` on `window`: through PanelServices when it has them, else
// through the engine on a MeasurementDocumentWindow's document, else not
// at all. `dialogParent` parents the fallback's save dialog.
void Run(GraphWindow* window, Kind kind, QWidget* dialogParent = nullptr);

} // namespace PanelService
