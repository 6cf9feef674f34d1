// Settings files read and made in memory: the same text QSettings writes,
// the same values it reads, and a file too large or broken refused with
// its cause before any of it is used.

#include "platform/files/IniSettings.h"

#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Files::IniSettings;

// One key and the value set for it. QSettings stores a key with a slash under the section named by
// the part before the first slash, as "Frame/Geometry" goes under [Frame].
struct Entry {
    const char* key;
    QVariant value;
};

// The values need every kind of INI quoting: commas, semicolons and equals signs, quotes and
// backslashes, leading and trailing spaces, non-ASCII and control characters, a string that starts
// the way a typed value does, and an empty string. Then come small and large doubles, an integer
// above the 32-bit signed limit, booleans, the three geometry types, and keys two and three levels
// deep. The literal after \x01 is split because a following "a" would be read as one more hex
// digit of that escape.
std::vector<Entry> Entries()
{
    return {
        {"room", QStringLiteral("measured")},
        {"modes", QStringLiteral("42:0.6:6 57:0.45:4")},
        {"wavFile", QStringLiteral("/home/me/responses/living room, left;1=2.wav")},
        {"quoted", QStringLiteral("say \"hi\" \\ there")},
        {"spaces", QStringLiteral(" leading and trailing ")},
        {"unicode", QStringLiteral("Zürich \u4e2d")},
        {"control", QStringLiteral("tab\there\nnewline\x01"
                                   "a")},
        {"at", QStringLiteral("@Rect(not one)")},
        {"empty", QString()},
        {"half", 0.5},
        {"small", 1e-05},
        {"huge", 3.4e38},
        {"negative", -12.25},
        {"count", 4800},
        {"seed", static_cast<qlonglong>(4294967295LL)},
        {"flag", true},
        {"off", false},
        {"cdPlayer/clockOffsetPpm", 300.0},
        {"cdPlayer/phaseSeed", static_cast<qlonglong>(1)},
        {"Frame/Geometry", QRect(-100, 80, 900, 700)},
        {"Frame/Maximized", false},
        {"Shapes/size", QSize(3, 4)},
        {"Shapes/point", QPoint(-5, 6)},
        {"Shapes/deep/key", QStringLiteral("x")},
    };
}

class SettingsFile : public ::testing::Test {
protected:
    // Gives a file name inside this test's own temporary directory. QTemporaryDir removes the
    // directory with the fixture, so each test starts with no files.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(SettingsFile, WritesTheTextQSettingsWrites)
{
    IniSettings ours;
    {
        // Scoped so that theirs is destroyed before the file is read, because QSettings writes its
        // pending values out when it is destroyed at the latest.
        QSettings theirs(path("qt.ini"), QSettings::IniFormat);
        for (const Entry& e : Entries()) {
            theirs.setValue(QString::fromLatin1(e.key), e.value);
            ours.setValue(QString::fromLatin1(e.key), e.value);
        }
    }
    const Zyl::Bytes expected = ZylTest::ReadAll(path("qt.ini"));
    // If the file were empty, QSettings would have written nothing, and an empty text from ours
    // would then compare equal to it.
    ASSERT_FALSE(expected.empty());
    const Zyl::Bytes text = ours.text();
    // Compared as std::string so that a mismatch prints both texts in full.
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string(expected.begin(), expected.end()));
}

// QSettings writes each half of a character beyond U+FFFF on its own, as
// "??"; a path in a folder named so must come back as it was.
TEST_F(SettingsFile, KeepsCharactersBeyondTheFirst65536)
{
    const QString wav = QStringLiteral("/home/me/\U0001F3B5 takes/\U00020000 room.wav");
    IniSettings ours;
    ours.setValue(QStringLiteral("wavFile"), wav);
    const Zyl::Bytes text = ours.text();
    // Searches for the character's four-byte UTF-8 form, so the text must hold the character whole
    // and not as two separate halves.
    EXPECT_NE(std::string(text.begin(), text.end()).find("\xF0\x9F\x8E\xB5"), std::string::npos);
    IniSettings back;
    back.parse(text);
    EXPECT_EQ(back.value(QStringLiteral("wavFile")).toString(), wav);
}

// What QSettings reads from a text, key by key, against ours.
void ExpectSameValues(const QString& file, const std::vector<const char*>& keys)
{
    IniSettings ours;
    ours.parse(ZylTest::ReadAll(file));
    const QSettings theirs(file, QSettings::IniFormat);
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const QString k = QString::fromLatin1(key);
        // Presence is compared apart from the value, because an absent key and a key that reads as
        // no valid value both give an empty QVariant.
        EXPECT_EQ(ours.contains(k), theirs.contains(k));
        // The streamed strings show both values when they differ, and SCOPED_TRACE names the key.
        EXPECT_EQ(ours.value(k), theirs.value(k))
            << ours.value(k).toString().toStdString() << " | " << theirs.value(k).toString().toStdString();
    }
}

