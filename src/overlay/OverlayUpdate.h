#pragma once
// Measures a new curve straight into the active overlay window.
// Placeholder window: it opens, closes and shows its help.

#include "app/ToolWindow.h"

class OverlayUpdate : public ToolWindow {
    Q_OBJECT
public:
    explicit OverlayUpdate(QWidget* parent = nullptr);
    // Completion of its recording (called by the audio routing).
    void ProcessRecIn() {}
};
