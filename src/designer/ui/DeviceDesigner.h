#pragma once
// Helmholtz resonator and quadratic-residue diffuser calculator.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "ui/ToolWindow.h"

class DeviceDesigner : public ToolWindow {
    Q_OBJECT
public:
    explicit DeviceDesigner(QWidget* parent = nullptr);
};
