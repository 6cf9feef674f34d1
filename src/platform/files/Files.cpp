#include "platform/files/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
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

// Whether the user may not write the existing file `st` (`name` in the
// folder `dir`) by its permissions: the system says so, or no one has a
// write bit (which the owner or the administrator may override, yet an
// editor still asks about).
bool writeProtected(int dir, const QByteArray& name, const struct stat& st)
{
    if ((st.st_mode & 0222) == 0)
        return true;
    return ::faccessat(dir, name.constData(), W_OK, 0) != 0 && errno == EACCES;
}

// The temporary file of one save is named after the file it becomes
// (".<name>.<12 letters and digits>.zyl-save"), so whoever finds one left
// behind by a killed run can tell whose it was, and a save can clear the
// leftovers of its own file. The name is cut to leave room for the rest
// within the longest name a folder holds (255 bytes), at a character's
// start; the first letters come from the whole name, so that two long
// names alike in their first bytes still tell their temporaries apart, and
// the rest are drawn afresh for each save, so two saves of one file at once
// (two instances of the program closing) never write into, remove or
// rename each other's file.
constexpr qsizetype kMostNameBytes = 255;
constexpr char kTemporaryEnd[] = ".zyl-save";
constexpr qsizetype kTemporaryEndBytes = sizeof kTemporaryEnd - 1;
constexpr int kNameLetters = 4;
constexpr int kDrawnLetters = 8;
constexpr int kTemporaryTries = 100;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kLetterCount = sizeof kLetters - 1;

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// What every temporary of the file `name` (no folder) starts with: the dot,
// the name as far as it fits, a dot and the letters taken from the name.
QByteArray temporaryLead(const QByteArray& name)
{
    qsizetype keep = std::min(name.size(), kMostNameBytes - 2 - kNameLetters - kDrawnLetters - kTemporaryEndBytes);
    while (keep > 0 && keep < name.size() && (static_cast<uchar>(name[keep]) & 0xC0) == 0x80)
        --keep;                                   // inside a character of a UTF-8 name: cut before it
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (const char c : name)
        hash = (hash ^ static_cast<uchar>(c)) * 1099511628211ULL;
    QByteArray lead = '.' + name.left(keep) + '.';
    for (int i = 0; i < kNameLetters; ++i, hash /= kLetterCount)
        lead += kLetters[hash % kLetterCount];
    return lead;
}

bool isTemporaryOf(const char* entry, const QByteArray& lead)
{
    const QByteArrayView name(entry);
    if (name.size() != lead.size() + kDrawnLetters + kTemporaryEndBytes || !name.startsWith(lead) ||
        !name.endsWith(kTemporaryEnd))
        return false;
    const QByteArrayView drawn = name.sliced(lead.size(), kDrawnLetters);
    return std::all_of(drawn.begin(), drawn.end(), isLetter);
}

