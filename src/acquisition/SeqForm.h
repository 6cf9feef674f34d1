#pragma once
// Sequential one-shot measurements on the active measurement window.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class SeqForm : public ToolWindow {
    Q_OBJECT
public:
    explicit SeqForm(QWidget* parent = nullptr);
};
