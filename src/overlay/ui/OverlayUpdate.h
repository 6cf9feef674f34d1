#pragma once
// Measures a new curve straight into the overlay it was opened for
// ("Update Overlay"): plays and records with the overlay's own rate,
// impulse length (which picks the test signal) and test-signal type, read
// when the window is shown, turns the recording into an impulse pair with
// the overlay variants of the extraction, and hands it to the overlay with
// the SPL values as the acquisition last had them (recomputed when SPL
// calibration is on).
//
// The run goes through the audio engine with this window's routing row: it
// sets and clears no busy flag, yet a device held by another run refuses
// it. Every failure (a start the engine or the builder refuses, a length
// without a test signal, an extraction or add that fails) shows its
// message and leaves the window ready again; nothing escapes a handler.
// Delete is enabled only after a completed run and removes the curve this
// window added, once.

#include "acquisition/AudioModule.h"
#include "acquisition/Extraction.h"
#include "ui/BusyPointer.h"
#include "ui/ToolWindow.h"

#include <QPointer>

#include <cstdint>

class OverlayGraphWindow;
class QProgressBar;
class QShowEvent;

class OverlayUpdate : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit OverlayUpdate(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;

    // The settings of the target overlay and the SPL state, taken when the
    // window is shown.
    void PrepareOverlayVariables();
    void StartTest_Click();
    void Delete_Click();
    // Completion of its recording (called by the audio routing).
    virtual void ProcessRecIn();
    void runAudioHandler(AudioModule::AudioHandler handler) override;
    void audioRunFailed() override;

    QPushButton* startButton() const { return m_start; }
    QPushButton* deleteButton() const { return m_delete; }
    std::int32_t NewCurveNumber() const { return m_newCurveNumber; }
    std::int32_t TargetSampleFrequency() const { return m_targetSampleFrequency; }
    std::int32_t TargetImpulseLength() const { return m_targetImpulseLength; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    OverlayGraphWindow* target() const;
    void ready(bool deleteEnabled);
    void setBusy(bool busy);
    bool finish();
    void describe();

    QPointer<QObject> m_targetObject;
    OverlayGraphWindow* m_target = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_delete = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_what = nullptr;

    std::int32_t m_targetSampleFrequency = 0;
    std::int32_t m_targetImpulseLength = 0;
    std::int32_t m_targetFromTestCD = 0;
    std::int32_t m_targetSignalType = 0;
    std::int32_t m_newCurveSPLCalibrated = 0;
    float m_newCurveAverageSPL = 0.0f;
    float m_newCurveLowAverageSPL = 0.0f;
    Acquisition::SplCalibration m_spl;

    std::int32_t m_newCurveNumber = 0;
    AudioModule::RunId m_run = 0;
    Acquisition::Variant m_variant = Acquisition::Variant::LongFullRange;
    Zyl::BusyPointer m_busy;
};
