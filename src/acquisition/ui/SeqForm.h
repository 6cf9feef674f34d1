#pragma once
// "Sequential Data Aquistion": repeats short takes into the measurement
// window it was opened for, one ("One Shot") or a continuous series until
// Stop, and has that window recompute its shown view after each take.
//
// Full duplex (the window's GetFromCD 0): the short signal of the window's
// bandwidth is played and recorded (49152 frames at factor 1, 98304 at
// 64), the test signals first prepared for the current rate and kind; the
// window deconvolves each take as that kind. Test CD (GetFromCD 1): the
// player plays, the controller records 36045 frames; a 100 ms timer starts
// the next take of a series once the last has been processed. A series
// ends at Stop, at the reverberation view's limit (StopSequential) and at
// the first take that fails; only a processed take refreshes the window.
// A window whose factor is neither 1 nor 64 starts no take.
//
// Show-time work (decision 5): showing the controller reads the window's
// factor and clears SequentialDelaySet, so the next take fixes the delay
// anew; later takes of a series keep it. Modal. User-interface thread only.
//
// A series belongs to the window it was started from until it ends: a
// showing while a take or series is under way keeps that window as the
// target (whichever window is active then) and names it. Escape closes the
// controller as its close box does, which ends the series.

#include "acquisition/AudioModule.h"
#include "platform/clock/Clock.h"
#include "ui/BusyPointer.h"
#include "ui/ToolWindow.h"
#include "ui/WindowLifetime.h"

#include <QPointer>

#include <cstdint>

class MeasurementGraphWindow;

class SeqForm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit SeqForm(QWidget* parent = nullptr);

    // Hooks the window's audio completions; starts stopTimer.
    void onLoad() override;
    void onUnload() override;
    bool closesOnEscape() const override { return true; }

    // 1: a take plays and records, and its handler waits for both
    // completions; 0: a take only records (test CD).
    std::int32_t SequentialFullDuplex = 0;
    // -1 while a continuous series runs, 0 otherwise.
    std::int16_t ContinuousRun = 0;
    // 1 once the last test-CD take has been processed.
    std::int32_t CDTakeProcessed = 0;
    // The window's down-sample factor, read when the controller is shown.
    std::int32_t WindowDownSampleFactor = 1;

    // --- audio completion handlers ---
    // After both completions of a full-duplex take.
    virtual void OneShotWinProc();
    // After the recording of a record-only take.
    virtual void CDSequentialOneShot();
    AudioModule::AudioSelectors audioSelectors() const override;
    void runAudioHandler(AudioModule::AudioHandler handler) override;
    void audioRunFailed() override;

    // --- buttons and timers ---
    void OneShot_Click();
    void StartTest_Click();
    void Stop_Click();
    void CDTimer_Timer();
    void stopTimer_Timer();
    // Asks for a stop (StopSequential 1, SequentialDelaySet 0, stopTimer).
    void Reset();

    const Zyl::ClockTimer* stopTimer() const { return &m_stopTimer; }
    const Zyl::ClockTimer* cdTimer() const { return &m_cdTimer; }
    QPushButton* oneShotButton() const { return m_oneShot; }
    QPushButton* startButton() const { return m_startTest; }
    // Takes processed into the window since the controller loaded.
    int processedTakes() const { return m_processed; }
    // True from a take's start until the series it belongs to has ended
    // (its last take processed or failed, the controller closed); a
    // continuous test-CD series also between its takes.
    bool seriesRunning() const { return m_takeRunning || m_cdTimer.isActive(); }
    // The window the takes go to; nullptr once it is closed.
    MeasurementGraphWindow* target() const;
    // Names the target while a series runs (hidden otherwise).
    QLabel* runsOnLabel() const { return m_runsOn; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool targetUsable();
    void StartSequentialPlayRecord();
    bool startFullDuplexTake(AudioModule::Busy busy);
    bool startCdTake();
    void targetGone();
    void takeStarted();
    MeasurementGraphWindow* takeTarget() const;
    void setStartButtons(bool enabled);
    void endSeries();

    QPushButton* m_oneShot = nullptr;
    QPushButton* m_startTest = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_help = nullptr;
    QLabel* m_runsOn = nullptr;
    Zyl::ClockTimer m_stopTimer;
    Zyl::ClockTimer m_cdTimer;
    QPointer<QObject> m_targetObject;
    Zyl::GoneWatch m_targetGone;
    MeasurementGraphWindow* m_target = nullptr;
    int m_processed = 0;
    bool m_takeRunning = false;
    QPointer<QObject> m_takeOwner;
    Zyl::BusyPointer m_busy;
};
