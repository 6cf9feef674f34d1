// Every writer of the program saves through a chain of symbolic links to
// the file the chain ends at, leaving each link a link, and refuses a loop
// of links with its cause: the measurement, overlay, CD and microphone
// calibration files, the colour and sample-rate files, the diffuser
// report, the curve, raw impulse and distortion exports. And no file but
// a measurement opens as one: each other kind is refused with its cause.

#include "acquisition/CdCalibration.h"
#include "designer/DeviceDesign.h"
#include "display/Exports.h"
#include "distortion/Analysis.h"
#include "document/BinaryIO.h"
#include "document/CalibrationFile.h"
#include "document/MeasurementFile.h"
#include "document/Messages.h"
#include "document/SettingsFiles.h"
#include "overlay/OverlayDocument.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Zyl::Bytes;

struct Writer {
    const char* name;
    // Writes to `path`; false and the cause in *error (or in a message the
    // command showed) when it did not.
    std::function<bool(const QString& path, QString* error)> write;
};

std::vector<Writer> everyWriter()
{
    static auto doc = [] {
        auto d = std::make_unique<MeasurementDocument>();
        Module1::SetDefaultConfiguration(d->FormConfig);
        d->FormSampleFrequency = 44100;
        d->FormDownSampleFactor = 1;
        d->CreationDate = "x";
        return d;
    }();
    static auto overlay = std::make_unique<Overlay::OverlayDocument>();
    static std::vector<float> f(1001), m(1001, 1.0f), p(1001, 0.0f);
    for (std::size_t j = 0; j < f.size(); ++j)
        f[j] = 600.0f + static_cast<float>(j);
    auto chooser = [](const QString& path) {
        return [path](const QString&, const QString&, const QString&) { return path; };
    };
    return {
        {"measurement file", [](const QString& path, QString* e) { return Zyl::WriteMeasurementFile(*doc, path, e); }},
        {"overlay file", [](const QString& path, QString* e) { return Overlay::WriteOverlayFile(*overlay, path, e); }},
        {"CD calibration file", [](const QString& path, QString* e) { return Acquisition::WriteCdsFile(path, {}, e); }},
        {"microphone calibration file",
         [](const QString& path, QString* e) {
             return Module1::WriteMicrophoneCalibrationFile(path, f, m, p, {}, e) ==
                    Module1::CalibrationWriteStatus::Written;
         }},
        {"colour file",
         [](const QString& path, QString* e) { return Zyl::WriteColourFile(path, Zyl::DefaultColourTable(), e); }},
        {"sample-rate file",
         [](const QString& path, QString* e) {
             return Zyl::WriteSampleRateFile(path, {44100, 8192}, e);
         }},
        {"diffuser report",
         [chooser](const QString& path, QString*) {
             const auto design = Zyl::Designer::DesignDiffuser(QStringLiteral("1"), QStringLiteral("0.1"),
                                                               Zyl::Designer::UnitSystem::Metric);
             return Zyl::Designer::SaveDiffuserReport(design, Zyl::Designer::UnitSystem::Metric, chooser(path))
                        .result == Zyl::Designer::ReportResult::Written;
         }},
        {"curve export",
         [](const QString& path, QString* e) {
             CurveRecord curve;
             curve.PointCount = 3;
             return Zyl::WriteCurveExport(path, curve, e);
         }},
        {"raw impulse export",
         [chooser](const QString& path, QString*) {
             return Zyl::ExportImpulsePcm(*doc, chooser(path)) == Zyl::ExportResult::Written;
         }},
        {"distortion export",
         [](const QString& path, QString* e) {
             // The distortion window's export writes the core's text so.
             return Zyl::SafeWriteFile(path, Distortion::DistortionExportText({}), e);
         }},
    };
}

Bytes contentOf(const QString& path)
{
    Bytes b;
    EXPECT_TRUE(Zyl::ReadWholeFile(path, &b)) << path.toStdString();
    return b;
}

