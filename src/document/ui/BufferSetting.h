#pragma once
// The sample-rate and buffer dialog "Sound Card Buffering": chooses the
// play and record rate, 48000 or 44100 Hz, and keeps it with the buffer
// size in the sample-rate file.
//
// A choice takes effect at once (Module1::SampleFrequency). OK writes the
// file and hides the dialog, but only for a valid rate: with any other
// rate it says so, writes nothing and stays open. Closing by the frame or
// at shutdown writes the file too, again only for a valid rate. The
// buffer-size group is present but hidden; it mirrors BufferSize. The
// values the load reads from the file are validated there
// (document/SettingsFiles.h), so a rate or size the program does not use
// never reaches the controls.

#include "ui/ToolWindow.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSlider;

class BufferSetting : public ToolWindow {
    Q_OBJECT
public:
    explicit BufferSetting(QWidget* parent = nullptr);

    // Reads the sample-rate file and shows its values.
    void onLoad() override;
    // Writes the file (close box, shutdown).
    void onUnload() override;
    // Its close saves the sample rate.
    bool closesOnEscape() const override { return true; }

    void Option1_Click(); // 48 KHz
    void Option2_Click(); // 44.1 KHz
    void Slider1_ValueChanged(int value);
    void Command1_Click(); // OK
    void Command3_Click(); // Help

    QGroupBox* Frame1() const { return m_frame1; }
    QRadioButton* Option1() const { return m_option1; }
    QRadioButton* Option2() const { return m_option2; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command3() const { return m_command3; }
    QLabel* Label1() const { return m_label1; }
    QLineEdit* Text1() const { return m_text1; }
    QSlider* Slider1() const { return m_slider1; }

    // Buffer sizes are set in steps of this many samples (slider 1 to 8).
    static constexpr int BufferStep = 4096;

private:
    void showBufferSize();
    // Writes the file when the rate is one the program uses; false (and
    // nothing written) otherwise.
    bool saveIfValid();

    QGroupBox* m_frame1 = nullptr;
    QRadioButton* m_option1 = nullptr;
    QRadioButton* m_option2 = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command3 = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QSlider* m_slider1 = nullptr;
};
