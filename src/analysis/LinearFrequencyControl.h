#pragma once
// Gating settings of the linear frequency view of the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class LinearFrequencyControl : public ToolWindow {
    Q_OBJECT
public:
    explicit LinearFrequencyControl(QWidget* parent = nullptr);
};
