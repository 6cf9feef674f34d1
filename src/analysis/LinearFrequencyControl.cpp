#include "analysis/LinearFrequencyControl.h"

LinearFrequencyControl::LinearFrequencyControl(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Linear Frequency Response Control"), QStringLiteral("Linear Frequency Response Control"), 430);
}
