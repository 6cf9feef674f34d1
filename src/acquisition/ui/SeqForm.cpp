/*
 * Runs sequential takes into one target measurement window. One Shot and Continuous use the
 * target's GetFromCD to pick either a full-duplex take (play and record, finished by
 * OneShotWinProc, which chains the next take at once in a continuous series) or a record-only
 * test-CD take (finished by CDSequentialOneShot, with m_cdTimer starting each next take once
 * CDTakeProcessed is 1). ContinuousRun -1 marks a continuous series, and m_takeRunning together
 * with the CD timer says whether a series is under way. The target is fixed when the controller is
 * shown with no series running, and each take records its owner, so a completion whose window
 * closed or changed ends the series instead of writing elsewhere.
 */
#include "acquisition/ui/SeqForm.h"

#include "acquisition/TestSignals.h"
#include "acquisition/ui/TestSignalProgress.h"
#include "document/GraphWindow.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "mixer/MixerCore.h"
#include "platform/velk/VirtualCdPlayer.h"

#include <QEvent>

namespace {

// Record length of each test-CD take, in frames.
constexpr int kCdTakeFrames = 36045;

} // namespace

SeqForm::SeqForm(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("Sequential Data Aquistion"));
    auto* layout = new QHBoxLayout(this);
    // handler is a member-function pointer, so each button is bound to its click method in the
    // same step that creates it.
    auto button = [this, layout](const QString& caption, const QString& tip, void (SeqForm::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        layout->addWidget(b);
        return b;
    };
    m_oneShot = button(QStringLiteral("One Shot"), QStringLiteral("Fast \"One Shot\"  MLS"), &SeqForm::OneShot_Click);
    m_startTest =
        button(QStringLiteral("Continuous"), QStringLiteral("Continuous RTA type MLS test"), &SeqForm::StartTest_Click);
    m_stop = button(QStringLiteral("Stop"), QStringLiteral("Stop"), &SeqForm::Stop_Click);
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setToolTip(QStringLiteral("Help"));
    m_help->setAutoDefault(false);
    connect(m_help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(540); });
    layout->addWidget(m_help);
    m_runsOn = new QLabel(this);
    m_runsOn->setObjectName(QStringLiteral("RunsOn"));
    m_runsOn->hide();
    layout->addWidget(m_runsOn);
    // stopTimer times out every 3000 ms until stopTimer_Timer stops it; cdTimer polls every 100 ms
    // for the next CD take.
    m_stopTimer.setInterval(3000);
    m_stopTimer.onTimeout([this] { stopTimer_Timer(); });
    m_cdTimer.setInterval(100);
    m_cdTimer.onTimeout([this] { CDTimer_Timer(); });
}

void SeqForm::onLoad()
{
    AudioModule::Hook(AudioModule::AudioClient::SeqForm, this);
    // Starting stopTimer on load means its first timeout clears busy and enables both start
    // buttons.
    m_cdTimer.stop();
    m_stopTimer.start();
}

void SeqForm::onUnload()
{
    m_cdTimer.stop();
    m_stopTimer.stop();
    // Unload drops any series: both timers stop and the continuous and take-running flags clear.
    ContinuousRun = 0;
    m_takeRunning = false;
    m_busy.set(false);
    AudioModule::Unhook(AudioModule::AudioClient::SeqForm, this);
}

AudioModule::AudioSelectors SeqForm::audioSelectors() const
{
    AudioModule::AudioSelectors s;
    // Only SequentialFullDuplex is set; the other selectors keep their defaults.
    s.SequentialFullDuplex = SequentialFullDuplex;
    return s;
}

void SeqForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    switch (handler) {
    case H::OneShotWinProc:
        OneShotWinProc();
        break;
    case H::CDSequentialOneShot:
        CDSequentialOneShot();
        break;
    default:
        break;
    }
}

void SeqForm::audioRunFailed()
{
    // A failed run ends the series the same way a failed take does.
    endSeries();
}

// The window the controller was opened for: the active one when it was
// shown with no series under way; a window closed since is gone.
MeasurementGraphWindow* SeqForm::target() const
{
    // m_target is a raw pointer, so it is returned only while the QPointer to the same object is
    // still non-null.
    return m_targetObject ? m_target : nullptr;
}

void SeqForm::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    Module1::SequentialDelaySet = 0;
    // Retargeting a running series would write its next takes over
    // another window's measurement, and leave the first one half done.
    const bool running = seriesRunning() && target();
    if (!running) {
        // If the active graph is not a MeasurementGraphWindow, m_target is nullptr and target()
        // returns nullptr even though m_targetObject is set.
        m_targetObject = Module1::ActiveMeasurementWindow.object();
        m_target = dynamic_cast<MeasurementGraphWindow*>(Module1::ActiveMeasurementWindow.graph());
        m_targetGone.watch(m_targetObject, this, [this] { targetGone(); });
    }
    // With no target the factor defaults to 1.
    WindowDownSampleFactor = m_target && m_targetObject ? m_target->GetDownSampleFactor() : 1;
    const auto* targetWidget = qobject_cast<const QWidget*>(m_targetObject.data());
    // The label gets the target's title when the target is a widget, but it is shown only while a
    // series runs on a live target.
    m_runsOn->setText(targetWidget ? QStringLiteral("Series on %1").arg(targetWidget->windowTitle()) : QString());
    m_runsOn->setVisible(running);
}

