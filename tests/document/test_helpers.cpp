/*
 * Checks the document layer's shared helpers: half-to-even rounding, number text, int16
 * saturation, the little-endian BinaryWriter and BinaryReader, the message functions, and above
 * all SafeWriteFile and ReadWholeFile. The SafeWriteFile tests drive it through a FailingDisk that
 * fails writes or syncs, through a replaced sync hook that logs each sync, and through real files
 * whose mode, owner, links and write protection a save must respect. RecordingMessages records
 * each message shown and supplies scripted answers, so a question such as the one before replacing
 * a write-protected file is answered Yes or No by the test. Each file test works in its own
 * QTemporaryDir.
 */
#include "document/BinaryIO.h"
#include "document/CalibrationFile.h"
#include "document/MeasurementFile.h"
#include "document/Messages.h"
#include "document/Numbers.h"
#include "document/SettingsFiles.h"

#include "support/FailingDisk.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace Zyl;

TEST(RoundHalfEven, HalvesGoToEven)
{
    struct Case {
        double in;
        int out;
    } cases[] = {
        {2.5, 2},       {3.5, 4},  {-2.5, -2},         {-3.5, -4},
        {2116.8, 2117}, {0.49, 0}, {1e12, 2147483647}, {-1e12, -2147483647 - 1},
    };
    // Halves go to the even neighbour, and values past the int32 range saturate at its ends
    // instead of wrapping, so 1e12 becomes 2147483647.
    for (auto c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(NumberText, SignPlaceAndPlainForms)
{
    struct Case {
        float v;
        const char* signPlace;
        const char* plain;
    } cases[] = {
        {70.f, " 70", "70"},        {0.25f, " .25", "0.25"},
        {-0.25f, "-.25", "-0.25"},  {1.5f, " 1.5", "1.5"},
        {0.7f, " .7", "0.7"},       {0.f, " 0", "0"},
        {-0.f, " 0", "0"},          {123456.7f, " 123456.7", "123456.7"},
        {1e-5f, " 1E-05", "1E-05"}, {12345678.f, " 1.234568E+07", "1.234568E+07"},
    };
    // NumberText keeps a place for the sign (a space when the value is not negative) and drops the
    // 0 before a decimal point, while PlainNumberText does neither. Negative zero prints as 0, and
    // very small or very large values switch to exponent form with seven significant digits.
    for (auto c : cases) {
        EXPECT_EQ(NumberText(c.v), c.signPlace) << c.v;
        EXPECT_EQ(PlainNumberText(c.v), c.plain) << c.v;
    }
    // The int32 overload keeps the same sign place.
    EXPECT_EQ(NumberText(std::int32_t(7)), " 7");
    EXPECT_EQ(NumberText(std::int32_t(-7)), "-7");
}

TEST(SaturateToInt16, ClampsInsteadOfWrapping)
{
    bool clipped = false;
    // Values past the int16 range clamp to its ends and set clipped.
    EXPECT_EQ(SaturateToInt16(40000.0, &clipped), 32767);
    EXPECT_TRUE(clipped);
    EXPECT_EQ(SaturateToInt16(-40000.0, &clipped), -32768);
    EXPECT_TRUE(clipped);
    // -32768.4 rounds to -32768, which is in range, so clipped is set back to false by this call.
    EXPECT_EQ(SaturateToInt16(-32768.4, &clipped), -32768);
    EXPECT_FALSE(clipped);
    // The clipped pointer is optional, and 2.5 rounds half to even to 2.
    EXPECT_EQ(SaturateToInt16(2.5), 2);
}

TEST(BinaryIO, RoundTripIsLittleEndianAndShortReadsGiveZero)
{
    BinaryWriter w;
    w.writeInt16(-2);
    w.writeInt32(0x01020304);
    w.writeFloat(1.0f);
    w.writeString("Hamming");
    w.writeChars("x");
    const Bytes& b = w.bytes();
    // That is 2 + 4 + 4 bytes of numbers, then the string as a 2-byte length plus its 7
    // characters, then writeChars's 1 character with no length before it.
    ASSERT_EQ(b.size(), 2u + 4 + 4 + 2 + 7 + 1);
    // -2 as an int16 is 0xfffe, stored low byte first.
    EXPECT_EQ(b[0], 0xfe);
    EXPECT_EQ(b[2], 0x04);
    EXPECT_EQ(b[10], 7); // the length before "Hamming"
    // 'H' sits at byte 12, so byte 13 holds 'a'.
    EXPECT_EQ(b[13], 'a');
    BinaryReader r(b);
    EXPECT_EQ(r.readInt16(), -2);
    EXPECT_EQ(r.readInt32(), 0x01020304);
    EXPECT_EQ(r.readFloat(), 1.0f);
    EXPECT_TRUE(r.fitsString());
    EXPECT_EQ(r.readString(), "Hamming");
    // readRest takes every byte left, here the 'x' that was written without a length.
    EXPECT_EQ(r.readRest(), "x");
    // Reading exactly to the end is not reading past it.
    EXPECT_FALSE(r.readPastEnd());
    // Reads past the end give 0 or an empty string and set the past-end flag.
    EXPECT_EQ(r.readInt32(), 0);
    EXPECT_EQ(r.readString(), "");
    EXPECT_TRUE(r.readPastEnd());
}

TEST(BinaryIO, StringLongerThanFileDoesNotFit)
{
    // The length 0x0010 asks for 16 bytes while only 2 remain, so fitsString is false before any
    // read.
    Bytes b = {0x10, 0x00, 'a', 'b'};
    BinaryReader r(b);
    EXPECT_FALSE(r.fitsString());
}

TEST(SafeWriteFile, ReplacesWholeFileAndLeavesNoTail)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("a.bin");
    ASSERT_TRUE(SafeWriteFile(path, Bytes(100, 1)));
    // A 10-byte write over a 100-byte file reads back as exactly 10 bytes, so nothing of the old
    // file is left past the new end.
    ASSERT_TRUE(SafeWriteFile(path, Bytes(10, 2)));
    Bytes back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back, Bytes(10, 2));
    QString err;
    // A path inside folders that do not exist fails and fills the error text.
    EXPECT_FALSE(SafeWriteFile(QDir(dir.path()).filePath("no/such/dir/x"), Bytes(1, 0), &err));
    EXPECT_FALSE(err.isEmpty());
    // The failed write left the old file whole.
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back.size(), 10u);
}

