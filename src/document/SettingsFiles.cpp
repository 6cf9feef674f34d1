/*
 * Reads, parses and writes the colour file and the sample-rate file. Each reader first loads the
 * raw bytes through one shared helper, which sorts the outcome into missing, unreadable, short or
 * read. Only a full read is parsed, so on any other outcome the caller keeps its defaults. Parsing
 * keeps only the 24 colour bits of each colour and replaces an invalid rate or buffer size one
 * field at a time. Writing puts the fields out in file order and hands the bytes to SafeWriteFile.
 */
#include "document/SettingsFiles.h"

namespace Zyl {

namespace {

// The high byte of a stored colour is not a colour component; other
// programs' colour values may carry flags there.
constexpr std::int32_t ColourMask = 0x00FFFFFF;

// Checks absence before reading so a missing file is told apart from one that fails to read; the
// length test comes last, so bytes beyond `size` are accepted and ignored.
SettingsRead ReadSettingsBytes(const QString& path, std::size_t size, Bytes* bytes, QString* cause)
{
    if (Files::NoFileAt(path))
        return SettingsRead::Missing;
    // No regular file, a loop of links, or far larger than a settings file:
    // refused without being read, with the cause.
    if (!ReadWholeFile(path, bytes, cause, Files::SettingsFileLimit))
        return SettingsRead::Unreadable;
    if (bytes->size() < size)
        return SettingsRead::Short;
    return SettingsRead::Read;
}

} // namespace

Bytes ColourFileBytes(const ColourTableArray& table)
{
    BinaryWriter out;
    // Entry 12 of the table is not written, and values go out unmasked; the mask applies only on
    // reading.
    for (int i = 0; i < StoredColourCount; ++i)
        out.writeInt32(table[static_cast<std::size_t>(i)]);
    return out.bytes();
}

bool ParseColourFile(const Bytes& bytes, ColourTableArray& table)
{
    if (bytes.size() < ColourFileSize)
        return false;
    // Only the first 48 bytes are read; any bytes after them are ignored.
    BinaryReader in(bytes);
    for (int i = 0; i < StoredColourCount; ++i)
        table[static_cast<std::size_t>(i)] = in.readInt32() & ColourMask;
    return true;
}

SettingsRead ReadColourFile(const QString& path, ColourTableArray& table, QString* cause)
{
    Bytes bytes;
    const SettingsRead r = ReadSettingsBytes(path, ColourFileSize, &bytes, cause);
    // The parse result can be ignored here, since Read already means at least ColourFileSize
    // bytes.
    if (r == SettingsRead::Read)
        ParseColourFile(bytes, table);
    return r;
}

bool WriteColourFile(const QString& path, const ColourTableArray& table, QString* error)
{
    return SafeWriteFile(path, ColourFileBytes(table), error);
}

bool IsValidSampleFrequency(std::int32_t hz)
{
    return hz == 44100 || hz == 48000;
}

bool IsValidBufferSize(std::int32_t samples)
{
    // Accepts the eight multiples of 4096 from 4096 to 32768; 20000 fails the step test and 36864
    // the range.
    return samples >= 4096 && samples <= 32768 && samples % 4096 == 0;
}

SampleRateSettings ValidatedSampleRate(SampleRateSettings raw)
{
    // Each field is checked on its own: {44100, 5000} becomes {44100, 32768}.
    if (!IsValidSampleFrequency(raw.sampleFrequency))
        raw.sampleFrequency = DefaultSampleFrequency;
    if (!IsValidBufferSize(raw.bufferSize))
        raw.bufferSize = DefaultBufferSize;
    return raw;
}

Bytes SampleRateFileBytes(const SampleRateSettings& settings)
{
    BinaryWriter out;
    out.writeInt32(settings.sampleFrequency);
    out.writeInt32(settings.bufferSize);
    return out.bytes();
}

SampleRateSettings ParseSampleRateFile(const Bytes& bytes, bool* ok)
{
    // *ok is set before the early return, so the caller learns the length result even when
    // defaults come back.
    if (ok)
        *ok = bytes.size() >= SampleRateFileSize;
    if (bytes.size() < SampleRateFileSize)
        return {};
    BinaryReader in(bytes);
    SampleRateSettings s;
    s.sampleFrequency = in.readInt32();
    s.bufferSize = in.readInt32();
    return ValidatedSampleRate(s);
}

SettingsRead ReadSampleRateFile(const QString& path, SampleRateSettings* out, QString* cause)
{
    Bytes bytes;
    const SettingsRead r = ReadSettingsBytes(path, SampleRateFileSize, &bytes, cause);
    *out = r == SettingsRead::Read ? ParseSampleRateFile(bytes) : SampleRateSettings{};
    return r;
}

bool WriteSampleRateFile(const QString& path, const SampleRateSettings& settings, QString* error)
{
    return SafeWriteFile(path, SampleRateFileBytes(settings), error);
}

} // namespace Zyl
