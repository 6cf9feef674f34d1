#include "display/ui/TDLFForm.h"

TDLFForm::TDLFForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Low Frequency Waterfall"), QStringLiteral("Low Frequency Waterfall"), 1000);
}
