#pragma once
// Gating settings of the impulse view of the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class ImpulseControl : public ToolWindow {
    Q_OBJECT
public:
    explicit ImpulseControl(QWidget* parent = nullptr);
};
