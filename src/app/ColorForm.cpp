/*
 * Builds the Colours placeholder window, with no controls of its own.
 */
#include "app/ColorForm.h"

ColorForm::ColorForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Colours"), QStringLiteral("Colours"), 0);
}
