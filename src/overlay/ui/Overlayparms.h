#pragma once
// Browses, retitles, shifts and deletes the curves of the active overlay window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "ui/ToolWindow.h"

class Overlayparms : public ToolWindow {
    Q_OBJECT
public:
    explicit Overlayparms(QWidget* parent = nullptr);
};
