/*
 * Constructs the low-frequency response control as a titled placeholder tool window.
 */
#include "analysis/LowFrequencyControl.h"

LowFrequencyControl::LowFrequencyControl(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Low Frequency Response Control"), QStringLiteral("Low Frequency Response Control"), 440);
}