void makeLink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

QString linkTarget(const QString& link)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, static_cast<int>(n)));
}

} // namespace

TEST(Saves, EveryWriterSavesThroughAChainOfLinksToItsFileAndRefusesALoop)
{
    const Bytes old{'o', 'l', 'd'};
    for (const Writer& w : everyWriter()) {
        SCOPED_TRACE(w.name);
        // a/link2 -> link -> ../else/real
        QTemporaryDir dir;
        const QDir root(dir.path());
        ASSERT_TRUE(root.mkpath("a") && root.mkpath("else"));
        const QString real = root.filePath("else/real");
        ASSERT_TRUE(Zyl::SafeWriteFile(real, old));
        makeLink("../else/real", root.filePath("a/link"));
        makeLink("link", root.filePath("a/link2"));
        {
            Zyl::RecordingMessages messages;
            for (int i = 0; i < 3; ++i)
                messages.answer(Zyl::MsgAnswer::Yes); // the overwrite questions
            QString error;
            EXPECT_TRUE(w.write(root.filePath("a/link2"), &error)) << error.toStdString();
        }
        EXPECT_NE(contentOf(real), old) << "the file the chain ends at holds the new content";
        EXPECT_TRUE(QFileInfo(root.filePath("a/link")).isSymLink());
        EXPECT_TRUE(QFileInfo(root.filePath("a/link2")).isSymLink());
        EXPECT_EQ(linkTarget(root.filePath("a/link")), "../else/real");
        EXPECT_EQ(linkTarget(root.filePath("a/link2")), "link");
        EXPECT_EQ(
            QDir(root.filePath("a")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"link", "link2"}));

        // a/loop1 -> loop2 -> loop1
        makeLink("loop2", root.filePath("a/loop1"));
        makeLink("loop1", root.filePath("a/loop2"));
        Zyl::RecordingMessages messages;
        for (int i = 0; i < 3; ++i)
            messages.answer(Zyl::MsgAnswer::Yes);
        QString error;
        EXPECT_FALSE(w.write(root.filePath("a/loop1"), &error));
        const QString said = error + messages.texts().join(' ') + messages.details().join(' ');
        EXPECT_TRUE(said.contains("Too many levels of symbolic links")) << said.toStdString();
        EXPECT_EQ(linkTarget(root.filePath("a/loop1")), "loop2");
        EXPECT_EQ(linkTarget(root.filePath("a/loop2")), "loop1");
    }
}

