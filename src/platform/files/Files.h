#pragma once
// The one safe writer and the one bounded reader of whole files, for every
// layer that writes or reads a file of its own (the document's files, the
// virtual room's settings). QtCore only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

namespace Files {

using Bytes = std::vector<std::uint8_t>;

// Asked before a file the user may not write (no write permission for
// them, or no write bit at all) is replaced, with the path asked for and
// the file that would be replaced; true replaces it.
using ReplaceProtected = std::function<bool(const QString& path, const QString& realFile)>;

// Writes to a temporary file in the real file's folder and renames it over
// the real file only when everything was written, so a failed save leaves
// the old file whole and a shorter file never keeps a stale tail.
// Every byte is written and synced to the disk before the rename, and the
// folder is synced after it, so a power loss right after a save keeps the
// new name; on any failure (a full disk included) the temporary file is
// removed, the old file stays byte for byte, and false comes back with the
// file and the cause in *error ("Cannot write <path>: No space left on
// device"). The temporary file is named after the file it becomes and has
// a name of its own for each save (".<name>.<12 letters and digits>.zyl-save",
// the name cut to fit, made exclusively), so two saves of one file at once
// each write a whole file or fail with their own cause, and any name the
// folder can hold can be saved. A save holds its temporary under a lock
// that goes with its process, and removes the temporaries of its file that
// no save holds: one left behind by a run killed during a save is gone
// after the next save of that file. The save works through the folder as
// it found it, so one under way when its folder is renamed writes the file
// into the moved folder and leaves no temporary there.
//
// A chain of symbolic links is followed to the file it ends at, as an
// editor saves: that file is replaced and every link stays a link; a chain
// that ends at no file creates that file (in a folder that exists). A loop
// of links, or a chain longer than the system follows, is refused ("Too
// many levels of symbolic links"). The replaced file keeps its mode, its
// extended attributes and ACL entries, and its owner and group, as far as
// the user and the file system allow (a user who may not set the owner
// leaves the new file theirs, without a word; a file system that takes no
// ACL leaves the group the rights its ACL entry gave, never more). A file
// with a second hard link is replaced at this name: the other name keeps
// the old content, as with any editor's save (written in place, a failed
// save would leave both torn). A write-protected file is replaced only when
// `replaceProtected` says so (without it, never: the cause then says the
// file is write-protected).
bool SafeWriteFile(const QString& path, const char* data, qint64 size, QString* error,
                   const ReplaceProtected& replaceProtected);
// The file a save of `path` replaces or creates: the end of its chain of
// symbolic links (`path` itself when it is no link). False, with the cause
// in *error, for a loop.
bool SafeWriteTarget(const QString& path, QString* target, QString* error = nullptr);

namespace detail {
// The two system calls SafeWriteFile makes on the temporary file, so a test
// can fail them as a full disk would (-1 with errno set). Not for other use.
struct SafeWriteCalls {
    long (*write)(int fd, const void* data, std::size_t size);
    int (*sync)(int fd);
};
SafeWriteCalls& safeWriteCalls();
} // namespace detail

// Whether there is no file at `path` for a reader to take its defaults
// for: no name there, or a chain of links that ends at no name. A loop of
// links, a folder that may not be searched, or any other cause that keeps
// a file from being looked at is no missing file: its reader says why.
bool NoFileAt(const QString& path);

// The most ReadWholeFile takes unless told otherwise; every file the
// program reads whole is far smaller.
inline constexpr qint64 ReadWholeFileLimit = 256LL * 1024 * 1024;
// What kept ReadWholeFile from giving a file: the words of its error are
// for the user and may change, the kind is for the callers that tell the
// kinds apart.
enum class ReadFailure {
    None,
    Unopened, // no regular file, or it could not be opened (no such file, no permission, a loop of links)
    TooLarge, // more than the bound
    Unread,   // the system failed a read
};
struct ReadResult {
    ReadFailure failure = ReadFailure::None;
    explicit operator bool() const { return failure == ReadFailure::None; }
};
// Reads a whole file into *out (reusing its memory); a failure (with the
// path and the cause in *error) when it cannot be opened or read, is no
// regular file (a device, a pipe), or holds more than maxBytes.
ReadResult ReadWholeFile(const QString& path, Bytes* out, QString* error = nullptr,
                         qint64 maxBytes = ReadWholeFileLimit);
// The most a settings file of the program holds by far (its own are a few
// hundred bytes); anything longer is no settings file of this program and
// is refused by its size, never read.
inline constexpr qint64 SettingsFileLimit = 256 * 1024;

// The cause alone in an error the safe writer or the bounded reader gave
// for `path` (what follows "Cannot write <path>: ", "Cannot open <path>: "
// or "Cannot read <path>: "), for a message that names the file itself.
QString ErrorCause(const QString& error, const QString& path);

} // namespace Files
