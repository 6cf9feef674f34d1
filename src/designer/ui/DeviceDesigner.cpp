#include "designer/ui/DeviceDesigner.h"

DeviceDesigner::DeviceDesigner(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Device Designer"), QStringLiteral("Device Designer"), 940);
}
