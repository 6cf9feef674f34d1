#include "display/ui/DataExport.h"

DataExport::DataExport(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Export Data"), QStringLiteral("Export Data"), 520);
}
