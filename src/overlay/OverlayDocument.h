#pragma once
// The overlay document: up to eight measurements laid over each other, one
// analysed curve per measurement in each of six views (impulse, linear,
// fractional octave or psycho-acoustic, low frequency, energy-time, phase),
// the overlay's own analysis settings, its information lines and axis
// records, and the overlay file (*.oly) it is saved to.
//
// A curve comes from a measurement file (read as far as its sequential
// flag by the measurement-file reader) or from a fresh measurement handed
// over by the overlay measurement window. Adding is all or nothing: the
// add works on a copy of the document, which replaces it only when every
// analysis succeeded, so a refused file or a failed analysis leaves the
// overlay as it was.
//
// Record i of every curve set stays measurement i's: when a set was not
// fed for an earlier measurement (a low-frequency curve refused by the
// gate test), an empty record (no points) under that measurement's title
// fills the gap before the next curve enters it. A set nothing fed stays
// empty.
//
// Overlay file layout (little-endian, no header):
//   0       272 bytes  OverlayConfig (MeasurementConfig block)
//   272     4          CurveCount (int32)
//   276     ...        curve sets k = 0..6, records 0..8 each (set 7 is not
//                      stored), each 8032 bytes plus its two texts
//   ...                FormInfo lines 0..10 (16-bit length + Latin-1)
//   ...     8 x 18     axis groups of view records 7, 5, 4, 3, 0, 1, 2, 6
// With empty texts the file is 506458 bytes; every text may hold up to
// 65535. A file that ends after the information lines is the earlier
// layout: its views take the defaults.
//
// Messages go through document/Messages.h; nothing here is a widget. Not
// here: drawing, the cursor, menus and dialogs (the overlay window).

#include "document/BinaryIO.h"
#include "document/CurveRecord.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementFile.h"
#include "document/ViewRecord.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Overlay {

// Curves an overlay holds; curve sets have records 0..8.
inline constexpr int MaxCurves = Zyl::OverlayFileMaxCurves;
inline constexpr int CurveSetCount = 8;
// Curve sets stored in the file: 0..6.
inline constexpr int StoredCurveSets = Zyl::OverlayFileCurveSets;
// Samples of the impulse pair being added, elements 0..441000.
inline constexpr int SampleCount = 441001;
inline constexpr int InfoLineCount = Zyl::OverlayFileInfoLines;
// Size of an overlay file whose texts are all empty.
inline constexpr std::size_t EmptyOverlayFileBytes = 506458;
// ... and the largest the layout allows: two texts in each of the 63
// records and the 11 information lines, each of 65535 bytes.
inline constexpr qint64 LargestOverlayFileBytes =
    static_cast<qint64>(EmptyOverlayFileBytes + (2 * 63 + InfoLineCount) * Zyl::MaxStoredTextBytes);

// Curve-set index of each view.
enum CurveSetIndex : int {
    ImpulseSet = 0,
    LinearSet = 1,
    LogSet = 2,
    LowFrequencySet = 3,
    ReverberationSet = 4, // never filled, stored empty
    EnergyTimeSet = 5,
    PhaseSet = 6,
    UnusedSet = 7, // never filled, not stored
};

// Curve set of a view code (the impulse, linear, fractional-octave,
// low-frequency, energy-time and phase views), -1 for any other.
int CurveSetOfView(int viewCode);

// Numbers of the six analyses, in the order they run; each is the number
// its failure shows ("error 2231" ...). 2237 is a failure after them.
enum class AnalysisStep : int {
    Impulse = 2231,
    Linear = 2232,
    EnergyTime = 2233,
    LowFrequency = 2234,
    Phase = 2235,
    Log = 2236,
    AfterAnalyses = 2237,
};

// The toolbar buttons the document decides. MeasNewCurve follows the adds;
// the three view buttons, once disabled by a down-sampled or one-channel
// file, stay so for the window's life.
struct OverlayButtons {
    bool MeasNewCurve = false;
    bool LinFreqResp = true;
    bool ETCBut = true;
    bool SNBut = true;
    friend bool operator==(const OverlayButtons&, const OverlayButtons&) = default;
};

class OverlayDocument {
public:
    OverlayDocument();

