// The safe writer where saves meet: two at once on one file (two frames
// closing among them), saves killed halfway and what they leave, the
// longest names a folder holds, and what the replaced file carried besides
// its bytes (mode, ACL entries, extended attributes, a second hard link).

#include "platform/files/Files.h"
#include "platform/files/IniSettings.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Files::Bytes;

bool save(const QString& path, const Bytes& bytes, QString* error = nullptr)
{
    return Files::SafeWriteFile(path, reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()),
                                error, nullptr);
}

Bytes readBack(const QString& path)
{
    Bytes b;
    Files::ReadWholeFile(path, &b);
    return b;
}

// What a folder holds besides the files a test made: temporary files of
// saves, which no finished save may leave.
QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*.zyl-save")}, QDir::Files | QDir::Hidden | QDir::System);
}

// A save in a child process that stops at its `stopAt`th write to the
// temporary file (each takes at most a chunk; the sync counts as the write
// after the last) and waits there, its temporary made and locked, for the
// test to kill it or let it go on.
class SaveInAChild {
public:
    static constexpr std::size_t Chunk = 64 * 1024;

    SaveInAChild(const QString& path, const Bytes& bytes, int stopAt)
    {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            s_ready = ready[1];
            s_go = go[0];
            s_stopAt = stopAt;
            auto& calls = Files::detail::safeWriteCalls();
            calls.write = [](int fd, const void* data, std::size_t size) -> long {
                stopHere();
                return ::write(fd, data, std::min(size, Chunk));
            };
            calls.sync = [](int fd) {
                stopHere();
                return ::fsync(fd);
            };
            ::_exit(save(path, bytes) ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        m_ready = ready[0];
        m_go = go[1];
    }
    SaveInAChild(const SaveInAChild&) = delete;
    SaveInAChild& operator=(const SaveInAChild&) = delete;
    ~SaveInAChild()
    {
        if (m_pid > 0)
            kill();
        ::close(m_ready);
        ::close(m_go);
    }

    // Whether the save reached the write it stops at (and waits there).
    bool stopped()
    {
        char c = 0;
        return m_pid > 0 && ::read(m_ready, &c, 1) == 1;
    }
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Lets the save go on; whether it succeeded.
    bool finish()
    {
        int status = 0;
        const bool resumed = ::write(m_go, "g", 1) == 1 && ::waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return resumed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static void stopHere()
    {
        if (s_calls++ != s_stopAt)
            return;
        char c = 's';
        if (::write(s_ready, &c, 1) != 1 || ::read(s_go, &c, 1) != 1)
            ::_exit(2);
    }
    static inline int s_ready = -1, s_go = -1, s_stopAt = 0, s_calls = 0;
    pid_t m_pid = -1;
    int m_ready = -1, m_go = -1;
};

// The temporaries in `folder` of the file `name`.
QStringList temporariesOf(const QString& folder, const QString& name)
{
    return temporaries(folder).filter(QRegularExpression(
        QStringLiteral("^\\.%1\\.[A-Za-z0-9]{12}\\.zyl-save$").arg(QRegularExpression::escape(name))));
}

QByteArray attribute(const QString& path, const char* name)
{
    QByteArray value(4096, '\0');
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), value.size());
    return n < 0 ? QByteArray() : value.left(n);
}

// An access ACL as the system stores it: a version, then each entry's tag,
// rights and id, little-endian.
QByteArray accessAcl(std::initializer_list<std::array<quint32, 3>> entries)
{
    QByteArray acl;
    auto put = [&](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return acl;
}

} // namespace

// Names of 246..255 bytes, with a temporary name derived from them, passed
// the file system's limit: every one the folder holds saves, and no
// temporary file stays.
TEST(SafeWrite, TheLongestNamesAFolderHoldsSave)
{
    QTemporaryDir dir;
    const QString cjk = QString(82, QChar(0x6E2C)) + QStringLiteral(".zyl"); // 250 bytes in UTF-8
    ASSERT_EQ(QFile::encodeName(cjk).size(), 250);
    for (const QString& name : {cjk, QString(255, QLatin1Char('n')), QString(246, QLatin1Char('m'))}) {
        SCOPED_TRACE(name.size());
        const QString path = QDir(dir.path()).filePath(name);
        for (const std::uint8_t fill : {1, 2}) { // created, then replaced
            QString error;
            EXPECT_TRUE(save(path, Bytes(300, fill), &error)) << error.toStdString();
            EXPECT_EQ(readBack(path), Bytes(300, fill));
        }
    }
    EXPECT_TRUE(temporaries(dir.path()).isEmpty()) << temporaries(dir.path()).join(' ').toStdString();
}

