// The frame's services and settings files, without windows.

#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/SettingsFiles.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using Zyl::Bytes;

namespace {

// Spaces are stripped first so the byte tables below can be written in groups of four bytes; the
// bytes are then copied into a Bytes vector.
Bytes Hex(const char* text)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return Bytes(raw.begin(), raw.end());
}

using ZylTest::WriteRaw;

} // namespace

TEST(FileNames, GetFileNameAndStripExtension)
{
    // Both '\\' and '/' split a path on any platform, whichever comes last; a path that ends in a
    // separator, or an empty path, gives an empty name.
    struct Case {
        const char* in;
        const char* name;
    } cases[] = {
        {"C:\\data\\room.zyl", "room.zyl"},
        {"room.zyl", "room.zyl"},
        {"C:\\data\\", ""},
        {"/home/user/room.zyl", "room.zyl"},
        {"/home/user/", ""},
        {"a/b\\c.zyl", "c.zyl"},
        {"a\\b/c.zyl", "c.zyl"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modGetFNam::GetFileName(QString::fromLatin1(c.in)), QString::fromLatin1(c.name)) << c.in;

    // Everything from the first '.' is dropped: "room.a.zyl" keeps only "room", ".zyl" becomes
    // empty, and a text without a '.' comes back unchanged.
    struct Strip {
        const char* in;
        const char* out;
    } strips[] = {{"room.a.zyl", "room"}, {"room", "room"}, {".zyl", ""}, {"room.", "room"}, {"", ""}};
    for (const Strip& s : strips)
        EXPECT_EQ(modGetFNam::StripExtension(QString::fromLatin1(s.in)), QString::fromLatin1(s.out)) << s.in;
}

TEST(FileExists, FilesAndFoldersExistMissingAndEmptyDoNot)
{
    // A folder counts as existing, and so does a one-byte file in it; a missing name and an empty
    // path do not.
    QTemporaryDir dir;
    const QString file = dir.filePath("x.zyl");
    WriteRaw(file, Hex("00"));
    EXPECT_TRUE(Module1::FileExists(dir.path()));
    EXPECT_TRUE(Module1::FileExists(file));
    EXPECT_FALSE(Module1::FileExists(dir.filePath("missing.zyl")));
    EXPECT_FALSE(Module1::FileExists(QString()));
}

// The one reader of typed numbers: the whole double range, finite values
// only, and no prefix of a text taken for its number.
TEST(ReadNumber, FiniteNumbersOnlyAndNothingAfterThem)
{
    // Each case holds a text, whether it must parse, and the exact value it must give; 1e-320 is a
    // subnormal and still accepted, while 1e400 overflows and is refused.
    struct Case {
        const char* text;
        bool number;
        double value;
    } cases[] = {
        {"12.5", true, 12.5},   {"  -3 ", true, -3.0},    {"+4", true, 4.0},   {"0.001", true, 0.001},
        {"1e3", true, 1000.0},  {"2.5E-2", true, 0.025},  {".5", true, 0.5},   {"5.", true, 5.0},
        {"1e308", true, 1e308}, {"1e-320", true, 1e-320}, {"-0", true, 0.0},   {"abc", false, 0},
        {"", false, 0},         {"   ", false, 0},        {"1.2.3", false, 0}, {"12 5", false, 0},
        {"12abc", false, 0},    {"1,000", false, 0},      {"1,5k", false, 0},  {"nan", false, 0},
        {"NaN", false, 0},      {"inf", false, 0},        {"-inf", false, 0},  {"infinity", false, 0},
        {"1e400", false, 0},    {"-1e400", false, 0},     {"0x10", false, 0},  {"1e", false, 0},
        {"e5", false, 0},       {".", false, 0},          {"+-1", false, 0},   {"0 m/s", false, 0},
    };
    for (const Case& c : cases) {
        const std::optional<double> v = Module1::ReadNumber(QString::fromLatin1(c.text));
        ASSERT_EQ(v.has_value(), c.number) << c.text;
        if (c.number) {
            // The comparison is exact; "-0" passes against 0.0 because -0.0 == 0.0.
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
    // Forty-one nines are a number, not an infinity.
    EXPECT_NEAR(*Module1::ReadNumber(QString(41, QLatin1Char('9'))), 1e41, 1e27);
    // '.' whatever the locale, and never a grouping separator.
    QLocale::setDefault(QLocale(QLocale::German));
    // German is the default locale here, yet '.' is still the decimal point.
    EXPECT_EQ(Module1::ReadNumber(QStringLiteral("343.5")), 343.5);
    // The ',' that German uses for its decimal point is still refused.
    EXPECT_FALSE(Module1::ReadNumber(QStringLiteral("343,5")));
    // The C locale is restored so that later tests do not parse under German rules.
    QLocale::setDefault(QLocale::c());
}

// A box's refusal is one message naming the box and what it takes: the
// window's own text with the rule below it, or the rule alone; a ',' for
// the decimal point says so.
TEST(ParseNumericInput, RefusalsNameTheBoxAndWhatItTakes)
{
    // Both bounds are inclusive for this box: 20 and " 20000 " are accepted, while 19.99 is
    // refused with the rule.
    const Module1::NumberBox frequency{
        .name = QStringLiteral("Frequency"), .min = 20.0, .max = 20000.0, .unit = QStringLiteral("Hz")};
    const QString rule = QStringLiteral("Frequency must be a number from 20 to 20000 Hz");
    EXPECT_EQ(Module1::NumberRule(frequency), rule);

    // With its own non-numeric text, a text that is no number shows that text, with the rule as
    // detail. A number out of range, such as 30000, still shows the rule alone.
    Module1::NumberBox own = frequency;
    own.nonNumericText = QStringLiteral("Error: Input value is non numeric");
    // aboveMin makes the minimum exclusive, so 0 and the tiny 1e-320 are refused, and the rule
    // says "above 0 and at most".
    const Module1::NumberBox speed{.name = QStringLiteral("Speed Of Sound"),
                                   .min = 0.0,
                                   .max = 100000.0,
                                   .aboveMin = true,
                                   .unit = QStringLiteral("m/s")};
    // Without bounds the float range applies: 1e38 fits, while 1e39 exceeds the largest float and
    // is refused with the box's rule.
    const Module1::NumberBox unbounded{.name = QStringLiteral("Level")}; // the float range

    // shown and detail are the text and detail expected of the single message; both stay empty for
    // accepted cases.
    struct Case {
        const Module1::NumberBox* box;
        const char* text;
        bool accepted;
        QString shown, detail;
    } cases[] = {
        {&frequency, "440", true, {}, {}},
        {&frequency, "20", true, {}, {}},
        {&frequency, " 20000 ", true, {}, {}},
        {&frequency, "1,5k", false, rule, QStringLiteral("The decimal point is '.', and no number holds a ','.")},
        {&frequency, "19.99", false, rule, {}},
        {&frequency, "nan", false, rule, {}},
        {&own, "abc", false, QStringLiteral("Error: Input value is non numeric"), rule},
        {&own, "-inf", false, QStringLiteral("Error: Input value is non numeric"), rule},
        {&own, "30000", false, rule, {}},
        {&speed, "343", true, {}, {}},
        {&speed, "0", false, QStringLiteral("Speed Of Sound must be a number above 0 and at most 100000 m/s"), {}},
        {&speed, "1e-320", false, QStringLiteral("Speed Of Sound must be a number above 0 and at most 100000 m/s"), {}},
        // A ',' for the decimal point is named as the fault; a text that
        // stays no number with '.' in its place is not.
        {&frequency, "343,5", false, rule, QStringLiteral("The decimal point is '.': type 343.5, not 343,5.")},
        {&own, " 1,5e3 ", false, QStringLiteral("Error: Input value is non numeric"),
         rule + QStringLiteral("\nThe decimal point is '.': type 1.5e3, not 1,5e3.")},
        {&frequency, "1,000", false, rule, QStringLiteral("The decimal point is '.', and no number holds a ','.")},
        {&frequency, "1,2,3", false, rule, QStringLiteral("The decimal point is '.', and no number holds a ','.")},
        {&unbounded, "1e38", true, {}, {}},
        {&unbounded, "1e39", false, Module1::NumberRule(unbounded), {}},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, so the message count is per case.
        Zyl::RecordingMessages messages;
        const std::optional<float> v = Module1::ParseNumericInput(QString::fromLatin1(c.text), *c.box);
        EXPECT_EQ(v.has_value(), c.accepted) << c.text;
        if (c.accepted) {
            // An accepted value must equal Qt's float conversion of the trimmed text.
            EXPECT_EQ(*v, QString::fromLatin1(c.text).trimmed().toFloat()) << c.text;
            EXPECT_TRUE(messages.shown().empty()) << c.text;
            continue;
        }
        // A refusal shows exactly one message, with only an Ok button.
        ASSERT_EQ(messages.shown().size(), 1u) << c.text;
        EXPECT_EQ(messages.shown()[0].text, c.shown) << c.text;
        EXPECT_EQ(messages.shown()[0].detail, c.detail) << c.text;
        EXPECT_EQ(messages.shown()[0].buttons, Zyl::MsgButtons::Ok);
    }
}

TEST(ColourFile, DefaultTableGivesTheKnownBytesAndRoundTrips)
{
    // Twelve four-byte entries, the default table's file image.
    const Bytes expected = Hex("00000000 c0c0c000 c0c0c000 0000ff00 00ff0000 00ffff00 ff000000 "
                               "ff00ff00 ffff0000 00000000 80808000 ff000000");
    EXPECT_EQ(Zyl::ColourFileBytes(Zyl::DefaultColourTable()), expected);

    Zyl::ColourTableArray table = Zyl::DefaultColourTable();
    // Entries 0 and 11 are the first and last stored entries; entry 12 is changed to show that it
    // is not written.
    table[0] = 0x123456;
    table[11] = 0x00ABCDEF;
    table[12] = 0x777777;
    Zyl::ColourTableArray back = Zyl::DefaultColourTable();
    // Entry 12 is preset to a marker to prove that parsing leaves it untouched.
    back[12] = 0x010203;
    ASSERT_TRUE(Zyl::ParseColourFile(Zyl::ColourFileBytes(table), back));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(back[12], 0x010203) << "entry 12 is not stored";
}

TEST(ColourFile, ShortUnreadableAndFlaggedFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ZYLUser.cfg");
    const Zyl::ColourTableArray defaults = Zyl::DefaultColourTable();

    Zyl::ColourTableArray t = defaults;
    // A missing file returns Missing and leaves the table as it was.
    EXPECT_EQ(Zyl::ReadColourFile(path, t), Zyl::SettingsRead::Missing);
    EXPECT_EQ(t, defaults);

    Bytes full = Zyl::ColourFileBytes(defaults);
    full[4] = 0x11; // entry 1 becomes 0xC0C011 ...
    full[7] = 0x80; // ... with a flag in its high byte
    // One byte short gives Short and no partial update: t still equals the defaults.
    WriteRaw(path, Bytes(full.begin(), full.end() - 1));
    EXPECT_EQ(Zyl::ReadColourFile(path, t), Zyl::SettingsRead::Short);
    EXPECT_EQ(t, defaults);

    WriteRaw(path, full);
    EXPECT_EQ(Zyl::ReadColourFile(path, t), Zyl::SettingsRead::Read);
    // The expected value has a zero high byte, so the flag byte is not kept on reading.
    EXPECT_EQ(t[1], 0x00C0C011);

    const QString folder = dir.filePath("folder.cfg");
    ASSERT_TRUE(QDir().mkpath(folder));
    t = defaults;
    // A folder at the file's path is Unreadable, and the table is unchanged.
    EXPECT_EQ(Zyl::ReadColourFile(folder, t), Zyl::SettingsRead::Unreadable);
    EXPECT_EQ(t, defaults);

    // A file of 2 GB (sparse) is refused by its size, never read, with the
    // cause; the colours stay the defaults.
    const QString huge = dir.filePath("huge.cfg");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize makes a 2 GB file without writing its data.
        ASSERT_TRUE(f.resize(qint64{2} * 1024 * 1024 * 1024));
    }
    QString cause;
    EXPECT_EQ(Zyl::ReadColourFile(huge, t, &cause), Zyl::SettingsRead::Unreadable);
    // The limit is 262144 bytes, and the cause names the path.
    EXPECT_EQ(cause, "Cannot read " + huge + ": it is larger than 262144 bytes");
    EXPECT_EQ(t, defaults);
    // The rate settings start away from the defaults, so the check below shows that an unreadable
    // file resets the frequency to the default.
    Zyl::SampleRateSettings rate{44100, 4096};
    EXPECT_EQ(Zyl::ReadSampleRateFile(huge, &rate, &cause), Zyl::SettingsRead::Unreadable);
    EXPECT_EQ(rate.sampleFrequency, Zyl::DefaultSampleFrequency);
}

TEST(SampleRateFile, BytesAndValidation)
{
    // Each file is the rate and then the buffer size, four bytes each.
    EXPECT_EQ(Zyl::SampleRateFileBytes({44100, 32768}), Hex("44ac0000 00800000"));
    EXPECT_EQ(Zyl::SampleRateFileBytes({48000, 32768}), Hex("80bb0000 00800000"));

    // Each field is checked on its own: rates other than 44100 and 48000 become 48000, and buffers
    // outside 4096, 8192, 16384 and 32768 become 32768. For example, {96000, 8192} gives {48000,
    // 8192}.
    struct Case {
        std::int32_t rate, buffer, wantRate, wantBuffer;
    } cases[] = {
        {44100, 32768, 44100, 32768}, {48000, 4096, 48000, 4096},    {44100, 16384, 44100, 16384},
        {96000, 8192, 48000, 8192},   {0, 0, 48000, 32768},          {48000, 5000, 48000, 32768},
        {44100, 36864, 44100, 32768}, {-44100, -4096, 48000, 32768},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Zyl::SampleRateSettings s = Zyl::ParseSampleRateFile(Zyl::SampleRateFileBytes({c.rate, c.buffer}), &ok);
        // Any eight-byte file parses with ok set, even when its values are replaced.
        EXPECT_TRUE(ok);
        EXPECT_EQ(s.sampleFrequency, c.wantRate) << c.rate << " " << c.buffer;
        EXPECT_EQ(s.bufferSize, c.wantBuffer) << c.rate << " " << c.buffer;
    }
    bool ok = true;
    // Seven bytes leave ok false, and both defaults are returned.
    const Zyl::SampleRateSettings s = Zyl::ParseSampleRateFile(Hex("44ac0000 008000"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.sampleFrequency, 48000);
    EXPECT_EQ(s.bufferSize, 32768);
}

TEST(SampleRateSettings, SaveAndLoadThroughStartDirectory)
{
    QTemporaryDir dir;
    // StartDirectory decides where ZYLSampleRate.cfg is written and read.
    Module1::StartDirectory = dir.path();
    Module1::SampleFrequency = 44100;
    Module1::BufferSize = 8192;
    ASSERT_TRUE(Module1::SaveSampleRateSettings());
    Bytes bytes;
    ASSERT_TRUE(Zyl::ReadWholeFile(dir.filePath("ZYLSampleRate.cfg"), &bytes));
    // 8192 is stored as 00200000, after the rate's four bytes.
    EXPECT_EQ(bytes, Hex("44ac0000 00200000"));

    // Zeroing first proves that the load really assigns both values.
    Module1::SampleFrequency = 0;
    Module1::BufferSize = 0;
    Module1::LoadSampleRateSettings();
    EXPECT_EQ(Module1::SampleFrequency, 44100);
    EXPECT_EQ(Module1::BufferSize, 8192);

    // A failed write is reported with its number and leaves nothing behind.
    Zyl::RecordingMessages messages;
    // The missing folder makes the write fail.
    Module1::StartDirectory = dir.filePath("no/such/folder");
    EXPECT_FALSE(Module1::SaveSampleRateSettings());
    ASSERT_EQ(messages.texts(), QStringList{"Error 23618"});
    // With no file written, loading falls back to 48000 and 32768.
    Module1::LoadSampleRateSettings();
    EXPECT_EQ(Module1::SampleFrequency, 48000);
    EXPECT_EQ(Module1::BufferSize, 32768);
}

// Every path that holds no settings file the program can read gives the
// colour and the sample-rate notice with its cause, a loop of links as a
// FIFO or a folder does; no file, or a link to none, gives the defaults
// without a word.
TEST(SettingsFiles, EveryUnreadablePathIsToldWithItsCause)
{
    QTemporaryDir config;
    // Pointing XDG_CONFIG_HOME at a temporary folder puts the colour file under it, as the
    // assertion below checks.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString colours = Module1::ColourFilePath();
    ASSERT_TRUE(colours.startsWith(config.path())) << colours.toStdString();
    // The parent folder must exist before a link can be made at the colour path.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(colours).absolutePath()));
    QTemporaryDir start;
    Module1::StartDirectory = start.path();
    const QString rate = Module1::SampleRateFilePath();
    // notice holds the expected message, with %1 where the cause goes.
    struct Reader {
        QString path;
        std::function<void()> load;
        QString notice;
    } readers[] = {
        {colours, [] { Module1::LoadColourTable(); }, "The colours are not read: %1. The default colours are used."},
        {rate, [] { Module1::LoadSampleRateSettings(); },
         "The sample rate and buffer size are not read: %1. The defaults are used."},
    };
    // planted holds the targets that each settings path is linked to in turn.
    QTemporaryDir planted;
    for (const Reader& r : readers) {
        for (const ZylTest::UnreadablePath& p : ZylTest::MakeUnreadablePaths(planted.path())) {
            SCOPED_TRACE(r.path.toStdString() + " as " + p.name);
            // Any link left by the previous case is removed first, because symlink fails on an
            // existing name.
            QFile::remove(r.path);
            // The loop case links the settings path to itself instead of to the planted target.
            if (p.path.endsWith("loop.file")) {
                // A loop at the file's own name.
                ASSERT_EQ(::symlink(QFile::encodeName(r.path).constData(), QFile::encodeName(r.path).constData()), 0);
            } else {
                ASSERT_EQ(::symlink(QFile::encodeName(p.path).constData(), QFile::encodeName(r.path).constData()), 0);
            }
            Zyl::RecordingMessages messages;
            r.load();
            ASSERT_EQ(messages.shown().size(), 1u);
            const QString text = messages.shown()[0].text;
            // Only the text before %1, plus the cause's opening "Cannot ", and the text after %1
            // are compared; the rest of the cause is left free.
            EXPECT_TRUE(text.startsWith(r.notice.section("%1", 0, 0) + "Cannot ")) << text.toStdString();
            EXPECT_TRUE(text.endsWith(r.notice.section("%1", 1))) << text.toStdString();
        }
        // A missing file and a dangling link must both stay silent.
        for (const char* silent : {"none", "dangling"}) {
            SCOPED_TRACE(r.path.toStdString() + " " + silent);
            QFile::remove(r.path);
            if (std::string(silent) == "dangling") {
                // The relative target resolves in the link's own folder, where nothing of that
                // name exists.
                ASSERT_EQ(::symlink("no-such-file", QFile::encodeName(r.path).constData()), 0);
            }
            Zyl::RecordingMessages messages;
            r.load();
            EXPECT_TRUE(messages.shown().empty());
        }
        // The planted folder is emptied and remade, so the next reader gets fresh targets.
        QDir(planted.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(planted.path()));
    }
    // Globals are reset so that later tests start from the defaults.
    Module1::SampleFrequency = Zyl::DefaultSampleFrequency;
    Module1::BufferSize = Zyl::DefaultBufferSize;
}

TEST(ActiveWindowReference, NeverDangles)
{
    // a lives on the heap so it can be deleted while ref still refers to it.
    auto* a = new QObject;
    QObject b;
    Zyl::ActiveWindowReference ref;
    ref.set(a, nullptr);
    EXPECT_EQ(ref.object(), a);
    // A null interface gives an object but a false reference.
    EXPECT_FALSE(ref) << "an object without the interface is active but offers no members";
    delete a;
    // After a is destroyed, ref reports neither the object nor the graph.
    EXPECT_EQ(ref.object(), nullptr);
    EXPECT_EQ(ref.graph(), nullptr);

    ref.set(&b, reinterpret_cast<GraphWindow*>(&b)); // only compared, never called
    EXPECT_TRUE(ref.refersTo(&b));
    ref.forget(a);
    EXPECT_TRUE(ref.refersTo(&b)) << "forgetting another window keeps this one";
    // Forgetting the window ref refers to clears the graph as well.
    ref.forget(&b);
    EXPECT_EQ(ref.graph(), nullptr);
}
