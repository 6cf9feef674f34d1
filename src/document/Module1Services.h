#pragma once
// Small services every window calls: the file-existence test, the
// file-name helpers, the numeric-input parser and the settings files of
// the program-wide state (colour table, sample rate and buffer size).
// No widgets; messages go through Zyl::ShowMessage.

#include "document/Messages.h"

#include <QString>

#include <limits>
#include <optional>

namespace modGetFNam {

// The text after the last path separator ('/' or '\\'); the whole text when
// it holds none; empty when it ends with a separator.
QString GetFileName(const QString& path);

// The characters before the first '.'; the whole text when it holds none.
// Callers pass a bare file name: a dot in a folder name would cut there.
QString StripExtension(const QString& name);

} // namespace modGetFNam

namespace Module1 {

// True when the path names an existing file or folder.
bool FileExists(const QString& path);

// The one reader of a number typed into a box. A number is: blanks around
// it, an optional sign, digits with at most one decimal point ('.', the
// separator every box shows, whatever the locale), and an optional
// exponent ("1e-3", "2.5E+4"). Nothing else belongs to it: no grouping or
// other separators ("1,000" means a thousand in one country and one in
// another, so it is refused), no trailing text ("12abc"), no "nan" or
// "inf". Gives the value when the text is such a number within the range
// of a double (1e308 and 1e-320 are; 1e400 is not), and nothing otherwise.
std::optional<double> ReadNumber(const QString& text);

// For a text with a ',': the sentence that says '.' is the decimal point,
// with the number it was meant to be where one ',' stands in its place
// ("343,5": "type 343.5"); not for a grouping ("1,000"). Empty for a text
// without a ','.
QString DecimalPointHint(const QString& text);

// What a box accepts, so that a refusal can name the box and say it.
struct NumberBox {
    // The box as its label reads: "Frequency", "Speed Of Sound".
    QString name = {};
    // The numbers accepted, bounds included (min itself is refused when
    // aboveMin); in the box's unit.
    double min = -std::numeric_limits<float>::max();
    double max = std::numeric_limits<float>::max();
    bool aboveMin = false;
    // Whole numbers only (a count, an order): 2.5 is refused, with a
    // second line saying so, rather than rounded unseen.
    bool whole = false;
    QString unit = {};
    // The sentence naming the box and what it accepts; empty: composed as
    // "<name> must be a number from <min> to <max> <unit>" (or "above
    // <min> and at most <max>").
    QString rule = {};
    // The window's own words for the two refusals, where it has them; the
    // rule then follows as the second line. Empty: the rule alone.
    QString nonNumericText = {};
    QString outOfRangeText = {};
};

// The sentence of a box's rule (its own, or the composed one).
QString NumberRule(const NumberBox& box);

// The number typed into `box` as the 32-bit float the box stands for: a
// finite number within the box's range (so never beyond the float range).
// Otherwise nothing, and *refusal (when given) is the one message that
// says so: the window's own text of that refusal with the rule below it,
// or the rule alone; a ',' for the decimal point adds DecimalPointHint.
std::optional<float> ReadBoxNumber(const QString& text, const NumberBox& box, Zyl::ShownMessage* refusal = nullptr);

// ReadBoxNumber that shows its refusal as a notice (OK button, no title of
// its own). Every box a number is typed into reads it here, or through
// ReadBoxNumber where the window shows the refusal among its own messages.
std::optional<float> ParseNumericInput(const QString& text, const NumberBox& box);

// "<StartDirectory>/ZYLSampleRate.cfg".
QString SampleRateFilePath();
// Reads SampleFrequency and BufferSize from the sample-rate file; a
// missing, short or unreadable file gives 48000 and 32768, and values out
// of range are replaced (see document/SettingsFiles.h).
void LoadSampleRateSettings();
// Writes SampleFrequency and BufferSize, creating the file when missing.
// A failure shows "Error 23618" and returns false; the old file stays.
bool SaveSampleRateSettings();

// The user's configuration folder for this program (created on demand by
// SaveColourTable) and the colour file in it.
QString UserConfigFolder();
QString ColourFilePath();
// Entries 0..11 of ColourTable from the colour file when it exists and is
// whole; otherwise the table is left as it is.
void LoadColourTable();
// Writes entries 0..11. Returns false with a reason in *error; shows no
// message (the caller decides how a failure is reported).
bool SaveColourTable(QString* error = nullptr);

} // namespace Module1
