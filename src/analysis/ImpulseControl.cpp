#include "analysis/ImpulseControl.h"

ImpulseControl::ImpulseControl(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Impulse Response Control"), QStringLiteral("Impulse Response Control"), 420);
}