TEST(Messages, TitlesAndScriptedAnswers)
{
    RecordingMessages rec;
    // One scripted Yes answers the first question, and the next question, with no answer left,
    // gets Cancel.
    rec.answer(MsgAnswer::Yes);
    EXPECT_EQ(AskQuestion("Save x ?"), MsgAnswer::Yes);
    ShowWarning("w");
    ShowNotice("Error 2951");
    ASSERT_EQ(rec.shown().size(), 3u);
    // Each kind of message carries its own title: question, warning and notice.
    EXPECT_EQ(rec.shown()[0].title, "ZYL5.x");
    EXPECT_EQ(rec.shown()[1].title, "ZYL5.xxx");
    EXPECT_EQ(rec.shown()[2].title, ApplicationTitle);
    EXPECT_EQ(AskQuestion("again"), MsgAnswer::Cancel);
}

// --- a full disk: every writer keeps the old file or writes the new one whole ---

using ZylTest::FailingDisk;

TEST(SafeWriteFile, AFullDiskKeepsTheOldFileAndNamesTheCause)
{
    // Every writer of the document layer, each with its own small or large
    // file: below Qt's 16 KB buffer was where the loss went unnoticed.
    auto doc = std::make_unique<MeasurementDocument>();
    // 1001 calibration points from 600 Hz upward, with magnitude 1 and phase 0, feed the two
    // calibration writers.
    std::vector<float> f(1001), m(1001, 1.0f), p(1001, 0.0f);
    for (std::size_t j = 0; j < f.size(); ++j)
        f[j] = 600.0f + static_cast<float>(j);
    struct Writer {
        const char* name;
        std::function<bool(const QString&, QString*)> write;
    };
    const Writer writers[] = {
        {"SafeWriteFile", [](const QString& path, QString* e) { return SafeWriteFile(path, Bytes(40, 7), e); }},
        {"measurement file", [&](const QString& path, QString* e) { return WriteMeasurementFile(*doc, path, e); }},
        {"colour file", [](const QString& path, QString* e) { return WriteColourFile(path, ColourTableArray{}, e); }},
        {"sample-rate file",
         [](const QString& path, QString* e) {
             return WriteSampleRateFile(path, {44100, 8192}, e);
         }},
        {"microphone calibration",
         [&](const QString& path, QString* e) {
             return Module1::WriteMicrophoneCalibrationFile(path, f, m, p, {}, e) ==
                    Module1::CalibrationWriteStatus::Written;
         }},
        {"reference calibration",
         [&](const QString& path, QString* e) {
             return Module1::WriteReferenceCalibrationFile(path, f, m, p, e) ==
                    Module1::CalibrationWriteStatus::Written;
         }},
    };
    // Each fault gives FailingDisk how many bytes fit, the errno a write fails with and the errno
    // the sync fails with, plus the text the error must end with.
    struct Fault {
        const char* name;
        std::size_t room;
        int writeErrno, syncErrno;
        const char* cause;
    };
    const Fault faults[] = {
        {"no room at all", 0, ENOSPC, 0, "No space left on device"},
        {"room for a few bytes", 5, ENOSPC, 0, "No space left on device"},
        {"the sync fails", 0, 0, ENOSPC, "No space left on device"},
        {"an input/output error", 0, 0, EIO, "Input/output error"},
    };
    // Each case starts from a 123-byte old file that the failed save must leave as it was.
    const Bytes old(123, 0x5a);
    for (const Writer& w : writers) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(w.name) + ", " + fault.name);
            QTemporaryDir dir;
            const QString path = QDir(dir.path()).filePath("target");
            ASSERT_TRUE(SafeWriteFile(path, old));
            RecordingMessages messages;
            messages.answer(MsgAnswer::Yes); // the calibration writers ask before replacing
            QString error;
            {
                // The failing disk exists only inside this block, so the read-back below uses the
                // real disk.
                FailingDisk disk(fault.room, fault.writeErrno, fault.syncErrno);
                EXPECT_FALSE(w.write(path, &error));
            }
            // The error names the path and the errno text of the write or sync that failed.
            EXPECT_EQ(error, "Cannot write " + path + ": " + fault.cause);
            Bytes back;
            ASSERT_TRUE(ReadWholeFile(path, &back));
            EXPECT_EQ(back, old);
            // Hidden is included, so a leftover temporary whose name starts with a dot would show.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target"})
                << "no temporary file is left behind";
        }
        // With room on the disk the same writer replaces the file whole.
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("target");
        ASSERT_TRUE(SafeWriteFile(path, old));
        RecordingMessages messages;
        messages.answer(MsgAnswer::Yes);
        QString error;
        // Every writer must change the 123-byte file, so this also proves a normal write reaches
        // the disk.
        EXPECT_TRUE(w.write(path, &error)) << w.name << ": " << error.toStdString();
        Bytes back;
        ASSERT_TRUE(ReadWholeFile(path, &back));
        EXPECT_NE(back, old) << w.name;
    }
}

