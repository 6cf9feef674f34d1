/*
 * Runs the sound-card measurements: a level check or a full measurement, played and recorded
 * through the card or recorded from a test CD, followed by traces, record levels and analysis.
 * Each Start-type click sets Module1::PendingAudioAction and begins an AudioModule run that is
 * tied to this window by the hook set in onLoad; when the run ends, AudioModule calls
 * runAudioHandler, which dispatches to one of four completion handlers. Those handlers draw
 * traces, show levels, re-enable the controls and, with Auto ticked, analyse at once. Choices and
 * results are shared through the Module1 globals (NewMeasurementConfig, DownSampleFactor, the busy
 * flags and record buffers), while MeasurementRun keeps what the last run actually used. The
 * window also handles signal-kind changes, test-CD mode, SPL calibration and the microphone
 * calibration file.
 */
#include "acquisition/ui/RecPlayfrm.h"

#include "acquisition/AcquisitionState.h"
#include "acquisition/ui/CDCalibrationForm.h"
#include "acquisition/LevelMeter.h"
#include "acquisition/ui/SLPCalibrationForm.h"
#include "acquisition/ui/TestSignalProgress.h"
#include "acquisition/TestSignals.h"
#include "platform/velk/VirtualCdPlayer.h"
#include "document/BinaryIO.h"
#include "document/CalibrationFile.h"
#include "document/CurveSets.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "mixer/MixerCore.h"
#include "ui/Dialogs.h"
#include "ui/VolumeControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QMainWindow>
#include <QStatusBar>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>

#include <array>
#include <exception>

namespace {

using Acquisition::Variant;

QString colourCss(std::int32_t bgr)
{
    // The value holds red in its lowest byte and blue in its third byte, so 0x0000FF gives
    // "rgb(255, 0, 0)" and 0xFF0000 gives "rgb(0, 0, 255)".
    return QStringLiteral("rgb(%1, %2, %3)").arg(bgr & 0xFF).arg((bgr >> 8) & 0xFF).arg((bgr >> 16) & 0xFF);
}

// Runs one step of a handler; a failure shows the step's numbered message
// and ends the handler.
template <class F>
bool trapped(const char* message, F&& step)
{
    // Only std::exception is caught, and false tells the caller to stop its sequence; an exception
    // of any other type still propagates out of the handler.
    try {
        step();
        return true;
    } catch (const std::exception&) {
        Zyl::ShowNotice(QString::fromLatin1(message));
        return false;
    }
}

void showAnalysisMessages(const Acquisition::MeasurementAnalysisOutcome& outcome)
{
    // Messages are shown one after another in the order the analysis produced them; a warning gets
    // the warning box and every other kind gets a plain notice.
    for (const Acquisition::AnalysisMessage& m : outcome.messages) {
        if (m.kind == Acquisition::AnalysisMessage::Kind::Warning)
            Zyl::ShowWarning(m.text);
        else
            Zyl::ShowNotice(m.text);
    }
}

bool prepareTestSignals()
{
    // Returns whether the test signals can be used. With the progress window present, that window
    // builds the signals and decides the answer.
    if (TestSignalProgress* progress = Zyl::ToolWindows().get<TestSignalProgress>())
        return progress->PrepareTestSignals(Module1::SampleFrequency,
                                            Module1::NewMeasurementConfig.TestSignalDistribution);
    // Without the progress window (a frame that does not define it) the
    // builder runs alone, with the same end of the SPL calibration.
    Zyl::TestSignalBuildOptions options;
    // Rebuilding the signals ends the SPL calibration, and the caption hook set in onLoad is then
    // told state 0, so the window shows "SPL Not Calibrated".
    options.rebuildStarting = [] {
        Zyl::EndSplCalibration();
        if (TestSignalProgress::splCaptionChanged)
            TestSignalProgress::splCaptionChanged(0);
    };
    const auto r =
        Zyl::BuildTestSignals(Module1::SampleFrequency, Module1::NewMeasurementConfig.TestSignalDistribution, options);
    // Only a refused build counts as failure; any other outcome lets the caller go on.
    if (r.outcome == Zyl::TestSignalOutcome::Refused) {
        Zyl::ShowNotice(r.error);
        return false;
    }
    return true;
}

} // namespace

// --- trace pictures ------------------------------------------------------------

TracePicture::TracePicture(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 90);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TracePicture::setHorizontalUnits(int units)
{
    // Clamped to at least 1, so paintEvent never divides a width or height by zero.
    m_widthUnits = std::max(1, units);
    update();
}

void TracePicture::setVerticalUnits(int units)
{
    m_heightUnits = std::max(1, units);
    update();
}

void TracePicture::clear()
{
    m_lines.clear();
    update();
}

void TracePicture::drawSample(int column, float sample)
{
    // Lines accumulate until clear() is called, and each sample becomes one vertical line at its
    // column.
    m_lines.emplace_back(column, sample);
    update();
}

void TracePicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    // Units are scaled to pixels. Each line starts at the 32768 baseline and rises by the sample:
    // with 65536 vertical units and a height of 90 pixels, the baseline sits at y 45 and a sample
    // of 16384 reaches y 22.5.
    const double sx = width() / static_cast<double>(m_widthUnits);
    const double sy = height() / static_cast<double>(m_heightUnits);
    for (const auto& [column, sample] : m_lines) {
        const double x = column * sx;
        painter.drawLine(QPointF(x, 32768.0 * sy), QPointF(x, (32768.0 - sample) * sy));
    }
}

// --- window --------------------------------------------------------------------

RecPlayfrm::RecPlayfrm(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("Record/Play Test Signal"));
    // A fixed dialog frame with only a title and a close button; together with the fixed layout
    // below, the window cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    buildLayout();
}

