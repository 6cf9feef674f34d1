#pragma once
// Two-tone and multitone harmonic and intermodulation distortion measurement.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "acquisition/AudioModule.h"
#include "ui/ToolWindow.h"

#include <cstdint>

class DistForm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit DistForm(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;

    // The pass under way: 1 background noise, 2 measurement.
    std::int32_t TestType = 0;

    // Audio completion handlers, called by the routing.
    // After the recording of the noise pass (TestType 1).
    virtual void ProcessNoise() {}
    // After the later completion of a measurement (TestType 2); it
    // fetches the recording itself and clears RecordBusy.
    virtual void ProcessDistortionData() {}

    AudioModule::AudioSelectors audioSelectors() const override;
    void runAudioHandler(AudioModule::AudioHandler handler) override;
};
