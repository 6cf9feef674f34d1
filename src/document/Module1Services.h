#pragma once
// Small services every window calls: the file-existence test, the
// file-name helpers, the numeric-input parser and the settings files of
// the program-wide state (colour table, sample rate and buffer size).
// No widgets; messages go through Zyl::ShowMessage.

#include <QString>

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

// The value of a numeric text (blanks around it and a sign allowed; the
// user's decimal and grouping separators, and '.' always). Otherwise shows
// "Error: Input value is non numeric" and returns 0.
float ParseNumericInput(const QString& text);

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
