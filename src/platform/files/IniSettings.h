#pragma once
// Settings files in the INI text QSettings reads and writes, read and made
// in memory: the bytes come from the bounded reader and go to the safe
// writer, so no settings file is opened by any other door. QtCore only.
//
// Keys are "section/key" as QSettings names them ("key" alone lies in
// [General]); values come back as QSettings gives them: a text, a list of
// texts where a value holds unquoted commas, a rectangle, size or point
// for "@Rect(...)", "@Size(...)", "@Point(...)". What is written is the
// text QSettings writes for the same values, byte for byte: sections and
// keys in the order of their names, [General] first.

#include "platform/files/Files.h"

#include <QString>
#include <QVariant>

#include <map>
#include <vector>

namespace Files {

class IniSettings {
public:
    IniSettings() = default;

    // Parses `bytes`; false, with the line and what is wrong with it in
    // *error, for a line that is neither a section, a key nor a comment, or
    // for text that is not UTF-8. What could be parsed is kept either way.
    bool parse(const Bytes& bytes, QString* error = nullptr);

    bool contains(const QString& key) const;
    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const;
    // A text, number, boolean, rectangle, size or point.
    void setValue(const QString& key, const QVariant& value);

    // The whole file's text.
    Bytes text() const;

private:
    // Section name ("" for [General]) to its keys, each in name order as
    // QSettings writes them.
    std::map<QString, std::map<QString, QVariant>> m_sections;
};

// Whether a settings file could be used.
enum class SettingsFileRead {
    Missing, // no file there: the defaults, without a word
    Read,    // parsed whole
    Refused, // too large, no regular file, unreadable or broken: *error says why
};

// Reads the settings file `path` through the bounded reader (at most
// `maxBytes`, never more is read) and parses it into *out.
SettingsFileRead ReadSettingsFile(const QString& path, IniSettings* out, QString* error = nullptr,
                                  qint64 maxBytes = SettingsFileLimit);
// Writes `settings` to `path` through the safe writer (a missing folder is
// made first), with its rules and its causes. A text longer than
// `maxBytes`, which the reader would refuse, is not written: false, the old
// file untouched, and the cause in *error ("Cannot write <path>: the
// settings take 334750 bytes, more than the 262144 a settings file may
// hold").
bool WriteSettingsFile(const QString& path, const IniSettings& settings, QString* error,
                       const ReplaceProtected& replaceProtected, qint64 maxBytes = SettingsFileLimit);

} // namespace Files
