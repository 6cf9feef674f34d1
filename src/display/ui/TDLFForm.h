#pragma once
// Parameters of the low-frequency 3-D waterfall view of a measurement
// window: gate time 10..200 ms and time span 10..1000 ms in steps of
// 10 ms, and the gate type. See WaterfallPanel for what the controls and
// buttons do.

#include "display/ui/WaterfallPanel.h"

class TDLFForm : public WaterfallPanel {
    Q_OBJECT
public:
    explicit TDLFForm(QWidget* parent = nullptr);
};
