#pragma once
// Progress window of the test-signal preparation. It unloads itself after
// every preparation, so each use through the registry creates it afresh.
// The building itself is the plain builder of acquisition/TestSignals.h;
// this window shows its progress and ends the SPL calibration when the
// signals change.

#include "ui/ToolWindow.h"

#include <cstdint>
#include <functional>

class QProgressBar;

class TestSignalProgress : public ToolWindow {
    Q_OBJECT
public:
    explicit TestSignalProgress(QWidget* parent = nullptr);

    // Makes sure the play buffers hold test signals of kind `distribution`
    // (0 MLS, 1 sweep, 2 noise-shaped sweep) at `sampleFrequency` Hz,
    // rebuilding only when what is built differs; then closes this window.
    // Returns false when the kind or rate was refused (the reason has been
    // shown and nothing changed), so the caller abandons what it started.
    bool PrepareTestSignals(std::int32_t sampleFrequency, std::int32_t distribution);

    QProgressBar* ProgressBar1() const { return m_progress; }

    // Called with the new SPL state (0) when a rebuild ends the SPL
    // calibration, so the acquisition window can show "SPL Not Calibrated".
    static inline std::function<void(std::int32_t)> splCaptionChanged;

private:
    QProgressBar* m_progress;
};
