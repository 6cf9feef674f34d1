// Every writer of the program saves through a chain of symbolic links to
// the file the chain ends at, leaving each link a link, and refuses a loop
// of links with its cause: the measurement, overlay, CD and microphone
// calibration files, the colour and sample-rate files, the diffuser
// report, the curve, raw impulse and distortion exports.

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

#include <functional>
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
