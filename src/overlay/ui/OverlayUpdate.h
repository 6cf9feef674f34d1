#pragma once
// Measures a new curve straight into the active overlay window.
// Placeholder window: it opens, closes and shows its help.

#include "acquisition/AudioModule.h"
#include "ui/ToolWindow.h"

class OverlayUpdate : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit OverlayUpdate(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;

    // Completion of its recording (called by the audio routing).
    virtual void ProcessRecIn() {}
    void runAudioHandler(AudioModule::AudioHandler handler) override;
};
