#include "acquisition/ui/ToneGenerator.h"

ToneGenerator::ToneGenerator(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Tone Generator"), QStringLiteral("Tone Generator"), 0);
}

void ToneGenerator::onLoad()
{
    AudioModule::Hook(AudioModule::AudioClient::ToneGenerator, this);
}

void ToneGenerator::onUnload()
{
    AudioModule::Unhook(AudioModule::AudioClient::ToneGenerator, this);
}

// Playback needs no handler: the routing clears PlayBusy and releases it.
void ToneGenerator::runAudioHandler(AudioModule::AudioHandler)
{
}
