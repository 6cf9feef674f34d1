#pragma once
// The measurement file (*.zyl) and the two ways a measurement document is
// filled: from a file, or from the hand-over of a freshly measured or
// averaged impulse pair. Also the composition of the information lines.
//
// Layout (little-endian, no header, magic or version):
//   0       352802 bytes  packed impulse block, 176401 int16 (see below)
//   352802  272           FormConfig (MeasurementConfig block)
//   353074  3 x 4004      calibration frequencies, magnitudes, phases
//   365086  4 x 4         calibration point count, MicSpkrDist,
//                         SpeedOfSound, FormSampleDelay
//   365102  ...           the eight stored curve sets (impulse, linear,
//                         fractional octave, low frequency, reverberation,
//                         energy-time, phase, cumulative decay), the eleven
//                         information lines, rate, down-sample factor, the
//                         two SPL values, SPL flag, SequentialTrue, RT mode
//                         with definition and clarity times, eight axis
//                         groups, six waterfall settings, and the creation
//                         date as bare characters to the end of the file.
//
// Packed impulse block: system samples 0..154349 at positions 0..154349 and
// reference samples 0..22050 at 154350..176400. The reference's first
// sample thus takes the place of system sample 154350, and later samples
// of both channels are not kept.
//
// Files of the earlier layout end before the creation date (anywhere after
// SequentialTrue); they open with default view records, waterfall
// settings and, when the RT group is missing too, RT mode 3 with 50 and
// 80 ms. The writer always writes at least one date character, so a file it
// wrote is never taken for the earlier layout.
//
// Not here: dialogs, messages, window collections, enabling controls, and
// the recalculation and drawing that follow a read.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <QDateTime>
#include <QString>

#include "document/BinaryIO.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"

