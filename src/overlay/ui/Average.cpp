#include "overlay/ui/Average.h"

#include <QApplication>

Average::Average(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Average"), QStringLiteral("Frequency Domain Average"), 1010);
}

void Average::InitializeAverageVariables()
{
    QApplication::restoreOverrideCursor();
    m_fileCount = 0;
    m_apertureMs = 30.0f;
}
