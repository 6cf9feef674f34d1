#pragma once
// The axis-limits dialog of a graph window: the vertical limits typed as
// two whole numbers, the horizontal limits picked from a list of ranges
// that suits the shown view, and a logarithmic x axis for the linear
// frequency and phase views.
//
// The dialog belongs to the window that was active when it was shown (its
// target) and only ever changes that one. It loads the target's limits
// when it is shown and after each Update; in between, what the user typed
// or picked stays as it is (a message box over it or a repaint does not
// reset it). Update refuses, with a message and without touching the
// window, a box that is not a number, a number beyond the 16-bit range,
// a minimum not below the maximum and a limit outside -180..3000. Numbers
// are read with '.' as the decimal point and rounded half to even.
// When the target window goes away while the dialog is open, the dialog
// hides.

#include "ui/ToolWindow.h"

#include "document/Module1State.h"

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;

class CoOrdinates : public ToolWindow {
    Q_OBJECT
public:
    // One horizontal range of the list: its text and the limits it sets
    // (Hz for the frequency views, ms for the impulse and energy-time
    // views).
    struct AxisRange {
        const char* text;
        std::int32_t lower;
        std::int32_t upper;
    };
    // The list for a view code and a down-sample factor: the impulse view
    // (1) by the factor (empty when it is negative), the energy-time view
    // (6), every other code the frequency ranges.
    static std::vector<AxisRange> RangesFor(std::int32_t graphShown, std::int32_t downSampleFactor);

    // The vertical limits the boxes accept.
    static constexpr int MinimumLimit = -180;
    static constexpr int MaximumLimit = 3000;

    // A box's text as a whole number: trimmed, read with '.', rounded half
    // to even; nullopt for text that is no finite number. *overflow tells
    // a number beyond the 16-bit range (then nullopt too).
    static std::optional<std::int16_t> ReadLimit(const QString& text, bool* overflow);

    explicit CoOrdinates(QWidget* parent = nullptr);

    void onLoad() override;

    void List1_Click(int row);
    void LogBut_Click();
    void Command1_Click(); // Update
    void Command2_Click(); // Close

    // Dialog state.
    GraphWindow* target() const { return m_target.graph(); }

    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    QListWidget* List1() const { return m_list1; }
    QCheckBox* LogBut() const { return m_logBut; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void attachToActiveWindow();
    // Fills the controls from the target window.
    void reload();

    Zyl::ActiveWindowReference m_target;
    Zyl::GoneWatch m_targetGone;

    std::int32_t m_lowerX = 0;
    std::int32_t m_upperX = 0;
    std::int32_t m_lowerY = 0;
    std::int32_t m_upperY = 0;
    std::int16_t m_log = 0; // -1 log x axis, 0 linear
    std::int32_t m_downSampleFactor = 0;
    std::vector<AxisRange> m_ranges;

    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QListWidget* m_list1 = nullptr;
    QCheckBox* m_logBut = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
};
