#pragma once
// Records the background noise that shapes the custom swept test signal.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "acquisition/AudioModule.h"
#include "ui/ToolWindow.h"

class PSDForm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit PSDForm(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;

    // Audio completion handlers, called by the routing.
    // After the background-noise recording.
    virtual void CalculatePSD() {}
    void runAudioHandler(AudioModule::AudioHandler handler) override;
};
