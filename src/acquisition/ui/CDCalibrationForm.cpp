/*
 * Guides the user through the two-step CD player / sound card calibration and loads or saves its
 * result. Record first captures five seconds of the pilot track and estimates its frequency. It
 * then captures the sweep or sequence track and, if level and pilot ratio pass, builds the
 * reference and puts it in force; Level Check records only to show the level. Each click sets
 * CDTestType and starts a recording, runAudioHandler dispatches the handler that follows, and that
 * handler gives the buttons back. PilotStepDone and ReferenceStepDone carry progress between
 * clicks.
 */
#include "acquisition/ui/CDCalibrationForm.h"

#include "acquisition/AcquisitionState.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "mixer/MixerCore.h"
#include "ui/Dialogs.h"
#include "ui/VolumeControl.h"
#include "platform/velk/VirtualCdPlayer.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Shown on load, on Level Check and on Reset; ShowCDCalibrationPrompt replaces it once a recording
// has been handled.
const QString kLevelPrompt = QStringLiteral("Play Sweep or MLS Signal track on CD. Use Level Check to set levels");

// Reads red from the low byte, green from the next and blue from the third: 0x0000FF gives
// "rgb(255, 0, 0)".
QString colourCss(std::int32_t bgr)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(bgr & 0xFF).arg((bgr >> 8) & 0xFF).arg((bgr >> 16) & 0xFF);
}

} // namespace

CDCalibrationForm::CDCalibrationForm(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("CD Player / Sound Card Calibration"));
    auto* layout = new QVBoxLayout(this);
    // Each button made here is non-auto-default and, when clicked, calls its member handler
    // through the pointer to member.
    auto button = [this](const QString& caption, const QString& tip, void (CDCalibrationForm::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    auto* top = new QHBoxLayout;
    m_level = button(QStringLiteral("Level Check"), QStringLiteral("Records the test track to check the input level"),
                     &CDCalibrationForm::Level_Click);
    m_record = button(QStringLiteral("Record"), QStringLiteral("Records the next calibration step"),
                      &CDCalibrationForm::Record_Click);
    m_mixer = button(QStringLiteral("Mixer"), QStringLiteral("Windows Mixer for sound card."),
                     &CDCalibrationForm::Mixer_Click);
    m_open = button(QStringLiteral("Open"), QStringLiteral("Open CD Player Calibration File"),
                    &CDCalibrationForm::Open_Click);
    m_save = button(QStringLiteral("Save"), QStringLiteral("Save CD Player Calibration File"),
                    &CDCalibrationForm::Save_Click);
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setAutoDefault(false);
    connect(m_help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(1040); });
    for (QPushButton* b : {m_level, m_record, m_mixer, m_open, m_save, m_help})
        top->addWidget(b);
    layout->addLayout(top);

    m_text2 = new QLineEdit(QStringLiteral("No File Loaded"), this);
    m_text2->setReadOnly(true);
    m_text2->setMinimumWidth(460);
    layout->addWidget(m_text2);

    m_picture = new TracePicture(this);
    m_picture->setMinimumSize(460, 140);
    layout->addWidget(m_picture);

    auto* row = new QHBoxLayout;
    m_head = new QLineEdit(this);
    m_head->setReadOnly(true);
    m_head->setMaximumWidth(70);
    QFont bold = m_head->font();
    bold.setBold(true);
    m_head->setFont(bold);
    m_headText = new QLabel(QStringLiteral("Rec Level"), this);
    m_headText->setFont(bold);
    m_text3 = new QLineEdit(this);
    m_text3->setReadOnly(true);
    m_text3->setMaximumWidth(130);
    m_ok = button(QStringLiteral("Done"), QString(), &CDCalibrationForm::OK_Click);
    m_reset = button(QStringLiteral("Reset"), QString(), &CDCalibrationForm::Reset_Click);
    row->addWidget(m_head);
    row->addWidget(new QLabel(QStringLiteral("dB"), this));
    row->addWidget(m_headText);
    row->addStretch();
    row->addWidget(m_text3);
    row->addWidget(m_ok);
    row->addWidget(m_reset);
    layout->addLayout(row);
}

