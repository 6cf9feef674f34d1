#include "analysis/PhaseControl.h"

PhaseControl::PhaseControl(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Phase Response Control"), QStringLiteral("Phase Response Control"), 470);
}