void RecPlayfrm::buildLayout()
{
    // Builds a button that calls the given member handler. Auto-default is off, so pressing Enter
    // in the window cannot start a run.
    auto button = [this](const QString& caption, const QString& tip, void (RecPlayfrm::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    auto* layout = new QVBoxLayout(this);
    // A fixed border: the window takes the size its controls ask for, and
    // the window manager offers neither resizing nor maximising.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* buttons = new QHBoxLayout;
    m_levelCheck =
        button(QStringLiteral("Level Check"), QStringLiteral("Check levels and see that everything is working"),
               &RecPlayfrm::LevelCheck_Click);
    m_advanced =
        button(QStringLiteral("Mixer"), QStringLiteral("Windows Mixer for sound card."), &RecPlayfrm::Advanced_Click);
    m_startTest = button(QStringLiteral("Start"), QStringLiteral("Play or Play/Record 262143 pt MLS signal "),
                         &RecPlayfrm::StartTest_Click);
    m_analyze = button(QStringLiteral("Analyze"), QStringLiteral("Proceeed with analysis"), &RecPlayfrm::Analyze_Click);
    // Analyze stays disabled until a recording finishes without Auto, or until a test-CD run
    // finishes.
    m_analyze->setEnabled(false);
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setToolTip(QStringLiteral("Help"));
    m_help->setAutoDefault(false);
    connect(m_help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(560); });
    m_auto = new QCheckBox(QStringLiteral("Auto"), this);
    // Ticking or unticking Auto only blanks the level read-outs; the box itself is read when a run
    // completes.
    connect(m_auto, &QCheckBox::clicked, this, [this] { ClearHeadRoom(); });
    for (QWidget* w :
         {static_cast<QWidget*>(m_levelCheck), static_cast<QWidget*>(m_advanced), static_cast<QWidget*>(m_startTest),
          static_cast<QWidget*>(m_analyze), static_cast<QWidget*>(m_help), static_cast<QWidget*>(m_auto)})
        buttons->addWidget(w);
    layout->addLayout(buttons);

    auto* traces = new QGridLayout;
    for (std::size_t c = 0; c < 2; ++c) {
        const int col = static_cast<int>(c);
        // Column 0 holds the microphone channel and column 1 the sound-card reference, matching
        // the captions in ShowChannelCaptions.
        m_label[c] = new QLabel(this);
        m_picture[c] = new TracePicture(this);
        m_head[c] = new QLineEdit(this);
        m_head[c]->setReadOnly(true);
        m_head[c]->setMaximumWidth(80);
        QFont bold = m_head[c]->font();
        bold.setBold(true);
        m_head[c]->setFont(bold);
        m_text[c] = new QLabel(c == 0 ? QStringLiteral("Rec Level ") : QStringLiteral("Rec Level"), this);
        m_text[c]->setFont(bold);
        auto* level = new QHBoxLayout;
        level->addWidget(m_head[c]);
        level->addWidget(m_text[c]);
        level->addStretch();
        traces->addWidget(m_label[c], 0, col);
        traces->addWidget(m_picture[c], 1, col);
        traces->addLayout(level, 2, col);
    }
    layout->addLayout(traces);

    auto* options = new QHBoxLayout;
    auto* time = new QGroupBox(QStringLiteral("Meas. Time"), this);
    // The three option groups are switched on and off together by setChoicesEnabled while a run is
    // in progress.
    m_choices[0] = time;
    auto* timeLayout = new QVBoxLayout(time);
    m_long = new QRadioButton(QStringLiteral("Long (5 sec)"), time);
    m_short = new QRadioButton(QStringLiteral("Short (1 sec)"), time);
    // Short and Full Range start checked, which matches the DownSampleFactor of 1 that onLoad
    // sets.
    m_short->setChecked(true);
    timeLayout->addWidget(m_long);
    timeLayout->addWidget(m_short);
    connect(m_long, &QRadioButton::clicked, this, [this] { LongMLSBut_Click(); });
    connect(m_short, &QRadioButton::clicked, this, [this] { ShortMLSBut_Click(); });
    options->addWidget(time);

    auto* band = new QGroupBox(QStringLiteral("Bandwidth"), this);
    m_choices[1] = band;
    auto* bandLayout = new QVBoxLayout(band);
    m_fullRange = new QRadioButton(QStringLiteral("Full Range"), band);
    m_lowFrequency = new QRadioButton(QStringLiteral("Low Freq"), band);
    m_fullRange->setChecked(true);
    bandLayout->addWidget(m_fullRange);
    bandLayout->addWidget(m_lowFrequency);
    connect(m_fullRange, &QRadioButton::clicked, this, [this] { Option1_Click(); });
    connect(m_lowFrequency, &QRadioButton::clicked, this, [this] { Option2_Click(); });
    options->addWidget(band);

    auto* measurement = new QGroupBox(QStringLiteral("Measurement"), this);
    m_choices[2] = measurement;
    auto* measurementLayout = new QVBoxLayout(measurement);
    for (std::size_t i = 0; i < m_signal.size(); ++i) {
        // Each option is exclusive by the handlers, not by Qt, so a declined
        // question can put the old selection back.
        m_signal[i] = new QRadioButton(QString::fromLatin1(Zyl::kTestSignalKinds[i].option), measurement);
        m_signal[i]->setAutoExclusive(false);
        measurementLayout->addWidget(m_signal[i]);
    }
    // This initial check is replaced in onLoad by the kind held in NewMeasurementConfig.
    m_signal[Zyl::MaximumLengthSequence]->setChecked(true);
    // Each kind's option runs its own handler, in code order.
    using Handler = void (RecPlayfrm::*)();
    // The array is indexed by each kind's code, and the static_assert keeps the number of handlers
    // equal to the number of kinds.
    static constexpr std::array<Handler, 3> handlers = {&RecPlayfrm::MLS_Click, &RecPlayfrm::Sweep_Click,
                                                        &RecPlayfrm::Custom_Click};
    static_assert(handlers.size() == Zyl::kTestSignalKinds.size(), "every kind has its option's handler");
    for (const Zyl::TestSignalKindInfo& k : Zyl::kTestSignalKinds)
        connect(m_signal[static_cast<std::size_t>(k.code)], &QRadioButton::clicked, this,
                handlers[static_cast<std::size_t>(k.code)]);
    m_testCD = new QCheckBox(QStringLiteral("Test CD"), measurement);
    connect(m_testCD, &QCheckBox::clicked, this, [this] { TestCD_Click(); });
    measurementLayout->addWidget(m_testCD);
    options->addWidget(measurement);
    layout->addLayout(options);

    auto* calibration = new QHBoxLayout;
    m_splCal = button(QStringLiteral("SPL Cal"), QStringLiteral("Calibrate SPL levels"), &RecPlayfrm::SPLCal_Click);
    m_splCaption = new QLabel(this);
    QFont bold = m_splCaption->font();
    bold.setBold(true);
    m_splCaption->setFont(bold);
    m_calibration = button(QStringLiteral("Mic Cal"), QStringLiteral("Open Microphone Calibration File"),
                           &RecPlayfrm::Calibration_Click);
    m_micCal = new QLineEdit(QStringLiteral("No mic *.cal file loaded"), this);
    m_micCal->setReadOnly(true);
    m_micCal->setToolTip(QStringLiteral("Name of current microphone calibration file"));
    // Hidden. When clicked, it only reports the sample rate.
    m_command2 = button(QString(), QString(), &RecPlayfrm::Command2_Click);
    m_command2->hide();
    calibration->addWidget(m_splCal);
    calibration->addWidget(m_splCaption);
    calibration->addWidget(m_calibration);
    calibration->addWidget(m_micCal);
    layout->addLayout(calibration);

    m_latencyNote = new QLabel(this);
    m_latencyNote->setWordWrap(true);
    m_latencyNote->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    m_latencyNote->hide();
    layout->addWidget(m_latencyNote);

    m_silenceNote = new QLabel(this);
    m_silenceNote->setObjectName(QStringLiteral("SilenceNote"));
    m_silenceNote->setWordWrap(true);
    m_silenceNote->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    m_silenceNote->hide();
    layout->addWidget(m_silenceNote);
}

void RecPlayfrm::onLoad()
{
    // Hooking must come before any run, because completions reach runAudioHandler only through
    // this hook.
    AudioModule::Hook(AudioModule::AudioClient::RecPlayfrm, this);
    m_signal[Zyl::NoiseShapedSweep]->setVisible(true);
    selectSignalOption(Module1::NewMeasurementConfig.TestSignalDistribution);
    // A new instance starts as two-channel, full range; this matches the Test CD box, which starts
    // unticked.
    Module1::NewMeasurementConfig.TwoChannel = 1;
    setBusyPointer(false);
    Module1::DownSampleFactor = 1;
    ShowChannelCaptions();
    SetSPLCalibrated(Module1::SPLCalibrated);
    // The calibration outlives the window: a new instance names it again.
    if (Module1::NewMeasurementConfig.MicCalibrated == 1 && !Module1::MicCalibrationPath.isEmpty())
        m_micCal->setText(modGetFNam::GetFileName(Module1::MicCalibrationPath));
    QPointer<RecPlayfrm> self(this);
    // A static hook that outlives this window; the QPointer turns a call made after the window is
    // destroyed into a no-op.
    TestSignalProgress::splCaptionChanged = [self](std::int32_t state) {
        if (self)
            self->SetSPLCalibratedCaption(state);
    };
}

void RecPlayfrm::onUnload()
{
    // The loaded calibration is kept with its flag and path: later
    // measurements still carry it, and the next instance shows its name.
    setBusyPointer(false);
    // After unhooking, a completion of a run still in flight no longer reaches this window.
    AudioModule::Unhook(AudioModule::AudioClient::RecPlayfrm, this);
}

void RecPlayfrm::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // Showing the window and giving it focus both re-read the global SPL flag, because that flag
    // can change while the window is hidden or unfocused.
    SetSPLCalibrated(Module1::SPLCalibrated);
}

