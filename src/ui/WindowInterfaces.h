#pragma once
// What one window folder asks of another folder's tool window. The
// registry hands out a window by its name; the caller casts it to the
// interface here, so no window folder includes another's headers. The
// same for what the gating panels ask of the measurement window.

#include <QStringList>

#include <functional>

// The members of a measurement window that the gating panels call and the
// graph-window interface does not carry. MainGraph offers them by deriving
// from PanelServices too; the panels reach it by dynamic_cast.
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

namespace Zyl {

// The acquisition window, "RecPlayfrm".
class AcquisitionWindow {
public:
    virtual ~AcquisitionWindow() = default;
    // Blanks the input-level read-outs.
    virtual void ClearHeadRoom() = 0;
    // Shows the progress window and builds the test signals.
    virtual void PrepareAllSignals() = 0;
};

// The noise recorder that shapes the custom swept signal, "PSDForm".
class NoiseShapingWindow {
public:
    virtual ~NoiseShapingWindow() = default;
    // Resets the window and shows it in front. resetToLast puts back the
    // kind chosen before (Cancel, a close by the frame); prepare builds the
    // signals after Create, false when refused; hidden runs when the window
    // goes out of view (after Create, Cancel, Escape or a close), so the
    // opener can say it waits no more.
    virtual void openForShaping(std::function<void()> resetToLast, std::function<bool()> prepare,
                                std::function<void()> hidden) = 0;
};

// The averaging window, "Average".
class AveragingWindow {
public:
    virtual ~AveragingWindow() = default;
    // In front, reset, shown modeless.
    virtual void openAfresh() = 0;
};

// The mixer panel, "Mixer".
class MixerPanel {
public:
    virtual ~MixerPanel() = default;
    // Lists the devices (once), shows the panel in front and refreshes it.
    virtual void showPanel() = 0;
    virtual void hidePanel() = 0;
    // What keeps the chosen card silent as the panel last showed it
    // ("Master at 0 %", "Mute on"); empty when nothing does or no card
    // was chosen. Reads nothing from the card.
    virtual QStringList silencingControls() const = 0;
};

} // namespace Zyl