// A closed window may wait for its deletion; for the series it is gone at
// once: no next take, and the one in flight is dropped at its completion.
void SeqForm::targetGone()
{
    // This must be read before the timer stops below: a continuous CD series waiting between takes
    // has no completion left to end it, so it ends here.
    const bool betweenTakes = m_cdTimer.isActive() && !m_takeRunning;
    m_targetObject = nullptr;
    m_target = nullptr;
    ContinuousRun = 0;
    m_cdTimer.stop();
    if (betweenTakes)
        endSeries();
}

void SeqForm::changeEvent(QEvent* event)
{
    ToolWindow::changeEvent(event);
    // When the controller loses activation while visible, the delay is cleared and focus moves to
    // the target's picture.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
        Module1::SequentialDelaySet = 0;
        if (MeasurementGraphWindow* w = target())
            w->focusPicture1();
    }
}

void SeqForm::closeEvent(QCloseEvent* event)
{
    m_cdTimer.stop();
    ContinuousRun = 0;
    m_takeRunning = false;
    // ContinuousRun 0 keeps a full-duplex take in flight from chaining another, and the stopped
    // timer starts no CD take.
    Module1::StopSequential = 1;
    m_busy.set(false);
    ToolWindow::closeEvent(event);
}

void SeqForm::setStartButtons(bool enabled)
{
    m_oneShot->setEnabled(enabled);
    m_startTest->setEnabled(enabled);
}

void SeqForm::endSeries()
{
    // CDTakeProcessed 0 keeps any later timer tick from starting a take.
    ContinuousRun = 0;
    m_takeRunning = false;
    m_runsOn->hide();
    m_cdTimer.stop();
    CDTakeProcessed = 0;
    setStartButtons(true);
    m_busy.set(false);
}

bool SeqForm::targetUsable()
{
    MeasurementGraphWindow* w = target();
    if (!w)
        return false;
    WindowDownSampleFactor = w->GetDownSampleFactor();
    // Example: a full-duplex window with factor 8 is refused with a warning, while a test-CD
    // window passes whatever its factor.
    if (w->GetFromCD() == 0 && WindowDownSampleFactor != 1 && WindowDownSampleFactor != 64) {
        Zyl::ShowWarning(QStringLiteral("Sequential measurements need a full-range or a low-frequency window "
                                        "(down-sample factor 1 or 64); this window has %1.")
                             .arg(WindowDownSampleFactor));
        return false;
    }
    return true;
}

void SeqForm::OneShot_Click()
{
    // Cleared before the checks, so a stop asked earlier does not end the new series at once.
    Module1::StopSequential = 0;
    if (!targetUsable())
        return;
    if (target()->GetFromCD() == 0) {
        ContinuousRun = 0;
        SequentialFullDuplex = 1;
        StartSequentialPlayRecord();
        return;
    }
    ContinuousRun = 0;
    SequentialFullDuplex = 0;
    // The CD timer is not started here, so after CDSequentialOneShot the controller goes idle.
    startCdTake();
}

void SeqForm::StartTest_Click()
{
    Module1::StopSequential = 0;
    if (!targetUsable())
        return;
    if (target()->GetFromCD() == 0) {
        SequentialFullDuplex = 1;
        ContinuousRun = -1;
        StartSequentialPlayRecord();
        return;
    }
    // The series starts with a recording: what the buffers held before
    // is no take of it.
    SequentialFullDuplex = 0;
    ContinuousRun = -1;
    // The timer runs only when the first recording actually started.
    if (startCdTake())
        m_cdTimer.start();
}

bool SeqForm::startCdTake()
{
    // CDTakeProcessed 0 makes the timer wait for this take's own processing.
    setStartButtons(false);
    m_busy.set(true);
    CDTakeProcessed = 0;
    Velk::CueTestCd(Velk::TestCdTrack::Sweep, Velk::TestCdRoute::Room);
    const bool started =
        AudioModule::StartRecord(AudioModule::AudioClient::SeqForm, ZylMixer::Soundcardused, Module1::SampleFrequency,
                                 kCdTakeFrames, AudioModule::Busy::Record) != 0;
    // An owner is recorded only for a take that actually started.
    if (started)
        takeStarted();
    return started;
}

void SeqForm::StartSequentialPlayRecord()
{
    setStartButtons(false);
    if (Module1::RecordBusy != 0 || Module1::PlayBusy != 0)
        return; // stopTimer or a completed take brings the buttons back
    // The takes play what is built for the current rate and kind.
    TestSignalProgress* progress = Zyl::ToolWindows().get<TestSignalProgress>();
    // Uses the progress window when the registry gives one, otherwise builds directly; either way
    // only a refused build stops the series.
    const bool prepared =
        progress ? progress->PrepareTestSignals(Module1::SampleFrequency,
                                                Module1::NewMeasurementConfig.TestSignalDistribution)
                 : Zyl::BuildTestSignals(Module1::SampleFrequency, Module1::NewMeasurementConfig.TestSignalDistribution)
                           .outcome != Zyl::TestSignalOutcome::Refused;
    if (!prepared) {
        endSeries();
        return;
    }
    Module1::SequentialDelaySet = 0;
    m_busy.set(true);
    startFullDuplexTake(AudioModule::Busy::Both);
}