// A 0640 file with an ACL entry for another user and a comment of its own
// comes back as it was, its bytes alone new: the group keeps r-- (the
// mode's group bits show the ACL's mask rw-), the entry and the comment
// stay. Where the folder's file system takes no ACL or no user attribute,
// that part is skipped.
TEST(SafeWrite, TheReplacedFileKeepsItsModeAclAndExtendedAttributes)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("kept.zyl");
    const QByteArray name = QFile::encodeName(path);
    ASSERT_TRUE(save(path, Bytes(10, 1)));
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    // user::rw- user:nobody:rw- group::r-- mask::rw- other::---
    const QByteArray acl = accessAcl(
        {{0x01, 6, 0xFFFFFFFF}, {0x02, 6, 65534}, {0x04, 4, 0xFFFFFFFF}, {0x10, 6, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}});
    const bool aclTaken = ::setxattr(name.constData(), "system.posix_acl_access", acl.constData(),
                                     static_cast<std::size_t>(acl.size()), 0) == 0;
    const bool commentTaken = ::setxattr(name.constData(), "user.comment", "room 3", 6, 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(name.constData(), &before), 0);

    QString error;
    ASSERT_TRUE(save(path, Bytes(20, 2), &error)) << error.toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(name.constData(), &after), 0);
    EXPECT_EQ(readBack(path), Bytes(20, 2));
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    if (aclTaken) {
        EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl);
    }
    if (commentTaken) {
        EXPECT_EQ(attribute(path, "user.comment"), QByteArray("room 3"));
    }

    // A file that had no ACL gets none from the folder's default ACL: its
    // mode stays exactly.
    const QString plain = QDir(dir.path()).filePath("plain.zyl");
    ASSERT_TRUE(save(plain, Bytes(3, 1)));
    ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0640), 0);
    const QByteArray folderDefault = accessAcl(
        {{0x01, 7, 0xFFFFFFFF}, {0x02, 7, 65534}, {0x04, 7, 0xFFFFFFFF}, {0x10, 7, 0xFFFFFFFF}, {0x20, 7, 0xFFFFFFFF}});
    const bool defaultTaken =
        ::setxattr(QFile::encodeName(dir.path()).constData(), "system.posix_acl_default", folderDefault.constData(),
                   static_cast<std::size_t>(folderDefault.size()), 0) == 0;
    ASSERT_TRUE(save(plain, Bytes(4, 2)));
    struct stat plainAfter {};
    ASSERT_EQ(::stat(QFile::encodeName(plain).constData(), &plainAfter), 0);
    EXPECT_EQ(plainAfter.st_mode & 07777, 0640u);
    EXPECT_TRUE(attribute(plain, "system.posix_acl_access").isEmpty());

    if (!aclTaken || !commentTaken || !defaultTaken)
        GTEST_SKIP() << "the test folder's file system takes no ACL or no user attribute: only the mode was checked";
}

// A file with a second hard link is replaced at the name saved: the other
// name keeps the old bytes, whole (written in place, a failed save would
// tear both).
TEST(SafeWrite, ASecondHardLinkKeepsTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("a.zyl");
    const QString other = QDir(dir.path()).filePath("b.zyl");
    ASSERT_TRUE(save(path, Bytes(10, 1)));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_TRUE(save(path, Bytes(5, 2)));
    EXPECT_EQ(readBack(path), Bytes(5, 2));
    EXPECT_EQ(readBack(other), Bytes(10, 1));
}

// Two saves of one file at once, as two instances of the program closing:
// every save succeeds (no false cause), a reader meanwhile only ever finds
// one of the two files whole, and no temporary file stays.
TEST(SafeWrite, TwoSavesOfOneFileAtOnceEachWriteAWholeFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("both.zyl");
    const Bytes first(200000, 'a');
    const Bytes second(300001, 'b');
    ASSERT_TRUE(save(path, first));
    constexpr int SavesEach = 150;
    std::atomic<int> saving{2};
    std::atomic<int> failed{0};
    std::vector<std::string> causes(2);
    auto saver = [&](int k, const Bytes& bytes) {
        for (int i = 0; i < SavesEach; ++i) {
            QString error;
            if (!save(path, bytes, &error)) {
                ++failed;
                causes[static_cast<std::size_t>(k)] = error.toStdString();
            }
        }
        --saving;
    };
    int reads = 0;
    int torn = 0;
    std::thread a(saver, 0, std::cref(first));
    std::thread b(saver, 1, std::cref(second));
    Bytes seen;
    while (saving > 0) {
        QString error;
        ASSERT_TRUE(Files::ReadWholeFile(path, &seen, &error)) << error.toStdString();
        ++reads;
        if (seen != first && seen != second)
            ++torn;
    }
    a.join();
    b.join();
    EXPECT_EQ(failed, 0) << causes[0] << " / " << causes[1];
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    const Bytes last = readBack(path);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_TRUE(temporaries(dir.path()).isEmpty());
}

