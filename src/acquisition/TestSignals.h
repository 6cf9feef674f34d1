#pragma once
// The test signals every measurement plays: the four pairs of 16-bit play
// buffers, the work arrays the sequence builders share with the analyses,
// the sweep's spectrum shape, and the one builder that fills them.
//
// Plain core: no window. The progress window and the overlay measurement
// window each call BuildTestSignals with their own options (progress
// values, whether a rebuild ends the SPL calibration); showing, refreshing
// and closing a window stays on their side. Everything here runs on the
// user-interface thread, which owns these globals.

#include "document/TestSignalKinds.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace Module1 {

// Play buffers, elements 0..bound inclusive (1.5 periods plus one sample);
// `bound` samples are played, both channels of a pair hold the same signal.
// The builder writes the first of each pair and copies it into the second.
inline constexpr int LongSignalBound = 393216;    // period 262144
inline constexpr int ShortSignalBound = 49152;    // period 32768
inline constexpr int LongLowSignalBound = 393216; // period 262144
inline constexpr int ShortLowSignalBound = 98304; // period 65536
extern std::vector<std::int16_t> LongSignal;
extern std::vector<std::int16_t> LongSignalCopy;
extern std::vector<std::int16_t> ShortSignal;
extern std::vector<std::int16_t> ShortSignalCopy;
extern std::vector<std::int16_t> LongLowSignal;
extern std::vector<std::int16_t> LongLowSignalCopy;
extern std::vector<std::int16_t> ShortLowSignal;
extern std::vector<std::int16_t> ShortLowSignalCopy;

// Work arrays of the sequence builders, shared with the analyses, which
// overwrite them: elements 0..524288. After a maximum-length-sequence build
// TwoPeriodSignal holds the order-18 bits (0/1) for bit numbers 0..524288
// and MLSWork the same bits as samples (bit 1 -> -15000, bit 0 -> +15000);
// a sweep build leaves both alone.
inline constexpr int WorkSignalBound = 524288;
extern std::vector<std::int16_t> TwoPeriodSignal;
extern std::vector<std::int16_t> MLSWork;

// The sweep's power-spectrum shape, dB at i * rate / 32768 Hz, elements
// 0..16384: all 0 at start-up, the pink weighting after each build of the
// sweep kind, the recorded noise (written by the noise-shaping window)
// before a build of the noise-shaped kind.
inline constexpr int DistributionTableBound = 16384;
extern std::vector<float> DistributionTable;

// The rate (Hz) the swept buffers were built at, 0 before the first build.
// With BuiltTestSignalType (document/Module1State.h, 102 = nothing built)
// and the spectrum shape it says what the buffers hold.
extern std::int32_t BuiltTestSignalRate;

} // namespace Module1

namespace Zyl {

// Progress-bar values (0..5) the caller's bar shows while building.
// Window (the progress window): 0 when a rebuild starts; then the swept
// sine 1, 2, 3, 4, 5; the noise-shaped sweep 0, 1, 2, 3, 5; the maximum-
// length sequence 1, 2, 3, 4 and 0 at the end.
// Overlay (the overlay measurement window): 5 on every call, rebuild or
// not; then the swept sine 1..5; the noise-shaped sweep 1, 2, 3, 5; the
// sequence 1, 2, 3, 4, 5.
enum class ProgressSequence { Window, Overlay };

struct TestSignalBuildOptions {
    ProgressSequence progressSequence = ProgressSequence::Window;
    // Receives each progress value; may be empty.
    std::function<void(std::int32_t)> progress;
    // Called once when a rebuild starts (the buffers cleared, none built
    // yet): the progress window ends the SPL calibration here
    // (EndSplCalibration and its caption), because the calibration belongs
    // to the old signals.
    // Empty (the overlay): the SPL state is left alone.
    std::function<void()> rebuildStarting;
};

enum class TestSignalOutcome {
    AlreadyBuilt, // the buffers already hold this kind at this rate and shape
    Built,
    Refused, // unknown kind or unusable rate: nothing was changed
};

struct TestSignalResult {
    TestSignalOutcome outcome = TestSignalOutcome::AlreadyBuilt;
    QString error; // for Refused: a sentence for the caller to show
};

// Makes the play buffers hold test signals of `signalType` (a
// TestSignalKind of document/TestSignalKinds.h) for `sampleRate` Hz.
// Rebuilds when the kind differs from BuiltTestSignalType, and for the two
// sweep kinds also when the rate or DistributionTable differs from what
// they were built with (the analyses rebuild their reference from the
// current rate and table, so the buffers must have been built from them
// too); a sequence does not depend on the rate. A rebuild clears all eight
// buffers, builds each buffer from the kind's period
// (platform/velk/TestSignal.h; a kind of pink shape writes the pink table
// first) and records kind, rate and table. An unknown kind or a rate that is not positive is
// refused before anything changes.
TestSignalResult BuildTestSignals(std::int32_t sampleRate, std::int32_t signalType,
                                  const TestSignalBuildOptions& options = {});

// The SPL reset of a rebuild: SPLCalibrated := 0 and
// NewMeasurementConfig.SPLCalibratedFlag := 0 (the caption is the
// window's).
void EndSplCalibration();

// Extends the period right[0 .. P-1] to 1.5 periods (right[P + i] =
// right[i], i = 0 .. P/2), copies it into left[0 .. 1.5 P] and fades the
// last 201 samples of both linearly to 0 at element 1.5 P. Both arrays
// hold at least 1.5 P + 1 elements.
void CopyPeriodicDataToNewBuffer(std::int16_t* right, std::int16_t* left, std::int32_t periodSamples);

// DistributionTable[i] := -5 lg i dB (i = 1..16384), element 0 := 0.
void BuildPinkWeightingTable();

// Bits 0..lastBit (0 or 1) of the builders' maximum-length sequence of
// `order` 18, 15, 12 or 10: bits 0..order-1 are 1, every later bit n the
// exclusive-or of bits n-7 and n-18 (order 18); n-2, -4, -6, -7, -8, -11,
// -12 and -15 (15); n-3, -4, -7 and -12 (12); n-7 and n-10 (10). Each
// repeats with period 2^order - 1. Another order, or lastBit < order,
// gives an empty vector.
std::vector<std::int16_t> SequenceBits(std::int32_t order, std::int32_t lastBit);

} // namespace Zyl
