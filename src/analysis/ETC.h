#pragma once
// Band choice of the energy-time view of the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class ETC : public ToolWindow {
    Q_OBJECT
public:
    explicit ETC(QWidget* parent = nullptr);
};
