/*
 * Sets up the SPL calibration window as a placeholder with help context 970.
 */
#include "acquisition/SLPCalibrationForm.h"

SLPCalibrationForm::SLPCalibrationForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("SPL Calibration"), QStringLiteral("SPL Calibration"), 970);
}
