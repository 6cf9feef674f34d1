// Writes the seed inputs of every fuzz target with the program's own
// writers (and libsndfile for the WAV room, which has no writer of its
// own): fuzz_seeds <folder> makes <folder>/<target>/ for each target.
#include "FuzzOverlay.h"
#include "FuzzSupport.h"

#include "acquisition/CdCalibration.h"

#include "document/CalibrationFile.h"
#include "document/MeasurementFile.h"
#include "document/SettingsFiles.h"
#include "platform/files/IniSettings.h"
#include "platform/velk/VirtualRoom.h"

#include "support/FuzzFindings.h"

#include <QDir>
#include <QFile>
#include <QRect>

#include <sndfile.h>

#include <vector>

namespace {

QString g_root;

QString folder(const char* target)
{
    const QString d = QDir(g_root).filePath(QString::fromLatin1(target));
    QDir().mkpath(d);
    return d;
}

void put(const char* target, const char* name, const Zyl::Bytes& bytes)
{
    QString error;
    if (!Zyl::SafeWriteFile(QDir(folder(target)).filePath(QString::fromLatin1(name)), bytes, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
}

void put(const char* target, const char* name, const std::string& text)
{
    put(target, name, Zyl::Bytes(text.begin(), text.end()));
}

void wav(const char* name, int format, int channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    const QString path = QDir(folder("fuzz_wav_file")).filePath(QString::fromLatin1(name));
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), sf_strerror(nullptr));
        std::exit(1);
    }
    std::vector<double> samples(static_cast<std::size_t>(64 * channels), 0.0);
    samples[static_cast<std::size_t>(3 * channels)] = 0.5;
    sf_writef_double(f, samples.data(), 64);
    sf_close(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);

    // Measurement files: every seed document, and one of the earlier layout.
    for (int v = 0; v < ZylFuzz::SeedDocumentCount; ++v) {
        auto d = ZylFuzz::SeedDocument(v);
        Zyl::Bytes file = Zyl::EncodeMeasurementFile(*d);
        const std::string name = "writer" + std::to_string(v) + ".zyl";
        put("fuzz_measurement_file", name.c_str(), file);
        if (v == 0) {
            file.resize(file.size() - d->CreationDate.size() - 24 - 8 * 18 - 12);
            put("fuzz_measurement_file", "earlier.zyl", file);
        }
    }
    // Edit scripts on those files: none on each, then a few edits.
    put("fuzz_measurement_fields", "base0", Zyl::Bytes{0});
    put("fuzz_measurement_fields", "base1", Zyl::Bytes{1});
    put("fuzz_measurement_fields", "base2", Zyl::Bytes{2});
    put("fuzz_measurement_fields", "edits",
        Zyl::Bytes{0, 1, 1, 0, 8, 0, 0, 0, 1, 3, 0, 0xe9, 3, 0, 0, 3, 200, 0, 7, 0, 0, 0});

    // The same files added to an overlay and an average.
    put("fuzz_measurement_add", "base0", Zyl::Bytes{0});
    put("fuzz_measurement_add", "base1", Zyl::Bytes{1});
    put("fuzz_measurement_add", "base2", Zyl::Bytes{2});
    put("fuzz_measurement_add", "edits",
        Zyl::Bytes{0, 1, 1, 0, 8, 0, 0, 0, 1, 3, 0, 0xe9, 3, 0, 0, 3, 200, 0, 7, 0, 0, 0});

    // The views' files (two measurements, two overlays each with a
    // full-range and a down-sampled next curve) in each of their views with
    // no edit; then a NaN and a huge number in two fields and a gate time
    // of 0; the largest float as the decay slice spacing; a NaN linear gate
    // time in an overlay.
    for (int file = 0; file < 6; ++file)
        for (int view = 0; view < (file < 2 ? 10 : 6); ++view) {
            const std::string name = "file" + std::to_string(file) + "view" + std::to_string(view);
            put("fuzz_measurement_views", name.c_str(),
                Zyl::Bytes{static_cast<std::uint8_t>(file), static_cast<std::uint8_t>(view)});
        }
    put("fuzz_measurement_views", "edits",
        Zyl::Bytes{0, 3, 1, 4, 0, 0, 0, 0, 0, 1, 200, 0, 3, 0, 0, 0, 3, 22, 0, 50, 0, 0, 0});
    put("fuzz_measurement_views", "spacing", Zyl::Bytes{0, 7, 1, 10, 0, 3, 0, 0, 0});
    put("fuzz_measurement_views", "overlay", Zyl::Bytes{2, 1, 1, 4, 0, 0, 0, 0, 0});

    // Overlay files from the writer, one of the earlier layout (no axis
    // groups), and edit scripts on them.
    for (int v = 0; v < ZylFuzz::SeedOverlayCount; ++v) {
        auto d = ZylFuzz::SeedOverlay(v);
        Zyl::Bytes file = Overlay::EncodeOverlayFile(*d);
        const std::string name = "writer" + std::to_string(v) + ".oly";
        put("fuzz_overlay_file", name.c_str(), file);
        if (v == 0) {
            file.resize(file.size() - 8 * 18);
            put("fuzz_overlay_file", "earlier.oly", file);
        }
        put("fuzz_overlay_fields", ("base" + std::to_string(v)).c_str(), Zyl::Bytes{static_cast<std::uint8_t>(v)});
    }
    put("fuzz_overlay_fields", "edits",
        Zyl::Bytes{1, 1, 68, 0, 9, 0, 0, 0, 1, 70, 0, 0xea, 3, 0, 0, 2, 80, 0, 5, 0, 0, 0});

