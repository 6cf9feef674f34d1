#include "document/BinaryIO.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace Zyl {

bool BinaryReader::take(void* out, std::size_t n)
{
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
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

std::int32_t BinaryReader::readInt32()
{
    std::uint8_t b[4];
    take(b, 4);
    const std::uint32_t u = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8)
        | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
    return static_cast<std::int32_t>(u);
}

float BinaryReader::readFloat()
{
    const std::uint32_t u = static_cast<std::uint32_t>(readInt32());
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

bool BinaryReader::fitsString() const
{
    if (remaining() < 2)
        return false;
    const auto len = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8)));
    return len <= 0 || static_cast<std::size_t>(len) <= remaining() - 2;
}

std::string BinaryReader::readString()
{
    const std::int16_t len = readInt16();
    if (len <= 0)
        return {};
    return readChars(static_cast<std::size_t>(len));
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

void BinaryWriter::writeInt16(std::int16_t v)
{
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

void BinaryWriter::writeString(const std::string& s)
{
    const std::size_t n = std::min<std::size_t>(s.size(), 32767);
    writeInt16(static_cast<std::int16_t>(n));
    m_bytes.insert(m_bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

void BinaryWriter::writeChars(const std::string& s)
{
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
}

void BinaryWriter::writeBytes(const Bytes& b)
{
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
}

static bool safeWrite(const QString& path, const char* data, qint64 size, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    if (size > 0 && file.write(data, size) != size) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool SafeWriteFile(const QString& path, const Bytes& data, QString* error)
{
    return safeWrite(path, reinterpret_cast<const char*>(data.data()),
                     static_cast<qint64>(data.size()), error);
}

bool SafeWriteFile(const QString& path, const std::string& text, QString* error)
{
    return safeWrite(path, text.data(), static_cast<qint64>(text.size()), error);
}

bool ReadWholeFile(const QString& path, Bytes* out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    out->assign(all.begin(), all.end());
    return true;
}

QString FromLatin1(const std::string& s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToLatin1(const QString& s)
{
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

} // namespace Zyl
