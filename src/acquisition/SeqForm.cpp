/*
 * Sets up the sequential measurement window as a placeholder with help context 540.
 */
#include "acquisition/SeqForm.h"

SeqForm::SeqForm(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Sequential Measurement"), QStringLiteral("Sequential Measurement"), 540);
}
