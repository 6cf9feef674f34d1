#pragma once
// The microphone-loudspeaker distance window of the active measurement
// window. Placeholder window: it names its window in the caption, opens,
// closes and shows its help; the distance read-out comes later.

#include "ui/ToolWindow.h"

class MicSpeaker : public ToolWindow {
    Q_OBJECT
public:
    explicit MicSpeaker(QWidget* parent = nullptr);

    // File name of ActiveWindowCaption, " ", "Mic/Loudspeaker Distance  ".
    static QString CaptionFor(const QString& activeWindowCaption);

protected:
    void showEvent(QShowEvent* event) override;
};
