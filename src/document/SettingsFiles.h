#pragma once
// The two settings files, byte for byte, little-endian, no header:
//
//   "ZYLUser.cfg"        48 bytes: colour-table entries 0..11, each a
//                        32-bit signed integer (0x00BBGGRR).
//   "ZYLSampleRate.cfg"   8 bytes: sample rate (Hz), buffer size (samples),
//                        each a 32-bit signed integer.
//
// Reading never fails hard: a missing, unreadable or short file gives the
// defaults (a short file is not trusted field by field, since the program
// always writes the full length). Values read are validated: colours lose
// any bits above the 24 colour bits; a rate other than 44100 or 48000
// means 48000; a buffer size that is not 4096..32768 in steps of 4096
// means 32768. Writing goes through Zyl::SafeWriteFile, so a failed write
// leaves the old file whole.

#include "document/BinaryIO.h"
#include "document/Module1State.h"

#include <QString>

#include <cstdint>

namespace Zyl {

inline constexpr std::size_t ColourFileSize = 48;
inline constexpr std::size_t SampleRateFileSize = 8;
inline constexpr int StoredColourCount = 12;

inline constexpr std::int32_t DefaultSampleFrequency = 48000;
inline constexpr std::int32_t DefaultBufferSize = 32768;

// File names; the folders are chosen by the callers.
inline const QString ColourFileName = QStringLiteral("ZYLUser.cfg");
inline const QString SampleRateFileName = QStringLiteral("ZYLSampleRate.cfg");

// Outcome of reading a settings file.
enum class SettingsRead {
    Read,       // the file's values were taken
    Missing,    // no file: defaults
    Unreadable, // exists but could not be read, or is far larger than a
                // settings file (Files::SettingsFileLimit): defaults
    Short,      // fewer bytes than the layout: defaults
};

// --- colour file ---
Bytes ColourFileBytes(const ColourTableArray& table);
// Entries 0..11 of `table` from `bytes`; entry 12 is left alone. False
// (table untouched) when there are fewer than 48 bytes.
bool ParseColourFile(const Bytes& bytes, ColourTableArray& table);
// Reads `path` into entries 0..11 of `table`; on anything but Read the
// table is left as it was (the caller has put the defaults there). For
// Unreadable, *cause (when given) says why.
SettingsRead ReadColourFile(const QString& path, ColourTableArray& table, QString* cause = nullptr);
bool WriteColourFile(const QString& path, const ColourTableArray& table, QString* error = nullptr);

// --- sample-rate file ---
struct SampleRateSettings {
    std::int32_t sampleFrequency = DefaultSampleFrequency;
    std::int32_t bufferSize = DefaultBufferSize;
};
bool IsValidSampleFrequency(std::int32_t hz);
bool IsValidBufferSize(std::int32_t samples);
// The values as they are to be used (see the header comment).
SampleRateSettings ValidatedSampleRate(SampleRateSettings raw);

Bytes SampleRateFileBytes(const SampleRateSettings& settings);
// Validated values; defaults when there are fewer than 8 bytes (*ok false).
SampleRateSettings ParseSampleRateFile(const Bytes& bytes, bool* ok = nullptr);
SettingsRead ReadSampleRateFile(const QString& path, SampleRateSettings* out, QString* cause = nullptr);
bool WriteSampleRateFile(const QString& path, const SampleRateSettings& settings, QString* error = nullptr);

} // namespace Zyl
