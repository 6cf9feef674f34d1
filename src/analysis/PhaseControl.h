#pragma once
// Gate and phase settings of the phase view of the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class PhaseControl : public ToolWindow {
    Q_OBJECT
public:
    explicit PhaseControl(QWidget* parent = nullptr);
};
