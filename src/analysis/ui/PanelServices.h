#pragma once
// The members of a measurement window that the gating panels call and the
// graph-window interface does not carry. MainGraph offers them by deriving
// from PanelServices too; the panels reach it by dynamic_cast.
//
// A window that does not derive from it but is a MeasurementDocumentWindow
// gets the analysis engine's own functions run on its document instead,
// with the window's LoadGraphics as the redraw and a plain Qt file dialog
// as the save dialog (RunPanelService). Any other window gets nothing.

class QWidget;
class GraphWindow;

class PanelServices {
public:
    virtual ~PanelServices() = default;

    // A calibration file of the loop-back reference from the linear
    // response just computed; asks for the file name itself.
    virtual void CreateReferenceCalibrationFile() = 0;
    // A microphone calibration file (smoothed) from the linear response
    // just computed; asks for the file name itself.
    virtual void CreateSmoothedCalibrationFile() = 0;
    // Axis titles and limits of the reverberation view for the window's
    // RT mode; redraws.
    virtual void ReSetRTLimitsAndTitles() = 0;
};

namespace PanelService {

enum class Kind { ReferenceCalibration, SmoothedCalibration, RTLimitsAndTitles };

// Runs `kind` on `window`: through PanelServices when it has them, else
// through the engine on a MeasurementDocumentWindow's document, else not
// at all. `dialogParent` parents the fallback's save dialog.
void Run(GraphWindow* window, Kind kind, QWidget* dialogParent = nullptr);

} // namespace PanelService
