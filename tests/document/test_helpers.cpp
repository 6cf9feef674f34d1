#include "document/BinaryIO.h"
#include "document/Messages.h"
#include "document/Numbers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Zyl;

TEST(RoundHalfEven, HalvesGoToEven)
{
    struct Case { double in; int out; } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2116.8, 2117}, {0.49, 0}, {1e12, 2147483647}, {-1e12, -2147483647 - 1},
    };
    for (auto c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(NumberText, SignPlaceAndPlainForms)
{
    struct Case { float v; const char* signPlace; const char* plain; } cases[] = {
        {70.f, " 70", "70"},     {0.25f, " .25", "0.25"}, {-0.25f, "-.25", "-0.25"},
        {1.5f, " 1.5", "1.5"},   {0.7f, " .7", "0.7"},    {0.f, " 0", "0"},
        {-0.f, " 0", "0"},       {123456.7f, " 123456.7", "123456.7"},
        {1e-5f, " 1E-05", "1E-05"}, {12345678.f, " 1.234568E+07", "1.234568E+07"},
    };
    for (auto c : cases) {
        EXPECT_EQ(NumberText(c.v), c.signPlace) << c.v;
        EXPECT_EQ(PlainNumberText(c.v), c.plain) << c.v;
    }
    EXPECT_EQ(NumberText(std::int32_t(7)), " 7");
    EXPECT_EQ(NumberText(std::int32_t(-7)), "-7");
}

TEST(SaturateToInt16, ClampsInsteadOfWrapping)
{
    bool clipped = false;
    EXPECT_EQ(SaturateToInt16(40000.0, &clipped), 32767);
    EXPECT_TRUE(clipped);
    EXPECT_EQ(SaturateToInt16(-40000.0, &clipped), -32768);
    EXPECT_TRUE(clipped);
    EXPECT_EQ(SaturateToInt16(-32768.4, &clipped), -32768);
    EXPECT_FALSE(clipped);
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
    ASSERT_EQ(b.size(), 2u + 4 + 4 + 2 + 7 + 1);
    EXPECT_EQ(b[0], 0xfe);
    EXPECT_EQ(b[2], 0x04);
    EXPECT_EQ(b[10], 7); // the length before "Hamming"
    EXPECT_EQ(b[13], 'a');
    BinaryReader r(b);
    EXPECT_EQ(r.readInt16(), -2);
    EXPECT_EQ(r.readInt32(), 0x01020304);
    EXPECT_EQ(r.readFloat(), 1.0f);
    EXPECT_TRUE(r.fitsString());
    EXPECT_EQ(r.readString(), "Hamming");
    EXPECT_EQ(r.readRest(), "x");
    EXPECT_FALSE(r.readPastEnd());
    EXPECT_EQ(r.readInt32(), 0);
    EXPECT_EQ(r.readString(), "");
    EXPECT_TRUE(r.readPastEnd());
}

TEST(BinaryIO, StringLongerThanFileDoesNotFit)
{
    Bytes b = {0x10, 0x00, 'a', 'b'};
    BinaryReader r(b);
    EXPECT_FALSE(r.fitsString());
}

TEST(SafeWriteFile, ReplacesWholeFileAndLeavesNoTail)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("a.bin");
    ASSERT_TRUE(SafeWriteFile(path, Bytes(100, 1)));
    ASSERT_TRUE(SafeWriteFile(path, Bytes(10, 2)));
    Bytes back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back, Bytes(10, 2));
    QString err;
    EXPECT_FALSE(SafeWriteFile(QDir(dir.path()).filePath("no/such/dir/x"), Bytes(1, 0), &err));
    EXPECT_FALSE(err.isEmpty());
    // The failed write left the old file whole.
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back.size(), 10u);
}

TEST(Messages, TitlesAndScriptedAnswers)
{
    RecordingMessages rec;
    rec.answer(MsgAnswer::Yes);
    EXPECT_EQ(AskQuestion("Save x ?"), MsgAnswer::Yes);
    ShowWarning("w");
    ShowNotice("Error 2951");
    ASSERT_EQ(rec.shown().size(), 3u);
    EXPECT_EQ(rec.shown()[0].title, "ZYL5.x");
    EXPECT_EQ(rec.shown()[1].title, "ZYL5.xxx");
    EXPECT_EQ(rec.shown()[2].title, ApplicationTitle);
    EXPECT_EQ(AskQuestion("again"), MsgAnswer::Cancel);
}