void RecPlayfrm::focusInEvent(QFocusEvent* event)
{
    ToolWindow::focusInEvent(event);
    SetSPLCalibrated(Module1::SPLCalibrated);
}

void RecPlayfrm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    // Handler ids this window does not own are ignored.
    switch (handler) {
    case H::MainWindowsPlayRecProc:
        MainWindowsPlayRecProc();
        break;
    case H::MainLevelCheckProc:
        MainLevelCheckProc();
        break;
    case H::CDLevelCheck:
        CDLevelCheck();
        break;
    case H::CDProcessing:
        CDProcessing();
        break;
    default:
        break;
    }
}

void RecPlayfrm::audioRunFailed()
{
    // A run that could not proceed gives back the controls and the normal pointer, so the user can
    // start again.
    setStartButtonsEnabled(true);
    setBusyPointer(false);
}

void RecPlayfrm::setBusyPointer(bool busy)
{
    m_busyPointer.set(busy);
}

void RecPlayfrm::setStartButtonsEnabled(bool enabled)
{
    m_levelCheck->setEnabled(enabled);
    m_startTest->setEnabled(enabled);
    m_splCal->setEnabled(enabled);
    setChoicesEnabled(enabled);
}

void RecPlayfrm::setChoicesEnabled(bool enabled)
{
    // The handlers ignore a click during a run, but a radio button or box
    // would still show the new choice while the next Start used the old one;
    // a disabled group shows what is in force. The single buttons that the
    // test CD disables stay disabled inside an enabled group.
    for (QGroupBox* g : m_choices)
        g->setEnabled(enabled);
}

// Worked example: a latency of 300 frames reported twice shows its note once. A later latency with
// no warning text hides the note and resets m_latencyTold, so a return to 300 frames shows the
// note again.
void RecPlayfrm::noteLatency(std::int32_t latencyFrames)
{
    // Told once per round trip, in the window and the status bar; a card
    // whose latency became harmless clears the note.
    const QString text = Acquisition::LatencyWarning(latencyFrames);
    if (text.isEmpty()) {
        m_latencyNote->hide();
        m_latencyTold = 0;
        return;
    }
    if (latencyFrames == m_latencyTold)
        return;
    m_latencyTold = latencyFrames;
    m_latencyNote->setText(text);
    m_latencyNote->show();
    // The status-bar copy appears only when the parent is a main window.
    if (auto* frame = qobject_cast<QMainWindow*>(parentWidget()))
        frame->statusBar()->showMessage(text);
}

