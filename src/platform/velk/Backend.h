#pragma once
// Inside the audio library: what a back end does for the run engine in
// Velk.cpp. The engine keeps the prepared halves, their buffers and the run
// state; a back end checks a preparation against its devices, moves the
// samples while a run is live and reports the end of each half.

#include "platform/velk/Velk.h"

#include <functional>
#include <memory>

namespace Velk {

enum class Half { Play, Record };

// Everything a back end needs to start one run. Buffers belong to the
// engine and stay valid and untouched until stop() has returned.
struct RunSpec {
    int device = -1;
    int sampleRate = 48000;
    bool play = false;
    const std::int16_t* firstChannel = nullptr;  // output channel 1 (right)
    const std::int16_t* secondChannel = nullptr; // output channel 2 (left)
    int playCount = 0;
    bool record = false;
    float* channel2Reference = nullptr;  // left input
    float* channel1Microphone = nullptr; // right input
    int recordCount = 0;
};

// Reports the end of one half of the run. May be called from any thread
// (PortAudio's callback thread included), at most once per half; the
// engine posts it on to the UI thread.
using HalfDone = std::function<void(Half)>;

class Backend {
public:
    virtual ~Backend() = default;
    virtual BackendKind kind() const = 0;
    virtual std::vector<DeviceInfo> devices() = 0;

    // Preparation checks: can this device take two 16-bit channels at this
    // rate in the given direction?
    virtual Status checkOutput(int device, int sampleRate, int count) = 0;
    virtual Status checkInput(int device, int sampleRate, int count) = 0;

    // Starts the run; must not call done() before returning (completions
    // are never delivered inside a start call), though it may arrange for
    // it to be called at any time afterwards.
    virtual Status start(const RunSpec& run, HalfDone done, RunReport& report) = 0;

    // Releases the device. Afterwards done() is not called again for the
    // run, and the run's buffers are no longer touched.
    virtual void stop() = 0;
};

std::unique_ptr<Backend> MakeVirtualRoomBackend();

// Starts PortAudio. On failure returns nullptr and the reason in status.
std::unique_ptr<Backend> MakePortAudioBackend(Status& status);

// The choice made on first use: ZYL_AUDIO=virtual and =portaudio force a
// back end (case ignored); otherwise the card when PortAudio has a usable
// device, the virtual room when not.
BackendKind ChooseBackendKind(const QString& zylAudio, bool portAudioUsable);

} // namespace Velk
