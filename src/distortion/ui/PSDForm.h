#pragma once
// Records the background noise that shapes the custom swept test signal:
// Record takes 393216 samples of both inputs (nothing is played), Create
// turns their power spectra into DistributionTable and has the test
// signals rebuilt as the noise-shaped kind (2). Cancel or a close by the
// frame puts back the kind selected before; after Create the window only
// hides and the kind stays 2.
//
// The acquisition window opens it through openForShaping with the two
// hooks below, so neither window needs the other's headers.

#include "acquisition/AudioModule.h"
#include "platform/clock/Clock.h"
#include "ui/ToolWindow.h"
#include "ui/WindowInterfaces.h"

#include <functional>

class QLabel;
class QProgressBar;

class PSDForm : public ToolWindow, public AudioModule::AudioClientWindow, public Zyl::NoiseShapingWindow {
    Q_OBJECT
public:
    explicit PSDForm(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;
    // Its close restores the test-signal kind chosen before.
    bool closesOnEscape() const override { return true; }

    // Resets the window before it is shown: Create off, "Not Recording",
    // the bar at 0, the timer off.
    void FormSetUp();
    // Installs the two hooks below, resets the window and shows it.
    void openForShaping(std::function<void()> resetToLast, std::function<bool()> prepare,
                        std::function<void()> hidden) override;

    // Audio completion handlers, called by the routing.
    // After the background-noise recording.
    virtual void CalculatePSD();
    void runAudioHandler(AudioModule::AudioHandler handler) override;
    void audioRunFailed() override;

    void Record_Click();
    void Create_Click();
    void Concel_Click();

    // Puts back the test-signal kind selected before the noise-shaped
    // choice (the acquisition window's ResetToLastTypeFromCustom); empty:
    // nothing to put back.
    static inline std::function<void()> resetToLastTypeFromCustom;
    // Builds the test signals of NewMeasurementConfig's kind at the current
    // rate, false when refused (the reason shown). Empty: the builder runs
    // without a progress window.
    static inline std::function<bool()> prepareTestSignals;

    QPushButton* Record() const { return m_record; }
    QPushButton* Create() const { return m_create; }
    QPushButton* Concel() const { return m_cancel; }
    QLabel* Text1() const { return m_text; }
    QProgressBar* ProgressBar1() const { return m_bar; }

signals:
    // The window went out of view: after Create, Cancel, Escape or a close
    // by its frame, so the window that opened it can say it waits no more.
    void windowHidden();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setStatus(const QString& text, int r, int g, int b);

    QPushButton* m_record = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    Zyl::ClockTimer m_timer;
    // The opener's hook on windowHidden (openForShaping).
    QMetaObject::Connection m_hiddenHook;
    AudioModule::RunId m_run = 0;
};
