#pragma once
// Reverberation, clarity and definition settings of the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class RT60Control : public ToolWindow {
    Q_OBJECT
public:
    explicit RT60Control(QWidget* parent = nullptr);
};
