// The frame's services and settings files, without windows.

#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/SettingsFiles.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Zyl::Bytes;

namespace {

Bytes Hex(const char* text)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return Bytes(raw.begin(), raw.end());
}

using ZylTest::WriteRaw;

} // namespace

TEST(FileNames, GetFileNameAndStripExtension)
{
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

    struct Strip {
        const char* in;
        const char* out;
    } strips[] = {{"room.a.zyl", "room"}, {"room", "room"}, {".zyl", ""}, {"room.", "room"}, {"", ""}};
    for (const Strip& s : strips)
        EXPECT_EQ(modGetFNam::StripExtension(QString::fromLatin1(s.in)), QString::fromLatin1(s.out)) << s.in;
}

TEST(FileExists, FilesAndFoldersExistMissingAndEmptyDoNot)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("x.zyl");
    WriteRaw(file, Hex("00"));
    EXPECT_TRUE(Module1::FileExists(dir.path()));
    EXPECT_TRUE(Module1::FileExists(file));
    EXPECT_FALSE(Module1::FileExists(dir.filePath("missing.zyl")));
    EXPECT_FALSE(Module1::FileExists(QString()));
}

TEST(ParseNumericInput, NumbersParseAndOtherTextIsZeroWithMessage)
{
    struct Case {
        const char* text;
        float value;
        bool numeric;
    } cases[] = {
        {"12.5", 12.5f, true}, {"  -3 ", -3.0f, true}, {"+4", 4.0f, true}, {"0.001", 0.001f, true},
        {"1e3", 1000.0f, true}, {"abc", 0.0f, false}, {"", 0.0f, false},   {"1.2.3", 0.0f, false},
        {"12 5", 0.0f, false},
    };
    for (const Case& c : cases) {
        Zyl::RecordingMessages messages;
        EXPECT_FLOAT_EQ(Module1::ParseNumericInput(QString::fromLatin1(c.text)), c.value) << c.text;
        if (c.numeric) {
            EXPECT_TRUE(messages.shown().empty()) << c.text;
        } else {
            ASSERT_EQ(messages.shown().size(), 1u) << c.text;
            EXPECT_EQ(messages.shown()[0].text, "Error: Input value is non numeric");
            EXPECT_EQ(messages.shown()[0].buttons, Zyl::MsgButtons::Ok);
        }
    }
}

TEST(ColourFile, DefaultTableGivesTheKnownBytesAndRoundTrips)
{
    const Bytes expected = Hex("00000000 c0c0c000 c0c0c000 0000ff00 00ff0000 00ffff00 ff000000 "
                               "ff00ff00 ffff0000 00000000 80808000 ff000000");
    EXPECT_EQ(Zyl::ColourFileBytes(Zyl::DefaultColourTable()), expected);

    Zyl::ColourTableArray table = Zyl::DefaultColourTable();
    table[0] = 0x123456;
    table[11] = 0x00ABCDEF;
    table[12] = 0x777777;
    Zyl::ColourTableArray back = Zyl::DefaultColourTable();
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
    EXPECT_EQ(Zyl::ReadColourFile(path, t), Zyl::SettingsRead::Missing);
    EXPECT_EQ(t, defaults);

    Bytes full = Zyl::ColourFileBytes(defaults);
    full[4] = 0x11; // entry 1 becomes 0xC0C011 ...
    full[7] = 0x80; // ... with a flag in its high byte
    WriteRaw(path, Bytes(full.begin(), full.end() - 1));
    EXPECT_EQ(Zyl::ReadColourFile(path, t), Zyl::SettingsRead::Short);
    EXPECT_EQ(t, defaults);

    WriteRaw(path, full);
    EXPECT_EQ(Zyl::ReadColourFile(path, t), Zyl::SettingsRead::Read);
    EXPECT_EQ(t[1], 0x00C0C011);

    const QString folder = dir.filePath("folder.cfg");
    ASSERT_TRUE(QDir().mkpath(folder));
    t = defaults;
    EXPECT_EQ(Zyl::ReadColourFile(folder, t), Zyl::SettingsRead::Unreadable);
    EXPECT_EQ(t, defaults);
}

TEST(SampleRateFile, BytesAndValidation)
{
    EXPECT_EQ(Zyl::SampleRateFileBytes({44100, 32768}), Hex("44ac0000 00800000"));
    EXPECT_EQ(Zyl::SampleRateFileBytes({48000, 32768}), Hex("80bb0000 00800000"));

    struct Case {
        std::int32_t rate, buffer, wantRate, wantBuffer;
    } cases[] = {
        {44100, 32768, 44100, 32768}, {48000, 4096, 48000, 4096},   {44100, 16384, 44100, 16384},
        {96000, 8192, 48000, 8192},   {0, 0, 48000, 32768},         {48000, 5000, 48000, 32768},
        {44100, 36864, 44100, 32768}, {-44100, -4096, 48000, 32768},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Zyl::SampleRateSettings s = Zyl::ParseSampleRateFile(Zyl::SampleRateFileBytes({c.rate, c.buffer}), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(s.sampleFrequency, c.wantRate) << c.rate << " " << c.buffer;
        EXPECT_EQ(s.bufferSize, c.wantBuffer) << c.rate << " " << c.buffer;
    }
    bool ok = true;
    const Zyl::SampleRateSettings s = Zyl::ParseSampleRateFile(Hex("44ac0000 008000"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.sampleFrequency, 48000);
    EXPECT_EQ(s.bufferSize, 32768);
}

TEST(SampleRateSettings, SaveAndLoadThroughStartDirectory)
{
    QTemporaryDir dir;
    Module1::StartDirectory = dir.path();
    Module1::SampleFrequency = 44100;
    Module1::BufferSize = 8192;
    ASSERT_TRUE(Module1::SaveSampleRateSettings());
    Bytes bytes;
    ASSERT_TRUE(Zyl::ReadWholeFile(dir.filePath("ZYLSampleRate.cfg"), &bytes));
    EXPECT_EQ(bytes, Hex("44ac0000 00200000"));

    Module1::SampleFrequency = 0;
    Module1::BufferSize = 0;
    Module1::LoadSampleRateSettings();
    EXPECT_EQ(Module1::SampleFrequency, 44100);
    EXPECT_EQ(Module1::BufferSize, 8192);

    // A failed write is reported with its number and leaves nothing behind.
    Zyl::RecordingMessages messages;
    Module1::StartDirectory = dir.filePath("no/such/folder");
    EXPECT_FALSE(Module1::SaveSampleRateSettings());
    ASSERT_EQ(messages.texts(), QStringList{"Error 23618"});
    Module1::LoadSampleRateSettings();
    EXPECT_EQ(Module1::SampleFrequency, 48000);
    EXPECT_EQ(Module1::BufferSize, 32768);
}

TEST(ActiveWindowReference, NeverDangles)
{
    auto* a = new QObject;
    QObject b;
    Zyl::ActiveWindowReference ref;
    ref.set(a, nullptr);
    EXPECT_EQ(ref.object(), a);
    EXPECT_FALSE(ref) << "an object without the interface is active but offers no members";
    delete a;
    EXPECT_EQ(ref.object(), nullptr);
    EXPECT_EQ(ref.graph(), nullptr);

    ref.set(&b, reinterpret_cast<GraphWindow*>(&b)); // only compared, never called
    EXPECT_TRUE(ref.refersTo(&b));
    ref.forget(a);
    EXPECT_TRUE(ref.refersTo(&b)) << "forgetting another window keeps this one";
    ref.forget(&b);
    EXPECT_EQ(ref.graph(), nullptr);
}
