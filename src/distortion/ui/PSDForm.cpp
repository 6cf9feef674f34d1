#include "distortion/ui/PSDForm.h"

PSDForm::PSDForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Noise Shaped Test Signal"), QStringLiteral("Noise Shaped Test Signal"), 1070);
}

void PSDForm::onLoad()
{
    AudioModule::Hook(AudioModule::AudioClient::PSDForm, this);
}

void PSDForm::onUnload()
{
    AudioModule::Unhook(AudioModule::AudioClient::PSDForm, this);
}

void PSDForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    switch (handler) {
    case H::CalculatePSD:
        CalculatePSD();
        break;
    default:
        break;
    }
}
