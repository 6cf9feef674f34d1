// A measurement file, edited as fuzz_measurement_fields edits it, added to
// an overlay (File > Add) and to an average (Add File). Both take it
// through the same shortened read, so both accept or both refuse it. A
// refusal changes nothing and says why ("Error 5219" with the cause below
// it for the overlay); a file either accepts holds a usable rate and
// factor. The reading is under test, not the analyses of the curve (they
// would cost seconds an input under the sanitizers): the overlay's first
// analysis fails at once, which must change nothing either.
#include "FuzzOverlay.h"
#include "FuzzSupport.h"

#include "document/Messages.h"
#include "overlay/Averaging.h"
#include "overlay/OverlayView.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

bool usableRate(std::int32_t hz)
{
    return hz == 0 || hz == 44100 || hz == 48000;
}
bool usableFactor(std::int32_t f)
{
    return f == 0 || f == 1 || f == 50 || f == 64;
}

const QString& writeInput(const Zyl::Bytes& bytes)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zyl-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("added.zyl"));
    static const QByteArray name = QFile::encodeName(path);
    std::FILE* f = std::fopen(name.constData(), "wb");
    ZYL_FUZZ_CHECK(f != nullptr);
    ZYL_FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    ZYL_FUZZ_CHECK(std::fclose(f) == 0);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString& path = writeInput(ZylFuzz::EditedMeasurementFile(data, size));

    // Averaging: Add File's read.
    Averaging::AveragingFile file;
    file.path = QStringLiteral("untouched");
    QString cause;
    const bool averaged = Averaging::ReadAveragingFile(path, file, &cause);
    if (averaged) {
        ZYL_FUZZ_CHECK(usableRate(file.sampleRate) && usableFactor(file.downSampleFactor));
        ZYL_FUZZ_CHECK(file.system.size() == static_cast<std::size_t>(Averaging::ImpulseSamples));
        ZYL_FUZZ_CHECK(file.reference.size() == static_cast<std::size_t>(Averaging::ImpulseSamples));
        ZYL_FUZZ_CHECK(
            std::all_of(file.system.begin() + 154351, file.system.end(), [](std::int16_t v) { return v == 0; }));
        ZYL_FUZZ_CHECK(
            std::all_of(file.reference.begin() + 22051, file.reference.end(), [](std::int16_t v) { return v == 0; }));
    } else {
        ZYL_FUZZ_CHECK(!cause.isEmpty());
        ZYL_FUZZ_CHECK(file.path == QStringLiteral("untouched") && file.system.empty());
    }

    // Overlay: File > Add into an empty overlay.
    static const std::unique_ptr<Overlay::OverlayDocument> pristine = [] {
        auto d = std::make_unique<Overlay::OverlayDocument>();
        Overlay::SetUpGraphics(*d);
        d->FileName = QStringLiteral("NewOverlay 1");
        return d;
    }();
    static auto doc = std::make_unique<Overlay::OverlayDocument>(*pristine);
    Overlay::AddHooks hooks;
    hooks.fault = [](Overlay::AnalysisStep) { throw std::runtime_error("the first analysis fails"); };
    Zyl::RecordingMessages messages;
    const Overlay::AddOutcome outcome = Overlay::AddOverlayFile(*doc, path, hooks);
    ZYL_FUZZ_CHECK(outcome == Overlay::AddOutcome::FileRefused || outcome == Overlay::AddOutcome::AnalysisFailed);
    ZYL_FUZZ_CHECK(averaged == (outcome == Overlay::AddOutcome::AnalysisFailed));
    if (outcome == Overlay::AddOutcome::FileRefused) {
        ZYL_FUZZ_CHECK(messages.texts() == QStringList{QStringLiteral("Error 5219")});
        ZYL_FUZZ_CHECK(!messages.details().constFirst().isEmpty());
    } else {
        ZYL_FUZZ_CHECK(messages.texts() == QStringList{QStringLiteral("error 2231")});
    }
    ZYL_FUZZ_CHECK(ZylFuzz::SameOverlayStoredFields(*doc, *pristine));
    ZYL_FUZZ_CHECK(doc->SystemSamples == pristine->SystemSamples &&
                   doc->ReferenceSamples == pristine->ReferenceSamples);
    return 0;
}
