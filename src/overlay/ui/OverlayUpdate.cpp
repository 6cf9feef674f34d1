/*
 * Runs the Update Overlay dialog, which measures one new curve into an overlay. Each show
 * requested by the program takes a snapshot of the active overlay's rate, impulse length, test-CD
 * flag and signal type, plus the global SPL state. Start checks that snapshot, builds the test
 * signals and starts a play-and-record run whose id is kept in m_run. The audio routing later
 * calls ProcessRecIn, which accepts only the recording tagged with that id. finish then extracts
 * the impulse pair into Module1's buffers and adds it to the overlay. ready() restores the buttons
 * after every outcome, and Delete removes only the curve number this dialog recorded.
 */
#include "overlay/ui/OverlayUpdate.h"

#include "acquisition/AcquisitionState.h"
#include "acquisition/TestSignals.h"
#include "document/GraphWindow.h"
#include "document/HandOver.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/TestSignalKinds.h"
#include "mixer/MixerCore.h"
#include "overlay/OverlayMeasurement.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>

namespace {

using Acquisition::Variant;

// The two sample buffers passed to StartPlayAndRecord for a run: first is the variant's copy
// array, second its live array.
struct Output {
    const std::int16_t* first = nullptr;
    const std::int16_t* second = nullptr;
};

// Maps each of the four variants to its Module1 signal pair. For example, ShortLowFrequency gives
// ShortLowSignalCopy and ShortLowSignal. A value outside the switch falls through to a pair of
// null pointers.
Output OutputFor(Variant v)
{
    switch (v) {
    case Variant::LongFullRange:
        return {Module1::LongSignalCopy.data(), Module1::LongSignal.data()};
    case Variant::LongLowFrequency:
        return {Module1::LongLowSignalCopy.data(), Module1::LongLowSignal.data()};
    case Variant::ShortFullRange:
        return {Module1::ShortSignalCopy.data(), Module1::ShortSignal.data()};
    case Variant::ShortLowFrequency:
        return {Module1::ShortLowSignalCopy.data(), Module1::ShortLowSignal.data()};
    }
    return {};
}

} // namespace

OverlayUpdate::OverlayUpdate(QWidget* parent) : ToolWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Update Overlay"));

    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_start->setObjectName(QStringLiteral("StartTest"));
    m_start->setToolTip(QStringLiteral("Measure a new overlay curve"));
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_delete->setObjectName(QStringLiteral("Delete"));
    m_delete->setToolTip(QStringLiteral("Remove Curve"));
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("Help"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    // With autoDefault off, no button becomes the dialog's default, so Return does not press Start
    // or Delete.
    for (QPushButton* b : {m_start, m_delete, help, close})
        b->setAutoDefault(false);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar runs from 0 to 5; only the progress callback given to BuildTestSignals in
    // StartTest_Click moves it.
    m_progress->setRange(0, 5);
    m_progress->setValue(0);

    m_what = new QLabel(this);
    m_what->setObjectName(QStringLiteral("What"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_what);
    auto* row = new QHBoxLayout;
    row->addWidget(m_start);
    row->addWidget(m_delete);
    row->addStretch();
    row->addWidget(help);
    row->addWidget(close);
    layout->addLayout(row);
    layout->addWidget(m_progress);

    connect(m_start, &QPushButton::clicked, this, &OverlayUpdate::StartTest_Click);
    connect(m_delete, &QPushButton::clicked, this, &OverlayUpdate::Delete_Click);
    connect(help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(1150); });
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    // Delete starts disabled because this dialog has added no curve yet.
    m_delete->setEnabled(false);
}

void OverlayUpdate::onLoad()
{
    // Hooking under the OverlayUpdate client is what lets the routing deliver runAudioHandler and
    // audioRunFailed to this window.
    AudioModule::Hook(AudioModule::AudioClient::OverlayUpdate, this);
}

void OverlayUpdate::onUnload()
{
    setBusy(false);
    AudioModule::Unhook(AudioModule::AudioClient::OverlayUpdate, this);
}

void OverlayUpdate::showEvent(QShowEvent* event)
{
    // Only a show requested by the program re-reads the target and clears the recorded curve
    // number. A spontaneous show from the window system keeps both.
    if (!event->spontaneous())
        PrepareOverlayVariables();
    ToolWindow::showEvent(event);
}

OverlayGraphWindow* OverlayUpdate::target() const
{
    // m_targetObject is a QPointer and reads null once the window object is destroyed, so the raw
    // m_target is never handed out after that.
    return m_targetObject ? m_target : nullptr;
}

