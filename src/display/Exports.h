#pragma once
// The three exports of a measurement window, without widgets: the raw
// impulse (*.pcm), the transfer-function table ("BodeResponse.txt") and one
// curve of the shown view as text (the DataExport dialog's file).
//
// Each export has a pure part (bytes or text from the data, testable on its
// own) and a command that asks for the file name through a SaveFileChooser,
// asks the overwrite question, writes and reports through Zyl::ShowMessage.
// Every file goes through SafeWriteFile: a failed write leaves the old file
// whole, and replacing a longer file leaves no stale tail.
//
// Numbers in the text files use '.' as decimal separator whatever the
// locale, and the transfer-function rows keep ',' between their fields, so
// the files read back the same everywhere.
//
// Not here: the dialogs themselves (ui/OutputCommands.h gives the Qt
// ones), the DataExport window (display/ui/DataExport.h).

#include "document/BinaryIO.h"
#include "document/CurveRecord.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

class MeasurementDocument;

namespace Zyl {

// Asks for a file to write: `filter` in the form "Text files (*.txt)|*.txt".
// Returns the path, or an empty string when the user cancelled.
using SaveFileChooser = std::function<QString(const QString& title, const QString& preset, const QString& filter)>;

enum class ExportResult {
    Written,   // the file holds the export
    Refused,   // the measurement cannot give this export (message shown)
    Cancelled, // dialog cancelled or overwrite declined: nothing written
    Failed,    // the write failed (message shown); an old file stays whole
};

// " Already Exists, Overwrite ?" after the path.
QString OverwriteQuestion(const QString& path);

// --- raw impulse ------------------------------------------------------------

// 524289 values: the system channel's 262145 samples, then 262144 zeros.
inline constexpr int ImpulseExportValues = 524289;
// 1048578 bytes of signed 16-bit little-endian values, no header. Samples
// past the 262145 of a channel are not read; a shorter channel is padded
// with zeros.
Bytes ImpulsePcmBytes(std::span<const std::int16_t> systemSamples);

// Refused with a message for a down-sampled window; then the chooser
// ("Export Impulse As *.pcm", no preset name, "pcm files (*.pcm)|*.pcm"),
// the Yes/No/Cancel question titled "ZYL5.xxx" for an existing file (only
// Yes goes on), the write and the success notice with the sample rate.
ExportResult ExportImpulsePcm(const MeasurementDocument& doc, const SaveFileChooser& choose);

// --- transfer function --------------------------------------------------------

// The columns the table is built in. frequency/magnitude/phase are normally
// Module1::CalFileFrequency/Magnitude/Phase, refX/refY the analyses' WorkX2
// and WorkY2 (the reference channel's spectrum); each holds 32769 values.
struct BodeExportColumns {
    std::span<float> frequency; // Hz
    std::span<float> magnitude; // dB, system against reference, 0 dB maximum
    std::span<float> phase;     // degrees, transfer-function phase
    std::span<float> refX;
    std::span<float> refY;
};

// Transform order for a gate: 0 for a down-sampled window; otherwise 10,
// raised while the span of 1.5 gates plus 50 ms exceeds 2^order samples,
// and kept at 16 at most, so the 2^(order-1) rows fit the 32769-value
// columns (the menu's 500 ms gate gives 16 at 44100 and 48000 Hz).
int BodeTransformOrder(std::int32_t rateHz, std::int32_t downSampleFactor, float gateMs);

// Fills the columns for a two-channel full-range window and returns the row
// count 2^(order-1) (0 for a down-sampled window). A one-channel window
// gets the count but its columns are not computed. Rows past the shortest
// column are never written.
int CalcBodeExportData(const MeasurementDocument& doc, const BodeExportColumns& columns, std::int32_t gateType,
                       float gateMs);

// One row: the three values as "###0.000" joined by ",  ", e.g.
// "1000.000,  -3.250,  45.000" (a value that shows as zero is "0.000").
std::string BodeRowText(float frequency, float magnitude, float phase);
// The whole file, CR LF line ends: the 71-character title line, the
// 43-character column-title line, then rows 0..n-1.
std::string BodeExportText(std::span<const float> frequency, std::span<const float> magnitude,
                           std::span<const float> phase, int n);

// Refused with a message unless two-channel and full range; computes the
// columns (busy pointer), then the chooser ("Export Bode Response (MLSSA)",
// "BodeResponse.txt", "Text files (*.txt)|*.txt"), the Yes/No question
// titled "ZYL5.x" for an existing file and the write. No message on success.
ExportResult ExportTransferFunction(const MeasurementDocument& doc, float gateMs, std::int32_t gateType,
                                    const SaveFileChooser& choose, const BodeExportColumns& columns);

// --- one curve as text ----------------------------------------------------------

// ',' and the title in double quotes (the title as it is, quotes and all),
// then per point 0..PointCount-1 the x value in quotes, ',' and the level:
// "20.5",-.25 -- x in the plain form (leading zero), the level in the
// short form without a leading blank. CR LF line ends.
std::string CurveExportText(const CurveRecord& curve);

// Writes CurveExportText(curve) to `path`, replacing a file without asking.
// False with the reason in *error when the write failed.
bool WriteCurveExport(const QString& path, const CurveRecord& curve, QString* error = nullptr);

} // namespace Zyl
