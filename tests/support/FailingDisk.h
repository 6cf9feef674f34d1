#pragma once
// A full disk under the safe writer, for tests of what every writer keeps
// and says when its write or its sync fails.

#include "platform/files/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace ZylTest {

// Fails SafeWriteFile's system calls as a full disk does: the first write
// takes `room` bytes (if any), the next fails with `writeErrno`; or the sync
// fails with `syncErrno`. Restores the real calls when it goes.
class FailingDisk {
public:
    FailingDisk(std::size_t room, int writeErrno, int syncErrno) : m_saved(Files::detail::safeWriteCalls())
    {
        s_room = room;
        s_writeErrno = writeErrno;
        s_syncErrno = syncErrno;
        Files::detail::safeWriteCalls() = {&FailingDisk::write, &FailingDisk::sync};
    }
    ~FailingDisk() { Files::detail::safeWriteCalls() = m_saved; }

private:
    static long write(int fd, const void* data, std::size_t size)
    {
        if (s_writeErrno == 0)
            return ::write(fd, data, size);
        if (s_room > 0) {
            const std::size_t n = std::min(size, s_room);
            s_room -= n;
            return ::write(fd, data, n);
        }
        errno = s_writeErrno;
        return -1;
    }
    static int sync(int fd)
    {
        if (s_syncErrno == 0)
            return ::fsync(fd);
        errno = s_syncErrno;
        return -1;
    }
    Files::detail::SafeWriteCalls m_saved;
    static inline std::size_t s_room = 0;
    static inline int s_writeErrno = 0;
    static inline int s_syncErrno = 0;
};

} // namespace ZylTest
