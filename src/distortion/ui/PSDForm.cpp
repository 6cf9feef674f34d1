/*
 * Records background noise on both inputs and turns it into the distribution table that shapes the
 * noise-shaped test signal. Record_Click starts a 393216-sample recording through the audio module
 * and keeps its run id. The routing then calls runAudioHandler with CalculatePSD, which stops the
 * progress timer and enables Create. Create_Click checks that the shared record buffer is this
 * run's recording and sums the two channels' spectra into DistributionTable. It then has the
 * signals built through the installed hook, or directly, and hides on success; a close instead
 * runs the reset hook.
 */
#include "distortion/ui/PSDForm.h"

#include "acquisition/TestSignals.h"
#include "document/ContextIDs.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "mixer/MixerCore.h"
#include "platform/velk/PowerSpectralDensity.h"

#include <QApplication>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kHelpContext = 1070;
// At 48000 Hz this is 393216 / 48000 = 8.19 s of noise.
constexpr int kNoiseSamples = 393216;
// With the 100 ms timer the bar fills after 80 ticks, 8 s, close to the length of a 48 kHz
// recording.
constexpr int kBarEnd = 80;
const QString kCreateFailed = QStringLiteral("Error: 2386 Plaese Repeat PSD Measurement");

} // namespace

PSDForm::PSDForm(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("PSD Test Signal Optimization"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    // A fixed border: the window takes the size its controls ask for, and
    // the window manager offers neither resizing nor maximising.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    m_record = new QPushButton(QStringLiteral("Record"), this);
    m_record->setObjectName(QStringLiteral("Record"));
    m_create = new QPushButton(QStringLiteral("Create"), this);
    m_create->setObjectName(QStringLiteral("Create"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Concel"));
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("Help"));
    // Off, so that Enter does not press whichever button has focus.
    for (QPushButton* b : {m_record, m_create, m_cancel, help})
        b->setAutoDefault(false);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(260);
    m_text->setAutoFillBackground(true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, kBarEnd);
    m_bar->setTextVisible(false);
    m_timer.setInterval(100);

    grid->addWidget(new QLabel(QStringLiteral("Step 1: Record test environment noise"), this), 0, 0);
    grid->addWidget(m_record, 0, 1);
    grid->addWidget(m_text, 1, 0);
    grid->addWidget(m_bar, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Step 2: Create new optimized test signal "), this), 3, 0);
    grid->addWidget(m_create, 3, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(help);
    row->addWidget(m_cancel);
    grid->addLayout(row, 4, 0, 1, 2);

    connect(m_record, &QPushButton::clicked, this, [this] { Record_Click(); });
    connect(m_create, &QPushButton::clicked, this, [this] { Create_Click(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Concel_Click(); });
    connect(help, &QPushButton::clicked, this, [] { ContextIDs::ShowHelpContext(kHelpContext); });
    // The bar stops at kBarEnd, so a longer recording leaves it full instead of going past its
    // range.
    m_timer.onTimeout([this] {
        if (m_bar->value() < kBarEnd)
            m_bar->setValue(m_bar->value() + 1);
    });
    // The window starts in the same reset state that each openForShaping gives it.
    FormSetUp();
}

void PSDForm::onLoad()
{
    AudioModule::Hook(AudioModule::AudioClient::PSDForm, this);
}

void PSDForm::onUnload()
{
    m_timer.stop();
    AudioModule::Unhook(AudioModule::AudioClient::PSDForm, this);
}

void PSDForm::setStatus(const QString& text, int r, int g, int b)
{
    m_text->setText(text);
    m_text->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);").arg(r).arg(g).arg(b));
}

void PSDForm::openForShaping(std::function<void()> resetToLast, std::function<bool()> prepare,
                             std::function<void()> hidden)
{
    resetToLastTypeFromCustom = std::move(resetToLast);
    prepareTestSignals = std::move(prepare);
    // Drops the previous opener's hook, so repeated opens never stack handlers on windowHidden.
    disconnect(m_hiddenHook);
    if (hidden)
        m_hiddenHook = connect(this, &PSDForm::windowHidden, this, std::move(hidden));
    FormSetUp();
    show();
    raise();
}

void PSDForm::FormSetUp()
{
    m_create->setEnabled(false);
    setStatus(QStringLiteral("Not Recording"), 200, 200, 200);
    m_bar->setValue(0);
    m_timer.stop();
}

void PSDForm::Record_Click()
{
    // A busy device makes Record do nothing, with no message.
    if (Module1::RecordBusy != 0 || Module1::PlayBusy != 0)
        return;
    m_timer.start();
    setStatus(QStringLiteral("Recording environment noise"), 0, 200, 0);
    // The run id lets Create tell this window's recording apart from any other in the shared
    // buffers.
    m_run = AudioModule::StartRecord(AudioModule::AudioClient::PSDForm, ZylMixer::Soundcardused,
                                     Module1::SampleFrequency, kNoiseSamples, AudioModule::Busy::Record);
}

// Only the timer, bar and status are reset; Create keeps whatever state it had.
void PSDForm::audioRunFailed()
{
    m_timer.stop();
    m_bar->setValue(0);
    setStatus(QStringLiteral("Not Recording"), 200, 200, 200);
}

void PSDForm::CalculatePSD()
{
    m_timer.stop();
    m_bar->setValue(0);
    setStatus(QStringLiteral("Done: Click 'Create' to continue"), 200, 200, 200);
    // Create is enabled only here, after a completed recording.
    m_create->setEnabled(true);
}

void PSDForm::Create_Click()
{
    // Only this window's own recording, at the rate the signals will be
    // built for: the shared buffers may hold anyone's.
    const AudioModule::RecordingDescriptor& d = AudioModule::RecordBufferDescriptor();
    if (!d.isFrom(AudioModule::AudioClient::PSDForm, m_run) || d.sampleRate != Module1::SampleFrequency ||
        d.frameCount != kNoiseSamples) {
        // A failed check disables Create, so a new Record is needed before trying again.
        Zyl::ShowNotice(kCreateFailed);
        m_create->setEnabled(false);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        std::vector<float> b(kNoiseSamples + 1), a(kNoiseSamples + 1);
        Velk::PowerSpectralDensity(Module1::ReferenceRecordBuffer.data(), kNoiseSamples, b.data(), 14, 200);
        Velk::PowerSpectralDensity(Module1::MicRecordBuffer.data(), kNoiseSamples, a.data(), 14, 200);
        // Reads b[i] and a[i] up to DistributionTableBound inclusive, so that bound must stay
        // below kNoiseSamples + 1.
        for (int i = 0; i <= Module1::DistributionTableBound; ++i) {
            // Adds the channels as powers, not as dB. For example, both at -60 dB gives 2e-6,
            // which is stored as -57.0 dB.
            const double sum = std::pow(10.0, b[static_cast<std::size_t>(i)] / 10.0) +
                               std::pow(10.0, a[static_cast<std::size_t>(i)] / 10.0);
            // Both channels sit at their floor at worst, so the sum is > 0.
            Module1::DistributionTable[static_cast<std::size_t>(i)] = static_cast<float>(10.0 * std::log10(sum));
        }
    }
    // The kind is set before building, so both the hook and the direct build produce the
    // noise-shaped signal.
    Module1::NewMeasurementConfig.TestSignalDistribution = Zyl::NoiseShapedSweep;
    QApplication::restoreOverrideCursor();
    bool built = false;
    if (prepareTestSignals) {
        built = prepareTestSignals();
    } else {
        const Zyl::TestSignalResult r = Zyl::BuildTestSignals(Module1::SampleFrequency, Zyl::NoiseShapedSweep);
        // Any outcome other than Refused counts as built.
        built = r.outcome != Zyl::TestSignalOutcome::Refused;
    }
    if (!built) {
        Zyl::ShowNotice(kCreateFailed);
        m_create->setEnabled(false);
        return;
    }
    // Hiding rather than closing skips closeEvent's reset, so the noise-shaped kind stays
    // selected; hideEvent still emits windowHidden.
    hide();
}

void PSDForm::Concel_Click()
{
    close();
}

void PSDForm::closeEvent(QCloseEvent* event)
{
    // Runs on Cancel, Escape or a close by the frame, putting back the kind chosen before.
    if (resetToLastTypeFromCustom)
        resetToLastTypeFromCustom();
    ToolWindow::closeEvent(event);
}

void PSDForm::hideEvent(QHideEvent* event)
{
    ToolWindow::hideEvent(event);
    // A minimised frame hides it too, but the user is not done with it then.
    if (!event->spontaneous())
        emit windowHidden();
}

void PSDForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    // Only the CalculatePSD completion is acted on; any other handler is ignored.
    switch (handler) {
    case H::CalculatePSD:
        CalculatePSD();
        break;
    default:
        break;
    }
}
