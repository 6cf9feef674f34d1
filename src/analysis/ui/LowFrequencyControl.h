#pragma once
// Gating of the low-frequency view of a full-range or low-frequency
// (down-sampled) measurement window: gate time in steps of 10 ms, gate
// type, number of slices and slice spacing. A long recording (usable
// length above 1500 ms) also offers 8 slices and 160 ms.
//
// The largest gate is what the usable length leaves after the start of the
// last slice, never above 1500 ms: usable length T = L * 1000 * D / Fs *
// 0.75 - 50 ms (L samples, D down-sample factor, Fs Hz), remainder M = T -
// spacing * (slices - 1); a remainder below 0 or above 1500 ms allows
// 1500 ms. A gate above the largest is cut to it at once. Close does not
// redraw.

#include "ui/GatingPanel.h"

class QComboBox;
class QLineEdit;
class QSlider;

class LowFrequencyControl : public GatingPanel {
    Q_OBJECT
public:
    explicit LowFrequencyControl(QWidget* parent = nullptr);

    float gateTime() const { return m_gate; }        // ms
    std::int32_t gateType() const { return m_type; } // code
    double usableLength() const { return m_usable; } // ms, T above

protected:
    void reload(MeasurementGraphWindow& w) override;

private:
    void UpdateGateSliderMax();
    void LowFreqUpdate_Click();

    QSlider* m_slider = nullptr;
    QLineEdit* m_text = nullptr;
    QComboBox* m_sliceNum = nullptr;
    QComboBox* m_sliceSpacing = nullptr;
    QComboBox* m_combo = nullptr;

    double m_usable = 0.0;
    float m_gate = 0.0f;
    std::int32_t m_type = 0;
    std::int32_t m_slices = 0;
    float m_spacing = 0.0f;
};
