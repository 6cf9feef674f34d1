#pragma once
// "SPL Level Calibration": plays and records the short full-range test
// signal (or, with a test CD, records what the player plays), shows the
// recorded waveform, and on OK ties the recording's band levels to the
// level the user read on a sound-level meter (acquisition/SplCalibration.h).
//
// Show-time work, not repaint-time: showing the window disables OK and
// puts the stored level (80 before the first calibration) in the box; a
// repaint changes nothing, so a typed value and a recording survive the
// message boxes in front of the window. OK stores only a recording this
// window made and processed, measured from recorded frame 10000 on.
// User-interface thread only.

#include "acquisition/AudioModule.h"
#include "ui/BusyPointer.h"
#include "ui/ToolWindow.h"

#include <cstdint>

class QLineEdit;
class QPushButton;
class TracePicture;

class SLPCalibrationForm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit SLPCalibrationForm(QWidget* parent = nullptr);

    // Recorded flag 0; hooks the window's audio completions (unhooks on
    // unload).
    void onLoad() override;
    void onUnload() override;

    // --- audio completion handlers ---
    // After a played calibration recording (NewMeasurementConfig.FromCD 0).
    virtual void SPLWindowProc();
    // After a test-CD calibration recording (FromCD 1).
    virtual void CDSPLLevelProcessing();
    void runAudioHandler(AudioModule::AudioHandler handler) override;
    void audioRunFailed() override;

    // --- buttons ---
    void Calibration_Click();
    void OK_Click();
    void Reset_Click();

    // 1 once a calibration recording of this window has been processed.
    std::int32_t recordedFlag() const { return m_recorded; }

    QPushButton* calibrationButton() const { return m_calibration; }
    QPushButton* okButton() const { return m_ok; }
    QLineEdit* levelBox() const { return m_text1; }
    TracePicture* picture() const { return m_picture; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartSPLPlayRecord();
    bool ProcessSPLRecording();
    void DrawSPLTrace();
    void setButtons(bool enabled);
    void showCaption(bool repaint);

    QPushButton* m_calibration = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_help = nullptr;
    QLineEdit* m_text1 = nullptr;
    TracePicture* m_picture = nullptr;
    std::int32_t m_recorded = 0;
    AudioModule::RunId m_run = 0;
    Zyl::BusyPointer m_busy;
};
