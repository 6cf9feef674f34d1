/*
 * Builds the overlay measurement window as a placeholder tool window.
 */
#include "overlay/OverlayUpdate.h"

OverlayUpdate::OverlayUpdate(QWidget* parent) : ToolWindow(parent)
{
    buildPlaceholder(QStringLiteral("Overlay Measurement"), QStringLiteral("Overlay Measurement"), 1150);
}