// Every other kind of file the program writes, opened as a measurement:
// refused with the number and its cause, the document untouched. The CD
// calibration, the raw impulse export and the overlay file are as long as
// a measurement, and get through its counts and lengths with their zeros,
// samples or curves; an overlay is named as one; the rest is too short.
TEST(Saves, NoOtherFileOfTheProgramOpensAsAMeasurement)
{
    // What a room gives: a decaying impulse, and a noise floor through the
    // whole of both buffers.
    static auto measured = [] {
        auto d = std::make_unique<MeasurementDocument>();
        Module1::SetDefaultConfiguration(d->FormConfig);
        d->FormSampleFrequency = 44100;
        d->FormDownSampleFactor = 1;
        std::uint32_t noise = 49;
        for (std::size_t i = 0; i < d->SystemSamples.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double decay = 20000.0 * std::exp(-static_cast<double>(i) / 3000.0) * std::cos(0.05 * i);
            d->SystemSamples[i] = static_cast<std::int16_t>(decay + static_cast<int>(noise >> 27) - 16);
        }
        return d;
    }();
    static auto overlay = [] {
        auto o = std::make_unique<Overlay::OverlayDocument>();
        for (auto& set : o->OverlayCurves)
            for (std::size_t r = 1; r < set.size(); ++r) {
                set[r].PointCount = 1001;
                set[r].Title = "curve " + std::to_string(r);
                for (int j = 0; j < 1001; ++j) {
                    set[r].X[static_cast<std::size_t>(j)] = 20.0f + 20.0f * static_cast<float>(j);
                    set[r].Level[static_cast<std::size_t>(j)] = -40.0f - 0.01f * static_cast<float>(j);
                }
            }
        return o;
    }();
    std::vector<Writer> writers;
    for (const Writer& w : everyWriter())
        if (std::string(w.name) != "measurement file")
            writers.push_back(w);
    writers.push_back({"CD calibration file of a recorded reference", [](const QString& path, QString* e) {
                           Acquisition::CdCalibration c;
                           for (int i = 0; i < Acquisition::CdReferenceRecorded; ++i)
                               c.reference[static_cast<std::size_t>(i)] =
                                   static_cast<std::int16_t>(12000.0 * std::sin(0.07 * i));
                           c.pilotFrequency = 19001.5f;
                           return Acquisition::WriteCdsFile(path, c, e);
                       }});
    writers.push_back({"raw impulse export of a room", [](const QString& path, QString* e) {
                           return Zyl::SafeWriteFile(path, Zyl::ImpulsePcmBytes(measured->SystemSamples), e);
                       }});
    writers.push_back({"overlay file with curves",
                       [](const QString& path, QString* e) { return Overlay::WriteOverlayFile(*overlay, path, e); }});
    writers.push_back({"transfer-function export", [](const QString& path, QString* e) {
                           std::vector<float> f(32768), m(32768, -3.25f), p(32768, 45.0f);
                           for (std::size_t j = 0; j < f.size(); ++j)
                               f[j] = 0.67f * static_cast<float>(j);
                           return Zyl::SafeWriteFile(path, Zyl::BodeExportText(f, m, p, 32768), e);
                       }});

    const QString tooShort = QStringLiteral("It is not a measurement file: %1 bytes, fewer than the 365102 every "
                                            "measurement file starts with.");
    const QString notADate = QStringLiteral("It is not a measurement file: %1 bytes follow its settings, where a "
                                            "measurement file ends in a creation date of at most 64 characters.");
    const QString overlayCause =
        QStringLiteral("It is not a measurement file: it is an overlay file, which Overlay > Open "
                       "reads.");
    const std::map<std::string, QString> causes = {
        {"overlay file", overlayCause},
        {"CD calibration file", notADate.arg(74918)},
        {"microphone calibration file", tooShort.arg(23704)},
        {"colour file", tooShort.arg(48)},
        {"sample-rate file", tooShort.arg(8)},
        {"diffuser report", tooShort.arg(739)},
        {"curve export", tooShort.arg(26)},
        {"raw impulse export", notADate.arg(241490)},
        {"distortion export", tooShort.arg(178)},
        {"CD calibration file of a recorded reference", notADate.arg(74918)},
        {"raw impulse export of a room", "The calibration point count 589834 is above 1001."},
        {"overlay file with curves", overlayCause},
        {"transfer-function export", "The calibration point count 808464430 is above 1001."},
    };
    ASSERT_EQ(causes.size(), writers.size());
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("file");
        {
            Zyl::RecordingMessages messages;
            messages.answer(Zyl::MsgAnswer::Yes);
            QString error;
            ASSERT_TRUE(w.write(path, &error)) << error.toStdString();
        }
        for (bool prefix : {false, true}) {
            Zyl::MeasurementReadOptions options;
            options.stopAfterSequentialFlag = prefix;
            auto target = std::make_unique<MeasurementDocument>();
            target->FormInfo[0] = "untouched";
            const Zyl::MeasurementReadResult result = Zyl::ReadMeasurementFile(path, *target, options);
            EXPECT_FALSE(result.ok) << prefix;
            EXPECT_EQ(result.message, "Error 2951");
            EXPECT_EQ(result.cause, causes.at(w.name));
            EXPECT_EQ(target->FormInfo[0], "untouched");
        }
    }
}
