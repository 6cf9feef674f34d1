#include "distortion/ui/DistForm.h"

DistForm::DistForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Distortion Measurement"), QStringLiteral("Distortion Measurement"), 1110);
}

void DistForm::onLoad()
{
    AudioModule::Hook(AudioModule::AudioClient::DistForm, this);
}

void DistForm::onUnload()
{
    AudioModule::Unhook(AudioModule::AudioClient::DistForm, this);
}

AudioModule::AudioSelectors DistForm::audioSelectors() const
{
    AudioModule::AudioSelectors s;
    s.TestType = TestType;
    return s;
}

void DistForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    switch (handler) {
    case H::ProcessNoise:
        ProcessNoise();
        break;
    case H::ProcessDistortionData:
        ProcessDistortionData();
        break;
    default:
        break;
    }
}