namespace Zyl {

// FileSampleBuffer: 176401 samples, of which the first 154350 come from the
// system channel and the rest from the reference.
inline constexpr int FileSampleCount = 176401;
inline constexpr int PackedSystemCount = 154350;
inline constexpr int PackedReferenceCount = FileSampleCount - PackedSystemCount; // 22051
// Size of everything before the curve sets.
inline constexpr std::size_t MeasurementFixedHeadBytes = 365102;
// What a file of the current layout holds between its information lines
// and its creation date: the six values up to SequentialTrue, the RT
// group, the axis groups and the waterfall settings.
inline constexpr std::size_t MeasurementSettingsAfterLinesBytes = 4 * 6 + 4 * 3 + 8 * kAxisGroupBytes + 24;
// The most a measurement file can hold, and so the most the reader reads:
// the fixed head, the 55 stored curve records with both their texts of
// 65535 bytes, the 11 information lines of 65535 bytes, the settings and
// the longest creation date. A larger file is refused by its size before a
// byte of it is read.
inline constexpr std::size_t StoredCurveRecordCount = ImpulseCurveSet::size() + LinearCurveSet::size() +
                                                      LogCurveSet::size() + LFCurveSet::size() + RTCurveSet::size() +
                                                      ETCCurveSet::size() + PhaseCurveSet::size() + CSDCurveSet::size();
inline constexpr qint64 LargestMeasurementFileBytes = static_cast<qint64>(
    MeasurementFixedHeadBytes + StoredCurveRecordCount * (CurveRecordFixedBytes - 4 + 2 * (2 + MaxStoredTextBytes)) +
    MeasurementDocument::InfoLineCount * (2 + MaxStoredTextBytes) + MeasurementSettingsAfterLinesBytes +
    MeasurementDocument::CreationDateCapacity);
// The speed of sound of a new measurement, m/s.
inline constexpr float DefaultSpeedOfSound = 343.0f;
// The message a refused measurement file gives.
inline const QString MeasurementFileError = QStringLiteral("Error 2951");

// FileSampleBuffer for a document: system samples 0..154349, then reference
// samples 0..22050.
std::vector<std::int16_t> PackImpulseBlock(const MeasurementDocument& doc);

// The bytes of the measurement file of `doc`, its impulse block packed from
// its samples. Without microphone calibration (FormConfig.MicCalibrated 0)
// the document's own calibration magnitudes, phases and point count are
// zeroed first (the frequencies stay), so file and window agree. A text
// longer than the 65535 bytes its length can announce (a title, a gate
// window, an information line) gives no bytes at all and the cause in
// *error.
Bytes EncodeMeasurementFile(MeasurementDocument& doc, QString* error = nullptr);
// The same into `out`, reusing its memory; false (and `out` empty) for a
// text too long.
bool EncodeMeasurementFile(MeasurementDocument& doc, Bytes& out, QString* error = nullptr);
// Encodes and writes with SafeWriteFile; on success `saved` becomes -1.
// On failure (a text too long included: nothing is written then) the old
// file is untouched, `saved` is unchanged and *error (when given) says why.
bool WriteMeasurementFile(MeasurementDocument& doc, const QString& path, QString* error = nullptr);

// The names of the stored curve sets in the order measurement files keep
// them (overlay files keep the first seven in the same order), for the
// causes of a refusal.
extern const char* const StoredCurveSetNames[8];
// The cause, in words, of a stored curve set that CheckCurveSet refused;
// `textBytes` is the length a text announced (StringTooLong).
QString CurveSetRefusalCause(CurveReadError why, const char* set, std::size_t textBytes);

// The layout of an overlay file (*.oly): its settings block, a curve
// count of 0..OverlayFileMaxCurves, curve sets 0..6 of 9 records each, 11
// information lines and, in the current layout, the axis groups. Judged
// whole: the cause of a refusal (bytes after the axis groups among
// them: an overlay file ends there), or empty; *earlierLayout when the
// file ends after the information lines. The measurement reader asks it
// too, so that an overlay opened as a measurement is refused as one.
inline constexpr int OverlayFileMaxCurves = 8;
inline constexpr int OverlayFileCurveSets = 7;
inline constexpr int OverlayFileInfoLines = 11;
QString CheckOverlayFileLayout(const Bytes& data, bool* earlierLayout = nullptr);

// The judgement of stored floats that every reader of a file with a
// settings block or curve sets makes (measurement and overlay files), so
// that no value that is no finite number is shown, computed from or
// saved again. Each returns the words of a notice ("" when nothing was
// replaced):
// every float of the settings block that is no finite number takes its
// value in `defaults`;
QString ReplaceNonFiniteSettings(MeasurementConfig& config, const MeasurementConfig& defaults);
// in every record of `set`, a level or x value of points 0..PointCount-1
// that is no finite number takes the nearest finite value of its curve
// (the one before it, for the first points the one after; 0 when the
// curve has none), one past the count and a gate time 0. How many were
// replaced, for NonFiniteCurveValuesNotice.
int ReplaceNonFiniteCurveValues(std::span<CurveRecord> set);
QString NonFiniteCurveValuesNotice(int count);

// Walks `count` stored information lines (16-bit length and the bytes)
// without storing them; the cause of a refusal in words ("The file is cut
// short in information line 3.", "Information line 11 holds a text of
// 60000 bytes past the end of the file."), else empty and `in` behind them.
QString CheckInformationLines(BinaryReader& in, int count);

// The one judgement of a stored sample rate (44100 or 48000 Hz) and
// down-sample factor (1, 50 or 64), for every reader of measurement files.
bool ValidStoredSampleRate(std::int32_t rateHz);
bool ValidStoredDownSampleFactor(std::int32_t factor);
enum class StoredRateRule {
    // File > Open: an invalid factor becomes 1, an invalid rate 44100.
    Replace,
    // The shortened read: an invalid value refuses the file; 0 (also what
    // a file ending before it reads) stays 0, for the caller's default.
    Refuse,
};
// Applies `rule`; the cause of a refusal in words, else empty.
QString CheckStoredRateAndFactor(std::int32_t& rateHz, std::int32_t& factor, StoredRateRule rule);

struct MeasurementReadOptions {
    // Where the psycho-acoustic settings come from when a file has none
    // (PsycGateTime 0); nullptr means Module1::NewMeasurementConfig.
    const MeasurementConfig* psycDefaults = nullptr;
    // Puts every view record to the window's defaults; called for a file of
    // the earlier layout. Left empty, the records keep what was read (zeros)
    // and the caller applies its defaults, as `earlierLayout` tells.
    std::function<void(ViewRecordArray&)> setUpDefaultViews;
    // Reads only up to the sequential flag (the overlay and averaging
    // readers): nothing after it is read or needed. A rate or down-sample
    // factor that the full read would replace refuses the file here
    // (StoredRateRule::Refuse); the stored settings and a rate or factor of
    // 0 are kept as they stand (no replacements, no psycho-acoustic
    // defaults), so the caller applies its own rules, except that a float
    // that is no finite number is replaced as in the full read (see
    // MeasurementReadResult::notice).
    // Fields stored after the flag are not filled: they keep the document's
    // values. A file ending anywhere after the information lines reads 0 for
    // what is missing.
    bool stopAfterSequentialFlag = false;
};

struct MeasurementReadResult {
    bool ok = false;
    // "Error 2951" when refused; empty on success.
    QString message;
    // Why it was refused, in words (a sentence): the file is empty, is not
    // a measurement file, is cut short in a named part, holds a count out
    // of range, or cannot be read (with the system's reason).
    QString cause;
    // The file ended before the creation date.
    bool earlierLayout = false;
    // On success: what the reader replaced because the file could not hold
    // it, in words for a notice; empty when nothing was. A stored float
    // that is no finite number is never kept: a speed of sound or distance
    // becomes a new measurement's (343 m/s, 0 m); a float of the settings
    // block its default (the psycho-acoustic gate time 0, so the whole
    // psycho-acoustic group is taken from the defaults); a curve point the
    // nearest finite value of its curve (ReplaceNonFiniteCurveValues); a
    // calibration value, a curve's gate time or an SPL level 0; a waterfall
    // setting that of a file without waterfall settings.
    QString notice;
};

// Reads a measurement file into `doc` (the data side of opening a file):
// FormFileName = the path; the stored fields, curve sets, axis groups,
// information lines and creation date from the file; out-of-range
// down-sample factor (not 1, 50, 64 -> 1), rate (not 44100, 48000 ->
// 44100) and RT mode (not 1..6 -> 3 with 50 and 80 ms) replaced; missing
// psycho-acoustic settings taken from the defaults; MLSLength from
// SequentialTrue and the factor; the impulse block unpacked; saved = -1.
//
// Refused ("Error 2951") where reading on would leave the file or an
// array: the file cannot be read, ends inside the fixed head, the curve
// sets or the information lines, a text length (0..65535) runs past the
// end, a set's curve count exceeds its last index, a point count of one of
// curves 1..count exceeds 1001, or the calibration point count lies outside
// 0..1001; and where the file is no measurement at all: what follows the
// settings is more than a creation date can be (64 characters) or holds
// control characters, as the program's other files of a measurement's
// size (CD calibration, raw impulse export, overlay) do. Information lines
// 0..8 longer than the Properties window holds (32767 characters) are cut
// to that length, with a notice. On
// refusal `doc` is exactly as it was: the whole file is judged before
// anything is read into it, and reading reuses the document's arrays.
//
// The caller then recalculates the impulse view, shows it, composes
// the information lines (FixFormInfo) and sets NewFormFlag.
MeasurementReadResult DecodeMeasurementFile(const Bytes& data, MeasurementDocument& doc,
                                            const MeasurementReadOptions& options = {});
// Reads the file through a buffer kept from one read to the next (the
// user-interface thread's), so a read allocates no megabytes.
MeasurementReadResult ReadMeasurementFile(const QString& path, MeasurementDocument& doc,
                                          const MeasurementReadOptions& options = {});

// What a new measurement window takes over from the acquisition or
// averaging window. The impulse spans must hold at least 262145 samples;
// copied samples are cleared in them.
struct NewMeasurementHandOver {
    std::span<std::int16_t> MicImpulse;
    std::span<std::int16_t> ReferenceImpulse;
    std::int32_t SampleDelay = 0;
    std::int32_t DownSampleFactor = 1;
    std::int32_t SPLCalibrated = 0;
    float RefAverageSPL = 0.0f;
    float RefLowAverageSPL = 0.0f;
    const MicCalibrationTable* MicCalibration = nullptr;     // nullptr: none
    const MeasurementConfig* NewMeasurementConfig = nullptr; // nullptr: Module1's
    // The acquisition rate (Hz); places the single reference pulse of a
    // one-channel measurement.
    std::int32_t SampleFrequency = 44100;
    // The creation time; invalid means now.
    QDateTime now;
};

// The data side of LoadFromBuffers: settings (all fields of the template
// except OneTwelfth, ImpulseLength, ETCFive and the reserved fields, which
// keep the document's values), waterfall defaults, RT mode 3 with 50 and
// 80 ms, delay, speed of sound 343, down-sample factor, SPL values, the
// creation date ("dd/MM/yyyy HH:mm:ss") with line 5 "Created: " and it,
// line 4 "SPL Calibrated" when calibrated, the calibration table, and the
// impulse samples (a one-channel measurement gets a reference of one pulse
// of 30000 50 ms in). Rate, MLSLength, distance and ImpulseLength are
// left to the callers' setters.
void LoadFromBuffers(MeasurementDocument& doc, const NewMeasurementHandOver& handOver);

// A document filled as a new measurement window fills it from two impulses
// of at least 262145 samples (cleared as LoadFromBuffers clears them) under
// the settings `config`, at rateHz and down-sample factor dsf: the hand-over
// above, then the window's rate and factor. For analyses run without a
// window (start-up, tests, benchmarks).
std::unique_ptr<MeasurementDocument> NewMeasurementDocument(std::span<std::int16_t> mic,
                                                            std::span<std::int16_t> reference,
                                                            const MeasurementConfig& config, std::int32_t rateHz,
                                                            std::int32_t dsf = 1);

// The text part of FixFormInfo: copies FormSPLCalibrated into the settings
// and composes information lines 1 to 7. `micCalibrationPath` is the path
// of the loaded microphone calibration (its file-name part goes into
// line 2). Lines 2 to 5 are filled only while shorter than two characters.
void FixFormInfo(MeasurementDocument& doc, const QString& micCalibrationPath);

} // namespace Zyl
