/*
 * Drives the SPL calibration window. Calibrate either plays and records the short test signal or,
 * when the new measurement's config comes from a test CD, cues the CD and only records; the audio
 * module then calls runAudioHandler with SPLWindowProc or CDSPLLevelProcessing, and both draw the
 * recording and set m_recorded to 1. OK parses the typed level, checks that the buffers still hold
 * this window's run (m_run), and then either stores the calibration and hides the window or shows
 * the warnings. Reset ends the calibration in force, and each change updates the calibration
 * caption on the acquisition window when it is there.
 */
#include "acquisition/ui/SLPCalibrationForm.h"

#include "acquisition/AcquisitionState.h"
#include "acquisition/SplCalibration.h"
#include "acquisition/TestSignals.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "mixer/MixerCore.h"
#include "platform/velk/VirtualCdPlayer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <exception>

namespace {

// May return nullptr; every caller checks the result and then skips the acquisition window.
RecPlayfrm* acquisitionWindow()
{
    return Zyl::ToolWindows().ifLoaded<RecPlayfrm>();
}

} // namespace

SLPCalibrationForm::SLPCalibrationForm(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("SPL Level Calibration"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // Each button is parented to the form and added to the same row in creation order; autoDefault
    // off keeps any of them from becoming the default button when focused.
    auto button = [this, buttons](const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_calibration =
        button(QStringLiteral("Calibrate"), QStringLiteral("Sends test signal & records for SPL level calibration"));
    m_ok = button(QStringLiteral("OK"), QStringLiteral("Sets SPL calibration data"));
    m_reset = button(QStringLiteral("Reset"), QStringLiteral("Resets (Erases) SPL calibration data"));
    m_help = button(QStringLiteral("Help"), QStringLiteral("Help"));
    connect(m_calibration, &QPushButton::clicked, this, [this] { Calibration_Click(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { Reset_Click(); });
    connect(m_help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(970); });
    layout->addLayout(buttons);

    auto* trace = new QGridLayout;
    m_picture = new TracePicture(this);
    m_picture->setMinimumSize(360, 140);
    // Scale labels fill rows 0 to 2 of column 0, while the picture spans all three rows of column
    // 1.
    trace->addWidget(new QLabel(QStringLiteral("+100"), this), 0, 0, Qt::AlignTop);
    trace->addWidget(new QLabel(QStringLiteral("0  "), this), 1, 0, Qt::AlignVCenter);
    trace->addWidget(new QLabel(QStringLiteral("-100"), this), 2, 0, Qt::AlignBottom);
    trace->addWidget(m_picture, 0, 1, 3, 1);
    layout->addLayout(trace);

    auto* level = new QHBoxLayout;
    level->addWidget(new QLabel(QStringLiteral("Calibration SPL"), this));
    m_text1 = new QLineEdit(this);
    m_text1->setMaximumWidth(90);
    level->addWidget(m_text1);
    level->addWidget(new QLabel(QStringLiteral("dB SPL"), this));
    level->addStretch();
    layout->addLayout(level);
}

void SLPCalibrationForm::onLoad()
{
    // Cleared on load, so OK refuses to store until a recording made since this load has been
    // processed.
    m_recorded = 0;
    AudioModule::Hook(AudioModule::AudioClient::SLPCalibrationForm, this);
}

void SLPCalibrationForm::onUnload()
{
    // Clearing busy on unload restores the pointer even when a run never reached its completion.
    m_busy.set(false);
    AudioModule::Unhook(AudioModule::AudioClient::SLPCalibrationForm, this);
}

void SLPCalibrationForm::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // OK comes back only through setButtons(true) after a processed recording or a failed run; a
    // stored level of 0 counts as unset and shows as 80.
    m_ok->setEnabled(false);
    if (Module1::CalibrationSPL == 0.0f)
        Module1::CalibrationSPL = 80.0f;
    m_text1->setText(QString::fromLatin1(Zyl::NumberText(Module1::CalibrationSPL)));
}

void SLPCalibrationForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    // Only the two completion handlers this window starts are dispatched; any other handler value
    // is ignored.
    switch (handler) {
    case H::SPLWindowProc:
        SPLWindowProc();
        break;
    case H::CDSPLLevelProcessing:
        CDSPLLevelProcessing();
        break;
    default:
        break;
    }
}

void SLPCalibrationForm::audioRunFailed()
{
    // A failed run brings both buttons back and clears busy but leaves m_recorded as it was, so OK
    // still relies on the descriptor check.
    setButtons(true);
    m_busy.set(false);
}

void SLPCalibrationForm::setButtons(bool enabled)
{
    m_calibration->setEnabled(enabled);
    m_ok->setEnabled(enabled);
}

void SLPCalibrationForm::showCaption(bool repaint)
{
    // With repaint true the caption goes through SetSPLCalibratedCaption, otherwise through
    // SetSPLCalibrated; both get the current SPLCalibrated.
    if (RecPlayfrm* rec = acquisitionWindow()) {
        if (repaint)
            rec->SetSPLCalibratedCaption(Module1::SPLCalibrated);
        else
            rec->SetSPLCalibrated(Module1::SPLCalibrated);
    }
}

void SLPCalibrationForm::Calibration_Click()
{
    // A click while any recording or playback is busy does nothing.
    if (Module1::RecordBusy != 0 || Module1::PlayBusy != 0)
        return;
    if (Module1::NewMeasurementConfig.FromCD == 0) {
        StartSPLPlayRecord();
        return;
    }
    // The test CD plays the test track through the loudspeaker; the
    // calibration only records, and the calibration in force stays.
    m_busy.set(true);
    setButtons(false);
    // Cues the sweep track on the room route, then records 49152 frames at the current rate; the
    // run id is kept for OK's buffer check.
    Velk::CueTestCd(Velk::TestCdTrack::Sweep, Velk::TestCdRoute::Room);
    m_run = AudioModule::StartRecord(AudioModule::AudioClient::SLPCalibrationForm, ZylMixer::Soundcardused,
                                     Module1::SampleFrequency, 49152, AudioModule::Busy::Record);
}

void SLPCalibrationForm::StartSPLPlayRecord()
{
    // Order matters: the analysis is reset and the calibration ended before the caption is
    // refreshed, so the caption shows the ended state.
    if (RecPlayfrm* rec = acquisitionWindow())
        rec->ResetAnalyze();
    // A new calibration recording ends the one in force, in the template of
    // new measurements too.
    Zyl::EndSplCalibration();
    showCaption(false);
    m_busy.set(true);
    setButtons(false);
    // Plays ShortSignalCopy and ShortSignal for 49152 frames while recording; a run id of 0 means
    // the run did not start, and a notice is shown.
    m_run = AudioModule::StartPlayAndRecord(AudioModule::AudioClient::SLPCalibrationForm, ZylMixer::Soundcardused,
                                            Module1::SampleFrequency, Module1::ShortSignalCopy.data(),
                                            Module1::ShortSignal.data(), 49152, AudioModule::Busy::Both);
    if (m_run == 0)
        Zyl::ShowNotice(QStringLiteral("Error 3491"));
}

bool SLPCalibrationForm::ProcessSPLRecording()
{
    // m_recorded is set before the buttons come back, so an enabled OK always sees the recording;
    // an exception while drawing leaves m_recorded unchanged.
    try {
        DrawSPLTrace();
        m_recorded = 1;
        setButtons(true);
        m_busy.set(false);
        return true;
    } catch (const std::exception&) {
        m_busy.set(false);
        setButtons(true);
        Zyl::ShowNotice(QStringLiteral("Error 4521"));
        return false;
    }
}

void SLPCalibrationForm::DrawSPLTrace()
{
    m_picture->clear();
    // 999 points over 1000 units, point i showing frame 32*i (i=999 shows frame 31968); frames at
    // or past frameCount draw as 0.
    m_picture->setHorizontalUnits(1000);
    const int frames = AudioModule::RecordBufferDescriptor().frameCount;
    for (int i = 1; i <= 999; ++i) {
        const int k = 32 * i;
        m_picture->drawSample(i, k < frames ? Module1::MicRecordBuffer[static_cast<std::size_t>(k)] : 0.0f);
    }
}

void SLPCalibrationForm::SPLWindowProc()
{
    ProcessSPLRecording();
}

void SLPCalibrationForm::CDSPLLevelProcessing()
{
    // The caption is refreshed only after successful processing.
    if (!ProcessSPLRecording())
        return;
    showCaption(false);
}

void SLPCalibrationForm::OK_Click()
{
    float value = 0.0f;
    // value starts at 0 and numeric reports whether the text parsed.
    const bool numeric = Acquisition::ParseSplText(m_text1->text(), &value);
    // Only this window's own recording, still in the buffers, is stored.
    const auto& d = AudioModule::RecordBufferDescriptor();
    // m_run ties the buffer contents to the run this window started, so a later recording by
    // another client fails the check.
    const bool recorded = m_recorded == 1 && d.isFrom(AudioModule::AudioClient::SLPCalibrationForm, m_run);
    // The warnings depend on the parse result, on whether a matching recording exists and on
    // whether a calibration is already in force; an empty list means store.
    const QStringList warnings = Acquisition::SplStoreWarnings(numeric, recorded, Module1::SPLCalibrated == 1);
    if (warnings.isEmpty()) {
        // Stores from the whole recorded buffer with its frame count and rate and with the current
        // test-signal distribution.
        Acquisition::StoreSplCalibration(Module1::MicRecordBuffer.data(), d.frameCount, d.sampleRate,
                                         Module1::NewMeasurementConfig.TestSignalDistribution, value);
        showCaption(true);
        hide();
    }
    // Warnings appear only when nothing was stored, and the window then stays open.
    for (const QString& w : warnings)
        Zyl::ShowWarning(w);
    showCaption(true);
}

void SLPCalibrationForm::Reset_Click()
{
    // Reset also clears m_recorded, so OK afterwards needs a new recording.
    Zyl::EndSplCalibration();
    m_recorded = 0;
    showCaption(true);
}
