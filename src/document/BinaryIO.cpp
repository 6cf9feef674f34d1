#include "document/BinaryIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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
    const std::uint32_t u =
        std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
    return static_cast<std::int32_t>(u);
}

float BinaryReader::readFloat()
{
    const std::uint32_t u = static_cast<std::uint32_t>(readInt32());
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

std::size_t BinaryReader::peekStringLength() const
{
    if (remaining() < 2)
        return 0;
    return static_cast<std::size_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
}

bool BinaryReader::fitsString() const
{
    return remaining() >= 2 && peekStringLength() <= remaining() - 2;
}

void BinaryReader::readString(std::string& s)
{
    const auto len = static_cast<std::size_t>(static_cast<std::uint16_t>(readInt16()));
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
    if (s.size() > MaxStoredTextBytes) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("A text of %1 bytes is longer than the %2 bytes a file can hold for it.")
                          .arg(s.size())
                          .arg(MaxStoredTextBytes);
        return;
    }
    writeInt16(static_cast<std::int16_t>(static_cast<std::uint16_t>(s.size())));
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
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

QString systemCause(int savedErrno)
{
    return savedErrno != 0 ? QString::fromLocal8Bit(std::strerror(savedErrno)) : QStringLiteral("Unknown error");
}

// The folder holding `path`, for its sync after the rename.
QByteArray folderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

bool safeWrite(const QString& path, const char* data, qint64 size, QString* error)
{
    auto fail = [&](int savedErrno) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, systemCause(savedErrno));
        return false;
    };
    // Through a symbolic link to the file it names, as an editor saves: the
    // link stays a link.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink() && !info.symLinkTarget().isEmpty())
        target = info.symLinkTarget();
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray temporaryName = QFile::encodeName(SafeWriteTemporaryPath(target));

    // A temporary file of this name is what an earlier save left when it
    // was killed; it holds nothing anyone needs.
    if (::unlink(temporaryName.constData()) != 0 && errno != ENOENT)
        return fail(errno);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno);
    auto abandon = [&](int savedErrno) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        return fail(savedErrno);
    };
    struct stat old {};
    if (::stat(targetName.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);

    // The bytes go straight to the descriptor and are synced before the
    // rename: a buffered write whose flush fails unnoticed would replace
    // the old file with an empty one and report success.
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
            return abandon(n == 0 ? ENOSPC : errno);
        }
        done += n;
    }
    errno = 0;
    if (calls.sync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temporaryName.constData());
        return fail(e);
    }
    if (::rename(temporaryName.constData(), targetName.constData()) != 0) {
        const int e = errno;
        ::unlink(temporaryName.constData());
        return fail(e);
    }
    // The new name lives in the folder: without its sync a power loss right
    // after the save could bring back the old file or none. The file itself
    // is complete and in place by now, so a folder that cannot be synced
    // (some file systems refuse) does not make the save a failure.
    const int folder = ::open(folderOf(targetName).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        calls.sync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace

QString SafeWriteTemporaryPath(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".zyl-save"));
}

bool SafeWriteFile(const QString& path, const Bytes& data, QString* error)
{
    return safeWrite(path, reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size()), error);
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
        return fail(QStringLiteral("Cannot read"), QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    // Read at most one byte beyond the bound, whatever the size said (a
    // file may grow, or report no size at all), straight into the caller's
    // buffer.
    const qint64 limit = maxBytes + 1;
    qint64 room = std::min(file.size() + 1, limit);
    qint64 got = 0;
    out->resize(static_cast<std::size_t>(room));
    for (;;) {
        const qint64 n = file.read(reinterpret_cast<char*>(out->data()) + got, room - got);
        if (n < 0) {
            out->clear();
            return fail(QStringLiteral("Cannot read"), file.errorString());
        }
        got += n;
        if (n == 0 || got == limit)
            break;
        if (got == room) {
            room = std::min(2 * room, limit);
            out->resize(static_cast<std::size_t>(room));
        }
    }
    out->resize(static_cast<std::size_t>(got));
    if (got > maxBytes) {
        out->clear();
        return fail(QStringLiteral("Cannot read"), QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    }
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
