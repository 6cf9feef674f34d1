#pragma once
// Sound-pressure-level calibration of the measurement chain.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class SLPCalibrationForm : public ToolWindow {
    Q_OBJECT
public:
    explicit SLPCalibrationForm(QWidget* parent = nullptr);
};
