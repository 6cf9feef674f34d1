#pragma once
// Parameters of the low-frequency 3-D waterfall of the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class TDLFForm : public ToolWindow {
    Q_OBJECT
public:
    explicit TDLFForm(QWidget* parent = nullptr);
};
