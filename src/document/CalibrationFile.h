#pragma once
// The calibration files (*.cal): the microphone file (smoothed, 500 to
// 20000 Hz) and the microphone/transducer reference file (unsmoothed, 400
// to 21000 Hz) written from one curve of a measurement, and the two line
// parsers the calibration reader uses for every data line.
//
// Format, every line ended by CR LF:
//   line 1, 2  header items in print zones (see TextZones.h);
//   then       one row per kept point: "freq  mag  phase", each number with
//              at least one integer digit, exactly three decimals, '.' as
//              the separator whatever the user's locale, no grouping; the
//              magnitude in dB relative to the first row (so 0.000 there).
// A value that shows as zero is written "0.000", never "-0.000".
//
// Not here: deciding when a measurement may give a calibration file, the
// file dialog, the smoothing and group-delay removal themselves (they come
// from the signal-processing library through the seam below), and the
// messages and state changes of loading a file (the acquisition window's).

#include "document/BinaryIO.h"
#include "document/MeasurementConfig.h"

#include <QString>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Module1 {

// Last index of the shared calibration work arrays.
inline constexpr int CalFileBound = 32768;

// Work arrays (elements 0..32768) the writers fill with the points they
// write and the transfer-function export fills with its own; they hold
// nothing between calls.
extern std::vector<float> CalFileFrequency;
extern std::vector<float> CalFileMagnitude;
extern std::vector<float> CalFilePhase;

// The most rows a calibration file gets: points 0..999 of the source curve
// are candidates (point j needs point j + 1 to compare with).
inline constexpr int CalFileMaxRows = 1000;

// Smoothing of the kept microphone points, in place: the magnitudes and then
// the phases smoothed over a 200-point width, then the group delay removed
// from the phases. The three spans hold the n kept points.
using CalibrationSmoothing =
    std::function<void(std::span<float> frequency, std::span<float> magnitude, std::span<float> phase)>;

// The smoothing the microphone writer uses unless given one; empty until the
// analysis engine installs its own (then the writer leaves the points as
// collected).
void SetMicrophoneCalibrationSmoothing(CalibrationSmoothing smoothing);
const CalibrationSmoothing& MicrophoneCalibrationSmoothing();

enum class CalibrationFileKind { Microphone, Reference };

// Frequency window of a kind: a point is kept strictly inside it.
struct CalibrationWindow {
    double lowHz;
    double highHz;
};
CalibrationWindow WindowOf(CalibrationFileKind kind);

// The two header lines of a kind, without line ends (71/29 characters for a
// microphone file, 99/85 for a reference file).
std::string CalibrationHeaderLine1(CalibrationFileKind kind);
std::string CalibrationHeaderLine2(CalibrationFileKind kind);

// "###0.000" with '.', "-0.000" written as "0.000".
std::string CalibrationNumberText(float v);
// One data row without its line end: "freq  mag  phase".
std::string CalibrationRowText(float frequency, float magnitude, float phase);

// Collects into CalFileFrequency/Magnitude/Phase the points j = 0..999 whose
// frequency lies strictly inside the window and whose next frequency is
// greater (a curve padded with zeros ends there); returns their number.
int SelectCalibrationPoints(std::span<const float> frequency, std::span<const float> magnitude,
                            std::span<const float> phase, CalibrationWindow window);

// The whole file text (CR LF line ends) from a source curve (points
// 0..1000): selects the points, smooths them when `smoothing` is given,
// makes the magnitudes relative to the first kept one and writes the rows.
// Leaves the kept points in the CalFile arrays.
std::string CalibrationFileText(CalibrationFileKind kind, std::span<const float> frequency,
                                std::span<const float> magnitude, std::span<const float> phase,
                                const CalibrationSmoothing& smoothing = {});

enum class CalibrationWriteStatus {
    Written,
    Declined, // the path existed and the overwrite question was not answered Yes
    Failed,   // the file could not be written; *error says why
};

