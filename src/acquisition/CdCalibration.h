#pragma once
// The test-CD calibration: how fast the CD player runs against the sound
// card (a 19000 Hz pilot track measured through the card) and what the
// test track looks like after player, cables and card (the reference). The
// calibration window drives the two steps; this core measures, checks and
// stores, and reads and writes the "*.cds" file.
//
// A calibration is changed as a whole: the steps fill a pending copy, and
// only an accepted step 2 (or an accepted file) puts pilot and reference
// in force together with CDCalibrationLoaded (AcquisitionState.h), so a
// refused or abandoned recalibration leaves the one in force intact.
//
// "*.cds" (binary, little-endian, no header, exactly 882006 bytes):
//   offset 0       882002  reference, 441001 signed 16-bit samples
//   offset 882002  4       pilot frequency, IEEE 32-bit float, Hz
//
// Plain core; user-interface thread (it reads and writes the globals).

#include "document/BinaryIO.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace Acquisition {

inline constexpr int CdReferenceBound = 441000;
// Samples of the step-2 recording kept as the reference (36044.8 rounded,
// plus element 0).
inline constexpr int CdReferenceRecorded = 36046;
inline constexpr std::int64_t CdsFileSize = 882006;
inline constexpr float NominalPilotHz = 19000.0f;

struct CdCalibration {
    std::vector<std::int16_t> reference = std::vector<std::int16_t>(CdReferenceBound + 1, 0);
    float pilotFrequency = 0.0f; // Hz as the card sees it
};

// What is in force now (the globals), and putting a calibration in force
// (CDCalibrationLoaded := 1).
CdCalibration CurrentCdCalibration();
void PutCdCalibrationInForce(const CdCalibration& calibration);

// --- pilot step ---
// Frequency of the strongest tone of recording[0 .. frames-1] (only the
// recorded frames; the rest of the transform is zero padding), by
// GetMaximumLevelFrequency of order 18.
float EstimatePilotFrequency(const float* recording, int frames, int sampleRate);
// "Fs= 48014 Hz": the card's rate as the player's clock sees it,
// round-half-even(f / 19000 x rate) with its sign place.
QString PilotRateText(float pilotFrequency, int sampleRate);
// 0.995 < f / 19000 < 1.005 (32-bit floats, bounds excluded); false for
// 0, negative or non-finite f.
bool PilotRatioAcceptable(float pilotFrequency);

// --- level verdict of a recording (elements 1000..5000) ---
struct CdLevelVerdict {
    enum class Kind { OverLoad, Ok, Low, Boundary };
    Kind kind = Kind::Low;
    double levelDb = 0.0;       // 20 lg(p / 15000), p at least 1e-6
    QString box;                // " + 3", " - 6", or " " (boundary)
    std::int32_t boxColour = 0; // 0x00BBGGRR
    QString caption;            // "Over Load !", "Level OK ", "Level Low"; empty: unchanged
    std::int32_t captionColour = 0;
    bool acceptable() const { return kind == Kind::Ok; }
};
CdLevelVerdict CheckCdRecordLevel(const float* recording, int frames);

// --- reference step ---
// The reference from the step-2 recording: its first 36046 frames as
// 16-bit samples, resampled by the pilot (19000 -> f) and, at 48000 Hz,
// from 48000 to 44100 Hz; the rest of the array 0. Frames past `frames`
// count as 0.
CdCalibration BuildCdReference(const float* recording, int frames, float pilotFrequency, int sampleRate);

// --- "*.cds" file ---
enum class CdsReadResult { Ok, Unreadable, WrongSize, BadPilot, SilentReference };
Zyl::Bytes EncodeCdsFile(const CdCalibration& calibration);
// On Ok fills `out`; otherwise leaves it alone and puts the cause in words
// into *cause (when given): the file cannot be read (not a regular file,
// the system's reason), has the wrong size ("It has the wrong size: N of
// 882006 bytes."), a pilot outside the band, or a silent reference.
CdsReadResult DecodeCdsFile(const Zyl::Bytes& data, CdCalibration& out, QString* cause = nullptr);
CdsReadResult ReadCdsFile(const QString& path, CdCalibration& out, QString* cause = nullptr);
bool WriteCdsFile(const QString& path, const CdCalibration& calibration, QString* error = nullptr);
// The message of a refusal (empty for Ok).
QString CdsRefusalMessage(CdsReadResult result, const QString& path);

} // namespace Acquisition