bool RecPlayfrm::runBusy() const
{
    return Module1::RecordBusy != 0 || Module1::PlayBusy != 0;
}

// --- runs ------------------------------------------------------------------------

void RecPlayfrm::LevelCheck_Click()
{
    // A click during any play or record run is ignored.
    if (runBusy())
        return;
    ClearHeadRoom();
    if (!m_testCD->isChecked()) {
        if (!prepareTestSignals())
            return;
        StartLevelCheckPlayRecord();
        // The busy pointer goes on only when the run really started, that is, when the run id is
        // nonzero.
        if (m_levelCheckRun != 0)
            setBusyPointer(true);
        return;
    }
    setStartButtonsEnabled(false);
    Module1::PendingAudioAction = AudioModule::CDLevelCheckAction;
    setBusyPointer(true);
    // In test-CD mode the player supplies the sweep, so the card only records 49152 frames into
    // this window's buffers.
    Velk::CueTestCd(Velk::TestCdTrack::Sweep, Velk::TestCdRoute::Room);
    m_levelCheckRun = AudioModule::StartRecord(AudioModule::AudioClient::RecPlayfrm, ZylMixer::Soundcardused,
                                               Module1::SampleFrequency, 49152, AudioModule::Busy::Record);
}

void RecPlayfrm::StartLevelCheckPlayRecord()
{
    setStartButtonsEnabled(false);
    ShowPlayingCaptions();
    ClearHeadRoom();
    m_analyze->setEnabled(false);
    Module1::SequentialDelaySet = 0;
    Module1::PendingAudioAction = AudioModule::LevelCheckAction;
    // The low-frequency bandwidth records 98304 frames instead of 49152; the copy and original
    // buffers are passed as the first and second signals.
    const bool low = Module1::DownSampleFactor != 1;
    // A level check always plays the short signal of the chosen bandwidth.
    const std::int16_t* first = low ? Module1::ShortLowSignalCopy.data() : Module1::ShortSignalCopy.data();
    const std::int16_t* second = low ? Module1::ShortLowSignal.data() : Module1::ShortSignal.data();
    m_levelCheckRun = AudioModule::StartPlayAndRecord(AudioModule::AudioClient::RecPlayfrm, ZylMixer::Soundcardused,
                                                      Module1::SampleFrequency, first, second, low ? 98304 : 49152,
                                                      AudioModule::Busy::Both);
    if (m_levelCheckRun != 0)
        noteLatency(AudioModule::LastRunLatencyFrames());
}

void RecPlayfrm::StartTest_Click()
{
    if (runBusy())
        return;
    ClearHeadRoom();
    // The controls are disabled before the signals are built, and they are re-enabled if the build
    // is refused.
    setStartButtonsEnabled(false);
    if (!m_testCD->isChecked()) {
        if (!prepareTestSignals()) {
            setStartButtonsEnabled(true);
            return;
        }
        setBusyPointer(true);
        StartMeasurementPlayRecord();
        return;
    }
    Module1::PendingAudioAction = AudioModule::CDMeasurementAction;
    setBusyPointer(true);
    // The test-CD recording sets RecordBusy too, so the option clicks stay
    // blocked while the CD plays.
    Velk::CueTestCd(Velk::TestCdTrack::Sweep, Velk::TestCdRoute::Room);
    // The rate is kept with the run id, so the test-CD analysis uses the rate the recording was
    // made at even if SampleFrequency changes later.
    m_cdRate = Module1::SampleFrequency;
    m_cdRun = AudioModule::StartRecord(AudioModule::AudioClient::RecPlayfrm, ZylMixer::Soundcardused,
                                       Module1::SampleFrequency, 49152, AudioModule::Busy::Record);
    // A run id of 0 means the recording never started.
    if (m_cdRun == 0) {
        Zyl::ShowNotice(QStringLiteral("Data may not have been recorded"));
        setStartButtonsEnabled(true);
        setBusyPointer(false);
    }
}

void RecPlayfrm::StartMeasurementPlayRecord()
{
    ShowPlayingCaptions();
    ClearHeadRoom();
    m_startTest->setEnabled(false);
    m_analyze->setEnabled(false);
    m_splCal->setEnabled(false);
    Module1::SequentialDelaySet = 0;
    Module1::PendingAudioAction = AudioModule::MeasurementAction;

    const bool longSignal = m_long->isChecked();
    // The Long box and the down-sample factor together pick one of four variants, and each variant
    // has its own pair of signal buffers.
    const Variant v = Acquisition::VariantFor(longSignal, Module1::DownSampleFactor);
    const std::int16_t* first = nullptr;
    const std::int16_t* second = nullptr;
    switch (v) {
    case Variant::LongFullRange:
        first = Module1::LongSignalCopy.data(), second = Module1::LongSignal.data();
        break;
    case Variant::LongLowFrequency:
        first = Module1::LongLowSignalCopy.data(), second = Module1::LongLowSignal.data();
        break;
    case Variant::ShortFullRange:
        first = Module1::ShortSignalCopy.data(), second = Module1::ShortSignal.data();
        break;
    case Variant::ShortLowFrequency:
        first = Module1::ShortLowSignalCopy.data(), second = Module1::ShortLowSignal.data();
        break;
    }
    // The run records what was actually played (length, factor, kind, rate, channels, and the
    // distribution table for sweep kinds). Analysis and trace drawing use this record, not choices
    // the user changes afterwards.
    MeasurementRun run;
    run.longSignal = longSignal;
    run.downSampleFactor = Acquisition::DownSampleFactorOf(v);
    run.signalType = Module1::NewMeasurementConfig.TestSignalDistribution;
    run.sampleRate = Module1::SampleFrequency;
    run.twoChannel = Module1::NewMeasurementConfig.TwoChannel;
    if (Zyl::IsSweepKind(run.signalType))
        run.distributionTable = Module1::DistributionTable;
    run.runId =
        AudioModule::StartPlayAndRecord(AudioModule::AudioClient::RecPlayfrm, ZylMixer::Soundcardused, run.sampleRate,
                                        first, second, Acquisition::RecordCount(v), AudioModule::Busy::Both);
    if (run.runId != 0) {
        run.latencyFrames = AudioModule::LastRunLatencyFrames();
        noteLatency(run.latencyFrames);
    }
    // The record is stored even when the run failed to start; its runId of 0 shows that.
    m_measurement = std::move(run);
}

