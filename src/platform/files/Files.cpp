#include "platform/files/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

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

// As many links as the system itself follows before it says ELOOP.
constexpr int kMostLinks = 40;

// Follows the chain of symbolic links `path` starts, each relative target
// taken from the folder of its link, to the first name that is no link
// (or names nothing yet). Only the last component matters: the rename and
// the folder sync go through linked folders by themselves.
bool followLinks(const QByteArray& path, QByteArray* target, int* savedErrno)
{
    QByteArray at = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0) {
            if (errno != ENOENT) {
                *savedErrno = errno;
                return false;
            }
            // A name not there yet is where the new file goes; a folder on
            // the way that is missing fails the write with its cause.
            *target = at;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            *target = at;
            return true;
        }
        if (links == kMostLinks) {
            *savedErrno = ELOOP;
            return false;
        }
        QByteArray link(std::max<qint64>(st.st_size, 255) + 1, '\0');
        ssize_t n = 0;
        while ((n = ::readlink(at.constData(), link.data(), static_cast<std::size_t>(link.size()))) == link.size())
            link.resize(2 * link.size());
        if (n < 0) {
            *savedErrno = errno;
            return false;
        }
        link.resize(n);
        at = link.startsWith('/') ? link : folderOf(at) + '/' + link;
    }
}

// Whether the user may not write the existing file `st` by its permissions:
// the system says so, or no one has a write bit (which the owner or the
// administrator may override, yet an editor still asks about).
bool writeProtected(const QByteArray& file, const struct stat& st)
{
    if ((st.st_mode & 0222) == 0)
        return true;
    return ::access(file.constData(), W_OK) != 0 && errno == EACCES;
}

bool safeWrite(const QString& path, const char* data, qint64 size, QString* error,
               const ReplaceProtected& replaceProtected)
{
    auto fail = [&](int savedErrno) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, systemCause(savedErrno));
        return false;
    };
    QByteArray targetName;
    int linkErrno = 0;
    if (!followLinks(QFile::encodeName(path), &targetName, &linkErrno))
        return fail(linkErrno);
    const QByteArray temporaryName = QFile::encodeName(SafeWriteTemporaryPath(QFile::decodeName(targetName)));

    struct stat old {};
    const bool replacing = ::stat(targetName.constData(), &old) == 0;
    if (replacing && writeProtected(targetName, old) &&
        !(replaceProtected && replaceProtected(path, QFile::decodeName(targetName)))) {
        if (error)
            *error = QStringLiteral("Cannot write %1: the file is write-protected").arg(path);
        return false;
    }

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
    if (replacing) {
        // Owner and group first (a change of owner clears the set-id bits),
        // as far as the user may: a user may give the file a group of
        // theirs, only the administrator another owner. What they may not
        // stays theirs, as any editor's save leaves it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        ::fchmod(fd, old.st_mode & 07777);
    }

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

bool SafeWriteTarget(const QString& path, QString* target, QString* error)
{
    QByteArray name;
    int savedErrno = 0;
    if (!followLinks(QFile::encodeName(path), &name, &savedErrno)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, systemCause(savedErrno));
        return false;
    }
    *target = QFile::decodeName(name);
    return true;
}

QString SafeWriteTemporaryPath(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".zyl-save"));
}

bool SafeWriteFile(const QString& path, const char* data, qint64 size, QString* error,
                   const ReplaceProtected& replaceProtected)
{
    return safeWrite(path, data, size, error, replaceProtected);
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

QString ErrorCause(const QString& error, const QString& path)
{
    for (const char* verb : {"Cannot write ", "Cannot open ", "Cannot read "}) {
        const QString lead = QLatin1String(verb) + path + QStringLiteral(": ");
        if (error.startsWith(lead))
            return error.mid(lead.size());
    }
    return error;
}

} // namespace Files