namespace {

// What SafeWriteFile synced, in order: a file, or a folder together with
// whether the target already held its new bytes then.
struct SyncLog {
    // These static members are shared by the hook and the test, which clears entries and sets
    // target and expected before the save.
    static inline std::vector<std::string> entries;
    static inline QString target;
    static inline Bytes expected;
    // Stands in for the sync call. fstat tells a folder from a file, and reading the target at
    // that moment tells whether the new bytes were already in place, that is, whether the rename
    // came before the folder sync. It then calls the real fsync, so the save still syncs.
    static int sync(int fd)
    {
        struct stat st {};
        ::fstat(fd, &st);
        Bytes now;
        ReadWholeFile(target, &now);
        entries.push_back(S_ISDIR(st.st_mode) ? (now == expected ? "folder after the rename" : "folder too early")
                                              : "file");
        return ::fsync(fd);
    }
};

} // namespace

TEST(SafeWriteFile, LeavesOtherSavesTemporaryFilesAndSyncsTheFolderAfterTheRename)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("player.cds");
    ASSERT_TRUE(SafeWriteFile(path, Bytes(5, 1)));
    // The mode is set to 0640 before the save, so it can be checked afterwards that the mode
    // carries over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // Files beside it that only look like its temporaries, half written and
    // read-only: the name an earlier version gave every temporary, and the
    // file's name without the letters of a save. A save neither removes
    // nor uses them.
    const QStringList others = {".A1b2C3d4E5f6.zyl-save", ".player.cds.zyl-save"};
    for (const QString& other : others) {
        QFile f(QDir(dir.path()).filePath(other));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
        f.close();
        // Both files are read-only and hold "abc", so any use or removal by the save shows in the
        // checks below.
        ASSERT_EQ(::chmod(QFile::encodeName(f.fileName()).constData(), 0400), 0);
    }

    // The hook is swapped in, and the saved calls are put back before the first ASSERT. An ASSERT
    // returns from the test, and would otherwise leave the hook in place for later tests.
    const detail::SafeWriteCalls saved = detail::safeWriteCalls();
    detail::safeWriteCalls().sync = &SyncLog::sync;
    SyncLog::entries.clear();
    SyncLog::target = path;
    SyncLog::expected = Bytes(7, 2);
    const bool ok = SafeWriteFile(path, Bytes(7, 2));
    detail::safeWriteCalls() = saved;
    ASSERT_TRUE(ok);
    // Expected is one sync of the file, then one of the folder once the target already holds the
    // new 7 bytes.
    EXPECT_EQ(SyncLog::entries, (std::vector<std::string>{"file", "folder after the rename"}));
    // Both look-alike files are still there beside the target, and no temporary is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList(others)
                                                                                         << "player.cds");
    for (const QString& other : others) {
        Bytes left;
        ASSERT_TRUE(ReadWholeFile(QDir(dir.path()).filePath(other), &left));
        EXPECT_EQ(left, Bytes({'a', 'b', 'c'}));
    }
    Bytes back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back, Bytes(7, 2));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the permissions of the file replaced are kept";
}