// Every load starts again at the pilot step; CDCalibrationLoaded and the calibration in force are
// left as they are.
void CDCalibrationForm::onLoad()
{
    m_picture->setHorizontalUnits(1600);
    PilotStepDone = 0;
    ReferenceStepDone = 0;
    // Registers this window as the audio module's client for its recordings; onUnload removes it
    // again.
    AudioModule::Hook(AudioModule::AudioClient::CDCalibrationForm, this);
    m_text2->setText(kLevelPrompt);
}

void CDCalibrationForm::onUnload()
{
    m_busy.set(false);
    AudioModule::Unhook(AudioModule::AudioClient::CDCalibrationForm, this);
}

// Hands the audio module the current CDTestType: 1 after Level Check, 2 after Record.
AudioModule::AudioSelectors CDCalibrationForm::audioSelectors() const
{
    AudioModule::AudioSelectors s;
    s.CDTestType = CDTestType;
    return s;
}

void CDCalibrationForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    // Only the two calibration handlers are acted on; any other handler is ignored.
    switch (handler) {
    case H::CDCalibrationStartTest:
        CDCalibrationStartTest();
        break;
    case H::CDCalibrationLevelTest:
        CDCalibrationLevelTest();
        break;
    default:
        break;
    }
}

// When a recording fails to run, no handler follows, so the busy mark and the buttons are restored
// here instead.
void CDCalibrationForm::audioRunFailed()
{
    m_busy.set(false);
    setButtons(true);
}

void CDCalibrationForm::setButtons(bool enabled)
{
    m_level->setEnabled(enabled);
    m_record->setEnabled(enabled);
}

void CDCalibrationForm::Level_Click()
{
    // Nothing happens while another recording is running. The sweep track is recorded for 49152
    // frames, the same length as the reference step.
    if (Module1::RecordBusy != 0)
        return;
    setButtons(false);
    m_busy.set(true);
    CDTestType = 1;
    m_picture->clear();
    m_text2->setText(kLevelPrompt);
    Velk::CueTestCd(Velk::TestCdTrack::Sweep, Velk::TestCdRoute::Direct);
    if (AudioModule::StartRecord(AudioModule::AudioClient::CDCalibrationForm, ZylMixer::Soundcardused,
                                 Module1::SampleFrequency, 49152, AudioModule::Busy::Record) == 0)
        Zyl::ShowNotice(QStringLiteral("error 4298"));
}

void CDCalibrationForm::Record_Click()
{
    if (Module1::RecordBusy != 0)
        return;
    // Both steps done: nothing to record; the window stays usable.
    if (PilotStepDone == 1 && ReferenceStepDone == 1) {
        ShowCDCalibrationPrompt();
        return;
    }
    setButtons(false);
    m_picture->clear();
    m_busy.set(true);
    CDTestType = 2;
    // Calibration recordings are single-channel: TwoChannel is cleared in the configuration before
    // the step starts.
    Module1::NewMeasurementConfig.TwoChannel = 0;
    // PilotStepDone picks the step: the pilot track for 5 * SampleFrequency frames (220500 at
    // 44100 Hz), otherwise the sweep track for 49152 frames.
    const bool pilot = PilotStepDone == 0;
    Velk::CueTestCd(pilot ? Velk::TestCdTrack::Pilot : Velk::TestCdTrack::Sweep, Velk::TestCdRoute::Direct);
    AudioModule::StartRecord(AudioModule::AudioClient::CDCalibrationForm, ZylMixer::Soundcardused,
                             Module1::SampleFrequency, pilot ? 5 * Module1::SampleFrequency : 49152,
                             AudioModule::Busy::Record);
}

