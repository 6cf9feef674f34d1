#pragma once
// Gating of the impulse view of a measurement window: gate time
// 0.1..10 ms in steps of 0.1 ms, gate type, a shift of the system impulse
// by -20..+20 samples, and polarity reversal.
//
// Update writes the gate, applies the shift (AlignImpulse, also with 0),
// recomputes the impulse view and redraws; the shift then returns to 0, so
// each shift chosen is applied once however often Update is pressed.

#include "ui/GatingPanel.h"

class QComboBox;
class QLineEdit;
class QSlider;

class ImpulseControl : public GatingPanel {
    Q_OBJECT
public:
    explicit ImpulseControl(QWidget* parent = nullptr);

    // Working values (tests and the frame may read them).
    float gateTime() const { return m_gate; }        // ms
    std::int32_t gateType() const { return m_type; } // code
    std::int32_t shift() const { return m_shift; }   // samples

protected:
    void reload(MeasurementGraphWindow& w) override;

private:
    void resetShift();
    void ImpulseUpdate_Click();
    void RevPhase_Click();

    QSlider* m_gateSlider = nullptr;
    QLineEdit* m_gateText = nullptr;
    QComboBox* m_gateCombo = nullptr;
    QSlider* m_shiftSlider = nullptr;
    QLineEdit* m_samples = nullptr;

    float m_gate = 0.0f;
    std::int32_t m_type = 0;
    std::int32_t m_shift = 0;
};
