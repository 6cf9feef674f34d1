// The measured room's response file: every WAV variant libsndfile writes
// reads back to the same samples; everything the room cannot use is
// refused with its cause, and nothing is read past the bounds.

#include "platform/velk/WavFile.h"

#include "support/FuzzFindings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

#include <cstring>

using Velk::WavData;

namespace {

// A file of `frames` frames, every sample 0 but frame 3 of each channel
// (0.5 on the left, -0.25 on the right).
bool writeSound(const QString& path, int format, int channels, int rate, sf_count_t frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    // Samples are interleaved, so frame 3 of channel c sits at index 3·channels + c. A 0-frame
    // file gives an empty vector and skips the marks.
    std::vector<double> samples(static_cast<std::size_t>(frames * channels), 0.0);
    if (frames > 3) {
        samples[static_cast<std::size_t>(3 * channels)] = 0.5;
        if (channels > 1)
            samples[static_cast<std::size_t>(3 * channels + 1)] = -0.25;
    }
    // A short write returns false, as does a failed open; once the file has been opened it is
    // closed either way.
    const bool ok = sf_writef_double(f, samples.data(), frames) == frames;
    sf_close(f);
    return ok;
}

QString causeOf(const Velk::Status& s)
{
    // The cause is the text after the last ": " of the message. For example, "Virtual room: cannot
    // use the response file /t/none.wav: it holds no samples." gives "it holds no samples."
    return s.error().section(QStringLiteral(": "), -1);
}

} // namespace

