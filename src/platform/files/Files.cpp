#include "platform/files/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// The temporary file of one save: a name of fixed length that no other
// save picks, so that two saves of one file at once (two instances of the
// program closing) never write into, remove or rename each other's file, and
// a name the folder holds at its longest (255 bytes) still has one.
constexpr int kTemporaryLetters = 12;
constexpr int kTemporaryTries = 100;

QByteArray temporaryNameIn(const QByteArray& folder)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = folder + "/.";
    for (int i = 0; i < kTemporaryLetters; ++i)
        name += letters[QRandomGenerator::system()->bounded(static_cast<int>(sizeof letters - 1))];
    return name + ".zyl-save";
}

// Made exclusively: a name some other save (or anyone) holds already is
// never opened, and another is drawn. A file that replaces another is
// the user's alone until it has the old file's rights; a new one has the
// rights the user's umask (or the folder's default ACL) gives it.
int createTemporary(const QByteArray& folder, bool replacing, QByteArray* name)
{
    for (int tries = 0;; ++tries) {
        *name = temporaryNameIn(folder);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST || tries == kTemporaryTries)
            return fd;
    }
}

// The extended attribute `name` of `file`, or false where there is none
// (or it cannot be read).
bool attributeOf(const QByteArray& file, const char* name, QByteArray* value)
{
    for (int tries = 0; tries < 3; ++tries) {
        const ssize_t size = ::getxattr(file.constData(), name, nullptr, 0);
        if (size < 0)
            return false;
        value->resize(size);
        const ssize_t n = ::getxattr(file.constData(), name, value->data(), static_cast<std::size_t>(size));
        if (n >= 0) {
            value->resize(n);
            return true;
        }
        if (errno != ERANGE) // grown between the two calls: once more
            return false;
    }
    return false;
}

QByteArray attributeNamesOf(const QByteArray& file)
{
    for (int tries = 0; tries < 3; ++tries) {
        const ssize_t size = ::listxattr(file.constData(), nullptr, 0);
        if (size <= 0)
            return {};
        QByteArray names(size, '\0');
        const ssize_t n = ::listxattr(file.constData(), names.data(), static_cast<std::size_t>(size));
        if (n >= 0)
            return names.left(n);
        if (errno != ERANGE)
            return {};
    }
    return {};
}

constexpr char kAccessAcl[] = "system.posix_acl_access";

// The rights of the owning group alone in an access ACL as the system
// stores it (a version, then tag, rights and id of each entry), masked as
// the system masks them; -1 when it holds none. The group bits of a file's
// mode show the mask, which may give the group more than its entry does.
int aclGroupRights(const QByteArray& acl)
{
    constexpr quint16 groupObj = 0x04, mask = 0x10;
    constexpr qsizetype header = 4, entry = 8;
    int group = -1, masked = 07;
    for (qsizetype at = header; at + entry <= acl.size(); at += entry) {
        const auto* e = reinterpret_cast<const uchar*>(acl.constData() + at);
        const quint16 tag = qFromLittleEndian<quint16>(e);
        const int rights = qFromLittleEndian<quint16>(e + 2) & 07;
        if (tag == groupObj)
            group = rights;
        else if (tag == mask)
            masked = rights;
    }
    return group < 0 ? -1 : group & masked;
}

// The replaced file's owner, group, extended attributes (its ACL among
// them) and mode on the temporary file, as far as the user and the file
// system allow: what they do not stays as the new file has it, without a
// word, as any editor's save leaves it.
void keepWhatTheFileHad(int fd, const QByteArray& file, const struct stat& old)
{
    // Owner and group first (a change of owner clears the set-id bits): a
    // user may give the file a group of theirs, only the administrator
    // another owner.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    mode_t mode = old.st_mode & 07777;
    bool hadAcl = false;
    const QByteArray names = attributeNamesOf(file);
    for (qsizetype at = 0; at < names.size();) {
        const qsizetype end = names.indexOf('\0', at);
        const QByteArray name = names.mid(at, (end < 0 ? names.size() : end) - at);
        at = end < 0 ? names.size() : end + 1;
        QByteArray value;
        if (name.isEmpty() || !attributeOf(file, name.constData(), &value))
            continue;
        const bool acl = name == kAccessAcl;
        hadAcl = hadAcl || acl;
        if (::fsetxattr(fd, name.constData(), value.constData(), static_cast<std::size_t>(value.size()), 0) != 0 &&
            acl) {
            // Without its ACL the file gives its group what the entry for
            // the group gave, never what the mask would allow.
            const int group = aclGroupRights(value);
            if (group >= 0)
                mode = (mode & ~mode_t{070}) | static_cast<mode_t>(group << 3);
        }
    }
    // A folder's default ACL gives a new file entries of its own; the file
    // it replaces had none.
    if (!hadAcl)
        (void)::fremovexattr(fd, kAccessAcl);
    // Last, so the mode is the old one exactly: with an ACL the group bits
    // set its mask, which the ACL just set to the same.
    (void)::fchmod(fd, mode);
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

    struct stat old {};
    const bool replacing = ::stat(targetName.constData(), &old) == 0;
    if (replacing && writeProtected(targetName, old) &&
        !(replaceProtected && replaceProtected(path, QFile::decodeName(targetName)))) {
        if (error)
            *error = QStringLiteral("Cannot write %1: the file is write-protected").arg(path);
        return false;
    }

    QByteArray temporaryName;
    const int fd = createTemporary(folderOf(targetName), replacing, &temporaryName);
    if (fd < 0)
        return fail(errno);
    auto abandon = [&](int savedErrno) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        return fail(savedErrno);
    };
    if (replacing)
        keepWhatTheFileHad(fd, targetName, old);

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
    // The one step that makes the new file the file: until here every
    // reader, and every other save, sees the old one whole.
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

bool SafeWriteFile(const QString& path, const char* data, qint64 size, QString* error,
                   const ReplaceProtected& replaceProtected)
{
    return safeWrite(path, data, size, error, replaceProtected);
}

bool NoFileAt(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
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

bool CouldNotOpen(const QString& error, const QString& path)
{
    return error.startsWith(QStringLiteral("Cannot open ") + path + QStringLiteral(": "));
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