// Two frames closing at once, as two instances of the program: each reads
// its place file and writes it back with the colour and sample-rate files.
// No close gives a notice, and the place file always reads back.
TEST(SafeWrite, TwoFramesClosingAtOnceGiveNoNotice)
{
    QTemporaryDir dir;
    const QString frame = QDir(dir.path()).filePath("Frame.ini");
    constexpr int Closes = 100;
    std::vector<std::string> notices[2];
    auto close = [&](int k) {
        for (int i = 0; i < Closes; ++i) {
            QString error;
            Files::IniSettings place;
            if (Files::ReadSettingsFile(frame, &place, &error) == Files::SettingsFileRead::Refused)
                notices[k].push_back(error.toStdString());
            place.setValue(QStringLiteral("Frame/Geometry"), QRect(10 * k, i, 900, 700));
            if (!Files::WriteSettingsFile(frame, place, &error, nullptr))
                notices[k].push_back(error.toStdString());
            for (const char* name : {"ZYLUser.cfg", "ZYLSampleRate.cfg"})
                if (!save(QDir(dir.path()).filePath(name), Bytes(k ? 48 : 8, static_cast<std::uint8_t>(i)), &error))
                    notices[k].push_back(error.toStdString());
        }
    };
    std::thread a(close, 0);
    std::thread b(close, 1);
    a.join();
    b.join();
    for (const auto& n : notices)
        EXPECT_TRUE(n.empty()) << n.size() << " notices, the first: " << n.front();
    Files::IniSettings place;
    EXPECT_EQ(Files::ReadSettingsFile(frame, &place), Files::SettingsFileRead::Read);
    EXPECT_TRUE(temporaries(dir.path()).isEmpty());
}

// Saves of one big file killed at 20 moments, from the first byte written
// to the sync: each leaves the file as it was, whole, and its own temporary
// alone, having removed the one the kill before it left. The next save that
// completes leaves none.
TEST(SafeWrite, AKilledSavesLeftoverGoesWithTheNextSave)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("big.zyl");
    const Bytes before(1000003, 'o');
    ASSERT_TRUE(save(path, before));
    const Bytes big(4 * 1024 * 1024, 'n');
    const int syncAt = static_cast<int>(big.size() / SaveInAChild::Chunk);
    constexpr int Kills = 20;
    for (int k = 0; k < Kills; ++k) {
        const int stopAt = k * syncAt / (Kills - 1);
        SCOPED_TRACE(stopAt);
        SaveInAChild child(path, big, stopAt);
        ASSERT_TRUE(child.stopped());
        child.kill();
        EXPECT_EQ(readBack(path), before);
        EXPECT_EQ(temporariesOf(dir.path(), "big.zyl").size(), 1) << temporaries(dir.path()).join(' ').toStdString();
    }
    QString error;
    ASSERT_TRUE(save(path, big, &error)) << error.toStdString();
    EXPECT_EQ(readBack(path), big);
    EXPECT_TRUE(temporaries(dir.path()).isEmpty()) << temporaries(dir.path()).join(' ').toStdString();
}

// What a save leaves alone: the temporary of a save still under way (its
// process alive), and the leftovers of other files, among them a long name
// cut to the same first bytes as the one saved.
TEST(SafeWrite, ASaveRemovesOnlyLeftoversOfItsOwnFile)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // 250 bytes each, alike up to their last five.
    const QString longA = QString(245, QChar(u'n')) + QStringLiteral("a.zyl");
    const QString longB = QString(245, QChar(u'n')) + QStringLiteral("b.zyl");
    for (const QString& name : {QStringLiteral("a.zyl"), QStringLiteral("b.zyl"), longA, longB})
        ASSERT_TRUE(save(folder.filePath(name), Bytes(10, 'o')));
    const Bytes bytes(300000, 'w');

    SaveInAChild underWay(folder.filePath("a.zyl"), bytes, 2);
    ASSERT_TRUE(underWay.stopped());
    for (const QString& name : {QStringLiteral("b.zyl"), longB}) {
        SaveInAChild killed(folder.filePath(name), bytes, 1);
        ASSERT_TRUE(killed.stopped());
    }
    const std::string left = temporaries(dir.path()).join(' ').toStdString();
    ASSERT_EQ(temporaries(dir.path()).size(), 3) << left;
    for (const QString& name : {QStringLiteral("a.zyl"), longA})
        ASSERT_TRUE(save(folder.filePath(name), Bytes(20, 's')));
    EXPECT_EQ(temporaries(dir.path()).join(' ').toStdString(), left);

    EXPECT_TRUE(underWay.finish());
    EXPECT_EQ(readBack(folder.filePath("a.zyl")), bytes);
    for (const QString& name : {QStringLiteral("b.zyl"), longB})
        ASSERT_TRUE(save(folder.filePath(name), Bytes(20, 's')));
    EXPECT_TRUE(temporaries(dir.path()).isEmpty()) << temporaries(dir.path()).join(' ').toStdString();
}

// A save under way when its folder is renamed completes in the moved folder
// and leaves no temporary there, nor a folder at the old name.
TEST(SafeWrite, ASaveWhoseFolderIsRenamedMeanwhileEndsInTheMovedFolder)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    ASSERT_TRUE(root.mkdir("data"));
    const Bytes bytes(200000, 'm');
    SaveInAChild child(root.filePath("data/moved.zyl"), bytes, 1);
    ASSERT_TRUE(child.stopped());
    ASSERT_TRUE(root.rename("data", "elsewhere"));
    EXPECT_TRUE(child.finish());
    EXPECT_EQ(readBack(root.filePath("elsewhere/moved.zyl")), bytes);
    EXPECT_TRUE(temporaries(root.filePath("elsewhere")).isEmpty());
    EXPECT_FALSE(root.exists("data"));
}
