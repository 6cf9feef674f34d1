/*
 * Constructs the energy-time curve control as a titled placeholder tool window.
 */
#include "analysis/ETC.h"

ETC::ETC(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Energy Time Curve Control"), QStringLiteral("Energy Time Curve Control"), 500);
}