void RecPlayfrm::MainLevelCheckProc()
{
    // Each step has its own message number. The first failure ends the handler, so any later
    // buttons stay disabled and the busy pointer stays on.
    if (!trapped("Error 3412", [&] { m_picture[0]->update(); }))
        return;
    if (!trapped("Error 3413", [&] { m_picture[1]->update(); }))
        return;
    if (!trapped("Error 3414", [&] { ShowChannelCaptions(); }))
        return;
    if (!trapped("Error 3415", [&] { DrawLevelCheckTrace(); }))
        return;
    if (!trapped("Error 3416", [&] { m_levelCheck->setEnabled(true); }))
        return;
    if (!trapped("Error 3417", [&] { m_startTest->setEnabled(true); }))
        return;
    if (!trapped("Error 3418", [&] { m_splCal->setEnabled(true); }))
        return;
    setChoicesEnabled(true);
    setBusyPointer(false);
}

void RecPlayfrm::CDLevelCheck()
{
    setBusyPointer(false);
    DrawLevelCheckTrace();
    setStartButtonsEnabled(true);
}

void RecPlayfrm::MainWindowsPlayRecProc()
{
    // Auto is read once, so one completion behaves consistently even if the box is clicked while
    // it runs.
    const bool autoTicked = m_auto->isChecked();
    if (!trapped("Error 6487", [&] {
            ShowRecordLevels();
            if (!autoTicked)
                m_analyze->setEnabled(true);
            setStartButtonsEnabled(true);
        })) {
        setBusyPointer(false);
        return;
    }
    if (!trapped("Error 6488", [&] { ShowChannelCaptions(); })) {
        setBusyPointer(false);
        return;
    }
    // With Auto ticked, analysis runs here, and only a Failed outcome is reported, as Error 6490.
    if (autoTicked) {
        AnalysisOutcome outcome = AnalysisOutcome::Done;
        if (!trapped("Error 6489", [&] { outcome = analyzeRecordedVariant(); }))
            return;
        if (outcome == AnalysisOutcome::Failed) {
            Zyl::ShowNotice(QStringLiteral("Error 6490"));
            setBusyPointer(false);
            return;
        }
    }
    // The message number for a failed trace depends on whether Auto was ticked.
    if (!trapped(autoTicked ? "Error 6491" : "Error 6488", [&] {
            DrawRecordedTrace();
            if (!autoTicked)
                m_analyze->setEnabled(true);
        })) {
        setBusyPointer(false);
        return;
    }
    setBusyPointer(false);
}

void RecPlayfrm::CDProcessing()
{
    // The test-CD run's completion re-enables the controls first; then, with Auto, it analyses at
    // once, and otherwise it enables Analyze for a later click.
    setStartButtonsEnabled(true);
    if (m_auto->isChecked()) {
        setBusyPointer(true);
        m_analyze->setEnabled(false);
        AnalyzeTestCDRecording();
    } else {
        m_analyze->setEnabled(true);
    }
    setBusyPointer(false);
}

void RecPlayfrm::Analyze_Click()
{
    AnalyzeRecording();
}

void RecPlayfrm::AnalyzeRecording()
{
    // RecordingAvailable is 1 during the analysis; for a sound-card recording it goes back to 0
    // once the analysis finishes.
    Module1::RecordingAvailable = 1;
    setBusyPointer(true);
    ShowChannelCaptions();
    m_analyze->setEnabled(false);
    if (m_testCD->isChecked()) {
        AnalyzeTestCDRecording();
    } else {
        if (analyzeRecordedVariant() == AnalysisOutcome::Failed)
            Zyl::ShowNotice(QStringLiteral("Error 6490"));
        Module1::RecordingAvailable = 0;
    }
    setBusyPointer(false);
}

void RecPlayfrm::AnalyzeTestCDRecording()
{
    ShowChannelCaptions();
    m_analyze->setEnabled(false);
    const Acquisition::MeasurementAnalysisOutcome outcome =
        Acquisition::AnalyzeTestCdMeasurement(AudioModule::RecordBufferDescriptor(), m_cdRun, m_cdRate);
    showAnalysisMessages(outcome);
    // When the analysis asks for a CD calibration, the calibration form opens, if the Test CD box
    // and single-channel mode allow it.
    if (outcome.needsCdCalibration)
        ShowCDCalibration();
}

void RecPlayfrm::ResetAnalyze()
{
    m_analyze->setEnabled(false);
}

// --- analyses ----------------------------------------------------------------------

RecPlayfrm::AnalysisOutcome RecPlayfrm::analyzeRecordedVariant()
{
    // The stored run, the record buffer and the current length and factor choices together decide
    // which variant is analysed; any variant outside the four cases yields Failed.
    switch (Acquisition::VariantToAnalyse(m_measurement, AudioModule::RecordBufferDescriptor(), m_long->isChecked(),
                                          Module1::DownSampleFactor)) {
    case Variant::LongFullRange:
        return AnalyzeLongFullRange();
    case Variant::LongLowFrequency:
        return AnalyzeLongLowFrequency();
    case Variant::ShortFullRange:
        return AnalyzeShortFullRange();
    case Variant::ShortLowFrequency:
        return AnalyzeShortLowFrequency();
    }
    return AnalysisOutcome::Failed;
}

RecPlayfrm::AnalysisOutcome RecPlayfrm::AnalyzeLongFullRange()
{
    return analyze(Variant::LongFullRange);
}

