#pragma once
// Sequential one-shot measurements on the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "acquisition/AudioModule.h"
#include "ui/ToolWindow.h"

#include <cstdint>

class SeqForm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit SeqForm(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;

    // 1: a take plays and records, and its handler waits for both
    // completions; 0: a take only records (test CD).
    std::int32_t SequentialFullDuplex = 0;

    // Audio completion handlers, called by the routing.
    // After both completions of a full-duplex take.
    virtual void OneShotWinProc() {}
    // After the recording of a record-only take.
    virtual void CDSequentialOneShot() {}

    AudioModule::AudioSelectors audioSelectors() const override;
    void runAudioHandler(AudioModule::AudioHandler handler) override;
};
