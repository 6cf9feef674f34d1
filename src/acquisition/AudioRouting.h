#pragma once
// The routing table of the audio completions: for each window that plays
// or records, what a completion message clears, whether the recording is
// fetched, and which of the window's handlers it calls.
//
// Plain core: pure functions over the flags, so every row can be checked
// without a sound card, a window or an event loop. AudioModule.h applies
// the decisions (busy flags, fetch, dispatch) on the user-interface thread.

#include <cstdint>

namespace AudioModule {

// The messages, as the windows know them.
inline constexpr int MM_WOM_DONE = 957;            // playback ended
inline constexpr int MM_WIM_DATA = 960;            // recording complete
inline constexpr int MM_MIXM_LINE_CHANGE = 976;    // mixer line changed
inline constexpr int MM_MIXM_CONTROL_CHANGE = 977; // mixer control changed

// Values of PendingAudioAction: what the acquisition window's recording is
// for. Any other value (0 before the first run) calls nothing.
inline constexpr std::int32_t LevelCheckAction = 32770;
inline constexpr std::int32_t MeasurementAction = 32775;
inline constexpr std::int32_t CDLevelCheckAction = 32776;
inline constexpr std::int32_t CDMeasurementAction = 32777;

// The windows that receive audio messages.
enum class AudioClient {
    RecPlayfrm,
    SeqForm,
    SLPCalibrationForm,
    PSDForm,
    CDCalibrationForm,
    DistForm,
    ToneGenerator,
    OverlayUpdate,
    Mixer,
};
inline constexpr int AudioClientCount = 9;

// The handlers the routing calls, named as the windows' members.
enum class AudioHandler {
    None,
    MainWindowsPlayRecProc, // RecPlayfrm, measurement
    MainLevelCheckProc,     // RecPlayfrm, level check
    CDLevelCheck,           // RecPlayfrm, test-CD level check
    CDProcessing,           // RecPlayfrm, test-CD measurement
    OneShotWinProc,         // SeqForm, full-duplex take
    CDSequentialOneShot,    // SeqForm, record-only take
    SPLWindowProc,          // SLPCalibrationForm
    CDSPLLevelProcessing,   // SLPCalibrationForm, test-CD mode
    CalculatePSD,           // PSDForm
    CDCalibrationStartTest, // CDCalibrationForm, CDTestType 2
    CDCalibrationLevelTest, // CDCalibrationForm, CDTestType 1
    ProcessNoise,           // DistForm, TestType 1
    ProcessDistortionData,  // DistForm, TestType 2, after the later message
    ProcessRecIn,           // OverlayUpdate
    UpdateMixer,            // Mixer
};

const char* HandlerName(AudioHandler handler);

// What a window's choice of handler depends on, read afresh at each
// message. Only the field of the client in question is read.
struct AudioSelectors {
    std::int32_t PendingAudioAction = 0;   // RecPlayfrm: the program-wide code
    std::int32_t FromCD = 0;               // SLPCalibrationForm: NewMeasurementConfig.FromCD
    std::int32_t CDTestType = 0;           // CDCalibrationForm: 1 level test, 2 start test
    std::int32_t TestType = 0;             // DistForm: 1 noise pass, 2 measurement
    std::int32_t SequentialFullDuplex = 0; // SeqForm: 1 play and record, 0 record only
};

// The busy flags and the sequential handshake, each 0 or 1.
struct AudioFlags {
    std::int32_t RecordBusy = 0;
    std::int32_t PlayBusy = 0;
    std::int32_t SequentialPlayDone = 0;
    std::int32_t SequentialRecordDone = 0;

    friend bool operator==(const AudioFlags&, const AudioFlags&) = default;
};

struct RouteDecision {
    AudioFlags flags;          // the flags after the message
    bool cleanPlayOut = false; // release the finished playback
    bool fetch = false;        // copy the recording into the record buffers
    bool cleanRecIn = false;   // release the finished recording (after a fetch, if any)
    AudioHandler call = AudioHandler::None;
};

// One message at one client. `windowExists` false means the window closed
// during the run: the flags and the device are still cleaned up, but no
// handler is chosen and the sequential handshake starts afresh.
//
// Every completion releases its half: also for the noise-shaping and CD
// calibration windows, whose original procedures left the playback to the
// next preparation. The distortion window keeps its recording for its own
// fetch, unless it has closed.
RouteDecision RouteMessage(AudioClient client, int message, const AudioSelectors& selectors, AudioFlags flags,
                           bool windowExists);

// The flags after a run of `client` was stopped with the given completions
// missing (watchdog): each missing half clears what its message would
// have cleared, and the sequential handshake starts afresh. Nothing is
// called.
AudioFlags AbandonRun(AudioClient client, bool playMissing, bool recordMissing, AudioFlags flags);

} // namespace AudioModule