void OverlayUpdate::PrepareOverlayVariables()
{
    m_targetObject = Module1::ActiveMeasurementWindow.object();
    // The cast is null when the active window is no overlay. The target fields below then keep
    // their previous values, but target() is null, so Start and Delete do nothing.
    m_target = dynamic_cast<OverlayGraphWindow*>(Module1::ActiveMeasurementWindow.graph());
    if (OverlayGraphWindow* w = target()) {
        m_targetSampleFrequency = w->GetSampleFrequency();
        m_targetImpulseLength = w->GetImpulseLength();
        m_targetFromTestCD = w->GetFromTestCD().toInt();
        m_targetSignalType = w->GetTestSignalDistribution().toInt();
    }
    // The SPL values come from the acquisition's globals at show time. finish may later replace
    // the two averages with the extraction's.
    m_newCurveSPLCalibrated = Module1::SPLCalibrated;
    m_newCurveAverageSPL = Module1::RefAverageSPL;
    m_newCurveLowAverageSPL = Module1::RefLowAverageSPL;
    m_spl.calibrated = Module1::SPLCalibrated == 1;
    m_spl.calibrationSPL = Module1::CalibrationSPL;
    m_spl.calibrationBandLevel = Module1::CalibrationBandLevel[0];
    m_spl.calibrationLowBandLevel = Module1::CalibrationLowBandLevel[0];
    m_newCurveNumber = 0;
    // During a run the buttons stay as StartTest_Click left them. Otherwise the dialog is reset
    // with Delete disabled.
    if (!m_busy.isSet())
        ready(false);
    describe();
}

void OverlayUpdate::describe()
{
    // What Start will play, so the user sees the overlay's settings rule
    // and not the acquisition window's.
    OverlayGraphWindow* w = target();
    if (!w) {
        m_what->setText(QStringLiteral("No overlay to measure into."));
        return;
    }
    // Example: with four curves, a long low-frequency length at 48000 Hz reads "Curve 5: long low
    // frequency <kind> at 48000 Hz".
    const Zyl::TestSignalKindInfo* signal = Zyl::FindTestSignalKind(m_targetSignalType);
    const QString kind = signal ? QString::fromLatin1(signal->name) : QStringLiteral("unknown signal");
    QString length = QStringLiteral("no test signal");
    if (const std::optional<Variant> v = Overlay::MeasurementVariant(m_targetImpulseLength))
        length = QStringLiteral("%1 %2").arg(Acquisition::IsLong(*v) ? QStringLiteral("long") : QStringLiteral("short"),
                                             Acquisition::IsLowFrequency(*v) ? QStringLiteral("low frequency")
                                                                             : QStringLiteral("full range"));
    m_what->setText(QStringLiteral("Curve %1: %2 %3 at %4 Hz")
                        .arg(w->CurveCount() + 1)
                        .arg(length, kind)
                        .arg(m_targetSampleFrequency));
}

void OverlayUpdate::setBusy(bool busy)
{
    m_busy.set(busy);
}

void OverlayUpdate::ready(bool deleteEnabled)
{
    setBusy(false);
    m_start->setEnabled(true);
    m_delete->setEnabled(deleteEnabled);
}

void OverlayUpdate::StartTest_Click()
{
    OverlayGraphWindow* w = target();
    // Ignored without a target or while a run is in flight.
    if (!w || m_busy.isSet())
        return;
    const std::int32_t next = w->CurveCount() + 1;
    // At most eight curves: with eight present, next is 9 and only the message is shown.
    if (next > 8) {
        Zyl::ShowMessage(QString::fromLatin1(Overlay::EightCurvesMessage));
        return;
    }
    // An overlay whose last file came from a test CD cannot be measured into.
    if (m_targetFromTestCD != 0)
        return;
    // A length without a variant has no test signal to play. This is the same case that describe
    // reports as "no test signal".
    const std::optional<Variant> variant = Overlay::MeasurementVariant(m_targetImpulseLength);
    if (!variant) {
        Zyl::ShowWarning(QString::fromLatin1(Overlay::NoTestSignalMessage));
        return;
    }
    // Delete's state is remembered so that a refused build or start puts it back as it was.
    const bool deleteWas = m_delete->isEnabled();
    m_start->setEnabled(false);
    m_delete->setEnabled(false);
    setBusy(true);

    Zyl::TestSignalBuildOptions options;
    options.progressSequence = Zyl::ProgressSequence::Overlay;
    options.progress = [this](std::int32_t v) { m_progress->setValue(v); };
    const Zyl::TestSignalResult built = Zyl::BuildTestSignals(m_targetSampleFrequency, m_targetSignalType, options);
    if (built.outcome == Zyl::TestSignalOutcome::Refused) {
        ready(deleteWas);
        Zyl::ShowWarning(built.error);
        return;
    }
    const Output out = OutputFor(*variant);
    // Kept for finish, which runs only when the recording arrives.
    m_variant = *variant;
    // The engine shows why a start failed and calls audioRunFailed.
    m_run = AudioModule::StartPlayAndRecord(AudioModule::AudioClient::OverlayUpdate, ZylMixer::Soundcardused,
                                            m_targetSampleFrequency, out.first, out.second,
                                            Acquisition::RecordCount(*variant), AudioModule::Busy::None);
    // A run id of 0 means nothing started. The dialog is made ready with Delete as it was.
    if (m_run == 0) {
        ready(deleteWas);
        return;
    }
    // Recorded once the run has started. Delete acts on it only after ready(true) has enabled the
    // button.
    m_newCurveNumber = next;
}

