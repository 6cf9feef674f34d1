/*
 * Constructs the reverberation time control as a titled placeholder tool window.
 */
#include "analysis/RT60Control.h"

RT60Control::RT60Control(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Reverberation Time Control"), QStringLiteral("Reverberation Time Control"), 730);
}