void CDCalibrationForm::CDCalibrationStartTest()
{
    m_busy.set(true);
    const auto& d = AudioModule::RecordBufferDescriptor();
    const float* rec = Module1::MicRecordBuffer.data();
    // Pilot step: the estimate is kept in m_pendingPilot for the reference step, and the step
    // counts as done whatever the level shows; CheckCDRecordLevel only updates the level display
    // here.
    if (PilotStepDone == 0) {
        m_pendingPilot = Acquisition::EstimatePilotFrequency(rec, d.frameCount, d.sampleRate);
        m_text3->setText(Acquisition::PilotRateText(m_pendingPilot, d.sampleRate));
        PilotStepDone = 1;
        CheckCDRecordLevel();
        drawTrace(100);
    } else if (ReferenceStepDone == 0) {
        // Reference step: it needs both an acceptable level and an acceptable pilot ratio; on
        // either failure ReferenceStepDone stays 0 and the next Record repeats this step with the
        // same pilot.
        if (CheckCDRecordLevel()) {
            if (Acquisition::PilotRatioAcceptable(m_pendingPilot)) {
                // The reference is built from this recording and the pilot of the first step, and
                // then becomes the calibration in force.
                Acquisition::PutCdCalibrationInForce(
                    Acquisition::BuildCdReference(rec, d.frameCount, m_pendingPilot, d.sampleRate));
                ReferenceStepDone = 1;
            } else {
                Zyl::ShowNotice(QStringLiteral(
                    "Excessive sample rate error. Cannot calibrate. Check connections. Reset Calibration Form"));
            }
        }
        drawTrace(1600);
    }
    // Busy mark, prompt and buttons are restored on every path, so the window stays usable after a
    // refusal.
    m_busy.set(false);
    ShowCDCalibrationPrompt();
    setButtons(true);
}

void CDCalibrationForm::CDCalibrationLevelTest()
{
    // The trace and prompt change only when the level is acceptable; the buttons come back either
    // way.
    if (CheckCDRecordLevel()) {
        drawTrace(1600);
        ShowCDCalibrationPrompt();
    }
    m_busy.set(false);
    setButtons(true);
}

// Always writes the box text and colour; the caption changes only when the verdict carries one, so
// an empty caption leaves the previous one showing. repaint draws the box at once.
bool CDCalibrationForm::CheckCDRecordLevel()
{
    const auto& d = AudioModule::RecordBufferDescriptor();
    const Acquisition::CdLevelVerdict v =
        Acquisition::CheckCdRecordLevel(Module1::MicRecordBuffer.data(), d.frameCount);
    m_head->setText(v.box);
    m_head->setStyleSheet(QStringLiteral("background-color: %1;").arg(colourCss(v.boxColour)));
    if (!v.caption.isEmpty()) {
        m_headText->setText(v.caption);
        m_headText->setStyleSheet(QStringLiteral("color: %1;").arg(colourCss(v.captionColour)));
    }
    m_head->repaint();
    return v.acceptable();
}

void CDCalibrationForm::drawTrace(int horizontalUnits)
{
    m_picture->clear();
    m_picture->setHorizontalUnits(horizontalUnits);
    // The trace's own scale, whatever the picture had before: the zero
    // line in the middle, full scale from edge to edge.
    m_picture->setVerticalUnits(65536);
    const int frames = AudioModule::RecordBufferDescriptor().frameCount;
    // Plots every 20th frame: points 1..1599 read frames 20..31980, so a 49152-frame recording
    // fills the trace, and frames past frameCount are drawn as 0.
    for (int i = 1; i <= 1599; ++i) {
        const int k = 20 * i;
        m_picture->drawSample(i, k < frames ? Module1::MicRecordBuffer[static_cast<std::size_t>(k)] : 0.0f);
    }
}

void CDCalibrationForm::ShowCDCalibrationPrompt()
{
    QString text;
    // Only 44100 and 48000 Hz lead on to the step prompts; any other rate asks for a rate first,
    // whatever the steps say.
    if (Module1::SampleFrequency != 44100 && Module1::SampleFrequency != 48000)
        text = QStringLiteral(" Choose Sample Rate from tools menu");
    else if (PilotStepDone == 0)
        text = QStringLiteral(" Play 19 KHz Tone track on CD. Record");
    else if (ReferenceStepDone == 0)
        text = QStringLiteral("Play Sweep or MLS Signal track on CD. Press Record");
    else
        text = QStringLiteral(" CD Player/ Sound Card calibration is complete ");
    m_text2->setText(text);
}

