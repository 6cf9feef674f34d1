#pragma once
// Plays a sine test tone; reads no state of the measurement windows.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "acquisition/AudioModule.h"
#include "ui/ToolWindow.h"

class ToneGenerator : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit ToneGenerator(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;
    void runAudioHandler(AudioModule::AudioHandler handler) override;
};