namespace {

// Uses EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
// return void.
struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

} // namespace

// A save replaces the file for whoever owns it: its owner and group stay
// (as root, saving a shared folder's file of 1000:1000), and so does its
// mode, the set-group-id bit and a read-only one included.
TEST(SafeWriteFile, KeepsTheOwnerGroupAndModeOfTheFileItReplaces)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("shared.zyl");
    ASSERT_TRUE(SafeWriteFile(path, Bytes(3, 1)));
    const QByteArray name = QFile::encodeName(path);
    // Changing the owner needs root. Without root only the mode and the unchanged owner are
    // checked, and the test reports a skip at the end.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(name.constData(), 1000, 1000), 0);
    }
    // The three modes are a plain one, one with the set-group-id bit, and a read-only one that
    // triggers the write-protection question.
    for (const mode_t mode : {0640u, 02664u, 0444u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(name.constData(), mode), 0);
        const struct stat before = statOf(path);
        RecordingMessages messages;
        messages.answer(MsgAnswer::Yes); // a read-only file: replace it
        ASSERT_TRUE(SafeWriteFile(path, Bytes(4, static_cast<std::uint8_t>(mode))));
        const struct stat after = statOf(path);
        // A new inode shows the file was replaced, so the owner, group and mode had to be applied
        // to the new file.
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (root) {
            EXPECT_EQ(after.st_uid, 1000u);
            EXPECT_EQ(after.st_gid, 1000u);
        }
    }
    // The skip comes after the loop, so the mode checks still run for other users.
    if (!root)
        GTEST_SKIP() << "another owner needs the administrator: checked as root only";
}

