#pragma once
// Edits colour-table entries 1 to 10 (background, grid face, curves 1 to 8).
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class ColorForm : public ToolWindow {
    Q_OBJECT
public:
    explicit ColorForm(QWidget* parent = nullptr);
};
