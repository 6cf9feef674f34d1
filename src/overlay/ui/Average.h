#pragma once
// The averaging window "ZYL File Averaging": adds measurement files to a
// frequency-domain average and makes the averaged measurement window of it
// (Done). A thin window over Averaging::FileAverage, which holds the sum,
// the settings and the calibration of the average.
//
// Modeless. Its load, its close, Cancel, the "&Average" commands of the
// frame and the graph windows, and a successful Done all reset the
// average (InitializeAverageVariables). While files are accumulated the
// aperture is fixed (its slider disabled) until Done or a reset.
//
// The file dialog is asked through the dialog seam (ui/Dialogs.h);
// messages go through Zyl::ShowNotice.

#include "overlay/Averaging.h"
#include "ui/BusyPointer.h"
#include "ui/WindowInterfaces.h"
#include "ui/ToolWindow.h"

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class Average : public ToolWindow, public Zyl::AveragingWindow {
    Q_OBJECT
public:
    explicit Average(QWidget* parent = nullptr);
    ~Average() override;

    // What every "&Average" command does: the window in front, its average
    // started afresh, shown (loaded first when it is not).
    void openAfresh() override;

    // Form_Load and Form_QueryUnload: both reset; a close is never refused.
    void onLoad() override { InitializeAverageVariables(); }
    void onUnload() override { InitializeAverageVariables(); }
    // Its close clears the average.
    bool closesOnEscape() const override { return true; }

    // No files, the sum zeroed, the aperture 30 ms with its slider enabled
    // at 3 and " 30" in its box, the list of files empty.
    void InitializeAverageVariables();

    // The command handlers of the controls.
    void AddFile_Click();
    void DoneAverage_Click();
    void Command1_Click();
    void Help_Click();
    void Aperature_ValueChanged(int value);

    // Sequential flag of the file accepted last.
    std::int32_t ASequentialTrue() const { return m_average.ASequentialTrue(); }

    const Averaging::FileAverage& average() const { return m_average; }

    QPushButton* AddFile() const { return m_addFile; }
    QPushButton* DoneAverage() const { return m_done; }
    QPushButton* Command1() const { return m_cancel; }
    QPushButton* Help() const { return m_help; }
    QComboBox* Combo1() const { return m_files; }
    QSlider* Aperature() const { return m_aperture; }
    QLineEdit* Text2() const { return m_apertureText; }

private:
    void buildLayout();
    // The hourglass pointer of a command, set and restored once.
    void setBusy(bool busy);

    Averaging::FileAverage m_average;
    Zyl::BusyPointer m_busy;
    QPushButton* m_addFile = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QComboBox* m_files = nullptr;
    QSlider* m_aperture = nullptr;
    QLineEdit* m_apertureText = nullptr;
};
