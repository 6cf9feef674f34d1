#pragma once
// Little-endian field-by-field reading and writing of the binary files
// (measurement, overlay, calibration, settings), plus the one safe-write
// function every writer uses.
//
// Strings in records are a 16-bit length followed by that many 8-bit
// characters; text is kept as std::string holding those bytes unchanged
// (Latin-1), so a file read and written again keeps every byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

namespace Zyl {

using Bytes = std::vector<std::uint8_t>;

// Reads fields from a byte buffer. Reading past the end yields 0 or ""
// and sets the short flag; the earlier file layouts rely on that.
class BinaryReader {
public:
    explicit BinaryReader(const Bytes& data) : m_data(data) {}

    std::int16_t readInt16();
    std::int32_t readInt32();
    float readFloat();
    // 16-bit length, then that many bytes. A negative length reads as "".
    // A length longer than what is left reads what is left and sets the
    // short flag; callers that must refuse such a file test fitsString first.
    std::string readString();
    // Exactly n bytes with no length before them (the creation date).
    std::string readChars(std::size_t n);
    // Whatever is left.
    std::string readRest();

    // True when a 16-bit length at the current position announces no more
    // bytes than the file still holds (a negative length counts as fitting).
    bool fitsString() const;

    std::size_t position() const { return m_pos; }
    std::size_t size() const { return m_data.size(); }
    std::size_t remaining() const { return m_pos < m_data.size() ? m_data.size() - m_pos : 0; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    // Set once any read wanted more bytes than were left.
    bool readPastEnd() const { return m_short; }
    void seek(std::size_t pos) { m_pos = pos; }
    void skip(std::size_t n) { m_pos += n; }

private:
    bool take(void* out, std::size_t n);
    const Bytes& m_data;
    std::size_t m_pos = 0;
    bool m_short = false;
};

// Appends fields to a byte buffer.
class BinaryWriter {
public:
    void writeInt16(std::int16_t v);
    void writeInt32(std::int32_t v);
    void writeFloat(float v);
    // 16-bit length and the bytes; a text longer than 32767 bytes is cut
    // there so the length field never turns negative.
    void writeString(const std::string& s);
    // The bytes alone, no length.
    void writeChars(const std::string& s);
    void writeBytes(const Bytes& b);

    const Bytes& bytes() const { return m_bytes; }
    Bytes& bytes() { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

private:
    Bytes m_bytes;
};

// Writes to a temporary file in the target's folder and renames it over
// the target only when everything was written, so a failed save leaves the
// old file whole and a shorter file never keeps a stale tail.
// Every byte is written and synced to the disk before the rename; on any
// failure (a full disk included) the temporary file is removed, the old
// file stays byte for byte, and false comes back with the file and the
// cause in *error ("Cannot write <path>: No space left on device").
bool SafeWriteFile(const QString& path, const Bytes& data, QString* error = nullptr);
bool SafeWriteFile(const QString& path, const std::string& text, QString* error = nullptr);

namespace detail {
// The two system calls SafeWriteFile makes on the temporary file, so a test
// can fail them as a full disk would (-1 with errno set). Not for other use.
struct SafeWriteCalls {
    long (*write)(int fd, const void* data, std::size_t size);
    int (*sync)(int fd);
};
SafeWriteCalls& safeWriteCalls();
} // namespace detail

// The most ReadWholeFile takes unless told otherwise; every file the
// program reads whole is far smaller.
inline constexpr qint64 ReadWholeFileLimit = 256LL * 1024 * 1024;
// Reads a whole file; false (with the path and the cause in *error) when it
// cannot be opened or read, is no regular file (a device, a pipe), or holds
// more than maxBytes.
bool ReadWholeFile(const QString& path, Bytes* out, QString* error = nullptr,
                   qint64 maxBytes = ReadWholeFileLimit);

// Latin-1 bytes <-> Qt text at the user-interface boundary.
QString FromLatin1(const std::string& s);
std::string ToLatin1(const QString& s);

} // namespace Zyl
