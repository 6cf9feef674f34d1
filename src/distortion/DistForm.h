#pragma once
// Two-tone and multitone harmonic and intermodulation distortion measurement.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class DistForm : public ToolWindow {
    Q_OBJECT
public:
    explicit DistForm(QWidget* parent = nullptr);
};