bool SeqForm::startFullDuplexTake(AudioModule::Busy busy)
{
    // Any factor other than 1, which after targetUsable means 64, plays the low signal pair for
    // 98304 frames instead of 49152.
    const bool low = WindowDownSampleFactor != 1;
    const std::int16_t* first = low ? Module1::ShortLowSignalCopy.data() : Module1::ShortSignalCopy.data();
    const std::int16_t* second = low ? Module1::ShortLowSignal.data() : Module1::ShortSignal.data();
    const bool started =
        AudioModule::StartPlayAndRecord(AudioModule::AudioClient::SeqForm, ZylMixer::Soundcardused,
                                        Module1::SampleFrequency, first, second, low ? 98304 : 49152, busy) != 0;
    if (started)
        takeStarted();
    return started;
}

void SeqForm::takeStarted()
{
    m_takeRunning = true;
    // The owner is copied at start and compared with the current target when the take completes.
    m_takeOwner = m_targetObject;
}

// The window the take in flight was started for, while it is still the
// target: a take whose window closed meanwhile goes into no other.
MeasurementGraphWindow* SeqForm::takeTarget() const
{
    // Example: a take started for window A completes after A closed; m_targetObject is null, so
    // this returns nullptr and the handler ends the series.
    return m_takeOwner && m_takeOwner == m_targetObject ? target() : nullptr;
}

void SeqForm::OneShotWinProc()
{
    MeasurementGraphWindow* w = takeTarget();
    if (!w) {
        endSeries();
        return;
    }
    w->SequentialTrue() = 1;
    // Continuous stays disabled through the chained takes; both start buttons come back only when
    // the take or series ends.
    m_startTest->setEnabled(false);
    // Factor 1 deconvolves with SequentialFHTForm, any other factor with SequentialLowFHTForm; a
    // false result ends the series.
    const bool ok = WindowDownSampleFactor == 1 ? w->SequentialFHTForm() : w->SequentialLowFHTForm();
    if (!ok) {
        endSeries();
        return;
    }
    w->UpdateSequentialGraph();
    w->ClearNonSequential();
    ++m_processed;
    if (ContinuousRun == -1) {
        // The next take at once; its delay stays the first take's.
        if (!startFullDuplexTake(AudioModule::Busy::None))
            endSeries();
        return;
    }
    // A one-shot take finishes here; the CD timer is not running on this path.
    m_takeRunning = false;
    m_runsOn->hide();
    setStartButtons(true);
    m_busy.set(false);
}

void SeqForm::CDSequentialOneShot()
{
    MeasurementGraphWindow* w = takeTarget();
    if (!w || !w->HalfDuplexFormCDProcessing()) {
        endSeries();
        return;
    }
    w->UpdateSequentialGraph();
    w->ClearNonSequential();
    ++m_processed;
    // A value of 1 lets the next timer tick start the next take of a continuous series, while a
    // one shot (ContinuousRun 0) goes idle at once.
    CDTakeProcessed = 1;
    m_takeRunning = false;
    if (ContinuousRun == 0) {
        m_runsOn->hide();
        m_busy.set(false);
        setStartButtons(true);
    }
}

void SeqForm::CDTimer_Timer()
{
    // The next take starts only when no stop was asked, no recording is busy and the last take has
    // been processed; any other tick with no stop just waits.
    if (Module1::StopSequential == 0 && Module1::RecordBusy == 0 && CDTakeProcessed == 1) {
        // Each take is processed once, at its completion.
        if (!startCdTake())
            endSeries();
        return;
    }
    if (Module1::StopSequential == 1) {
        Module1::StopSequential = 0;
        endSeries();
    }
}

void SeqForm::Stop_Click()
{
    // A full-duplex take in flight still completes and is processed but chains nothing; the busy
    // pointer shows until stopTimer's timeout brings the buttons back.
    ContinuousRun = 0;
    m_cdTimer.stop();
    if (!seriesRunning())
        m_runsOn->hide();
    Module1::StopSequential = 1;
    m_busy.set(true);
    m_stopTimer.start();
}

void SeqForm::stopTimer_Timer()
{
    // The timer stops itself, so each start gives exactly one timeout.
    m_busy.set(false);
    m_stopTimer.stop();
    Module1::SequentialDelaySet = 0;
    setStartButtons(true);
}

void SeqForm::Reset()
{
    // ContinuousRun and the CD timer are left running; a CD series sees StopSequential at its next
    // tick and ends there.
    Module1::StopSequential = 1;
    Module1::SequentialDelaySet = 0;
    m_busy.set(true);
    m_stopTimer.start();
}
