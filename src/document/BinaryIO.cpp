/*
 * Reads and writes the little-endian fields of the binary files and passes finished bytes to the
 * shared safe writer. The reader walks a borrowed buffer with a position and a short flag; every
 * fixed-size read goes through take, which zero-fills and sets the flag instead of failing, while
 * the string and character reads keep whatever bytes are left. The writer appends to a byte vector
 * it owns and remembers the first text too long to store, leaving callers to test ok() before
 * saving. The two SafeWriteFile overloads hand their bytes to Files::SafeWriteFile with the
 * write-protected question as the callback, and the Latin-1 helpers convert text at the
 * user-interface edge.
 */
#include "document/BinaryIO.h"

#include "document/Messages.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Zyl {

bool BinaryReader::take(void* out, std::size_t n)
{
    // On a shortfall the position jumps to the end, so every later read also comes up short; the
    // zero fill makes the caller's value 0.
    if (remaining() < n) {
        m_short = true;
        m_pos = m_data.size();
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, m_data.data() + m_pos, n);
    m_pos += n;
    return true;
}

std::int16_t BinaryReader::readInt16()
{
    std::uint8_t b[2];
    take(b, 2);
    // Assembled low byte first whatever the host order: bytes FF FF give 65535, which the cast
    // turns into -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

std::int32_t BinaryReader::readInt32()
{
    std::uint8_t b[4];
    take(b, 4);
    const std::uint32_t u =
        std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
    return static_cast<std::int32_t>(u);
}

float BinaryReader::readFloat()
{
    // Takes the bit pattern as it stands, with no numeric conversion.
    const std::uint32_t u = static_cast<std::uint32_t>(readInt32());
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

std::size_t BinaryReader::peekStringLength() const
{
    // Looks without moving the position.
    if (remaining() < 2)
        return 0;
    return static_cast<std::size_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
}

bool BinaryReader::fitsString() const
{
    // remaining() >= 2 is tested first, so the subtraction cannot wrap below zero.
    return remaining() >= 2 && peekStringLength() <= remaining() - 2;
}

void BinaryReader::readString(std::string& s)
{
    // Cast through uint16, so lengths above 32767 stay positive (FF FF gives 65535); a missing
    // length reads as 0 and yields an empty string.
    const auto len = static_cast<std::size_t>(static_cast<std::uint16_t>(readInt16()));
    // A length past the end takes only the bytes that remain.
    const std::size_t have = std::min(len, remaining());
    s.assign(reinterpret_cast<const char*>(m_data.data() + m_pos), have);
    m_pos += have;
    if (have < len)
        m_short = true;
}

std::string BinaryReader::readString()
{
    std::string s;
    readString(s);
    return s;
}

std::string BinaryReader::readChars(std::size_t n)
{
    const std::size_t have = std::min(n, remaining());
    std::string s(reinterpret_cast<const char*>(m_data.data() + m_pos), have);
    m_pos += have;
    if (have < n)
        m_short = true;
    return s;
}

std::string BinaryReader::readRest()
{
    return readChars(remaining());
}

// The files are little-endian, as is every machine the program runs on; the
// bulk reads copy the bytes as they stand and fall back to the field-wise
// reads elsewhere.
void BinaryReader::readFloats(float* out, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Comparing remaining()/4 avoids multiplying n, which could overflow. If too few bytes are
        // left, the loop below reads the whole values and zero-fills the rest with the flag set:
        // 10 bytes for 3 floats give two values and a 0.
        if (remaining() / 4 >= n) {
            std::memcpy(out, m_data.data() + m_pos, 4 * n);
            m_pos += 4 * n;
            return;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = readFloat();
}

void BinaryReader::readInt16s(std::int16_t* out, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (remaining() / 2 >= n) {
            std::memcpy(out, m_data.data() + m_pos, 2 * n);
            m_pos += 2 * n;
            return;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = readInt16();
}

void BinaryWriter::writeInt16(std::int16_t v)
{
    // Low byte first, matching readInt16.
    const auto u = static_cast<std::uint16_t>(v);
    m_bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
    m_bytes.push_back(static_cast<std::uint8_t>(u >> 8));
}

void BinaryWriter::writeInt32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>((u >> (8 * i)) & 0xff));
}

void BinaryWriter::writeFloat(float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    writeInt32(static_cast<std::int32_t>(u));
}

void BinaryWriter::writeFloats(const float* v, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(v);
        // On a little-endian host the bytes in memory already have the file's order, the same
        // bytes writeFloat would give one value at a time.
        m_bytes.insert(m_bytes.end(), b, b + 4 * n);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            writeFloat(v[i]);
    }
}

void BinaryWriter::writeInt16s(const std::int16_t* v, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(v);
        m_bytes.insert(m_bytes.end(), b, b + 2 * n);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            writeInt16(v[i]);
    }
}

void BinaryWriter::writeString(const std::string& s)
{
    // Neither the length nor the bytes are written. Only the first such error is kept, so error()
    // names the first text that did not fit.
    if (s.size() > MaxStoredTextBytes) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("A text of %1 bytes is longer than the %2 bytes a file can hold for it.")
                          .arg(s.size())
                          .arg(MaxStoredTextBytes);
        return;
    }
    // A size of 65535 or less fits 16 bits unsigned; the cast to int16 keeps the bits that
    // writeInt16 writes.
    writeInt16(static_cast<std::int16_t>(static_cast<std::uint16_t>(s.size())));
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
}

void BinaryWriter::writeChars(const std::string& s)
{
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
}

bool AskToReplaceProtected(const QString& path, const QString&)
{
    // Only a Yes answer gives true.
    return AskQuestion(path + QStringLiteral(" Is Write-Protected, Overwrite ?"), MsgButtons::YesNo) == MsgAnswer::Yes;
}

bool SafeWriteFile(const QString& path, const Bytes& data, QString* error)
{
    // Passes AskToReplaceProtected as the question asked before a write-protected file is
    // replaced.
    return Files::SafeWriteFile(path, reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size()),
                                error, AskToReplaceProtected);
}

bool SafeWriteFile(const QString& path, const std::string& text, QString* error)
{
    return Files::SafeWriteFile(path, text.data(), static_cast<qint64>(text.size()), error, AskToReplaceProtected);
}

QString FromLatin1(const std::string& s)
{
    // Each byte becomes the character with the same code, so no byte is lost.
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToLatin1(const QString& s)
{
    // Characters outside Latin-1 do not survive this conversion.
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

} // namespace Zyl