    // CD calibration files: a track of the program's writer and the silent
    // one a save right after start-up makes; for the analysis, pilots
    // inside and outside the accepted band and a few edits of the track.
    Acquisition::CdCalibration cd;
    cd.reference = ZylFuzz::CdTrack();
    cd.pilotFrequency = 19003.5f;
    put("fuzz_cds_file", "track.cds", Acquisition::EncodeCdsFile(cd));
    put("fuzz_cds_file", "silent.cds", Acquisition::EncodeCdsFile(Acquisition::CdCalibration{}));
    put("fuzz_cds_analysis", "nominal", Zyl::Bytes{0xff, 0x7f, 0});
    put("fuzz_cds_analysis", "fast48", Zyl::Bytes{0x00, 0xa0, 1});
    put("fuzz_cds_analysis", "take", Zyl::Bytes{0x00, 0x70, 6, 10, 0, 0xff, 0x7f, 0, 1, 0, 0x80});
    put("fuzz_cds_analysis", "outside", Zyl::Bytes{0, 0, 0});

    // Calibration files from the writer: both kinds, and decimal commas.
    std::vector<float> f(1001, 0.0f), m(1001, 0.0f), p(1001, 0.0f);
    for (int j = 0; j < 300; ++j) {
        f[static_cast<std::size_t>(j)] = 450.0f + 70.0f * static_cast<float>(j);
        m[static_cast<std::size_t>(j)] = static_cast<float>(j % 7) - 3.0f;
        p[static_cast<std::size_t>(j)] = -static_cast<float>(j % 11) * 1.5f;
    }
    put("fuzz_calibration_file", "microphone.cal",
        Module1::CalibrationFileText(Module1::CalibrationFileKind::Microphone, f, m, p, {}));
    put("fuzz_calibration_file", "reference.cal",
        Module1::CalibrationFileText(Module1::CalibrationFileKind::Reference, f, m, p, {}));
    put("fuzz_calibration_file", "commas.cal", std::string("a\nb\n100,5 -0,25 1,0\n200,5 0,5 -1,0\n"));

    // Settings files, the first byte choosing the file.
    Zyl::Bytes colours{0};
    const Zyl::Bytes c = Zyl::ColourFileBytes(Zyl::DefaultColourTable());
    colours.insert(colours.end(), c.begin(), c.end());
    put("fuzz_settings_files", "ZYLUser.cfg", colours);
    Zyl::Bytes rate{1};
    const Zyl::Bytes r = Zyl::SampleRateFileBytes({44100, 8192});
    rate.insert(rate.end(), r.begin(), r.end());
    put("fuzz_settings_files", "ZYLSampleRate.cfg", rate);

    // VirtualRoom.ini as the program saves it: the defaults and a measured room.
    Velk::VirtualRoomSettings room;
    if (!Velk::SaveVirtualRoomSettings(room, QDir(folder("fuzz_virtual_room_ini")).filePath("default.ini")).isOK())
        return 1;
    room.room = Velk::VirtualRoomSettings::Room::Measured;
    room.wavPath = QStringLiteral("/tmp/room response.wav");
    room.order = Velk::VirtualRoomSettings::Order::RecordFirst;
    room.realTime = true;
    room.noiseSeed = 4000000000u;
    room.latencyFrames = -300;
    if (!Velk::SaveVirtualRoomSettings(room, QDir(folder("fuzz_virtual_room_ini")).filePath("measured.ini")).isOK())
        return 1;

    // The settings files' typed values: the room's and the frame's files as
    // the program writes them and the findings, as they stand (an even first
    // byte); a script spelling a frame's place from the extremes (odd).
    auto raw = [](const std::string& text) {
        Zyl::Bytes b{0};
        b.insert(b.end(), text.begin(), text.end());
        return b;
    };
    Zyl::Bytes saved;
    if (!Zyl::ReadWholeFile(QDir(folder("fuzz_virtual_room_ini")).filePath("measured.ini"), &saved))
        return 1;
    put("fuzz_settings_values", "room.ini", raw(std::string(saved.begin(), saved.end())));
    Files::IniSettings frame;
    frame.setValue(QStringLiteral("Frame/Geometry"), QRect(100, 80, 900, 700));
    frame.setValue(QStringLiteral("Frame/Maximized"), false);
    const Zyl::Bytes place = frame.text();
    put("fuzz_settings_values", "frame.ini", raw(std::string(place.begin(), place.end())));
    for (std::size_t i = 0; i < ZylTest::FramePlacesBeyondAnInt.size(); ++i)
        put("fuzz_settings_values", ("frame-beyond" + std::to_string(i) + ".ini").c_str(),
            raw(ZylTest::FramePlacesBeyondAnInt[i]));
    put("fuzz_settings_values", "room-beyond.ini", raw(ZylTest::RoomRectangleBeyondAnInt));
    put("fuzz_virtual_room_ini", "rectangle-beyond.ini", std::string(ZylTest::RoomRectangleBeyondAnInt));
    put("fuzz_settings_values", "script", Zyl::Bytes{1, 0, 1, 3, 0, 0, 8, 5, 7, 7, 3, 1, 4, 1, 3, 12, 2, 12, 6});

    // WAV variants, and the RF64 header that sent the seek 2^63 bytes on.
    const QByteArray rf64 = ZylTest::Rf64SeekPastTheEnd();
    put("fuzz_wav_file", "rf64-seek.wav", Zyl::Bytes(rf64.begin(), rf64.end()));
    wav("pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100);
    wav("pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000);
    wav("float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 96000);
    wav("extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_32, 2, 44100);
    wav("rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_DOUBLE, 1, 8000);
    wav("adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 22050);
    return 0;
}
