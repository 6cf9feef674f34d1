#pragma once
// Sound-pressure-level calibration of the measurement chain.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "acquisition/AudioModule.h"
#include "ui/ToolWindow.h"

class SLPCalibrationForm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit SLPCalibrationForm(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;

    // Audio completion handlers, called by the routing.
    // After the calibration recording (NewMeasurementConfig.FromCD 0).
    virtual void SPLWindowProc() {}
    // After the calibration recording in test-CD mode (FromCD 1).
    virtual void CDSPLLevelProcessing() {}
    void runAudioHandler(AudioModule::AudioHandler handler) override;
};
