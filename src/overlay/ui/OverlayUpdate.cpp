#include "overlay/ui/OverlayUpdate.h"

OverlayUpdate::OverlayUpdate(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Overlay Measurement"), QStringLiteral("Overlay Measurement"), 1150);
}

void OverlayUpdate::onLoad()
{
    AudioModule::Hook(AudioModule::AudioClient::OverlayUpdate, this);
}

void OverlayUpdate::onUnload()
{
    AudioModule::Unhook(AudioModule::AudioClient::OverlayUpdate, this);
}

void OverlayUpdate::runAudioHandler(AudioModule::AudioHandler handler)
{
    if (handler == AudioModule::AudioHandler::ProcessRecIn)
        ProcessRecIn();
}
