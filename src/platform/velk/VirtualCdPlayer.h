#pragma once
// The virtual test-CD player of the virtual room: a CD player on its own
// clock whose line output a record-only run hears, for the test-CD
// calibration and measurements.
//
// The player's clock runs clockOffsetPpm faster than the card's (a 19000 Hz
// pilot then reads 19000 (1 + ppm 1e-6) Hz on the card). It loops its
// track endlessly, so every recording is in steady state from its first
// frame, and each run starts at a phase drawn from phaseSeed and the run's
// number. Tracks:
//  - Pilot: a 19000 Hz sine, computed exactly at the card's sample times.
//  - Sweep: one 32768-sample period of the short sweep built at 44100 Hz
//    (20 Hz to 0.4999 x 44100 Hz, peak 15000) with a -3 dB per octave
//    weighting, which gives the exponential sweep a constant envelope (the
//    program's own -1.5 dB per octave table lets it rise 15 dB along the
//    period, and the calibration's level check, which looks at 4000 frames,
//    would then depend on the phase the recording starts at); read at the
//    card's sample times through a Kaiser-windowed
//    sinc that passes 20 kHz and stops the images above 24.1 kHz, so what
//    the card records is clean to -80 dB below 20 kHz.
// Routes:
//  - Direct: the line output (the track times `level`, 0.5 = -6 dB re
//    15000) into the microphone input, as the calibration is wired.
//  - Room: the track at its own peak (as a played measurement would drive
//    the loudspeaker) through the room's microphone path, at the room's
//    microphone gain.
// The left input stays silent (its noise only); both inputs get the room's
// noise and rounding.
//
// What the player plays is cued by the program's test-CD starts, as their
// prompts ask the user ("Play 19 KHz Tone track", "Play Sweep or MLS
// Signal track"); a cue holds for the next record-only run only, so other
// recordings (the background noise of the noise shaping) hear no CD. The
// PortAudio back end ignores cues: a real player is started by the user.

#include "platform/velk/VirtualRoom.h"

#include <cstdint>
#include <vector>

namespace Velk {

enum class TestCdTrack { None, Pilot, Sweep };
enum class TestCdRoute { Direct, Room };

struct VirtualCdPlayerSettings {
    double clockOffsetPpm = 0.0; // -10000 .. 10000
    double level = 0.5;          // line output re the track's peak, 0 .. 2
    std::uint32_t phaseSeed = 1;

    VirtualCdPlayerSettings validated() const;
};

// The [cdPlayer] keys of a settings file (clockOffsetPpm, level,
// phaseSeed), validated; missing keys, or a file the room refuses
// (VirtualRoomFileRefusal: no regular file, too large), give the defaults.
VirtualCdPlayerSettings LoadVirtualCdPlayerSettings(const QString& path);

// The player used from the next run on; starts with the [cdPlayer] keys of
// "VirtualRoom.ini" or the defaults, and follows the file as the room does
// (VirtualRoom.h: read again at a run's start when it changed).
VirtualCdPlayerSettings CurrentVirtualCdPlayerSettings();
void SetVirtualCdPlayerSettings(const VirtualCdPlayerSettings& settings);

// The user puts the track on as the prompt asks: the next record-only run
// of the virtual room hears it on `route`. TestCdTrack::None takes the
// disc out.
void CueTestCd(TestCdTrack track, TestCdRoute route);

// The sweep track's period: 32768 samples at 44100 Hz.
const std::vector<std::int16_t>& TestCdSweepPeriod();

// The player's line output (track times level) at the card's rate for
// `count` frames from the player position `startSeconds` (of player time),
// as doubles in 16-bit units. Deterministic.
std::vector<double> TestCdLineOutput(TestCdTrack track, const VirtualCdPlayerSettings& player, int cardRate,
                                     double startSeconds, long count, double level);

// Inside the virtual back end: when a track is cued, renders the record-only
// run of `recordCount` frames into the two inputs, clears the cue and
// returns true; false (nothing written) when nothing is cued.
// runNumber: the run's number, for the room's noise per run. The card's
// mixer gains do not apply (the player is not played through the card).
bool RenderCuedTestCd(const VirtualRoomSettings& room, int sampleRate, float* channel2Reference,
                      float* channel1Microphone, int recordCount, Status& status, std::uint32_t runNumber = 0);

} // namespace Velk
