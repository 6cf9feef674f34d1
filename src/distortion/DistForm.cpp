/*
 * The whole window comes from ToolWindow's buildPlaceholder, given one text twice and a number.
 */
#include "distortion/DistForm.h"

DistForm::DistForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Distortion Measurement"), QStringLiteral("Distortion Measurement"), 1110);
}
