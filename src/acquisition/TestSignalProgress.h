#pragma once
// Progress window of the test-signal preparation. It unloads itself after
// every preparation, so each use creates it afresh.
// Placeholder window: the builder of the play buffers comes with the
// acquisition subsystem; until then a preparation builds nothing and
// BuiltTestSignalType keeps saying which kind the buffers hold.

#include "app/ToolWindow.h"

#include <cstdint>

class TestSignalProgress : public ToolWindow {
    Q_OBJECT
public:
    explicit TestSignalProgress(QWidget* parent = nullptr);

    // Makes sure the play buffers hold test signals of kind `distribution`
    // (0 MLS, 1 sweep, 2 noise-shaped sweep) at `sampleFrequency` Hz,
    // rebuilding only when the kind differs from BuiltTestSignalType; then
    // closes this window. Returns when the buffers are ready.
    void PrepareTestSignals(std::int32_t sampleFrequency, std::int32_t distribution);
};
