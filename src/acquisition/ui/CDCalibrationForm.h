#pragma once
// Calibration of a test-CD player and its calibration file.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "acquisition/AudioModule.h"
#include "ui/ToolWindow.h"

#include <cstdint>

class CDCalibrationForm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit CDCalibrationForm(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;

    // What the recording is for: 1 level test, 2 calibration test.
    std::int32_t CDTestType = 0;

    // Audio completion handlers, called by the routing.
    // After the recording of a calibration test (CDTestType 2).
    virtual void CDCalibrationStartTest() {}
    // After the recording of a level test (CDTestType 1).
    virtual void CDCalibrationLevelTest() {}

    AudioModule::AudioSelectors audioSelectors() const override;
    void runAudioHandler(AudioModule::AudioHandler handler) override;
};
