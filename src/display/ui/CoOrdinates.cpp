#include "display/ui/CoOrdinates.h"

CoOrdinates::CoOrdinates(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Co-Ordinate Axis Limits"), QStringLiteral("Co-Ordinate Axis Limits"), 0);
}