    // --- public variables of the window ---
    std::int32_t GraphShown = 0;     // 1, 2, 3, 4, 6 or 7; 0 until SetUpGraphics
    QString FileName;                // overlay file, or "NewOverlay n"
    std::int32_t SequentialTrue = 0; // of the measurement file added last
    std::int32_t CurveCount = 0;     // 0..8
    std::int32_t CreateCalibration = 0;
    std::int32_t OverlayIndex = 0;

    // Set k holds curve i of measurement i in record i.
    std::array<OverlayCurveSet, CurveSetCount> OverlayCurves;
    // The impulse set of the measurement file read last (shown by
    // SetUpGraphics until the first view command).
    ImpulseCurveSet FileImpulseCurves;

    // Settings block of the measurement file added last; every F and S
    // accessor of the window acts on it.
    MeasurementConfig FileConfig;
    // The overlay's own analysis settings; fixed by the first curve of an
    // empty overlay or read from an overlay file.
    MeasurementConfig OverlayConfig;

    // Impulse pair of the measurement being added.
    std::vector<std::int16_t> SystemSamples;
    std::vector<std::int16_t> ReferenceSamples;

    // Of the measurement file added last.
    MicCalibrationTable OverlayMicCalibration;
    // Its MicCalibrated flag: the table is applied only when the file it
    // came from was calibrated (OverlayConfig says 1 for every overlay).
    std::int32_t OverlayMicCalibrationUsable = 0;
    float OverlayMicSpkrDist = 0.0f;
    float OverlaySpeedOfSound = 0.0f;
    std::int32_t OverlaySampleDelay = 0;
    std::int32_t OverlaySampleFrequency = 0;  // Hz; 0 until the first file
    std::int32_t OverlayDownSampleFactor = 0; // 0 until the first file

    // SPL state the analyses of the next curve use.
    std::int32_t OverlaySPLCalibrated = 0;
    float OverlayAverageSPL = 0.0f;    // dB, 1-10 kHz band
    float OverlayLowAverageSPL = 0.0f; // dB, 100-150 Hz band

    // Information lines (Latin-1); adding curve i from a file writes its
    // file name into line i.
    std::array<std::string, InfoLineCount> FormInfo;
    // 1 when the overlay changed since it was saved, opened or created.
    std::int32_t OverlayChanged = 0;

    OverlayButtons Buttons;

    // Axis state of the views with a record of their own, and the working copies of the shown
    // view (the drawing, cursor, copy and print use these).
    ViewRecordArray ViewRecords{};
    ViewRecord CurrentView{};
    ShownCurveSet CurrentCurves;
};

// --- the overlay file ---

// The bytes of the overlay file; OverlayChanged becomes 0. A text longer
// than 65535 bytes gives no bytes at all, the cause in *error, and leaves
// OverlayChanged alone.
Zyl::Bytes EncodeOverlayFile(OverlayDocument& doc, QString* error = nullptr);
// The same into `out`, reusing its memory; false (and `out` empty) for a
// text too long.
bool EncodeOverlayFile(OverlayDocument& doc, Zyl::Bytes& out, QString* error = nullptr);
// Writes with SafeWriteFile; false (and *error) when the file could not be
// written (a text too long included: nothing is written then), the old
// file then whole and OverlayChanged unchanged.
bool WriteOverlayFile(OverlayDocument& doc, const QString& path, QString* error = nullptr);

struct OverlayReadResult {
    bool ok = false;
    // OverlayFileRefusedMessage when refused, OverlayFileUnopenedMessage
    // when the file could not be opened at all.
    QString message;
    // Why, in words, as a measurement file's refusal gives it: the file
    // cannot be read (not a regular file, too large, the system's reason),
    // is empty, is cut short in a named part, or holds a count or a text
    // length out of range.
    QString cause;
    bool earlierLayout = false; // ended after the information lines
    // On success: what the reader replaced, in words for a notice; empty
    // when nothing was. A stored float that is no finite number is never
    // kept: one of the settings block becomes a new measurement's default,
    // a curve point the nearest finite value of its curve, a gate time 0
    // (as the measurement reader replaces them).
    QString notice;
};
// The message a refused overlay file gives.
QString OverlayFileRefusedMessage(const QString& path);
// The message a file that could not be opened at all gives (no regular
// file, no permission, a loop of links).
QString OverlayFileUnopenedMessage(const QString& path);
// Reads an overlay file: OverlayConfig, CurveCount, sets 0..6, the
// information lines and the axis groups (the defaults of every view for the
// earlier layout); then OverlayChanged 0 and GraphShown the impulse view. Refused when
// CurveCount lies outside 0..8, a set's header count outside 0..8, a point
// count of a counted curve above 1001, a text runs past the end, or the
// data ends before the axis groups; the document is then unchanged (the
// whole file is judged before anything is read into it).
// FileConfig, the samples, the per-file values, the SPL state and the
// buttons are never touched.
OverlayReadResult DecodeOverlayFile(const Zyl::Bytes& data, OverlayDocument& doc);
OverlayReadResult ReadOverlayFile(const QString& path, OverlayDocument& doc);

