#pragma once
// Calibration of a test-CD player and its calibration file.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class CDCalibrationForm : public ToolWindow {
    Q_OBJECT
public:
    explicit CDCalibrationForm(QWidget* parent = nullptr);
};
