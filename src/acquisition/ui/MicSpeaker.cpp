#include "acquisition/ui/MicSpeaker.h"

#include "document/Module1Services.h"
#include "document/Module1State.h"

MicSpeaker::MicSpeaker(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(CaptionFor(Module1::ActiveWindowCaption), QStringLiteral("Mic/Loudspeaker Distance"), 530);
}

QString MicSpeaker::CaptionFor(const QString& activeWindowCaption)
{
    return modGetFNam::GetFileName(activeWindowCaption) + QStringLiteral(" ")
        + QStringLiteral("Mic/Loudspeaker Distance  ");
}

void MicSpeaker::showEvent(QShowEvent* event)
{
    // The window it shows may have changed since it was last visible.
    setWindowTitle(CaptionFor(Module1::ActiveWindowCaption));
    ToolWindow::showEvent(event);
}
