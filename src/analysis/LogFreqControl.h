#pragma once
// Gate and octave-fraction settings of the fractional-octave view of the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class LogFreqControl : public ToolWindow {
    Q_OBJECT
public:
    explicit LogFreqControl(QWidget* parent = nullptr);
};
