#include "display/ui/TDCSDForm.h"

TDCSDForm::TDCSDForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Cumulative Decay Waterfall"), QStringLiteral("Cumulative Decay Waterfall"), 1000);
}
