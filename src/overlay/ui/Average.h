#pragma once
// Frequency-domain averaging of measurement files into a new measurement
// window. Placeholder window: it opens, closes, resets and shows its help.

#include "ui/ToolWindow.h"

class Average : public ToolWindow {
    Q_OBJECT
public:
    explicit Average(QWidget* parent = nullptr);

    void onLoad() override { InitializeAverageVariables(); }
    // Resets the averaging: no files, aperture 30 ms.
    void InitializeAverageVariables();

    int fileCount() const { return m_fileCount; }
    float aperture() const { return m_apertureMs; }

private:
    int m_fileCount = 0;
    float m_apertureMs = 30.0f;
};
