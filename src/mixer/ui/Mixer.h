#pragma once
// The sound-card mixer panel. A close by the user only hides it; the
// shutdown closes it for good.
// Placeholder window as far as the device walk and the panel go; the
// device index, the hide-on-close and the Default Mixer and Tools buttons
// are real.

#include "acquisition/AudioModule.h"
#include "ui/ToolWindow.h"

#include <cstdint>

class Mixer : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit Mixer(QWidget* parent = nullptr);

    // The wave device index every play and record preparation uses;
    // -1 is the default device.
    static inline std::int32_t Soundcardused = -1;

    void onLoad() override
    {
        Soundcardused = -1;
        AudioModule::Hook(AudioModule::AudioClient::Mixer, this);
    }
    void onUnload() override
    {
        AudioModule::Unhook(AudioModule::AudioClient::Mixer, this);
        hide();
    }
    bool hidesInsteadOfClosing() const override { return true; }

    // Lists the mixer devices (once).
    void SetUp() {}
    // Refreshes every control from the device (on the mixer's change
    // notifications, routed by AudioModule).
    virtual void UpdateMixer() {}
    void runAudioHandler(AudioModule::AudioHandler handler) override
    {
        if (handler == AudioModule::AudioHandler::UpdateMixer)
            UpdateMixer();
    }
    // Hides the window.
    void ResetMixer() { hide(); }

    // The operating system's volume control instead, the default device.
    void DefaultMixer_Click();
    void Help_Click();
    // The sample-rate and buffer dialog, modal.
    void BufferSettingAccess_Click();
};
