/*
 * Plays a sine tone of the typed frequency at the current sample rate, lasting the slider's whole
 * seconds (0 to 20). The slider sets NumSamples and the read-only time box. Play recomputes the
 * length, fills both ToneBuffers channels with the same samples and starts a play-only run.
 */
#include "acquisition/ui/ToneGenerator.h"

#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "mixer/MixerCore.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <cmath>

ToneGenerator::ToneGenerator(QWidget* parent) : ToolWindow(parent)
{
    setWindowTitle(QStringLiteral("Tone Generator"));
    auto* grid = new QGridLayout(this);
    // The defaults, 440 Hz and 10 s, match the slider's initial value of 10; the time box only
    // mirrors the slider.
    m_freq = new QLineEdit(QStringLiteral("440"), this);
    m_time = new QLineEdit(QStringLiteral("10"), this);
    m_time->setReadOnly(true);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, 20);
    m_slider->setValue(10);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_start = new QPushButton(QStringLiteral("Play"), this);
    m_start->setAutoDefault(false);
    grid->addWidget(new QLabel(QStringLiteral("Frequency"), this), 0, 0);
    grid->addWidget(m_freq, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Hz"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Time"), this), 1, 0);
    grid->addWidget(m_time, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("sec"), this), 1, 2);
    grid->addWidget(m_slider, 2, 0, 1, 3);
    grid->addWidget(m_start, 3, 0, 1, 3);
    connect(m_slider, &QSlider::valueChanged, this, [this] { Slider1_Change(); });
    connect(m_start, &QPushButton::clicked, this, [this] { start_Click(); });
}

void ToneGenerator::onLoad()
{
    // On load the length matches the slider's initial 10 seconds.
    NumSamples = Module1::SampleFrequency * 10;
    AudioModule::Hook(AudioModule::AudioClient::ToneGenerator, this);
}

void ToneGenerator::onUnload()
{
    AudioModule::Unhook(AudioModule::AudioClient::ToneGenerator, this);
}

// Playback needs no handler: the routing clears PlayBusy and releases it.
void ToneGenerator::runAudioHandler(AudioModule::AudioHandler) {}

void ToneGenerator::Slider1_Change()
{
    // Example: slider 5 at 48000 Hz gives 240000 samples.
    NumSamples = m_slider->value() * Module1::SampleFrequency;
    m_time->setText(QString::number(m_slider->value()));
}

void ToneGenerator::start_Click()
{
    if (Module1::PlayBusy != 0)
        return;
    // The length follows the rate in force now, not the one at load.
    NumSamples = m_slider->value() * Module1::SampleFrequency;
    if (NumSamples <= 0)
        return; // nothing to play, and no completion would clear PlayBusy
    // The audible range, which both rates carry below their Nyquist limit.
    const Module1::NumberBox box{
        .name = QStringLiteral("Frequency"), .min = 20.0, .max = 20000.0, .unit = QStringLiteral("Hz")};
    // Text that is not numeric or lies outside 20 to 20000 gives no value, and nothing plays.
    const std::optional<float> typed = Module1::ParseNumericInput(m_freq->text(), box);
    if (!typed)
        return;
    // w is radians per sample at the current rate; for example, 440 Hz at 44100 Hz advances fw by
    // about 0.0627 rad per sample.
    const float w = static_cast<float>(6.283185307 / Module1::SampleFrequency);
    const float fw = *typed * w;
    for (std::vector<std::int16_t>& b : ToneBuffers)
        b.assign(static_cast<std::size_t>(NumSamples) + 1, 0);
    for (std::int32_t i = 0; i <= NumSamples; ++i) {
        // The peak of 15000 stays below the int16 limit of 32767, so saturation never clips a
        // sample here.
        const std::int16_t v = Zyl::SaturateToInt16(15000.0 * std::sin(static_cast<double>(fw) * i));
        ToneBuffers[0][static_cast<std::size_t>(i)] = v;
        ToneBuffers[1][static_cast<std::size_t>(i)] = v;
    }
    // Both channels play identical buffers at the current rate.
    AudioModule::StartPlay(AudioModule::AudioClient::ToneGenerator, ZylMixer::Soundcardused, Module1::SampleFrequency,
                           ToneBuffers[0].data(), ToneBuffers[1].data(), NumSamples, AudioModule::Busy::Play);
}
