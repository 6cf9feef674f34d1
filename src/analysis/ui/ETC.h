#pragma once
// Choice of the energy-time curves (its view) a measurement window computes:
// full range, Schroeder plot and the four octave bands 500 Hz to 8 kHz.
// Loaded on first use; shown at the centre of the screen.

#include "ui/GatingPanel.h"

#include <array>

class QCheckBox;

class ETC : public GatingPanel {
    Q_OBJECT
public:
    explicit ETC(QWidget* parent = nullptr);

    void onLoad() override;

protected:
    void reload(MeasurementGraphWindow& w) override;

private:
    void Command1_Click();

    // In the order the flags are written: full range, Schroeder,
    // 500-1000, 1000-2000, 2000-4000, 4000-8000 Hz.
    std::array<QCheckBox*, 6> m_boxes{};
};
