/*
 * Builds the fixed-size Sound Card Buffering placeholder dialog and, when it unloads, saves the
 * sample-rate settings.
 */
#include "app/BufferSetting.h"

#include "document/Module1Services.h"

BufferSetting::BufferSetting(QWidget* parent) : ToolWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    buildPlaceholder(QStringLiteral("Sound Card Buffering"), QStringLiteral("Sound Card Buffering"), 950);
    resize(195, 202);
}

void BufferSetting::onUnload()
{
    Module1::SaveSampleRateSettings();
}