RecPlayfrm::AnalysisOutcome RecPlayfrm::AnalyzeShortFullRange()
{
    return analyze(Variant::ShortFullRange);
}

RecPlayfrm::AnalysisOutcome RecPlayfrm::AnalyzeLongLowFrequency()
{
    return analyze(Variant::LongLowFrequency);
}

RecPlayfrm::AnalysisOutcome RecPlayfrm::AnalyzeShortLowFrequency()
{
    return analyze(Variant::ShortLowFrequency);
}

RecPlayfrm::AnalysisOutcome RecPlayfrm::analyze(Variant v)
{
    const Acquisition::MeasurementAnalysisOutcome outcome =
        Acquisition::AnalyzeMeasurement(v, m_measurement, AudioModule::RecordBufferDescriptor());
    showAnalysisMessages(outcome);
    // Messages are shown before the status is returned, so the caller only has to react to Failed.
    return outcome.status;
}

// --- level meter and traces ----------------------------------------------------------

void RecPlayfrm::ShowChannelCaptions()
{
    m_label[0]->setText(QStringLiteral("Channel 1 (Right) Microphone Input"));
    // Single-channel mode labels the second column as carrying no signal.
    m_label[1]->setText(Module1::NewMeasurementConfig.TwoChannel == 1
                            ? QStringLiteral("Channel 2 (Left) SoundCard Input")
                            : QStringLiteral("No Signal - Single Ch."));
}

void RecPlayfrm::ShowPlayingCaptions()
{
    // Clears both traces, so a new run never draws over the old one.
    Module1::RecordingAvailable = 1;
    m_picture[0]->clear();
    m_picture[1]->clear();
    m_label[0]->setText(QStringLiteral("Playing / Recording: Microphone"));
    m_label[1]->setText(Module1::NewMeasurementConfig.TwoChannel == 1
                            ? QStringLiteral("Playing / Recording: Sound Card")
                            : QStringLiteral("No Left Sound Card Signal"));
}

void RecPlayfrm::DrawLevelCheckTrace()
{
    const int frames = AudioModule::RecordBufferDescriptor().frameCount;
    auto draw = [&](TracePicture* picture, const std::vector<float>& samples) {
        for (std::size_t k = 0; k < samples.size(); ++k)
            picture->drawSample(static_cast<int>(k) + 1, samples[k]);
    };
    if (Module1::NewMeasurementConfig.TwoChannel == 1) {
        // Two-channel traces use step 32 for a test CD, a short signal or a level check, and step
        // 256 otherwise. A single channel always uses step 32.
        const bool fine = m_testCD->isChecked() || m_short->isChecked() ||
                          Module1::PendingAudioAction == AudioModule::LevelCheckAction;
        const int step = fine ? 32 : 256;
        // Samples are drawn from column 1 onward, one column per returned sample.
        draw(m_picture[1], Acquisition::TraceSamples(Module1::ReferenceRecordBuffer.data(), frames, step, 999));
        draw(m_picture[0], Acquisition::TraceSamples(Module1::MicRecordBuffer.data(), frames, step, 999));
    } else {
        draw(m_picture[0], Acquisition::TraceSamples(Module1::MicRecordBuffer.data(), frames, 32, 999));
    }
    ShowRecordLevels();
}

void RecPlayfrm::DrawRecordedTrace()
{
    ClearHeadRoom();
    const int frames = AudioModule::RecordBufferDescriptor().frameCount;
    // The step follows the run that was recorded, not the length chosen
    // since.
    const bool shortRun = !m_measurement.longSignal;
    const bool fine = Module1::PendingAudioAction == AudioModule::LevelCheckAction || shortRun;
    // Worked example: a two-channel long measurement gets step 511, while a short run, a level
    // check or a single-channel run gets step 64.
    const int step = Module1::NewMeasurementConfig.TwoChannel == 1 && !fine ? 511 : 64;
    auto draw = [&](TracePicture* picture, const float* buffer) {
        const auto samples = Acquisition::TraceSamples(buffer, frames, step, 499);
        for (std::size_t k = 0; k < samples.size(); ++k)
            picture->drawSample(static_cast<int>(k) + 1, samples[k]);
    };
    draw(m_picture[1], Module1::ReferenceRecordBuffer.data());
    draw(m_picture[0], Module1::MicRecordBuffer.data());
    ShowRecordLevels();
}

void RecPlayfrm::ShowRecordLevels()
{
    const int frames = AudioModule::RecordBufferDescriptor().frameCount;
    auto show = [&](std::size_t c, const Acquisition::LevelReading& r) {
        m_head[c]->setText(r.boxText);
        m_head[c]->setStyleSheet(QStringLiteral("background-color: %1;").arg(colourCss(r.boxColour)));
        m_text[c]->setText(r.caption);
        m_text[c]->setStyleSheet(QStringLiteral("color: %1;").arg(colourCss(r.captionColour)));
    };
    bool allLow = true;
    auto shown = [&](std::size_t c, const Acquisition::LevelReading& r) {
        show(c, r);
        allLow = allLow && r.verdict == Acquisition::LevelVerdict::Low;
    };
    if (Module1::NewMeasurementConfig.TwoChannel == 1) {
        // Two-channel readings take each channel's peak over the same limits, and the reference
        // channel is flagged true.
        shown(0, Acquisition::TwoChannelReading(
                     Acquisition::ChannelPeak(Module1::MicRecordBuffer.data(), frames, 0, 262144), false));
        shown(1, Acquisition::TwoChannelReading(
                     Acquisition::ChannelPeak(Module1::ReferenceRecordBuffer.data(), frames, 0, 262144), true));
    } else {
        // A single channel is read over its own limits and rated by the single-channel rule.
        shown(0, Acquisition::SingleChannelReading(
                     Acquisition::ChannelPeak(Module1::MicRecordBuffer.data(), frames, 500, 44100)));
    }
    // A run on a card the mixer panel holds silent (its start state after
    // the card was chosen) records nothing; the level check is where the
    // user sees that, so it says why.
    QStringList silencing;
    // The mixer is asked for silencing controls only when every shown channel read Low and a card
    // is chosen (index 0 or above).
    if (allLow && ZylMixer::Soundcardused >= 0)
        if (const auto* mixer =
                dynamic_cast<const Zyl::MixerPanel*>(Zyl::ToolWindows().loaded(QStringLiteral("Mixer"))))
            silencing = mixer->silencingControls();
    m_silenceNote->setText(ZylMixer::SilentRecordingNoteText(silencing));
    // The note appears only when the mixer names at least one control.
    m_silenceNote->setVisible(!silencing.isEmpty());
}

