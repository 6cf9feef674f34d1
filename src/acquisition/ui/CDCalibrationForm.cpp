#include "acquisition/ui/CDCalibrationForm.h"

CDCalibrationForm::CDCalibrationForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Test CD Calibration"), QStringLiteral("Test CD Calibration"), 1040);
}

void CDCalibrationForm::onLoad()
{
    AudioModule::Hook(AudioModule::AudioClient::CDCalibrationForm, this);
}

void CDCalibrationForm::onUnload()
{
    AudioModule::Unhook(AudioModule::AudioClient::CDCalibrationForm, this);
}

AudioModule::AudioSelectors CDCalibrationForm::audioSelectors() const
{
    AudioModule::AudioSelectors s;
    s.CDTestType = CDTestType;
    return s;
}

void CDCalibrationForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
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
