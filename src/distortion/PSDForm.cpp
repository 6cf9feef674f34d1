/*
 * The whole window comes from ToolWindow's buildPlaceholder, given one text twice and a number.
 */
#include "distortion/PSDForm.h"

PSDForm::PSDForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Noise Shaped Test Signal"), QStringLiteral("Noise Shaped Test Signal"), 1070);
}
