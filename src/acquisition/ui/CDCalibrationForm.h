#pragma once
// "CD Player / Sound Card Calibration": measures how fast a test-CD player
// runs against the sound card (step 1, the 19 kHz pilot track) and records
// the test track as the reference of every test-CD measurement (step 2);
// opens and saves the calibration as a "*.cds" file.
//
// The steps fill a pending copy; an accepted step 2 puts pilot and
// reference in force together (acquisition/CdCalibration.h), so a refused
// or abandoned recalibration leaves the calibration in force whole, and
// Save writes that one. Closing the window by its frame brings the
// acquisition window back, and unless both steps are done unticks its
// Test CD box. Modeless. User-interface thread only.

#include "acquisition/AudioModule.h"
#include "acquisition/CdCalibration.h"
#include "ui/BusyPointer.h"
#include "ui/ToolWindow.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class TracePicture;

class CDCalibrationForm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit CDCalibrationForm(QWidget* parent = nullptr);

    // Step flags 0 and the first prompt; hooks the window's audio
    // completions (unhooks on unload).
    void onLoad() override;
    void onUnload() override;
    // Its close puts the acquisition window back.
    bool closesOnEscape() const override { return true; }

    // What the recording is for: 1 level test, 2 calibration step.
    std::int32_t CDTestType = 0;
    std::int32_t PilotStepDone = 0;
    std::int32_t ReferenceStepDone = 0;

    // --- audio completion handlers ---
    // After the recording of a calibration step (CDTestType 2).
    virtual void CDCalibrationStartTest();
    // After the recording of a level test (CDTestType 1).
    virtual void CDCalibrationLevelTest();
    AudioModule::AudioSelectors audioSelectors() const override;
    void runAudioHandler(AudioModule::AudioHandler handler) override;
    void audioRunFailed() override;

    // --- buttons ---
    void Level_Click();
    void Record_Click();
    void Mixer_Click();
    void OK_Click();
    void Reset_Click();
    void Open_Click();
    void Save_Click();

    // The pilot measured by step 1 and not yet in force.
    float pendingPilotFrequency() const { return m_pendingPilot; }

    QLineEdit* promptBox() const { return m_text2; }
    QLineEdit* rateBox() const { return m_text3; }
    QLineEdit* levelBox() const { return m_head; }
    QLabel* levelCaption() const { return m_headText; }
    TracePicture* picture() const { return m_picture; }
    QPushButton* levelButton() const { return m_level; }
    QPushButton* recordButton() const { return m_record; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowCDCalibrationPrompt();
    bool CheckCDRecordLevel();
    void drawTrace(int horizontalUnits);
    void setButtons(bool enabled);
    void backToAcquisition();

    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QLineEdit* m_head = nullptr;
    QLabel* m_headText = nullptr;
    TracePicture* m_picture = nullptr;
    QPushButton* m_level = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_mixer = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_save = nullptr;
    float m_pendingPilot = 0.0f;
    Zyl::BusyPointer m_busy;
};