// Asks before replacing an existing file (path + " Already Exists,
// Overwrite ?", Yes/No, "ZYL5.x"), then writes through the safe writer, so
// a failed write leaves an existing file whole. No message on failure: the
// calling command reports it.
CalibrationWriteStatus
WriteMicrophoneCalibrationFile(const QString& path, std::span<const float> frequency, std::span<const float> magnitude,
                               std::span<const float> phase,
                               const CalibrationSmoothing& smoothing = MicrophoneCalibrationSmoothing(),
                               QString* error = nullptr);
CalibrationWriteStatus WriteReferenceCalibrationFile(const QString& path, std::span<const float> frequency,
                                                     std::span<const float> magnitude, std::span<const float> phase,
                                                     QString* error = nullptr);

// Cuts a data row into its three number fields. Each field starts as one
// blank; the fields are the first three runs of characters separated by
// runs of blanks, of which the digits, ',', '.', '+' and '-' are appended.
// A line of fewer than three characters leaves the three blanks; a line
// that begins with a blank has an empty first field.
void SplitCalibrationLine(const std::string& line, std::string& first, std::string& second, std::string& third);
void SplitCalibrationLine(const QString& line, QString& first, QString& second, QString& third);

// Reads a number with '.' or ',' as its decimal separator in every locale.
// Numeric means: blanks around, an optional sign, digits and at most one
// separator, at least one digit; any other text gives 0 (with *ok true, as
// it is no failure). The first separator is the decimal point, so a value
// written with digit grouping is not numeric. A numeric text with no digit
// before its separator (".5", "-,5") cannot give an integer part: 0 and
// *ok false, for the caller to report.
float ParseDecimalText(const std::string& text, bool* ok = nullptr);
float ParseDecimalText(const QString& text, bool* ok = nullptr);

// Reading a microphone calibration file back into a table.
//
// Lines end with CR LF or LF; the first two are the header. Every later
// line that is not blank is a row, cut by SplitCalibrationLine and read by
// ParseDecimalText, until the table is full (rows beyond are not read: the
// table is taken with a notice that says how many the file holds and where
// the loaded ones end).
// A file of more than CalibrationFileMaxBytes is refused unread.
// A table is taken only when it is one a measurement can be calibrated
// with: at least two rows, every number readable and finite, frequencies
// positive and increasing from row to row.
// What a calibration file can hold, and so the most the reader reads: the
// two header lines and the table's 1001 rows, each line of at most
// CalibrationLineMaxBytes. The writer's longest row is 138 bytes (three
// numbers of a float's 39 integer digits, sign, point and three decimals,
// four blanks, CR LF) and its longest header 101; the rest leaves room for
// blanks and tabs an editor adds. A larger file is refused by its size
// before a byte of it is read.
inline constexpr qint64 CalibrationLineMaxBytes = 512;
inline constexpr qint64 CalibrationFileMaxBytes = (2 + MicCalibrationTable::Capacity) * CalibrationLineMaxBytes;

enum class CalibrationReadStatus {
    Read,
    TooShort, // fewer than two rows ("Calibration File Input Error 1")
    Bad,      // unreadable, or a row that is not a calibration point ("Error Opening Calibration File")
};
struct CalibrationReadResult {
    CalibrationReadStatus status = CalibrationReadStatus::Bad;
    // Why it was refused, in words; empty when read.
    QString cause;
    // What the user is told of a table taken whole but for rows the table
    // had no room for; empty otherwise.
    QString notice;
};
// `table` is replaced only when the result is Read; otherwise it is left
// exactly as it was.
CalibrationReadResult ParseMicrophoneCalibrationFile(const Zyl::Bytes& bytes, MicCalibrationTable& table);
CalibrationReadResult ReadMicrophoneCalibrationFile(const QString& path, MicCalibrationTable& table);

} // namespace Module1
