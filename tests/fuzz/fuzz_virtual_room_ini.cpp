// "VirtualRoom.ini": whatever the file holds, the settings read are in
// range, and saved and read again they are the same. The same bytes also
// make a settings record of their own (every field from the input), which
// saved and read again must come back as it was.
#include "FuzzSupport.h"

#include "platform/velk/VirtualRoom.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace {

bool same(const Velk::VirtualRoomSettings& a, const Velk::VirtualRoomSettings& b)
{
    return a.room == b.room && a.rt60Seconds == b.rt60Seconds && a.delayMs == b.delayMs &&
           a.referenceGain == b.referenceGain && a.microphoneGain == b.microphoneGain &&
           a.referenceNoiseRms == b.referenceNoiseRms && a.microphoneNoiseRms == b.microphoneNoiseRms &&
           a.noiseSeed == b.noiseSeed && a.latencyFrames == b.latencyFrames && a.order == b.order &&
           a.realTime == b.realTime && a.extraDelayMs == b.extraDelayMs && a.wavPath == b.wavPath;
}

// Fields from the input, in order; what runs out stays at the default.
Velk::VirtualRoomSettings fromBytes(const std::uint8_t* data, std::size_t size)
{
    std::size_t pos = 0;
    auto take = [&](void* out, std::size_t n) {
        if (pos + n <= size)
            std::memcpy(out, data + pos, n);
        pos += n;
    };
    Velk::VirtualRoomSettings s;
    std::uint8_t room = 0, order = 0, realTime = 0;
    take(&room, 1);
    s.room = static_cast<Velk::VirtualRoomSettings::Room>(room % 3);
    take(&s.rt60Seconds, 8);
    take(&s.delayMs, 8);
    take(&s.referenceGain, 8);
    take(&s.microphoneGain, 8);
    take(&s.referenceNoiseRms, 8);
    take(&s.microphoneNoiseRms, 8);
    take(&s.noiseSeed, 4);
    take(&s.latencyFrames, 4);
    take(&order, 1);
    s.order = order % 2 ? Velk::VirtualRoomSettings::Order::RecordFirst : Velk::VirtualRoomSettings::Order::PlayFirst;
    take(&realTime, 1);
    s.realTime = realTime % 2;
    take(&s.extraDelayMs, 4);
    if (pos < size)
        s.wavPath = QString::fromUtf8(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(size - pos));
    return s.validated();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    // A new name every time: QSettings keeps what it read of a path.
    static unsigned long serial = 0;
    const QString in = dir.filePath(QStringLiteral("in%1.ini").arg(++serial));
    const QString out = dir.filePath(QStringLiteral("out%1.ini").arg(serial));
    const QString made = dir.filePath(QStringLiteral("made%1.ini").arg(serial));
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const Velk::VirtualRoomSettings s = Velk::LoadVirtualRoomSettings(in);
    ZYL_FUZZ_CHECK(same(s, s.validated()));
    ZYL_FUZZ_CHECK(std::isfinite(s.rt60Seconds) && std::isfinite(s.delayMs));
    ZYL_FUZZ_CHECK(Velk::SaveVirtualRoomSettings(s, out).isOK());
    const Velk::VirtualRoomSettings back = Velk::LoadVirtualRoomSettings(out);
    ZYL_FUZZ_CHECK(same(back, s));

    const Velk::VirtualRoomSettings record = fromBytes(data, size);
    ZYL_FUZZ_CHECK(Velk::SaveVirtualRoomSettings(record, made).isOK());
    ZYL_FUZZ_CHECK(same(Velk::LoadVirtualRoomSettings(made), record));
    QFile::remove(in);
    QFile::remove(out);
    QFile::remove(made);
    return 0;
}
