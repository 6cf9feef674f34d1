#pragma once
// Gate and slice settings of the cumulative-decay view of the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class CSDWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit CSDWindow(QWidget* parent = nullptr);
};
