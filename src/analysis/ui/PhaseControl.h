#pragma once
// Gating of the loudspeaker phase view of a two-channel measurement
// window: gate time in whole milliseconds, 1..20 ms for a full-range
// window and 1..100 ms for a low-frequency one, gate type, and polarity
// reversal. Rev. Phase recomputes the phase but does not redraw; the
// reversed phase shows at the next Update or Close.

#include "ui/GatingPanel.h"

class QComboBox;
class QLineEdit;
class QSlider;

class PhaseControl : public GatingPanel {
    Q_OBJECT
public:
    explicit PhaseControl(QWidget* parent = nullptr);

    float gateTime() const { return m_gate; }        // ms
    std::int32_t gateType() const { return m_type; } // code

protected:
    void reload(MeasurementGraphWindow& w) override;

private:
    void PhaseUpdate_Click();
    void RevPhase_Click();

    QSlider* m_slider = nullptr;
    QLineEdit* m_text = nullptr;
    QComboBox* m_combo = nullptr;

    float m_gate = 0.0f;
    std::int32_t m_type = 0;
};
