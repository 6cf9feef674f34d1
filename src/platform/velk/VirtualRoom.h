#pragma once
// The virtual loop-back room: a stand-in sound card with a loudspeaker and
// microphone in a simulated room, for machines without a card and for
// tests.
//
// Output channel 2 goes to the left input through a gain (the loop-back
// cable). Output channel 1 goes through a room response to the right input
// (the microphone). Both inputs are offset by the same latency, get their
// own seeded noise, and are rounded (halves to even) and saturated to the
// 16-bit range, as a card's converter would.
//
// Room responses, at the run's rate:
//  - Anechoic: the direct sound only, after the acoustic delay.
//  - Synthetic: the direct sound, five early reflections (0.16 to 0.45 of
//    each other, within 18 ms of the direct sound) and an exponentially
//    decaying noise tail that falls 60 dB over the RT60, the reflections and
//    tail together scaled so that the direct sound's energy stands
//    directToReverberantDb above theirs (+10 dB by default: a default
//    measurement's impulse peaks near a third of full scale, with both
//    inputs at "Level OK "); plus the low-frequency room modes
//    (RoomAcoustics.h; 42 Hz and 57 Hz by default).
//  - The acoustic delay may be fractional: the synthetic and anechoic
//    responses are then delayed by band-limited interpolation.
//  - Measured: a WAV file (any variant libsndfile reads; WavFile.h), resampled
//    to the run's rate; mono is the microphone path (the loop-back stays a
//    gain), stereo has the reference path on the left and the microphone
//    path on the right. The file's own delay is kept; the acoustic delay
//    setting is not added. Each channel is scaled to a peak of 1 once it
//    is read (whatever its sample format or level), then by what it will
//    record (RoomLevel.h): the loudest of the program's test signals (the
//    sequences and sweeps, long and short, full range and low frequency)
//    through the path records at its gain x 15000, so at the default
//    gains no measurement of any room records above -6 dB re 15000,
//    however reverberant or resonant the file. A lone tap of a path keeps
//    exactly its gain.
//
// Band limit (bandLimited): the loudspeaker and microphone path is
// filtered by a second-order high-pass and low-pass (40 Hz and 18 kHz by
// default), each that is set (a corner of 0, or at or above rate / 2, is
// open), applied to the microphone response before its level.
//
// Noise: each input gets Gaussian noise of its own; noiseSeed 0 (the
// default) draws a new realisation for every run, from a run number that
// starts at a value drawn once per program run, as repeated real runs and
// sessions differ; a fixed seed repeats one realisation exactly (tests).
//
// Level. A synthetic or anechoic path's response h is scaled by gain / sqrt(p^2 + 16 (E - p^2)),
// p its largest tap and E its energy: the expected peak of a full-scale
// noise-like signal (MLS or sweep) played through it, a direct sound plus
// four standard deviations of what follows. With the default gains 0.5 an
// MLS or sweep of amplitude 15000 lands near -6 dB re 15000 on both inputs
// (the level meter reads "Level OK " between -15 and 0 dB), and in the
// anechoic room the microphone gets exactly gain x the played sample.

#include "platform/velk/RoomAcoustics.h"
#include "platform/velk/Velk.h"

#include <cstdint>
#include <vector>

namespace Files {
class IniSettings;
}

namespace Velk {

struct VirtualRoomSettings {
    enum class Room { Synthetic, Anechoic, Measured };
    enum class Order { PlayFirst, RecordFirst };

    Room room = Room::Synthetic;
    double rt60Seconds = 0.5; // synthetic tail, 0.05 .. 3
    double delayMs =
        10.0; // acoustic delay, 0 .. 200 (10 ms: 480 samples at 48 kHz, 441 at 44.1 kHz); may be fractional
    double directToReverberantDb = 10.0; // synthetic: direct energy over reflections and tail, -30 .. +40 dB
    std::vector<RoomMode> modes = {{42.0, 0.6, 6.0}, {57.0, 0.45, 4.0}}; // synthetic room, at most 8
    bool bandLimited = false;                                            // loudspeaker and microphone path band limit
    double highPassHz = 40.0;                                            // 0 .. 1000; 0 = open
    double lowPassHz = 18000.0;                                          // 1000 .. 96000; at or above rate / 2 = open
    double referenceGain = 0.5;                                          // loop-back, linear, 0 .. 4 (0.5 = -6 dB)
    double microphoneGain = 0.5;     // microphone path level as above, linear, 0 .. 4
    double referenceNoiseRms = 2.0;  // 16-bit sample units, 0 .. 10000; 0 = none
    double microphoneNoiseRms = 2.0; // 16-bit sample units, 0 .. 10000
    std::uint32_t noiseSeed = 0;     // 0: a new noise realisation every run
    int latencyFrames = 128;         // input behind output, both inputs; -48000 .. 48000
    Order order = Order::PlayFirst;  // completion order when both end together
    bool realTime = false;           // post completions after the run's duration
    int extraDelayMs = 0;            // further wait before completions, 0 .. 10000
    QString wavPath;                 // measured response
    // Loudspeaker nonlinearity on output channel 1 only, ahead of the room
    // response: u = sample / 32768 drives the room as u + a2 u^2 + a3 u^3
    // (in 16-bit units, times 32768). Memoryless; each -1 .. 1, 0 = linear.
    double loudspeakerA2 = 0.0;
    double loudspeakerA3 = 0.0;
    // Noise colour per input: its power density changes by this many dB per
    // octave (0 = white, -3 = pink), held flat below 20 Hz; the rms stays
    // the noise setting above. -12 .. 12.
    double referenceNoiseSlope = 0.0;
    double microphoneNoiseSlope = 0.0;

