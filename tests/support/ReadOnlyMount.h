#pragma once
// A read-only file system at a folder, for tests of what a write there
// says: an empty tmpfs mounted read-only, in a mount namespace of the test
// process's own, so nothing outside the process sees it and it goes with
// the process. Only where the process may mount (as root, with the
// capability); elsewhere the tests that want it skip that case. Permission
// bits cannot stand in for it: they do not stop the administrator.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ZylTest {

// Mounts on construction (mounted() says whether it could) and unmounts
// when it goes, so the folder can be removed; declare it after the
// temporary folder that holds `folder`.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        if (::geteuid() != 0)
            return;
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        m_mounted = ownNamespace && ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    }
    ~ReadOnlyMount()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace ZylTest