TEST(WavFile, EveryVariantReadsBackToTheSameSamples)
{
    QTemporaryDir dir;
    // Tolerances follow the sample width: 8-bit within 1e-2, 16-bit 1e-4, 24-bit 1e-6 and 32-bit
    // 1e-9. Float and double must give 0.5 and −0.25 exactly.
    const struct {
        const char* name;
        int format;
        int channels;
        double tolerance;
    } cases[] = {
        {"16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1e-4},
        {"24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 1e-6},
        {"32-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 1e-9},
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0.0},
        {"double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 0.0},
        {"8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 1e-2},
        {"extensible 24-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 1e-6},
        {"RF64 float", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 2, 0.0},
        {"big-endian RIFX", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 2, 1e-4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file.
        const QString path = dir.filePath(QStringLiteral("v.wav"));
        ASSERT_TRUE(writeSound(path, c.format, c.channels, 44100, 100));
        WavData w;
        const Velk::Status s = Velk::ReadWavFile(path, w);
        ASSERT_TRUE(s.isOK()) << s.error().toStdString();
        EXPECT_EQ(w.rate, 44100);
        ASSERT_EQ(w.channels.size(), static_cast<std::size_t>(c.channels));
        EXPECT_EQ(w.channels[0].size(), 100u);
        EXPECT_NEAR(w.channels[0][3], 0.5, c.tolerance);
        // Frame 4 must be exactly 0, so the mark has not spread into the next frame.
        EXPECT_EQ(w.channels[0][4], 0.0);
        if (c.channels == 2) {
            EXPECT_NEAR(w.channels[1][3], -0.25, c.tolerance);
        }
    }
}

TEST(WavFile, WhatTheRoomCannotUseIsRefusedWithItsCause)
{
    QTemporaryDir dir;
    // The files live in the temporary directory and go when it does.
    auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    ASSERT_TRUE(writeSound(at("aiff.wav"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 44100, 100));
    ASSERT_TRUE(writeSound(at("three.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100, 100));
    ASSERT_TRUE(writeSound(at("slow.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 4000, 100));
    // At 8000 Hz, 80001 frames is 10.000125 s, one frame over the limit. The 80000 frames of
    // ten.wav below are exactly 10 s and must pass.
    ASSERT_TRUE(writeSound(at("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 80001));
    ASSERT_TRUE(writeSound(at("ten.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 80000));
    ASSERT_TRUE(writeSound(at("none.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0));
    // A FIFO exists at the path but is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe.wav")).constData(), 0600), 0);
    {
        QFile f(at("text.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A RIFF header naming WAVE with a size of 4, followed by text where chunks should be.
        // sizeof − 1 leaves out the terminating zero.
        const char text[] = "RIFF\x04\0\0\0WAVEnothing here";
        f.write(text, sizeof text - 1);
    }
    // The missing file's cause is the system's error text; every other cause is a sentence of the
    // program's own.
    const struct {
        QString path;
        const char* cause;
    } cases[] = {
        {at("pipe.wav"), "it is not a regular file."},
        {at("missing.wav"), "No such file or directory"},
        {at("aiff.wav"), "it is not a WAV file."},
        {at("three.wav"), "it must be mono or stereo."},
        {at("slow.wav"), "its sample rate 4000 Hz is out of range."},
        {at("long.wav"), "responses longer than 10 s are not used."},
        {at("none.wav"), "it holds no samples."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        WavData w;
        // 7 is a sentinel that a refusal must leave in place.
        w.rate = 7;
        const Velk::Status s = Velk::ReadWavFile(c.path, w);
        EXPECT_FALSE(s.isOK());
        // Every refusal opens with the same prefix naming the path, followed by ": " and the
        // cause.
        EXPECT_TRUE(s.error().startsWith("Virtual room: cannot use the response file " + c.path))
            << s.error().toStdString();
        EXPECT_EQ(causeOf(s).toStdString(), c.cause);
        EXPECT_EQ(w.rate, 7) << "a refusal leaves the data alone";
    }
    WavData w;
    const Velk::Status text = Velk::ReadWavFile(at("text.wav"), w);
    EXPECT_FALSE(text.isOK());
    // This cause carries further text in parentheses after a fixed opening, so only that opening
    // is matched.
    EXPECT_TRUE(text.error().contains("it cannot be read (")) << text.error().toStdString();
    EXPECT_TRUE(Velk::ReadWavFile(at("ten.wav"), w).isOK()) << "exactly 10 s is used";
}

// A header whose chunk sizes send libsndfile's seek 2^63 bytes on (found
// by the fuzzing) is refused with a cause; no position wraps round.
TEST(WavFile, ASeekFarPastTheEndIsRefused)
{
    WavData w;
    w.rate = 7;
    // The bytes are decoded in memory; found.wav is only the name shown in the message.
    const Velk::Status s = Velk::DecodeWavFile(ZylTest::Rf64SeekPastTheEnd(), w, QStringLiteral("found.wav"));
    EXPECT_FALSE(s.isOK());
    EXPECT_TRUE(s.error().startsWith("Virtual room: cannot use the response file found.wav: "))
        << s.error().toStdString();
    EXPECT_EQ(w.rate, 7);
    // Besides the rate, the refused decode must leave the channels empty.
    EXPECT_TRUE(w.channels.empty());
}

// The length bound counts what is read: a data chunk that claims 4 GB but
// holds 100 frames gives 100 frames, and the same claim over eleven
// seconds of samples is refused.
TEST(WavFile, TheLengthBoundHoldsWhateverTheHeaderSays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("claims.wav"));
    ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 100));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // The 4 bytes after the "data" id are the chunk size, and 0xff in each gives 0xFFFFFFFF, about
    // 4 GB. The index must be past 0 because the RIFF header comes first.
    const auto data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    std::memset(bytes.data() + data + 4, 0xff, 4);
    WavData w;
    Velk::Status s = Velk::DecodeWavFile(bytes, w, QStringLiteral("claims.wav"));
    ASSERT_TRUE(s.isOK()) << s.error().toStdString();
    // Despite the claim, only the 100 frames present are read.
    EXPECT_EQ(w.channels[0].size(), 100u);

    // The same claim over eleven seconds of samples: refused while reading.
    bytes.append(QByteArray(2 * 88000, '\x01'));
    // 88000 more 16-bit mono samples at 8000 Hz add 11 s to the 100 frames, so reading runs past
    // 10 s and is refused.
    s = Velk::DecodeWavFile(bytes, w, QStringLiteral("claims.wav"));
    EXPECT_FALSE(s.isOK());
    EXPECT_EQ(causeOf(s).toStdString(), "responses longer than 10 s are not used.");
    // w still holds the 100 frames from the earlier decode, so the refusal has not touched it.
    EXPECT_EQ(w.channels[0].size(), 100u);
}
