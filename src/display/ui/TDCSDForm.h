#pragma once
// Parameters of the high-frequency 3-D waterfall of the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class TDCSDForm : public ToolWindow {
    Q_OBJECT
public:
    explicit TDCSDForm(QWidget* parent = nullptr);
};
