#pragma once
// "Tone Generator": plays a sine of the typed frequency on both outputs
// for the slider's seconds, at the rate in force when Play is pressed.
// Play only; PlayBusy is its only guard. Slider 0 or a click during
// playback play nothing and say nothing; a frequency that is not a number
// from 20 to 20000 Hz plays nothing and says so.
// Modal. User-interface thread only.

#include "acquisition/AudioModule.h"
#include "ui/ToolWindow.h"

#include <cstdint>
#include <vector>

class QLineEdit;
class QSlider;

class ToneGenerator : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit ToneGenerator(QWidget* parent = nullptr);

    // Hooks / unhooks the window's audio completions.
    void onLoad() override;
    void onUnload() override;
    void runAudioHandler(AudioModule::AudioHandler handler) override;

    void start_Click();
    void Slider1_Change();

    // Tone length in samples, the slider's seconds at the rate of the last
    // Play (or of the load).
    std::int32_t NumSamples = 0;
    // The two tone buffers, elements 0..NumSamples.
    std::vector<std::int16_t> ToneBuffers[2];

    QLineEdit* frequencyBox() const { return m_freq; }
    QLineEdit* timeBox() const { return m_time; }
    QSlider* slider() const { return m_slider; }
    QPushButton* playButton() const { return m_start; }

private:
    QLineEdit* m_freq = nullptr;
    QLineEdit* m_time = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_start = nullptr;
};
