#include "acquisition/ui/SeqForm.h"

SeqForm::SeqForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Sequential Measurement"), QStringLiteral("Sequential Measurement"), 540);
}

void SeqForm::onLoad()
{
    AudioModule::Hook(AudioModule::AudioClient::SeqForm, this);
}

void SeqForm::onUnload()
{
    AudioModule::Unhook(AudioModule::AudioClient::SeqForm, this);
}

AudioModule::AudioSelectors SeqForm::audioSelectors() const
{
    AudioModule::AudioSelectors s;
    s.SequentialFullDuplex = SequentialFullDuplex;
    return s;
}

void SeqForm::runAudioHandler(AudioModule::AudioHandler handler)
{
    using H = AudioModule::AudioHandler;
    switch (handler) {
    case H::OneShotWinProc:
        OneShotWinProc();
        break;
    case H::CDSequentialOneShot:
        CDSequentialOneShot();
        break;
    default:
        break;
    }
}
