#pragma once
// The audio library: two-channel 16-bit playback and recording on a wave
// device, with completion messages delivered on the user-interface thread.
//
// A run is prepared half by half and then started:
//   play and record: PlayOutPrep, RecInPrep, PlayOut, RecIn
//   record only:     RecInPrep, RecIn
//   play only:       PlayOutPrep, PlayOut
// When both halves are prepared, the device starts with the second of
// PlayOut and RecIn, as one full-duplex stream: output and both inputs then
// share one clock and the play-to-record offset is the device latency only.
//
// Channels. Output channel 1 (the first array of PlayOutPrep) is the right
// output, which drives the loudspeaker; output channel 2 (the second array)
// is the left output, looped back into the left input. Input channel 1 is
// the right input (microphone), input channel 2 the left input (loop-back
// reference). Samples are 16-bit; recordings are returned as floats in
// 16-bit sample units.
//
// Completions. MM_WOM_DONE when playback has ended, MM_WIM_DATA when the
// recording is complete, each exactly once per started half, in either
// order, passed with the client token given at preparation to the sink set
// by SetCompletionSink. They are always posted to the thread of the
// QCoreApplication's event loop and never delivered inside a start call.
// Before the sink runs, the library has already released the device when
// that completion ended the run, so a handler may start the next run.
//
// Back ends. A PortAudio back end for real sound cards and a virtual
// loop-back room (see VirtualRoom.h) sit behind these functions. The room
// is used when ZYL_AUDIO=virtual is set or PortAudio finds no usable
// device; ZYL_AUDIO=portaudio forces the card.
//
// Threading: every function here must be called from the thread that runs
// the QCoreApplication event loop. Failures are returned as Status values;
// nothing throws.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace Velk {

// Completion message codes, as the windows that wait for them know them.
inline constexpr int MM_WOM_DONE = 957;
inline constexpr int MM_WIM_DATA = 960;

// Opaque identity of the caller that prepared a half (in the program, the
// routing table's client); handed back unchanged with its completion.
using ClientToken = std::intptr_t;

// Outcome of a call: ok, or a sentence fit to show the user.
class Status {
public:
    static Status ok() { return Status(); }
    static Status failure(QString message) { return Status(std::move(message)); }

    bool isOK() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    Status() = default;
    explicit Status(QString message)
        : m_error(message.isEmpty() ? QStringLiteral("Unknown audio error") : std::move(message))
    {}
    QString m_error;
};

// -- play and record --

// Prepares playback of elements 0 .. count-1 of both channels. The samples
// are copied, so the arrays may change after the call. device: wave device
// index (see ListDevices), -1 for the default device. sampleRate: 44100 or
// 48000 Hz. count >= 1. Fails while a run is active or when the device
// cannot take the format.
[[nodiscard]] Status PlayOutPrep(ClientToken client, int device, int sampleRate, const std::int16_t* firstChannel,
                                 const std::int16_t* secondChannel, int count);

// Prepares a two-channel recording of count frames per channel (count >= 1).
// When a playback is prepared too, device and rate must match it.
[[nodiscard]] Status RecInPrep(ClientToken client, int device, int sampleRate, int count);

// Start the prepared playback / recording. MM_WOM_DONE / MM_WIM_DATA is
// posted to the preparing client when it ends.
//
// A failed prepare or start abandons the run being prepared: every half
// not yet running is released (a finished recording stays) and nothing
// will be posted, so the caller clears its flags and prepares afresh.
[[nodiscard]] Status PlayOut();
[[nodiscard]] Status RecIn();

// After MM_WIM_DATA: the left input (loop-back reference, channel 2) into
// channel2Reference and the right input (microphone, channel 1) into
// channel1Microphone, exactly the prepared count each; the rest of the
// arrays is left as it was. Fails, writing nothing, when no finished
// recording is held or when the count exceeds capacity (elements per array).
Status GetRecInData(float* channel2Reference, float* channel1Microphone,
                    std::size_t capacity = std::numeric_limits<std::size_t>::max());

// Frames per channel of the held recording (prepared or finished), 0 if none.
int RecInCount();

// Release the finished (or prepared, not yet running) playback / recording.
// Refused while that half is still running; nothing to release is ok.
Status CleanPlayOut();
Status CleanRecIn();

// Where completions go. Called on the UI thread with the token of the half
// that completed and MM_WOM_DONE or MM_WIM_DATA. Without a sink the
// completions still end the run and are dropped.
using CompletionSink = std::function<void(ClientToken client, int message)>;
void SetCompletionSink(CompletionSink sink);

// -- run supervision --

// True from the first start call of a run (also while it waits for the
// other half's start) until its last started half completed.
bool IsRunActive();

// Watchdog: stops the device and forgets the run; no completion of it is
// delivered afterwards, not even one already posted. Prepared and waiting
// halves are dropped; a recording that had already completed stays
// fetchable.
void AbortRun();

// What the back end reported for the last started run.
struct RunReport {
    int latencyFrames = 0; // play-to-record offset: output plus input latency
    QString warning;       // empty, or why the run may give poor results
};
RunReport LastRunReport();

// Every prepare and start call with its arguments and outcome, oldest first
// (the last 1000 calls).
struct CallRecord {
    enum class Call { PlayOutPrep, RecInPrep, PlayOut, RecIn };
    Call call = Call::PlayOutPrep;
    ClientToken client = 0;                      // prepares only
    int device = 0;                              // prepares only
    int sampleRate = 0;                          // prepares only
    int count = 0;                               // prepares only
    const std::int16_t* firstChannel = nullptr;  // PlayOutPrep only
    const std::int16_t* secondChannel = nullptr; // PlayOutPrep only
    bool ok = false;
    QString error;
};
std::vector<CallRecord> CallLog();
void ClearCallLog();

// -- back ends and devices --

enum class BackendKind { PortAudio, VirtualRoom };

// The back end in use; chosen on first use of the library.
BackendKind CurrentBackend();
// Its name for the status bar: "PortAudio" or "Virtual loop-back room".
QString BackendName();
// Switches back end (refused while a run is active). Choosing PortAudio
// fails when PortAudio cannot start; the previous back end then stays.
Status SelectBackend(BackendKind kind);

// One wave device of the current back end. Wave device n is element n of
// ListDevices(), in a stable order: for PortAudio, the devices of the
// default host API with at least two input and two output channels, in
// PortAudio's device order, each used for both directions.
struct DeviceInfo {
    int index = 0; // the wave device number callers pass
    QString name;
    QString hostApi;
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    double defaultSampleRate = 0.0;
};
std::vector<DeviceInfo> ListDevices();

} // namespace Velk