void RecPlayfrm::ClearHeadRoom()
{
    for (std::size_t c = 0; c < 2; ++c) {
        // Resets both read-outs to a blank grey box with the neutral caption, and also hides the
        // silence note.
        m_head[c]->setText(QStringLiteral(" "));
        m_head[c]->setStyleSheet(QStringLiteral("background-color: rgb(192, 192, 192);"));
        m_text[c]->setText(QStringLiteral("Rec Level"));
        m_text[c]->setStyleSheet(QStringLiteral("color: black;"));
    }
    m_silenceNote->hide();
}

// --- options -----------------------------------------------------------------------

void RecPlayfrm::selectSignalOption(std::int32_t kind)
{
    // Because the options are not auto-exclusive, this checks exactly the option whose index
    // equals the kind; a kind outside the range leaves every option unchecked.
    for (std::size_t i = 0; i < m_signal.size(); ++i)
        m_signal[i]->setChecked(static_cast<std::int32_t>(i) == kind);
}

void RecPlayfrm::chooseSignal(std::int32_t kind)
{
    const Zyl::TestSignalKindInfo& info = *Zyl::FindTestSignalKind(kind);
    // A shape recorded by the noise-shaping window can be cancelled there,
    // which goes back to the kind in force now.
    const bool recorded = Zyl::DesignOf(info).shape == Velk::SpectrumShape::Recorded;
    // The kind in force is saved before anything changes, so a cancel in the noise-shaping window
    // can go back to it.
    if (recorded)
        m_kindBeforeCustom = Module1::NewMeasurementConfig.TestSignalDistribution;
    selectSignalOption(kind); // the control follows the click, as a user sees it
    if (runBusy())
        return;
    // Clicking the kind already in force asks nothing and changes nothing.
    if (Module1::NewMeasurementConfig.TestSignalDistribution == kind)
        return;
    const Zyl::MsgAnswer answer = Zyl::AskQuestion(QString::fromLatin1(info.question));
    if (answer != Zyl::MsgAnswer::Yes) {
        // On a decline, the option in force is put back, and RecordingAvailable goes to 1.
        Module1::RecordingAvailable = 1;
        selectSignalOption(Module1::NewMeasurementConfig.TestSignalDistribution);
        return;
    }
    Module1::RecordingAvailable = 0;
    selectSignalOption(kind);
    m_analyze->setEnabled(false);
    ShowPlayingCaptions();
    setBusyPointer(true);
    Module1::NewMeasurementConfig.TestSignalDistribution = kind;
    // A new signal kind invalidates the SPL calibration, so both the flag and the caption go back
    // to "not calibrated".
    Module1::NewMeasurementConfig.SPLCalibratedFlag = 0;
    ClearHeadRoom();
    SetSPLCalibrated(0);
    // The playing captions stand while the choice is being made; once the
    // signals are built (or the noise-shaping window is done) nothing
    // plays, and the captions name the channels again.
    if (!recorded) {
        PrepareAllSignals();
        ShowChannelCaptions();
    } else if (auto* psd =
                   dynamic_cast<Zyl::NoiseShapingWindow*>(Zyl::ToolWindows().window(QStringLiteral("PSDForm")))) {
        // Its Cancel and frame close go back to the kind in force before;
        // its Create builds through the progress window.
        QPointer<RecPlayfrm> self(this);
        // The callbacks, in order: cancel or frame close, build through the progress window, and
        // finish.
        psd->openForShaping(
            [self] {
                if (self)
                    self->ResetToLastTypeFromCustom();
            },
            [] { return prepareTestSignals(); },
            [self] {
                if (self)
                    self->ShowChannelCaptions();
            });
    }
    setBusyPointer(false);
}

void RecPlayfrm::MLS_Click()
{
    chooseSignal(Zyl::MaximumLengthSequence);
}

void RecPlayfrm::Sweep_Click()
{
    chooseSignal(Zyl::SweptSine);
}

void RecPlayfrm::Custom_Click()
{
    chooseSignal(Zyl::NoiseShapedSweep);
}

void RecPlayfrm::ResetToLastTypeFromCustom()
{
    Module1::NewMeasurementConfig.TestSignalDistribution = m_kindBeforeCustom;
    selectSignalOption(m_kindBeforeCustom);
}

void RecPlayfrm::Option1_Click()
{
    if (runBusy())
        return;
    // Full range plays at factor 1 and Low Freq at factor 64; both are ignored during a run.
    Module1::DownSampleFactor = 1;
}

void RecPlayfrm::Option2_Click()
{
    if (runBusy())
        return;
    Module1::DownSampleFactor = 64;
}

// Empty on purpose: the length is read from the Long box when Start is pressed.
void RecPlayfrm::LongMLSBut_Click() {}

void RecPlayfrm::ShortMLSBut_Click() {}

void RecPlayfrm::TestCD_Click()
{
    if (runBusy())
        return;
    // The form is adjusted first, so FromCD and the channel count agree with the box before the
    // calibration form can open.
    FixFormForCD();
    Module1::NewMeasurementConfig.FromCD = m_testCD->isChecked() ? 1 : 0;
    // The MLS work array is cleared and RecordingAvailable goes to 0, so a recording made under
    // the other mode is not analysed as if it came from this one.
    Module1::ClearIntegerArray(Module1::MLSWork, Module1::WorkSignalBound);
    Module1::RecordingAvailable = 0;
    ShowCDCalibration();
}

