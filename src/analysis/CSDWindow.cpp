/*
 * Constructs the cumulative spectral decay control as a titled placeholder tool window.
 */
#include "analysis/CSDWindow.h"

CSDWindow::CSDWindow(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Cumulative Spectral Decay Control"), QStringLiteral("Cumulative Spectral Decay Control"), 480);
}
