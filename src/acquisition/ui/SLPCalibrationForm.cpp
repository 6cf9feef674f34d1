#include "acquisition/ui/SLPCalibrationForm.h"

SLPCalibrationForm::SLPCalibrationForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("SPL Calibration"), QStringLiteral("SPL Calibration"), 970);
}

void SLPCalibrationForm::onLoad()
{
    AudioModule::Hook(AudioModule::AudioClient::SLPCalibrationForm, this);
}

void SLPCalibrationForm::onUnload()
{
    AudioModule::Unhook(AudioModule::AudioClient::SLPCalibrationForm, this);
}

void SLPCalibrationForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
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
