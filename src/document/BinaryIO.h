#pragma once
// Little-endian field-by-field reading and writing of the binary files
// (measurement, overlay, calibration, settings), plus the one safe-write
// function every writer uses.
//
// Strings in records are an unsigned 16-bit length (0..65535) followed by
// that many 8-bit characters; text is kept as std::string holding those
// bytes unchanged (Latin-1), so a file read and written again keeps every
// byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "platform/files/Files.h"

namespace Zyl {

using Bytes = Files::Bytes;

// Reads fields from a byte buffer. Reading past the end yields 0 or ""
// and sets the short flag; the earlier file layouts rely on that.
class BinaryReader {
public:
    explicit BinaryReader(const Bytes& data) : m_data(data) {}

    std::int16_t readInt16();
    std::int32_t readInt32();
    float readFloat();
    // Unsigned 16-bit length, then that many bytes. A length longer than
    // what is left reads what is left and sets the short flag; callers that
    // must refuse such a file test fitsString first.
    std::string readString();
    // The same into `s`, reusing its storage.
    void readString(std::string& s);
    // Exactly n bytes with no length before them (the creation date).
    std::string readChars(std::size_t n);
    // Whatever is left.
    std::string readRest();

    // True when a 16-bit length at the current position announces no more
    // bytes than the file still holds.
    bool fitsString() const;
    // The length a text at the current position announces (0 when fewer
    // than two bytes are left).
    std::size_t peekStringLength() const;
    // Reads n 32-bit floats, or n 16-bit integers, in one go; past the end
    // as readFloat and readInt16 (zeros, short flag).
    void readFloats(float* out, std::size_t n);
    void readInt16s(std::int16_t* out, std::size_t n);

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

// The longest text a 16-bit length can announce.
inline constexpr std::size_t MaxStoredTextBytes = 65535;

// Appends fields to a byte buffer.
class BinaryWriter {
public:
    BinaryWriter() = default;
    // Writes into `storage`, emptied first; its memory is reused, so a
    // writer of large files allocates nothing when given last time's bytes.
    explicit BinaryWriter(Bytes&& storage) : m_bytes(std::move(storage)) { m_bytes.clear(); }

    void writeInt16(std::int16_t v);
    void writeInt32(std::int32_t v);
    void writeFloat(float v);
    void writeFloats(const float* v, std::size_t n);
    void writeInt16s(const std::int16_t* v, std::size_t n);
    // Unsigned 16-bit length and the bytes. A text longer than 65535 bytes
    // is not written at all (cutting it would lose what the user wrote
    // without a word): the writer then fails and a file writer must not
    // save what it holds.
    void writeString(const std::string& s);
    // The bytes alone, no length.
    void writeChars(const std::string& s);

    const Bytes& bytes() const { return m_bytes; }
    Bytes& bytes() { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

    // False once a text was too long to be written; error() says which.
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    Bytes m_bytes;
    QString m_error;
};

// The one safe writer of every file the program saves (Files::SafeWriteFile:
// a temporary file renamed over the real one, every write checked and
// synced, a full disk leaving the old file whole and naming the cause).
// A chain of symbolic links is followed to the file it ends at, which is
// replaced while every link stays a link; a loop is refused ("Cannot write
// <path>: Too many levels of symbolic links"). The replaced file keeps its
// mode, owner and group as far as the user may set them. Before a
// write-protected file is replaced the user is asked, as a save dialog
// asks: the path followed by " Is Write-Protected, Overwrite ?" (Yes/No,
// "ZYL5.x"); anything but Yes writes nothing and false comes back with the
// cause ("Cannot write <path>: the file is write-protected").
bool SafeWriteFile(const QString& path, const Bytes& data, QString* error = nullptr);
// The question itself, for a writer that hands the safe writer its own
// bytes (a settings file): true when the user answers Yes.
bool AskToReplaceProtected(const QString& path, const QString& realFile);
bool SafeWriteFile(const QString& path, const std::string& text, QString* error = nullptr);

namespace detail {
using Files::detail::SafeWriteCalls;
using Files::detail::safeWriteCalls;
} // namespace detail

using Files::ReadWholeFile;
using Files::ReadWholeFileLimit;

// Latin-1 bytes <-> Qt text at the user-interface boundary.
QString FromLatin1(const std::string& s);
std::string ToLatin1(const QString& s);

} // namespace Zyl
