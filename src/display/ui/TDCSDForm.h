#pragma once
// Parameters of the high-frequency 3-D waterfall view of a measurement
// window: gate time 0.2..5.0 ms and time span 0.1..10.0 ms in steps of
// 0.1 ms, and the gate type. See WaterfallPanel for what the controls and
// buttons do.

#include "display/ui/WaterfallPanel.h"

class TDCSDForm : public WaterfallPanel {
    Q_OBJECT
public:
    explicit TDCSDForm(QWidget* parent = nullptr);
};
