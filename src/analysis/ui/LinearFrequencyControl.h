#pragma once
// Gating of the linear frequency view of a measurement window: gate
// time 0.2..1000 ms in steps of 0.1 ms and gate type; optionally, after the
// recomputation, a reference and/or a microphone calibration file made from
// the response just computed (reference first). Both choices are cleared
// at every showing and after every Update.

#include "ui/GatingPanel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

class LinearFrequencyControl : public GatingPanel {
    Q_OBJECT
public:
    explicit LinearFrequencyControl(QWidget* parent = nullptr);

    float gateTime() const { return m_gate; }        // ms
    std::int32_t gateType() const { return m_type; } // code

protected:
    void reload(MeasurementGraphWindow& w) override;

private:
    void LinearUpdate_Click();

    QSlider* m_slider = nullptr;
    QLineEdit* m_text = nullptr;
    QComboBox* m_combo = nullptr;
    QCheckBox* m_createRef = nullptr;
    QCheckBox* m_createCal = nullptr;

    float m_gate = 0.0f;
    std::int32_t m_type = 0;
};
