#pragma once
// The axis-limits dialog "Co-Ordinate Axis Limits" of the active graph
// window. Placeholder window: it opens and closes; the limit boxes come
// with the display subsystem.

#include "app/ToolWindow.h"

class CoOrdinates : public ToolWindow {
    Q_OBJECT
public:
    explicit CoOrdinates(QWidget* parent = nullptr);
};
