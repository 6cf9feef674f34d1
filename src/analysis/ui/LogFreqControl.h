#pragma once
// Gating of the fractional-octave view of a measurement window: gate
// time 2..200 ms in whole milliseconds, gate type, the seven octave
// fractions (1/2 .. 1/12) and the psycho-acoustic response with its four
// parameters.
//
// A window that holds a file average has no gate to set: the gate
// controls are disabled, their label reads "Aperature Time", and the
// psycho-acoustic switch and parameters are hidden.
//
// While the psycho-acoustic switch is on, the fractions are cleared and
// disabled and the parameters enabled; while it is off the other way round.
// Update writes the fractions, the gate time and type, then the five
// psycho-acoustic settings only when all four parameters are numeric and
// in range (the first that is not gets its message), and recomputes in
// either case.

#include "ui/GatingPanel.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;

class LogFreqControl : public GatingPanel {
    Q_OBJECT
public:
    explicit LogFreqControl(QWidget* parent = nullptr);

    // The messages of a refused psycho-acoustic parameter.
    static const QString NotNumericMessage; // "... code 2"
    static const QString OutOfRangeMessage; // "... code 1"

    std::int32_t gateTime() const { return m_gate; } // ms
    std::int32_t gateType() const { return m_type; } // code

    // 1 when all four parameter texts are numeric and in range (each valid
    // one is taken into the working values as it is checked, and the shelf
    // time is shown as the whole number kept); else the message of the
    // first failure and 0.
    std::int32_t ValidatePsycInputs();

protected:
    void reload(MeasurementGraphWindow& w) override;

private:
    void UpdatePsycControls();
    void LogFreqUpdate_Click();

    QLabel* m_label1 = nullptr;
    QSlider* m_slider = nullptr;
    QLineEdit* m_gateText = nullptr;
    QComboBox* m_combo = nullptr;
    // 1/2, 1/3, 1/4, 1/6, 1/8, 1/10, 1/12.
    std::array<QCheckBox*, 7> m_fractions{};
    QCheckBox* m_switch = nullptr;
    QGroupBox* m_frame = nullptr;
    // LF resolution, HF gate time, shelf level, shelf time.
    std::array<QLineEdit*, 4> m_psycTexts{};
    std::array<QLabel*, 4> m_psycLabels{};

    std::int32_t m_gate = 0;
    std::int32_t m_type = 0;
    std::int32_t m_psycOnOff = 0;
    float m_lfResolution = 0.0f;
    float m_psycGate = 0.0f;
    std::int32_t m_shelfTime = 0;
    float m_shelfLevel = 0.0f;
};
