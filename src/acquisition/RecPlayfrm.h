#pragma once
// The acquisition window: test-signal choice, input levels, the microphone
// calibration file, and (with its subsystem) play, record and analysis.
// Placeholder window as far as play and record go; the level boxes, the
// test-signal options and the calibration-file loader are real.

#include "acquisition/AudioModule.h"
#include "app/ToolWindow.h"

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;

class RecPlayfrm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit RecPlayfrm(QWidget* parent = nullptr);

    // Selects the test-signal option of NewMeasurementConfig's
    // TestSignalDistribution, two-channel mode (TwoChannel 1) and full range
    // (DownSampleFactor 1), and shows the channel captions.
    void onLoad() override;
    // Clears the loaded microphone calibration table and its flag.
    void onUnload() override;

    // Audio completion handlers, chosen by Module1::PendingAudioAction.
    // After a measurement's recording (32775).
    virtual void MainWindowsPlayRecProc() {}
    // After a level check's recording (32770).
    virtual void MainLevelCheckProc() {}
    // After a test-CD level check's recording (32776).
    virtual void CDLevelCheck() {}
    // After a test-CD measurement's recording (32777).
    virtual void CDProcessing() {}
    void runAudioHandler(AudioModule::AudioHandler handler) override;

    // Blanks both input-level boxes (" " on grey 192,192,192) and sets both
    // level captions to "Rec Level" in black.
    void ClearHeadRoom();
    // Shows the progress window and has it prepare the test signals of the
    // current kind at SampleFrequency; returns when they are ready.
    void PrepareAllSignals();
    // Loads a microphone calibration file chosen by the user into
    // MicCalibration (see LoadCalibrationFile).
    void Calibration_Click();

    enum class CalibrationLoad { Loaded, TooShort, Failed };
    // Reads a "*.cal" file: two header lines, then at most one row per
    // table point ("freq mag phase", ',' or '.' as decimal separator).
    // Loaded: MicCalibration holds the rows, MicCalibrated is 1 when there
    // is at least one row, the path is kept and its name shown. TooShort:
    // the file ends within its header ("Calibration File Input Error 1").
    // Failed: unreadable or a bad number ("Error Opening Calibration
    // File"). On either failure the table is left empty and uncalibrated.
    CalibrationLoad LoadCalibrationFile(const QString& path);

    // The open dialog; returns the path or "" on cancel. Replaceable so
    // tests never block on a real dialog.
    using OpenDialogFunction = QString (*)(QWidget* parent, const QString& title, const QString& filter);
    static OpenDialogFunction openDialog;

    QLineEdit* levelBox(int channel) const { return m_levelBox[static_cast<std::size_t>(channel)]; }
    QLabel* levelCaption(int channel) const { return m_levelCaption[static_cast<std::size_t>(channel)]; }
    QRadioButton* testSignalOption(int distribution) const
    {
        return m_signal[static_cast<std::size_t>(distribution)];
    }
    QLabel* calibrationName() const { return m_calibrationName; }

private:
    static QString RunOpenDialog(QWidget* parent, const QString& title, const QString& filter);
    void clearCalibration();

    std::array<QLineEdit*, 2> m_levelBox{};
    std::array<QLabel*, 2> m_levelCaption{};
    std::array<QLabel*, 2> m_channelCaption{};
    std::array<QRadioButton*, 3> m_signal{};
    QLabel* m_calibrationName = nullptr;
};
