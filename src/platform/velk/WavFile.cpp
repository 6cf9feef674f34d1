#include "platform/velk/WavFile.h"

#include "platform/files/Files.h"

#include <QDir>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace Velk {

namespace {

Status failure(const QString& name, const QString& why)
{
    return Status::failure(
        QStringLiteral("Virtual room: cannot use the response file %1: %2").arg(QDir::toNativeSeparators(name), why));
}

// libsndfile reads from the bytes in memory, so what the fuzzing feeds is
// exactly what a file gives.
struct MemoryFile {
    const QByteArray& bytes;
    sf_count_t pos = 0;
};

sf_count_t memLength(void* user)
{
    return static_cast<MemoryFile*>(user)->bytes.size();
}

sf_count_t memSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t size = m->bytes.size();
    // The offset comes from the file's header (libsndfile asks for 2^63
    // bytes on): compared with the room before and after the base rather
    // than added to it, so no sum can leave the 64-bit range.
    const sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? size : 0;
    if (offset < -base)
        return -1;
    m->pos = offset > size - base ? size : base + offset;
    return m->pos;
}

sf_count_t memRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(m->bytes.size() - m->pos, 0, std::max<sf_count_t>(count, 0));
    std::memcpy(ptr, m->bytes.constData() + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}

sf_count_t memWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t memTell(void* user)
{
    return static_cast<MemoryFile*>(user)->pos;
}

bool isWavType(int format)
{
    const int type = format & SF_FORMAT_TYPEMASK;
    return type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX || type == SF_FORMAT_RF64;
}

struct CloseSndfile {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

} // namespace

Status DecodeWavFile(const QByteArray& bytes, WavData& out, const QString& name)
{
    // libsndfile reads many formats; only the WAV family is a response
    // file here, and its magic is checked before any parser sees the bytes.
    const char* d = bytes.constData();
    const bool riff =
        bytes.size() >= 12 &&
        (std::memcmp(d, "RIFF", 4) == 0 || std::memcmp(d, "RIFX", 4) == 0 || std::memcmp(d, "RF64", 4) == 0) &&
        std::memcmp(d + 8, "WAVE", 4) == 0;
    if (!riff)
        return failure(name, QStringLiteral("it is not a WAV file."));

    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{&memLength, &memSeek, &memRead, &memWrite, &memTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, CloseSndfile> snd(sf_open_virtual(&io, SFM_READ, &info, &file));
    if (!snd)
        return failure(name,
                       QStringLiteral("it cannot be read (%1).").arg(QString::fromLocal8Bit(sf_strerror(nullptr))));
    if (!isWavType(info.format))
        return failure(name, QStringLiteral("it is not a WAV file."));
    if (info.channels != 1 && info.channels != 2)
        return failure(name, QStringLiteral("it must be mono or stereo."));
    if (info.samplerate < 8000 || info.samplerate > 384000)
        return failure(name, QStringLiteral("its sample rate %1 Hz is out of range.").arg(info.samplerate));

    // Integer samples to -1 .. 1 (full scale 2^(bits-1)), as the earlier
    // reader gave them.
    sf_command(snd.get(), SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    const int channels = info.channels;
    const sf_count_t maxFrames = static_cast<sf_count_t>(WavFileMaxSeconds) * info.samplerate;
    // Read in blocks until the data ends: the header's frame count is not
    // trusted for the size of anything.
    constexpr sf_count_t block = 4096;
    std::vector<double> interleaved;
    std::vector<double> buffer(static_cast<std::size_t>(block * channels));
    sf_count_t frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_double(snd.get(), buffer.data(), block);
        if (got <= 0)
            break;
        frames += got;
        if (frames > maxFrames)
            return failure(name, QStringLiteral("responses longer than %1 s are not used.").arg(WavFileMaxSeconds));
        interleaved.insert(interleaved.end(), buffer.begin(), buffer.begin() + got * channels);
    }
    if (frames < 1)
        return failure(name, QStringLiteral("it holds no samples."));

    WavData w;
    w.rate = info.samplerate;
    w.channels.assign(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(frames)));
    for (sf_count_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const double v = interleaved[static_cast<std::size_t>(f * channels + c)];
            w.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] = std::isfinite(v) ? v : 0.0;
        }
    }
    out = std::move(w);
    return Status::ok();
}

Status ReadWavFile(const QString& path, WavData& out)
{
    // A device or a pipe ("/dev/zero") would be read without end on the
    // user-interface thread: only a regular file is opened.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return failure(path, QStringLiteral("it is not a regular file."));
    if (info.size() > WavFileMaxBytes)
        return failure(path, QStringLiteral("the file is too large."));
    // The bounded reader reads at most one byte past the bound, whatever
    // the size said.
    Files::Bytes read;
    QString error;
    if (!Files::ReadWholeFile(path, &read, &error, WavFileMaxBytes))
        return failure(path, QFileInfo(path).size() > WavFileMaxBytes ? QStringLiteral("the file is too large.")
                                                                      : Files::ErrorCause(error, path));
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(read.data()), static_cast<qsizetype>(read.size()));
    return DecodeWavFile(bytes, out, path);
}

} // namespace Velk
