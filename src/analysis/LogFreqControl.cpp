/*
 * Constructs the fractional-octave response control as a titled placeholder tool window.
 */
#include "analysis/LogFreqControl.h"

LogFreqControl::LogFreqControl(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Fractional Octave Response Control"), QStringLiteral("Fractional Octave Response Control"), 460);
}
