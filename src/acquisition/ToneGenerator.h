#pragma once
// Plays a sine test tone; reads no state of the measurement windows.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class ToneGenerator : public ToolWindow {
    Q_OBJECT
public:
    explicit ToneGenerator(QWidget* parent = nullptr);
};