void OverlayUpdate::audioRunFailed()
{
    // Clearing the id makes ProcessRecIn ignore any recording still tagged with the failed run.
    m_run = 0;
    ready(false);
}

void OverlayUpdate::runAudioHandler(AudioModule::AudioHandler handler)
{
    if (handler == AudioModule::AudioHandler::ProcessRecIn)
        ProcessRecIn();
}

void OverlayUpdate::ProcessRecIn()
{
    const AudioModule::RecordingDescriptor& d = AudioModule::RecordBufferDescriptor();
    // Only the current run of this dialog is accepted. A recording tagged for another client or
    // run, or one arriving after m_run was cleared, is ignored.
    if (m_run == 0 || !d.isFrom(AudioModule::AudioClient::OverlayUpdate, m_run))
        return;
    // Cleared before finish, so a repeated completion for the same run is not processed twice.
    m_run = 0;
    bool added = false;
    // Exceptions from the extraction or the add become a warning. Either way, ready enables Delete
    // only when a curve was added.
    try {
        added = finish();
    } catch (const std::exception& e) {
        Zyl::ShowWarning(QStringLiteral("The measurement could not be added to the overlay: ") +
                         QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Zyl::ShowWarning(QStringLiteral("The measurement could not be added to the overlay."));
    }
    // describe then shows the next curve number.
    ready(added);
    describe();
}

bool OverlayUpdate::finish()
{
    OverlayGraphWindow* w = target();
    if (!w)
        return false;
    Acquisition::ExtractionParameters p;
    p.variant = m_variant;
    p.sampleRate = m_targetSampleFrequency;
    p.signalType = m_targetSignalType;
    // The frame count comes from the descriptor of the recording that was just accepted.
    p.recordedFrames = AudioModule::RecordBufferDescriptor().frameCount;
    p.spl = m_spl;
    p.overlayTwin = true;
    const Acquisition::ExtractionResult r =
        Acquisition::ExtractImpulses(Module1::MicRecordBuffer.data(), Module1::ReferenceRecordBuffer.data(), p,
                                     Module1::MicImpulse.data(), Module1::ReferenceImpulse.data());
    if (!r.ok()) {
        Zyl::ShowWarning(QStringLiteral("The recording could not be turned into an impulse response; no curve was "
                                        "added."));
        return false;
    }
    // Averages from the extraction replace the show-time values only when it set them. Otherwise
    // the acquisition's reference values go to the overlay.
    if (r.averageSplSet)
        m_newCurveAverageSPL = r.averageSPL;
    if (r.lowAverageSplSet)
        m_newCurveLowAverageSPL = r.lowAverageSPL;
    // The SPL values must be set before AddNewMeasuredCurve adds the impulses now in MicImpulse
    // and ReferenceImpulse.
    w->SetOverlayAverageSPL(m_newCurveAverageSPL);
    w->SetOverlayLowAverageSPL(m_newCurveLowAverageSPL);
    w->SetOverlaySPLCalibrated(m_newCurveSPLCalibrated);
    return w->AddNewMeasuredCurve();
}

void OverlayUpdate::Delete_Click()
{
    OverlayGraphWindow* w = target();
    // There is nothing to remove until a run has recorded a curve number. After one delete the
    // number is 0, so the same curve is never removed twice.
    if (!w || m_newCurveNumber < 1)
        return;
    w->DeleteOverlayCurve(m_newCurveNumber);
    m_newCurveNumber = 0;
    m_delete->setEnabled(false);
    describe();
}