void CDCalibrationForm::Mixer_Click()
{
    Module1::OpenMixer();
}

void CDCalibrationForm::backToAcquisition()
{
    // The window is hidden, not closed; the acquisition window is shown only if it is already
    // loaded.
    hide();
    if (RecPlayfrm* rec = Zyl::ToolWindows().ifLoaded<RecPlayfrm>()) {
        rec->show();
        rec->raise();
    }
}

void CDCalibrationForm::OK_Click()
{
    // CDCalibrationLoaded is set only here, once both steps are done; otherwise a notice is shown
    // and the window stays.
    if (PilotStepDone == 1 && ReferenceStepDone == 1) {
        Module1::CDCalibrationLoaded = 1;
        Zyl::ShowNotice(QStringLiteral("Calibration completed"));
        backToAcquisition();
    } else {
        Zyl::ShowNotice(QStringLiteral("CD Calibration is not complete. Press reset, or close window"));
    }
}

void CDCalibrationForm::Reset_Click()
{
    // Clears the loaded flag, both steps and the pending pilot; the calibration put in force
    // earlier is not changed here, and the buttons keep their state.
    Module1::CDCalibrationLoaded = 0;
    PilotStepDone = 0;
    ReferenceStepDone = 0;
    m_pendingPilot = 0.0f;
    m_text2->setText(kLevelPrompt);
}

void CDCalibrationForm::Open_Click()
{
    const QString path = Zyl::AskOpenFileName(this, QStringLiteral("Open CD Player Calibration File"), QString(),
                                              QStringLiteral("cds files (*.cds)"));
    if (path.isEmpty())
        return;
    Acquisition::CdCalibration c;
    QString cause;
    const Acquisition::CdsReadResult r = Acquisition::ReadCdsFile(path, c, &cause);
    // On a refusal the warning carries the cause, and neither the calibration in force nor the
    // steps change.
    if (r != Acquisition::CdsReadResult::Ok) {
        Zyl::ShowWarning(Acquisition::CdsRefusalMessage(r, path), cause);
        return;
    }
    Acquisition::PutCdCalibrationInForce(c);
    // A loaded file counts as both steps done, so Record then only shows the completion prompt.
    PilotStepDone = 1;
    ReferenceStepDone = 1;
    setWindowTitle(path);
    m_text2->setText(QStringLiteral("CD Calibration file is loaded "));
    backToAcquisition();
}

void CDCalibrationForm::Save_Click()
{
    // The program asks its own overwrite question.
    const QString path =
        Zyl::AskSaveFileName(this, QStringLiteral("Save *.cds File"), QString(), QStringLiteral("zyl files (*.cds)"));
    if (path.isEmpty())
        return;
    // Any answer but Yes leaves the existing file untouched.
    if (QFileInfo::exists(path) &&
        Zyl::AskWarning(path + QStringLiteral(" Already Exists, Overwrite ?")) != Zyl::MsgAnswer::Yes)
        return;
    QString error;
    // Saves whatever calibration is currently in force, however it got there.
    if (!Acquisition::WriteCdsFile(path, Acquisition::CurrentCdCalibration(), &error)) {
        Zyl::ShowWarning(QStringLiteral("%1 could not be saved: %2").arg(path, error));
        return;
    }
    // The title shows the file path only after a successful write.
    setWindowTitle(path);
}

void CDCalibrationForm::closeEvent(QCloseEvent* event)
{
    // Completeness is read before leaving; when the calibration is incomplete, the acquisition
    // window's test-CD box is also reset, if that window is loaded.
    const bool complete = PilotStepDone == 1 && ReferenceStepDone == 1;
    backToAcquisition();
    if (!complete)
        if (RecPlayfrm* rec = Zyl::ToolWindows().ifLoaded<RecPlayfrm>())
            rec->ResetTestCDBox();
    ToolWindow::closeEvent(event);
}