    // Out-of-range numbers clamped, NaN replaced by the default.
    VirtualRoomSettings validated() const;
};

// The direct-to-reverberant ratio at which the synthetic room's reflections
// and tail keep their unscaled energy (the tail 8 x RT60 in s times the
// direct sound's): the room of earlier versions, far more reverberant at
// its distance than a domestic room.
double UnscaledDirectToReverberantDb(double rt60Seconds);

// Faults for tests; they hold until changed, and are not saved.
struct VirtualRoomFaults {
    bool failPrepare = false;          // every PlayOutPrep and RecInPrep fails
    bool failStart = false;            // the start that launches the device fails
    bool losePlayCompletion = false;   // MM_WOM_DONE never comes
    bool loseRecordCompletion = false; // MM_WIM_DATA never comes
};

// "VirtualRoom.ini" in the user's configuration folder.
QString VirtualRoomSettingsPath();
// The most a settings file may hold; the room's file of defaults is about
// a kilobyte.
inline constexpr qint64 VirtualRoomFileLimit = 256 * 1024;
// Why the file at `path` is not read at all, in words naming it, or ""
// when it is read (or missing): no regular file (a folder, a device, a
// pipe), more than VirtualRoomFileLimit bytes (with its size), or not
// readable (with the system's cause). Judged from its size before a byte
// is read.
QString VirtualRoomFileRefusal(const QString& path);
// The same, reading the file (through the bounded reader) into *ini when
// it is not refused; *ini is left empty for a missing or refused file.
QString ReadVirtualRoomFile(const QString& path, Files::IniSettings* ini);
// Missing file or keys give the defaults, and so does a refused file
// (VirtualRoomFileRefusal; its cause in `refusal` when given, else it is
// emptied); bad values are validated (a value that does not read gives
// that key's default, one out of range is clamped).
// `badKey`, when given, gets the first key whose value was not usable as
// it stands (not a number or name of its kind, not finite, out of range),
// or is emptied when there was none.
VirtualRoomSettings LoadVirtualRoomSettings(const QString& path, QString* badKey = nullptr, QString* refusal = nullptr);
// Writes the settings and the test-CD player's through the one safe writer
// (platform/files/Files.h): a link is written through to its file, whose
// mode, owner and group stay; a failure leaves an old file whole and says
// why in words naming the file ("... could not be written to <path>: No
// space left on device.").
Status SaveVirtualRoomSettings(const VirtualRoomSettings& settings, const QString& path);

// The room the virtual back end uses from the next preparation and start
// on. It starts with the file's settings (a missing file is written with
// the defaults, for the user to edit; a write that fails is logged with its
// cause, as the room's other warnings are); setting it does not save. At each
// preparation and start the file of the first read (VirtualRoomSettingsPath
// then) is read again when its time or size changed since it was last
// read, so an edit takes effect at the next run; an edited file with a bad
// value, or one that is refused (VirtualRoomFileRefusal), is not applied
// (the settings in force stay) and a warning names the key or the cause. Each read logs a line naming the room and the
// noise seed (for seed 0, where this program run's run numbers start). With noise seed 0 the back end's runs are
// numbered from a start drawn once per program run (DrawProgramRunNumberBase), so two program runs draw different
// noise.
VirtualRoomSettings CurrentVirtualRoomSettings();
void SetVirtualRoomSettings(const VirtualRoomSettings& settings);
void SetVirtualRoomFaults(const VirtualRoomFaults& faults);

// The scaled responses of both paths at a rate, as applied to the played
// samples (before latency and noise).
struct RoomResponses {
    std::vector<double> reference;  // loop-back path
    std::vector<double> microphone; // acoustic path
};
Status ComputeRoomResponses(const VirtualRoomSettings& settings, int sampleRate, RoomResponses& out);

// One run through the room: fills recordCount samples of both inputs from
// playCount samples of both outputs (playCount 0: silence in). Pure and
// deterministic for given settings and run number (which chooses the noise
// when noiseSeed is 0). The room alone: the runs of the back end also apply
// its card's mixer (VirtualCard.h), which in its start state changes nothing.
Status RenderRoomRecording(const VirtualRoomSettings& settings, int sampleRate, const std::int16_t* firstChannel,
                           const std::int16_t* secondChannel, int playCount, float* channel2Reference,
                           float* channel1Microphone, int recordCount, std::uint32_t runNumber = 0);

// As RenderRoomRecording, but latencyFrames is taken as given (the virtual
// CD player renders ahead of the first frame with a negative latency longer
// than any card's). Buffers must hold the counts.
Status RenderRoomRecordingUnchecked(const VirtualRoomSettings& settings, int sampleRate,
                                    const std::int16_t* firstChannel, const std::int16_t* secondChannel, int playCount,
                                    float* channel2Reference, float* channel1Microphone, int recordCount,
                                    std::uint32_t runNumber = 0);

} // namespace Velk
