/*
 * Gives the Test CD Calibration tool window its placeholder content.
 */
#include "acquisition/CDCalibrationForm.h"

CDCalibrationForm::CDCalibrationForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Test CD Calibration"), QStringLiteral("Test CD Calibration"), 1040);
}
