#include "document/BinaryIO.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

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

namespace detail {

SafeWriteCalls& safeWriteCalls()
{
    static SafeWriteCalls calls{
        [](int fd, const void* data, std::size_t size) -> long { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); }};
    return calls;
}

} // namespace detail

namespace {

// The cause of a failed call: the file's own text, or the system's for the
// errno the call left when Qt has none of its own ("Unknown error").
QString causeOf(const QFileDevice* file, int savedErrno)
{
    QString why = file && file->error() != QFileDevice::NoError ? file->errorString() : QString();
    if ((why.isEmpty() || why == QLatin1String("Unknown error")) && savedErrno != 0)
        why = QString::fromLocal8Bit(std::strerror(savedErrno));
    if (why.isEmpty())
        why = QStringLiteral("Unknown error");
    return why;
}

bool safeWrite(const QString& path, const char* data, qint64 size, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    };
    // The bytes go straight to the descriptor and are synced before the
    // rename: with Qt's own buffer a small file only reached the disk
    // inside commit(), whose failed flush went unnoticed, so a full disk
    // replaced the old file with an empty one and reported success.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(causeOf(&file, errno));
    const int fd = file.handle();
    const detail::SafeWriteCalls& calls = detail::safeWriteCalls();
    qint64 done = 0;
    while (done < size) {
        errno = 0;
        const auto n = calls.write(fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing without an error would loop for
            // ever; the disk is as good as full.
            const int e = n == 0 ? ENOSPC : errno;
            file.cancelWriting();
            return fail(causeOf(nullptr, e));
        }
        done += n;
    }
    errno = 0;
    if (calls.sync(fd) != 0) {
        const int e = errno;
        file.cancelWriting();
        return fail(causeOf(nullptr, e));
    }
    errno = 0;
    if (!file.commit())
        return fail(causeOf(&file, errno));
    return true;
}

} // namespace

bool SafeWriteFile(const QString& path, const Bytes& data, QString* error)
{
    return safeWrite(path, reinterpret_cast<const char*>(data.data()),
                     static_cast<qint64>(data.size()), error);
}

bool SafeWriteFile(const QString& path, const std::string& text, QString* error)
{
    return safeWrite(path, text.data(), static_cast<qint64>(text.size()), error);
}

bool ReadWholeFile(const QString& path, Bytes* out, QString* error, qint64 maxBytes)
{
    auto fail = [&](const QString& what, const QString& why) {
        if (error)
            *error = QStringLiteral("%1 %2: %3").arg(what, path, why);
        return false;
    };
    // A device or a pipe has no end to read to: "/dev/zero" would fill the
    // memory on the user-interface thread.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("Cannot open"), QStringLiteral("it is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open"), file.errorString());
    if (file.size() > maxBytes)
        return fail(QStringLiteral("Cannot read"),
                    QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    // Read at most one byte beyond the bound, whatever the size said.
    const QByteArray all = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Cannot read"), file.errorString());
    if (all.size() > maxBytes)
        return fail(QStringLiteral("Cannot read"),
                    QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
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
