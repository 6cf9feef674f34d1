#pragma once
// Exports the curves of the shown view (ExportCurves) to a text file.
// Placeholder window: it opens, closes and shows its help; its controls
// and actions come with its own subsystem.

#include "app/ToolWindow.h"

class DataExport : public ToolWindow {
    Q_OBJECT
public:
    explicit DataExport(QWidget* parent = nullptr);
};
