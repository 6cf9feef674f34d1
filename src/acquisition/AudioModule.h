#pragma once
// The audio engine of the program: it starts every play and record run,
// receives every completion of the audio library and routes it to the
// window that is waiting for it (the table in AudioRouting.h).
//
// Ownership. The engine, not the window, owns a run from its start to its
// last completion. A completion always clears the busy flags its client's
// row clears and releases the finished half, then calls the window's
// handler if the window is still hooked; a window that closed during its
// run is never created again for a late completion. A run whose
// completions do not come within its length plus the watchdog margin is
// stopped, its flags cleared, and the user told; nothing is analysed.
//
// Windows. Each of the nine routed windows hooks itself in its load
// handler (Hook) and unhooks in its unload handler; handlers are called
// through AudioClientWindow. Selector state (which handler) is read from
// the window at each completion.
//
// Threading: everything here runs on the user-interface thread, except
// PostMixerMessage, which any thread may call. Completions arrive as
// queued calls and never inside a start, so a handler may start the next
// run.

#include "acquisition/AudioRouting.h"

#include <QString>

#include <cstdint>
#include <vector>

class QObject;

namespace Module1 {

// The recording buffers, elements 0..RecordBufferBound: the last recording
// the routing fetched, in 16-bit sample units. MicRecordBuffer holds input
// channel 1 (right, microphone), ReferenceRecordBuffer channel 2 (left,
// loop-back reference). A fetch overwrites the recorded count; the rest
// keeps older values. AudioModule::RecordBufferDescriptor() says whose
// run they hold.
inline constexpr int RecordBufferBound = 393216;
extern std::vector<float> MicRecordBuffer;
extern std::vector<float> ReferenceRecordBuffer;

// 1 from the start of a recording / playback until its completion has been
// routed (0 or 1). Starts that must not overlap a run test them.
extern std::int32_t RecordBusy;
extern std::int32_t PlayBusy;
// What the acquisition window's recording is for (AudioRouting.h codes);
// only the acquisition window writes it, and it keeps its value between
// runs. 0 until the first run.
extern std::int32_t PendingAudioAction;

} // namespace Module1

namespace AudioModule {

// Which half of a sequential full-duplex take has completed (0 or 1).
extern std::int32_t SequentialPlayDone;
extern std::int32_t SequentialRecordDone;

// Identity of one run; 0 is no run. Runs are numbered from 1 and numbers
// are never reused within a session.
using RunId = std::uint64_t;

// What the record buffers hold: the run that made the recording.
struct RecordingDescriptor {
    RunId runId = 0; // 0: nothing fetched yet
    AudioClient client = AudioClient::RecPlayfrm;
    int frameCount = 0; // frames per channel written by the fetch
    int sampleRate = 0; // Hz
    int device = -1;    // wave device index, -1 the default device

    // True when the buffers hold the recording of exactly this run.
    bool isFrom(AudioClient c, RunId run) const { return run != 0 && runId == run && client == c; }
};
const RecordingDescriptor& RecordBufferDescriptor();

// What a routed window offers the engine.
class AudioClientWindow {
public:
    // The window's selector fields (CDTestType, TestType,
    // SequentialFullDuplex); PendingAudioAction and FromCD are program-wide
    // and filled in by the engine.
    virtual AudioSelectors audioSelectors() const { return {}; }
    // Calls the handler the routing chose (one of the window's own).
    virtual void runAudioHandler(AudioHandler handler) = 0;
    // A run of this window ended without a handler call: its start failed
    // or the watchdog stopped it. The flags are already cleared and the
    // message is shown by the engine; the window re-enables its start
    // controls and restores the pointer.
    virtual void audioRunFailed() {}

protected:
    ~AudioClientWindow() = default;
};

// From now on completions of `client`'s runs reach `handlers`, as long as
// `window` (the same object, as a QObject) exists. A later hook of the
// same client replaces the earlier one.
void Hook(AudioClient client, QObject* window, AudioClientWindow* handlers);
template <class W>
void Hook(AudioClient client, W* window)
{
    Hook(client, window, window);
}
// Removes the hook when it is `window`'s; completions still clean up.
void Unhook(AudioClient client, const QObject* window);

// Which busy flags a start sets (each start's own rule).
enum class Busy { None, Record, Play, Both };

// The one way to start a run. Prepares and starts the halves on `device`
// (-1 the default) at `sampleRate` (44100 or 48000 Hz): playback of
// elements 0..count-1 of both channels (first: loudspeaker, second:
// loop-back) and/or a two-channel recording of `count` frames.
// Sets the chosen busy flags first (whether a start sets them before or
// after the library's start makes no difference, since no completion
// arrives inside a start). On failure (also when another run
// holds the device) the flags are put back as they were, the window's
// audioRunFailed() runs and the audio library's message is shown; the
// result is 0. On success: the run's id, and the watchdog is armed.
RunId StartPlayAndRecord(AudioClient client, int device, int sampleRate, const std::int16_t* firstChannel,
                         const std::int16_t* secondChannel, int count, Busy busy);
RunId StartRecord(AudioClient client, int device, int sampleRate, int count, Busy busy);
RunId StartPlay(AudioClient client, int device, int sampleRate, const std::int16_t* firstChannel,
                const std::int16_t* secondChannel, int count, Busy busy);

// The run in progress (0 when none) and its client.
RunId CurrentRun();
// The play-to-record round trip (frames) the back end reported for the run
// started last: the card's output plus input latency, the virtual room's
// latency setting.
int LastRunLatencyFrames();
AudioClient CurrentRunClient();

// Watchdog: a run is stopped when its completions have not all come within
// its length plus this margin (ms, at least 0; default 2000). Tests shorten
// it; it applies from the next start.
inline constexpr int DefaultWatchdogMarginMs = 2000;
void SetWatchdogMargin(int milliseconds);
// Told to the user when the watchdog stops a run.
QString WatchdogMessage();

// A mixer change notification (MM_MIXM_LINE_CHANGE or
// MM_MIXM_CONTROL_CHANGE): queued to the user-interface thread, then routed
// to the mixer window's UpdateMixer if it is hooked. Any thread.
void PostMixerMessage(int message);

// The status-bar text of the audio back end, e.g. "Audio: Virtual
// loop-back room (no sound card found)". Chooses the back end if that has
// not happened yet.
QString AudioStatusText();

// The one line the program writes to its log about audio at start-up: the
// status-bar text, and how many lines the audio libraries wrote to the
// audio log while the back end was chosen. LogAudioInUse writes it once
// per program run.
QString AudioStartLine();
void LogAudioInUse();

} // namespace AudioModule
