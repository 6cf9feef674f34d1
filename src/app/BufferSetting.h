#pragma once
// The sample-rate and buffer dialog "Sound Card Buffering". Placeholder
// window: it opens, closes, shows its help and, whenever it is closed for
// good (by its frame or at shutdown), writes the sample-rate file from
// SampleFrequency and BufferSize.

#include "app/ToolWindow.h"

class BufferSetting : public ToolWindow {
    Q_OBJECT
public:
    explicit BufferSetting(QWidget* parent = nullptr);

    void onUnload() override;
};
