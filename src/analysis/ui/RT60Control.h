#pragma once
// Settings of the reverberation view of a measurement window: the RT
// mode (clarity, definition, RT/60, RT/30, RT/20), the clarity and
// definition times and the start and finish of the RT evaluation.
//
// Showing the panel selects RT/60, which sets the window's RT mode to 3 at
// once, as every option does when chosen. Update writes only what the mode
// in force uses: the definition time in mode 2, the clarity time in mode 1
// (each a whole number of ms, 1..100), start and finish in modes 3 to 5
// (start before finish). A value outside those bounds is refused with a
// warning and nothing is written or recomputed; the view is redrawn and its
// titles and limits reset in every case.

#include "ui/GatingPanel.h"

#include <array>

class QLineEdit;
class QRadioButton;
class QSlider;

class RT60Control : public GatingPanel {
    Q_OBJECT
public:
    explicit RT60Control(QWidget* parent = nullptr);

    std::int32_t finishTime() const { return m_finish; } // ms

    // The warnings of a refused value.
    static const QString DefinitionMessage;
    static const QString ClarityMessage;
    static const QString StartFinishMessage;

protected:
    void reload(MeasurementGraphWindow& w) override;

private:
    void optionClicked(std::int32_t mode);
    void sliderMoved(bool start, int position);
    void showStartFinish();
    // The time typed into `box` when it is a whole 1..100 ms after
    // rounding; otherwise shows `message` and gives 0.
    std::int32_t acceptedTime(QLineEdit* box, const QString& message);
    void UpdateRT60_Click();

    // Definition 2, Clarity 1, RT/20 5, RT/30 4, RT/60 3, top to bottom.
    std::array<QRadioButton*, 5> m_options{};
    QLineEdit* m_definition = nullptr;
    QLineEdit* m_clarity = nullptr;
    QSlider* m_startSlider = nullptr;
    QLineEdit* m_startText = nullptr;
    QSlider* m_finishSlider = nullptr;
    QLineEdit* m_finishText = nullptr;

    std::int32_t m_start = 0;
    std::int32_t m_finish = 0;
};