TEST_F(SettingsFile, ReadsWhatQSettingsReads)
{
    {
        QSettings theirs(path("qt.ini"), QSettings::IniFormat);
        for (const Entry& e : Entries())
            theirs.setValue(QString::fromLatin1(e.key), e.value);
    }
    // A copy under another name: QSettings would answer from what it keeps
    // of the file it wrote instead of reading it.
    ZylTest::WriteRaw(path("copy.ini"), ZylTest::ReadAll(path("qt.ini")));
    // Every key that was written is compared, so no entry escapes the check.
    std::vector<const char*> keys;
    for (const Entry& e : Entries())
        keys.push_back(e.key);
    ExpectSameValues(path("copy.ini"), keys);

    // Text as a user edits it.
    const char* edited = "\xEF\xBB\xBF; a comment\r\n"
                         "  room =  synthetic  \r\n"
                         "modes = 42:0.6:6, 57:0.45:4 ; two entries\r\n"
                         "quoted = \"a, b\" \r\n"
                         "escaped = a\\tb\\x41\\101\\\"\r\n"
                         "continued = one \\\r\n two\r\n"
                         "[cdPlayer]\r\n"
                         "level=0.25\r\n"
                         "[general]\r\n"
                         "delayMs=3\r\n"
                         "[Frame]\n"
                         "Geometry=@Rect(1 2 3 4)\n"
                         "Sized=@Size(5 6)\n"
                         "Odd=@@literal\n";
    QFile f(path("edited.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Writes the literal up to its terminating zero, so the byte order mark and the mix of CR LF
    // and LF endings reach the file exactly as given.
    f.write(edited);
    f.close();
    // Besides each edited key, "missing" checks that both readers agree on a key the text never
    // names. delayMs is looked up without a section, whichever way each reader treats "[general]".
    ExpectSameValues(path("edited.ini"), {"room", "modes", "quoted", "escaped", "continued", "cdPlayer/level",
                                          "delayMs", "Frame/Geometry", "Frame/Sized", "Frame/Odd", "missing"});
}

// A rectangle is kept only where QRect can hold its edges and give its
// size back in an int; a size or point only with numbers an int holds.
// What is no such value reads as none, and its key is still there.
TEST_F(SettingsFile, TypedValuesAreKeptOnlyWithinWhatTheirTypeHolds)
{
    // With a width of 100, a left edge of 2147483547 is kept, because left plus width is then
    // exactly INT_MAX. A left edge of 2147483548 is refused, and so is a top edge at INT_MAX. A
    // left edge of INT_MIN with width 0 is refused, since its right edge would be INT_MIN - 1. A
    // left edge of INT_MAX with width -2147483647 is kept, since its right edge is INT_MAX -
    // 2147483647 - 1 = -1. The refused size and point are each one past the range of int.
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    const struct {
        const char* text;
        QVariant value;
    } cases[] = {
        {"@Rect(2147483647 0 100 100)", QVariant()},
        {"@Rect(0 2147483647 100 100)", QVariant()},
        {"@Rect(2147483548 0 100 100)", QVariant()},
        {"@Rect(-2147483648 0 0 5)", QVariant()},
        {"@Rect(0 0 -2147483648 5)", QVariant()},
        {"@Rect(0 0 5 99999999999)", QVariant()},
        {"@Rect(a b c d)", QVariant()},
        {"@Rect(1 2 3)", QVariant()},
        {"@Size(2147483648 1)", QVariant()},
        {"@Point(1 -2147483649)", QVariant()},
        {"@Point(1 two)", QVariant()},
        {"@Rect(2147483547 0 100 100)", QRect(most - 100, 0, 100, 100)},
        {"@Rect(0 -2147483648 100 100)", QRect(0, least, 100, 100)},
        {"@Rect(2147483647 0 -2147483647 1)", QRect(most, 0, least + 1, 1)},
        {"@Size(2147483647 -2147483648)", QSize(most, least)},
        {"@Point(-2147483648 2147483647)", QPoint(least, most)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::string("v=") + c.text + "\n";
        IniSettings ours;
        // Every case parses, because an out-of-range value is not a broken line.
        ASSERT_TRUE(ours.parse(Zyl::Bytes(text.begin(), text.end())));
        EXPECT_TRUE(ours.contains(QStringLiteral("v")));
        const QVariant v = ours.value(QStringLiteral("v"));
        EXPECT_EQ(v, c.value);
        if (v.typeId() == QMetaType::QRect) {
            // Its edges and size as it was stored.
            const QRect r = v.toRect();
            // Checked in 64 bits, so an edge that wrapped around in int arithmetic shows up as a
            // mismatch.
            EXPECT_EQ(qint64{r.right()}, qint64{r.left()} + r.width() - 1);
            EXPECT_EQ(qint64{r.bottom()}, qint64{r.top()} + r.height() - 1);
        }
        if (v.isValid()) {
            const Zyl::Bytes back = ours.text();
            // A kept value must be written back as the same line under [General], the section for
            // keys without a slash.
            EXPECT_EQ(std::string(back.begin(), back.end()), "[General]\n" + text);
        }
    }
}

TEST_F(SettingsFile, BrokenTextNamesItsLine)
{
    IniSettings ours;
    QString error;
    const std::string text = "[Frame]\nGeometry=@Rect(1 2 3 4)\n\x7f\x45LF garbage\n[open";
    // The error names the third line, the first bad one, and not the unclosed "[open" on the
    // fourth.
    EXPECT_FALSE(ours.parse(Zyl::Bytes(text.begin(), text.end()), &error));
    EXPECT_EQ(error, "line 3 is neither a section, a key nor a comment");
    std::string open = "[open\nx=1\n";
    // The same object parses a new text and reports the unclosed bracket on its first line. Lines
    // are counted from 1.
    EXPECT_FALSE(ours.parse(Zyl::Bytes(open.begin(), open.end()), &error));
    EXPECT_EQ(error, "line 1 opens a section without closing it");
}

// What the reader would refuse by its size is never written: the old file
// stays and the cause says how large the text was.
TEST_F(SettingsFile, ATextAboveTheBoundIsNotWritten)
{
    IniSettings settings;
    // A small text under the default bound, written first so that there is an old file to keep.
    settings.setValue(QStringLiteral("Frame/Geometry"), QRect(1, 2, 3, 4));
    ASSERT_TRUE(Files::WriteSettingsFile(path("a.ini"), settings, nullptr, nullptr));
    const Zyl::Bytes old = ZylTest::ReadAll(path("a.ini"));
    // These 300000 characters alone exceed the default bound of 262144 bytes that the message
    // below names.
    settings.setValue(QStringLiteral("Other/k k k"), QString(300000, QLatin1Char('v')));
    // Taken from text() so that the number in the message and the bound passed later both equal
    // the bytes that would be written.
    const qint64 size = static_cast<qint64>(settings.text().size());
    QString error;
    EXPECT_FALSE(Files::WriteSettingsFile(path("a.ini"), settings, &error, nullptr));
    EXPECT_EQ(error, QStringLiteral("Cannot write %1: the settings take %2 bytes, more than the 262144 a settings "
                                    "file may hold")
                         .arg(path("a.ini"))
                         .arg(size));
    EXPECT_EQ(ZylTest::ReadAll(path("a.ini")), old);
    // At the bound it is written, and read back.
    EXPECT_TRUE(Files::WriteSettingsFile(path("a.ini"), settings, &error, nullptr, size)) << error.toStdString();
    EXPECT_EQ(Files::ReadSettingsFile(path("a.ini"), &settings, &error, size), Files::SettingsFileRead::Read);
}

TEST_F(SettingsFile, RefusesWhatCannotBeASettingsFile)
{
    IniSettings settings;
    QString error;
    // A name with no file behind it is Missing, not Refused.
    EXPECT_EQ(Files::ReadSettingsFile(path("none.ini"), &settings, &error), Files::SettingsFileRead::Missing);
    // A link whose target does not exist also counts as Missing.
    ASSERT_EQ(::symlink("none.ini", QFile::encodeName(path("dangling.ini")).constData()), 0);
    EXPECT_EQ(Files::ReadSettingsFile(path("dangling.ini"), &settings, &error), Files::SettingsFileRead::Missing);
    // Each path the helper makes must be Refused, with a message that names it, and must leave
    // settings without the key.
    for (const ZylTest::UnreadablePath& p : ZylTest::MakeUnreadablePaths(m_dir.path())) {
        SCOPED_TRACE(p.name);
        // Cleared so that each message checked is the one this path produced.
        error.clear();
        EXPECT_EQ(Files::ReadSettingsFile(p.path, &settings, &error), Files::SettingsFileRead::Refused);
        EXPECT_TRUE(error.contains(p.path)) << error.toStdString();
        EXPECT_FALSE(settings.contains(QStringLiteral("Frame/Geometry")));
    }
    const std::string text = "Geometry=@Rect(1 2 3 4)\nnonsense\n";
    ZylTest::WriteRaw(path("broken.ini"), Zyl::Bytes(text.begin(), text.end()));
    // The first line is valid but the second is not, so the whole file is refused and the message
    // gives both the path and the line.
    EXPECT_EQ(Files::ReadSettingsFile(path("broken.ini"), &settings, &error), Files::SettingsFileRead::Refused);
    EXPECT_EQ(
        error,
        QStringLiteral("Cannot read %1: line 2 is neither a section, a key nor a comment").arg(path("broken.ini")));
    EXPECT_FALSE(settings.contains(QStringLiteral("Geometry"))) << "nothing of a broken file is used";
}

} // namespace