// A save holds its temporary under a lock of the open file from the moment
// it is made until it is renamed or removed; the system drops the lock with
// the process, however it ends, so a temporary nobody holds is a leftover.
// The lock belongs to the open file, not to the process, so two saves of
// one program hold theirs apart as two programs do.
bool lockFile(int fd, short kind)
{
    struct flock lock {};
    lock.l_type = kind;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in the folder `dir` is still the file open as `fd`.
bool stillNamed(int dir, const QByteArray& name, int fd)
{
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::fstatat(dir, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(open, named);
}

// Made exclusively: a name some other save (or anyone) holds already is
// never opened, and another is drawn. Locked before it is written; one that
// a sweep of another save took between its making and its lock is left to
// that sweep, and another is drawn. A file that replaces another is the
// user's alone until it has the old file's rights; a new one has the rights
// the user's umask (or the folder's default ACL) gives it.
int createTemporary(int dir, const QByteArray& lead, bool replacing, QByteArray* name)
{
    for (int tries = 0;; ++tries) {
        *name = lead;
        for (int i = 0; i < kDrawnLetters; ++i)
            *name += kLetters[QRandomGenerator::system()->bounded(kLetterCount)];
        *name += kTemporaryEnd;
        const int fd =
            ::openat(dir, name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd < 0) {
            if (errno != EEXIST || tries == kTemporaryTries)
                return fd;
            continue;
        }
        // A file system that keeps no locks keeps none for a sweep either,
        // which then leaves every temporary alone.
        const bool held = lockFile(fd, F_WRLCK) || (errno != EAGAIN && errno != EACCES);
        if (held && stillNamed(dir, *name, fd))
            return fd;
        ::close(fd);
        if (tries == kTemporaryTries) {
            errno = EEXIST;
            return -1;
        }
    }
}

// Removes the temporaries of the file `lead` starts that no save holds:
// what runs killed during a save of it left behind. Each is locked before
// it is removed, so a save that makes it meanwhile finds it taken; and only
// a regular file is opened, never a device or a pipe put there under such a
// name.
void removeLeftovers(int dir, const QByteArray& lead)
{
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return; // a folder that may not be read keeps them
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryOf(entry->d_name, lead))
            continue;
        const QByteArray name(entry->d_name);
        struct stat st {};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const int fd = ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (lockFile(fd, F_RDLCK) && stillNamed(dir, name, fd))
            ::unlinkat(dir, name.constData(), 0);
        ::close(fd);
    }
    ::closedir(entries);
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

// A descriptor closed with its scope.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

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
    const qsizetype slash = targetName.lastIndexOf('/');
    const QByteArray name = targetName.mid(slash + 1);
    if (name.isEmpty())
        return fail(EISDIR);

    // Every step goes through the folder as it was found: a folder renamed
    // while the save is under way gets the new file in its new place, and
    // its temporary goes with the save, whatever becomes of it.
    const Descriptor folder(::open(folderOf(targetName).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return fail(errno);
    // Through the folder's descriptor as well, where the system shows it,
    // for the calls that take no folder of their own.
    QByteArray file = "/proc/self/fd/" + QByteArray::number(folder.fd) + '/' + name;
    struct stat old {};
    const bool replacing = ::fstatat(folder.fd, name.constData(), &old, 0) == 0;
    struct stat seen {};
    if (replacing && (::stat(file.constData(), &seen) != 0 || !sameFile(seen, old)))
        file = targetName;
    if (replacing && writeProtected(folder.fd, name, old) &&
        !(replaceProtected && replaceProtected(path, QFile::decodeName(targetName)))) {
        if (error)
            *error = QStringLiteral("Cannot write %1: the file is write-protected").arg(path);
        return false;
    }

    const QByteArray lead = temporaryLead(name);
    QByteArray temporaryName;
    const int fd = createTemporary(folder.fd, lead, replacing, &temporaryName);
    if (fd < 0)
        return fail(errno);
    // Held for the lock until the rename: the descriptor written through is
    // closed first, for what its close reports.
    const Descriptor held(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    auto removeTemporary = [&] { ::unlinkat(folder.fd, temporaryName.constData(), 0); };
    auto abandon = [&](int savedErrno) {
        ::close(fd);
        removeTemporary();
        return fail(savedErrno);
    };
    // Before the new bytes take their room: a disk filled by the leftovers
    // of killed saves has it again.
    removeLeftovers(folder.fd, lead);
    if (replacing)
        keepWhatTheFileHad(fd, file, old);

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
        removeTemporary();
        return fail(e);
    }
    // The one step that makes the new file the file: until here every
    // reader, and every other save, sees the old one whole.
    if (::renameat(folder.fd, temporaryName.constData(), folder.fd, name.constData()) != 0) {
        const int e = errno;
        removeTemporary();
        return fail(e);
    }
    // The new name lives in the folder: without its sync a power loss right
    // after the save could bring back the old file or none. The file itself
    // is complete and in place by now, so a folder that cannot be synced
    // (some file systems refuse) does not make the save a failure.
    const Descriptor synced(::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (synced.fd >= 0)
        calls.sync(synced.fd);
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

ReadResult ReadWholeFile(const QString& path, Bytes* out, QString* error, qint64 maxBytes)
{
    auto fail = [&](ReadFailure kind, const QString& why) {
        if (error) {
            const QString what =
                kind == ReadFailure::Unopened ? QStringLiteral("Cannot open") : QStringLiteral("Cannot read");
            *error = QStringLiteral("%1 %2: %3").arg(what, path, why);
        }
        return ReadResult{kind};
    };
    // A device or a pipe has no end to read to: "/dev/zero" would fill the
    // memory on the user-interface thread.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(ReadFailure::Unopened, QStringLiteral("it is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ReadFailure::Unopened, file.errorString());
    if (file.size() > maxBytes)
        return fail(ReadFailure::TooLarge, QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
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
            return fail(ReadFailure::Unread, file.errorString());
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
        return fail(ReadFailure::TooLarge, QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    }
    return {};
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
