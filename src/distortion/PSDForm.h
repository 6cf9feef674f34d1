#pragma once
// Records the background noise that shapes the custom swept test signal.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class PSDForm : public ToolWindow {
    Q_OBJECT
public:
    explicit PSDForm(QWidget* parent = nullptr);
};