// A write-protected file is replaced only after the question a save dialog
// asks; No leaves it byte for byte and says why.
TEST(SafeWriteFile, AsksBeforeReplacingAWriteProtectedFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("kept.cal");
    ASSERT_TRUE(SafeWriteFile(path, Bytes(3, 1)));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // No comes first, so the Yes pass also starts from the still-protected file.
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        RecordingMessages messages;
        messages.answer(answer);
        QString error;
        const bool written = SafeWriteFile(path, Bytes(5, 2), &error);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, path + " Is Write-Protected, Overwrite ?");
        EXPECT_EQ(messages.shown()[0].title, QuestionTitle);
        EXPECT_EQ(messages.shown()[0].buttons, MsgButtons::YesNo);
        Bytes back;
        ASSERT_TRUE(ReadWholeFile(path, &back));
        if (answer == MsgAnswer::No) {
            EXPECT_FALSE(written);
            EXPECT_EQ(error, "Cannot write " + path + ": the file is write-protected");
            EXPECT_EQ(back, Bytes(3, 1));
        } else {
            EXPECT_TRUE(written) << error.toStdString();
            EXPECT_EQ(back, Bytes(5, 2));
        }
    }
    // A file the user may write is replaced without a question.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    RecordingMessages messages;
    EXPECT_TRUE(SafeWriteFile(path, Bytes(1, 3)));
    // The file is writable now, so nothing is asked and shown() stays empty.
    EXPECT_TRUE(messages.shown().empty());
}

// A link whose file does not exist yet: the save creates that file where
// the link points, and the link stays.
TEST(SafeWriteFile, ADanglingLinkGetsItsFile)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("data"));
    ASSERT_EQ(::symlink("data/new.zyl", QFile::encodeName(root.filePath("link.zyl")).constData()), 0);
    // The save writes to the link's target, data/new.zyl, and link.zyl stays a link instead of
    // being replaced by a file.
    ASSERT_TRUE(SafeWriteFile(root.filePath("link.zyl"), Bytes(2, 9)));
    EXPECT_TRUE(QFileInfo(root.filePath("link.zyl")).isSymLink());
    Bytes back;
    ASSERT_TRUE(ReadWholeFile(root.filePath("data/new.zyl"), &back));
    EXPECT_EQ(back, Bytes(2, 9));
    // One into a folder that is not there says so.
    ASSERT_EQ(::symlink("missing/new.zyl", QFile::encodeName(root.filePath("nowhere.zyl")).constData()), 0);
    QString error;
    EXPECT_FALSE(SafeWriteFile(root.filePath("nowhere.zyl"), Bytes(2, 9), &error));
    // The error uses the link's own path with the errno text for the missing folder, and the link
    // stays.
    EXPECT_EQ(error, "Cannot write " + root.filePath("nowhere.zyl") + ": No such file or directory");
    EXPECT_TRUE(QFileInfo(root.filePath("nowhere.zyl")).isSymLink());
}

TEST(ReadWholeFile, RefusesDevicesAndFilesAboveItsBound)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("ten");
    ASSERT_TRUE(SafeWriteFile(path, Bytes(10, 1)));
    Bytes back;
    QString error;
    // A FIFO is refused as not being a regular file, before any read.
    const QString fifo = ZylTest::MakeFifo(dir.path());
    EXPECT_EQ(ReadWholeFile(fifo, &back, &error).failure, Files::ReadFailure::Unopened);
    EXPECT_EQ(error, "Cannot open " + fifo + ": it is not a regular file");
    const QString missing = QDir(dir.path()).filePath("missing");
    EXPECT_EQ(ReadWholeFile(missing, &back, &error).failure, Files::ReadFailure::Unopened);
    EXPECT_EQ(error, "Cannot open " + missing + ": No such file or directory");
    // The last argument is the largest size allowed. A 10-byte file over a bound of 9 is TooLarge
    // and leaves back empty, while a bound of 10 reads it.
    EXPECT_EQ(ReadWholeFile(path, &back, &error, 9).failure, Files::ReadFailure::TooLarge);
    EXPECT_EQ(error, "Cannot read " + path + ": it is larger than 9 bytes");
    EXPECT_TRUE(back.empty());
    // The result converts to true on success.
    EXPECT_TRUE(ReadWholeFile(path, &back, &error, 10));
    EXPECT_EQ(back.size(), 10u);
}