// --- adding curves ---

// What the add asks of its caller. `fault` is called before each analysis
// with its step (tests throw from it to stand for a failure of the
// library); the busy pointer is shown around the analyses.
struct AddHooks {
    std::function<void(AnalysisStep)> fault;
    std::function<void(bool busy)> busyPointer;
};

enum class AddOutcome {
    Added,
    NoPath,        // empty path: nothing to do
    Full,          // eight curves present: the warning was shown
    FileRefused,   // "Error 5219" was shown
    AnalysisFailed // "error 22xx" was shown
};

// Adds the measurement file `path` as the next curve (AddOverlayFile):
// MeasNewCurve set for the count present, then the file read (refused:
// "Error 5219" with the reader's cause below it; a stored rate or factor
// that File > Open would replace is refused too), per-file values, samples (one-channel and test-CD
// references synthesised), the settings fixed on the first curve, the six
// analyses, the information lines, OverlayChanged 1. Nothing changes but
// MeasNewCurve unless the whole add succeeded.
AddOutcome AddOverlayFile(OverlayDocument& doc, const QString& path, const AddHooks& hooks = {});

// Adds the measurement just made (AddNewMeasuredCurve): the whole impulse
// pair is taken (elements beyond the spans become 0), the curve is titled
// with its number as sign-place text (" 3"). Eight curves present: "Error:
// Overlay curve number cannot exceed 8".
AddOutcome AddNewMeasuredCurve(OverlayDocument& doc, std::span<const std::int16_t> micImpulse,
                               std::span<const std::int16_t> referenceImpulse, const AddHooks& hooks = {});

// --- editing ---

// Removes curve k (1..CurveCount) from every set that holds it and lowers
// CurveCount; 1, or 0 for any other number (nothing changes then).
// FormInfo, OverlayChanged and the buttons are not touched.
std::int32_t DeleteOverlayCurve(OverlayDocument& doc, std::int32_t k);
// Retitles curve k in sets 2, 0, 1, 3, 5, 6 (where each holds it) and, in
// the linear, fractional-octave and low-frequency views, shifts its levels 0..PointCount of that view's set by
// `levelChange` dB. False, changing nothing, for k outside 1..CurveCount.
bool UpdateOverlay(OverlayDocument& doc, std::int32_t k, const std::string& title, float levelChange);
// Empties sets 0..6 and sets CurveCount 0 (set 7 and FormInfo stay).
void ClearOverlayCurves(OverlayDocument& doc);

// The title of record k of the shown view's set; "" for another view or
// k outside 0..8.
std::string GetTitle(const OverlayDocument& doc, std::int32_t k);

// --- settings ---

// "1" (after its message) when `gateMs` is too long: above 700 ms for a
// sequential overlay, above 3000 ms otherwise; else "0".
QString CheckGateTime(std::int32_t sequentialTrue, float gateMs);

// The first curve of an empty overlay from a file: fields 0..41 and the
// psycho-acoustic, test-signal and channel fields from FileConfig;
// MicCalibrated 1; a one-channel file gets the synthetic reference and
// TwoChannel 1; one fraction (or the psycho-acoustic response) and one
// energy-time curve kept; LowFreqSliceNum 0.
void SetOverlayConfiguration(OverlayDocument& doc);
// The fractional-octave and energy-time titles after the flags kept.
void SetViewTitlesFromConfiguration(OverlayDocument& doc);

} // namespace Overlay