void RecPlayfrm::FixFormForCD()
{
    if (!m_testCD->isChecked()) {
        m_short->setEnabled(true);
        m_long->setEnabled(true);
        m_fullRange->setEnabled(true);
        m_lowFrequency->setEnabled(true);
        Module1::NewMeasurementConfig.TwoChannel = 1;
        return;
    }
    m_short->setEnabled(true);
    m_fullRange->setEnabled(true);
    // A test CD allows only the short, full-range, single-channel measurement; unticking restores
    // every option and two channels.
    m_long->setEnabled(false);
    m_lowFrequency->setEnabled(false);
    m_short->setChecked(true);
    m_fullRange->setChecked(true);
    Option1_Click();
    Module1::NewMeasurementConfig.TwoChannel = 0;
}

void RecPlayfrm::ResetTestCDBox()
{
    if (m_testCD->isChecked()) {
        // Unticking runs the same path as a click, which restores the options and two channels;
        // FromCD ends at 0 in both branches.
        m_testCD->setChecked(false);
        TestCD_Click();
    }
    Module1::NewMeasurementConfig.FromCD = 0;
}

void RecPlayfrm::ShowCDCalibration()
{
    // The form opens only when Test CD is ticked in single-channel mode.
    if (!m_testCD->isChecked() || Module1::NewMeasurementConfig.TwoChannel != 0)
        return;
    CDCalibrationForm* cd = Zyl::ToolWindows().get<CDCalibrationForm>();
    if (!cd)
        return;
    // Its close brings this window back (and unticks Test CD unless the
    // calibration was completed).
    hide();
    cd->show();
    cd->raise();
}

void RecPlayfrm::SPLCal_Click()
{
    // The signals must be built before the SPL calibration runs; a refused build means the form
    // does not open.
    if (!prepareTestSignals())
        return;
    SLPCalibrationForm* spl = Zyl::ToolWindows().get<SLPCalibrationForm>();
    if (!spl)
        return;
    // The SPL form is modal, so this window waits for it to close.
    Zyl::Dialogs().modal(spl);
}

void RecPlayfrm::Advanced_Click()
{
    Module1::OpenMixer();
}

void RecPlayfrm::Command2_Click()
{
    Zyl::ShowNotice(QStringLiteral("Samplerate=") + QString::number(Module1::SampleFrequency));
}

void RecPlayfrm::PrepareAllSignals()
{
    TestSignalProgress* progress = Zyl::ToolWindows().get<TestSignalProgress>();
    // Without a progress window, the signals are built silently and the result is dropped.
    if (!progress) {
        prepareTestSignals();
        return;
    }
    progress->show();
    progress->raise();
    progress->PrepareTestSignals(Module1::SampleFrequency, Module1::NewMeasurementConfig.TestSignalDistribution);
}

// --- SPL state and getters -------------------------------------------------------------

void RecPlayfrm::SetSPLCalibrated(std::int32_t SPLCalibrate)
{
    // Values other than 0 and 1 leave the caption as it is.
    if (SPLCalibrate == 0) {
        m_splCaption->setText(QStringLiteral("SPL Not Calibrated"));
        m_splCaption->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    } else if (SPLCalibrate == 1) {
        m_splCaption->setText(QStringLiteral("SPL Calibrated"));
        m_splCaption->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0);"));
    }
}

void RecPlayfrm::SetSPLCalibratedCaption(std::int32_t SPLCalibrate)
{
    SetSPLCalibrated(SPLCalibrate);
    // Repaints at once instead of waiting for the next event-loop pass.
    m_splCaption->repaint();
}

QString RecPlayfrm::GetTestSignalDistribution() const
{
    // Returns the kind code as its plain number text.
    return QString::fromLatin1(Zyl::PlainNumberText(Module1::NewMeasurementConfig.TestSignalDistribution));
}

// --- microphone calibration file ------------------------------------------------------

void RecPlayfrm::Calibration_Click()
{
    Zyl::FileQuestion question = Zyl::OpenQuestion(this, QStringLiteral("Open Microphone Calibration File"), QString(),
                                                   QStringLiteral("*.cal Files (*.cal)"));
    // A name typed without its extension finds the ".cal" file.
    question.openCompletesName = true;
    const QString path = Zyl::Dialogs().file(question);
    if (path.isEmpty())
        return;
    setBusyPointer(true);
    const CalibrationLoad result = LoadCalibrationFile(path);
    setBusyPointer(false);
    switch (result) {
    case CalibrationLoad::Loaded:
        // A successful load shows a notice only when the reader supplied one.
        if (!m_calibrationNotice.isEmpty())
            Zyl::ShowNotice(m_calibrationNotice);
        break;
    case CalibrationLoad::TooShort:
        Zyl::ShowNotice(QStringLiteral("Calibration File Input Error 1"), m_calibrationCause);
        break;
    case CalibrationLoad::Failed:
        Zyl::ShowNotice(QStringLiteral("Error Opening Calibration File"), m_calibrationCause);
        break;
    }
}

RecPlayfrm::CalibrationLoad RecPlayfrm::LoadCalibrationFile(const QString& path)
{
    // The table replaces the loaded one only once the whole file was
    // accepted.
    MicCalibrationTable table;
    const Module1::CalibrationReadResult read = Module1::ReadMicrophoneCalibrationFile(path, table);
    m_calibrationCause = read.cause;
    m_calibrationNotice = read.notice;
    if (read.status == Module1::CalibrationReadStatus::TooShort)
        return CalibrationLoad::TooShort;
    if (read.status != Module1::CalibrationReadStatus::Read)
        return CalibrationLoad::Failed;
    Module1::MicCalibration = table;
    Module1::NewMeasurementConfig.MicCalibrated = 1;
    // The stored path lets a later instance show the file name again in onLoad.
    Module1::MicCalibrationPath = path;
    m_micCal->setText(modGetFNam::GetFileName(path));
    return CalibrationLoad::Loaded;
}
