#pragma once
// Gating of the cumulative spectral decay view of a measurement
// window: gate time 0.2..20 ms in steps of 0.1 ms, gate type, number of
// slices (1, 2, 4, 6) and slice spacing (0.25..3 ms). A window's value that
// no entry offers (8 slices, say) shows no entry and is written back as it
// is unless the user picks one. Close does not redraw.

#include "ui/GatingPanel.h"

class QComboBox;
class QLineEdit;
class QSlider;

class CSDWindow : public GatingPanel {
    Q_OBJECT
public:
    explicit CSDWindow(QWidget* parent = nullptr);

    float gateTime() const { return m_gate; }        // ms
    std::int32_t gateType() const { return m_type; } // code

protected:
    void reload(MeasurementGraphWindow& w) override;

private:
    void CSDUpdate_Click();

    QSlider* m_slider = nullptr;
    QLineEdit* m_text = nullptr;
    QComboBox* m_sliceNum = nullptr;
    QComboBox* m_sliceSpacing = nullptr;
    QComboBox* m_gateType = nullptr;

    float m_gate = 0.0f;
    std::int32_t m_type = 0;
    std::int32_t m_slices = 0;
    float m_spacing = 0.0f;
};
