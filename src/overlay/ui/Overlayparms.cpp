#include "overlay/ui/Overlayparms.h"

Overlayparms::Overlayparms(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Overlay Curves"), QStringLiteral("Overlay Curves"), 980);
}
