/*
 * Keeps the overlay document: it reads and writes the overlay file, adds curves from a measurement
 * file or a fresh measurement, and edits, titles and configures the curves it holds. An add works
 * on a reused working copy: it copies in the source's settings and impulse samples, then runs the
 * six analyses in runAnalyses. The copy is swapped into the caller's document only when every
 * analysis succeeds, so a refused file or a failed analysis leaves the document as it was. Curve k
 * sits at index k of every set, and record 0 holds the set's count. SetOverlayConfiguration runs
 * on the first file add, before its analyses.
 */
#include "overlay/OverlayDocument.h"

#include "analysis/AnalysisShared.h"
#include "analysis/WorkArrays.h"
#include "document/CurveSets.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Numbers.h"
#include "overlay/OverlayAnalysis.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayViews.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>

namespace Overlay {

namespace {

// Fields 0..41 of the settings block: the gate, fraction, slice, RT,
// phase and energy-time settings that the first file hands to the overlay.
constexpr std::size_t kAnalysisFieldBytes = 42 * 4;

void clearSamples(std::vector<std::int16_t>& s)
{
    std::fill(s.begin(), s.end(), std::int16_t{0});
}

// The single reference pulse of a one-channel or test-CD measurement, 50 ms
// in at the file's full rate.
void setReferencePulse(OverlayDocument& doc, std::int16_t value)
{
    // 50 ms at the file's rate: 2205 at 44100 Hz, 2400 at 48000 Hz. A position outside the sample
    // buffer writes nothing.
    const std::int32_t p = Zyl::RoundHalfEven(doc.OverlaySampleFrequency * 0.05);
    if (p >= 0 && p < SampleCount)
        doc.ReferenceSamples[static_cast<std::size_t>(p)] = value;
}

void testCdReference(OverlayDocument& doc)
{
    if (doc.FileConfig.FromCD != 1)
        return;
    // A test-CD file gets its first 262144 reference samples cleared and a single pulse of 15000.
    std::fill_n(doc.ReferenceSamples.begin(), 262144, std::int16_t{0});
    setReferencePulse(doc, 15000);
}

// Runs the six analyses of measurement CurveCount into `doc`. An exception
// from the library (or the test fault) leaves the analysis's number.
bool runAnalyses(OverlayDocument& doc, const std::string& title, const AddHooks& hooks, AnalysisStep& failed)
{
    AnalysisInput in;
    in.system = doc.SystemSamples;
    in.reference = doc.ReferenceSamples;
    in.config = &doc.OverlayConfig;
    in.fs = doc.OverlaySampleFrequency;
    in.dsf = doc.OverlayDownSampleFactor;
    in.splCalibrated = doc.OverlaySPLCalibrated;
    in.averageSPL = doc.OverlayAverageSPL;
    in.lowAverageSPL = doc.OverlayLowAverageSPL;
    // The table is passed only when the file marked it usable; otherwise no analysis calibrates.
    in.calibration = doc.OverlayMicCalibrationUsable == 1 ? &doc.OverlayMicCalibration : nullptr;
    in.sequentialTrue = doc.SequentialTrue;
    // The caller has already raised CurveCount, so this is the index the new curve takes in every
    // set.
    in.measurement = doc.CurveCount;
    // The impulse set's titles name the padding records when a set has fallen behind.
    in.earlierTitles = doc.OverlayCurves[ImpulseSet].span();
    // An add runs on the interface thread (its scratch documents are that
    // thread's too), so it analyses with that thread's work set.
    in.work = &Analysis::InterfaceWork();

    auto set = [&](int k) { return doc.OverlayCurves[static_cast<std::size_t>(k)].span(); };
    // Runs in this order. The log step writes the fractional-octave view title straight into
    // ViewRecords[2] of the working copy.
    const std::pair<AnalysisStep, std::function<void()>> steps[] = {
        {AnalysisStep::Impulse, [&] { OverlayImpulse(in, set(ImpulseSet), title); }},
        {AnalysisStep::Linear, [&] { OverlayLinearFrequency(in, set(LinearSet), title); }},
        {AnalysisStep::EnergyTime, [&] { OverlayETC(in, set(EnergyTimeSet), title); }},
        {AnalysisStep::LowFrequency, [&] { OverlayLF(in, set(LowFrequencySet), title); }},
        {AnalysisStep::Phase, [&] { OverlayPhase(in, set(PhaseSet), title); }},
        {AnalysisStep::Log, [&] { OverlayLog(in, set(LogSet), title, doc.ViewRecords[2].Title); }},
    };
    for (const auto& [step, run] : steps) {
        try {
            // Set before each step, so a copy that fails partway through is also marked changed.
            doc.OverlayChanged = 1;
            // The test hook may throw before the step, which is handled exactly like a library
            // failure.
            if (hooks.fault)
                hooks.fault(step);
            run();
        } catch (...) {
            failed = step;
            return false;
        }
    }
    return true;
}

// The analyses and what follows them, on `work`; true when it may replace
// the document.
bool analyseAndFinish(OverlayDocument& work, const std::string& title, const AddHooks& hooks)
{
    AnalysisStep failed = AnalysisStep::Impulse;
    bool ok = false;
    {
        // The busy pointer covers only the analyses and is gone before the notice shows.
        Analysis::BusyPointer busy(hooks.busyPointer);
        ok = runAnalyses(work, title, hooks, failed);
    }
    if (!ok) {
        // The notice carries the failing step's integer value.
        Zyl::ShowNotice(QStringLiteral("error ") + QString::number(static_cast<int>(failed)));
        return false;
    }
    Module1::ClearCurveRecords(work.CurrentCurves, ShownCurveSet::LastIndex);
    for (int i = work.CurveCount + 1; i <= 7; ++i)
        work.FormInfo[static_cast<std::size_t>(i)] = "    ";
    return true;
}

// The documents an add works on, kept from one add to the next: a file's
// read and the copy of the overlay each hold megabytes, which would
// otherwise be allocated and cleared again on every add. The copy is
// swapped in when the add succeeds, so it holds the previous state
// afterwards. User-interface thread only.
MeasurementDocument& addedFileScratch()
{
    // Created on first use and kept for the rest of the program.
    static const auto d = std::make_unique<MeasurementDocument>();
    return *d;
}

OverlayDocument& workingCopyOf(const OverlayDocument& doc)
{
    // The same object is returned each time, so each call overwrites the previous copy with the
    // whole document.
    static const auto w = std::make_unique<OverlayDocument>();
    *w = doc;
    return *w;
}

OverlayReadResult refusedOverlay(const QString& path)
{
    // Only the message is set here; callers add the cause.
    OverlayReadResult r;
    r.message = OverlayFileRefusedMessage(path);
    return r;
}

} // namespace

int CurveSetOfView(int viewCode)
{
    const OverlayViewInfo* view = FindOverlayView(viewCode);
    // Returns -1 for an unknown view code, which the callers test as below zero.
    return view ? view->curveSet : -1;
}

// Both sample buffers start as SampleCount zeros.
OverlayDocument::OverlayDocument() : SystemSamples(SampleCount, 0), ReferenceSamples(SampleCount, 0) {}

// --- file -------------------------------------------------------------------

Zyl::Bytes EncodeOverlayFile(OverlayDocument& doc, QString* error)
{
    Zyl::Bytes out;
    // On failure the message goes to error and the returned bytes are empty.
    EncodeOverlayFile(doc, out, error);
    return out;
}

bool EncodeOverlayFile(OverlayDocument& doc, Zyl::Bytes& storage, QString* error)
{
    Zyl::BinaryWriter out(std::move(storage));
    // Estimate of the encoded size: the fixed part plus every stored string's length, reserved so
    // the writer does not regrow while writing.
    std::size_t size = EmptyOverlayFileBytes;
    for (int k = 0; k < StoredCurveSets; ++k)
        for (const CurveRecord& r : doc.OverlayCurves[static_cast<std::size_t>(k)])
            size += r.GateWindow.size() + r.Title.size();
    for (const std::string& line : doc.FormInfo)
        size += line.size();
    out.bytes().reserve(size);
    // The write order (settings, count, curve sets, file lines, axis groups) is the order
    // DecodeOverlayFile reads back.
    doc.OverlayConfig.writeBlock(out);
    out.writeInt32(doc.CurveCount);
    for (int k = 0; k < StoredCurveSets; ++k)
        Zyl::WriteCurveSet(out, doc.OverlayCurves[static_cast<std::size_t>(k)].span());
    for (const std::string& line : doc.FormInfo)
        out.writeString(line);
    Zyl::WriteAxisGroups(out, doc.ViewRecords);
    // The bytes go back to storage even when the writer failed; they are then cleared below.
    storage = std::move(out.bytes());
    if (!out.ok()) {
        if (error)
            *error = out.error();
        storage.clear();
        return false;
    }
    // Cleared as soon as encoding succeeds, before any file is written; WriteOverlayFile restores
    // it when the write fails.
    doc.OverlayChanged = 0;
    return true;
}

bool WriteOverlayFile(OverlayDocument& doc, const QString& path, QString* error)
{
    // Kept because encoding clears the flag; a failed write puts it back so the changes still
    // count as unsaved.
    const std::int32_t changed = doc.OverlayChanged;
    QString why;
    const Zyl::Bytes bytes = EncodeOverlayFile(doc, &why);
    // Encoding sets the message only on failure, so a non-empty message means nothing was encoded.
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    }
    if (Zyl::SafeWriteFile(path, bytes, error))
        return true;
    doc.OverlayChanged = changed;
    return false;
}

QString OverlayFileRefusedMessage(const QString& path)
{
    return QStringLiteral("The file ") + path +
           QStringLiteral(" is not an overlay file or is damaged; it was not opened.");
}

QString OverlayFileUnopenedMessage(const QString& path)
{
    return QStringLiteral("The file ") + path + QStringLiteral(" could not be opened.");
}

OverlayReadResult DecodeOverlayFile(const Zyl::Bytes& data, OverlayDocument& doc)
{
    // Judged whole first: a refused file changes nothing, and an accepted
    // one is read straight into the document's own records.
    bool earlierLayout = false;
    // An empty cause means the layout was accepted; earlierLayout reports which layout was found.
    const QString cause = Zyl::CheckOverlayFileLayout(data, &earlierLayout);
    if (!cause.isEmpty()) {
        // The refusal names doc.FileName, which ReadOverlayFile sets to the path for this call.
        OverlayReadResult r = refusedOverlay(doc.FileName);
        r.cause = cause;
        return r;
    }
    Zyl::BinaryReader in(data);
    doc.OverlayConfig.readBlock(in);
    doc.CurveCount = in.readInt32();
    int points = 0;
    for (int k = 0; k < StoredCurveSets; ++k) {
        const std::span<CurveRecord> set = doc.OverlayCurves[static_cast<std::size_t>(k)].span();
        Zyl::ReadCheckedCurveSet(in, set);
        // Counts the curve values replaced because they were not finite, for the notice below.
        points += Zyl::ReplaceNonFiniteCurveValues(set);
    }
    // The settings the overlay's next curves are analysed with, as a new
    // measurement has them where the file holds no finite number.
    MeasurementConfig defaults;
    Module1::SetDefaultConfiguration(defaults);
    // Empty notices are removed, and the rest are joined with a space into one notice.
    QStringList replaced = {Zyl::ReplaceNonFiniteSettings(doc.OverlayConfig, defaults),
                            Zyl::NonFiniteCurveValuesNotice(points)};
    replaced.removeAll(QString());
    for (std::string& line : doc.FormInfo)
        in.readString(line);
    doc.OverlayChanged = 0;
    // For an earlier-layout file the axis groups are not read; SetUpGraphics sets them up instead.
    if (earlierLayout)
        SetUpGraphics(doc);
    else
        Zyl::ReadAxisGroups(in, doc.ViewRecords);
    // Every decoded overlay opens on the impulse view.
    doc.GraphShown = Zyl::ImpulseView;

    OverlayReadResult r;
    r.ok = true;
    r.earlierLayout = earlierLayout;
    r.notice = replaced.join(QLatin1Char(' '));
    return r;
}

OverlayReadResult ReadOverlayFile(const QString& path, OverlayDocument& doc)
{
    // Kept from one read to the next: a file is half a megabyte or more.
    static Zyl::Bytes data;
    QString error;
    if (const Files::ReadResult read = Zyl::ReadWholeFile(path, &data, &error, LargestOverlayFileBytes); !read) {
        OverlayReadResult r = refusedOverlay(path);
        // Nothing of it was seen: whether it is an overlay file is not
        // known.
        if (read.failure == Files::ReadFailure::Unopened)
            r.message = OverlayFileUnopenedMessage(path);
        r.cause = error;
        return r;
    }
    const QString previous = doc.FileName;
    // Swapped back right after decoding, so the read never changes the document's own file name,
    // even when it is accepted.
    doc.FileName = path; // names the file in the message
    OverlayReadResult r = DecodeOverlayFile(data, doc);
    doc.FileName = previous;
    return r;
}

// --- adding ---------------------------------------------------------------

AddOutcome AddOverlayFile(OverlayDocument& doc, const QString& path, const AddHooks& hooks)
{
    // Set before any check, so it holds even when the add stops early.
    doc.Buttons.MeasNewCurve = doc.CurveCount == 1;
    if (path.isEmpty())
        return AddOutcome::NoPath;
    if (doc.CurveCount >= MaxCurves) {
        Zyl::ShowWarning(QStringLiteral("Overlay curve number cannot exceed 8"));
        return AddOutcome::Full;
    }

    MeasurementDocument* const file = &addedFileScratch();
    Zyl::MeasurementReadOptions prefix;
    // Only the part of the file up to the sequential flag is read.
    prefix.stopAfterSequentialFlag = true;
    const Zyl::MeasurementReadResult read = Zyl::ReadMeasurementFile(path, *file, prefix);
    if (!read.ok) {
        Zyl::ShowNotice(QStringLiteral("Error 5219"), read.cause);
        return AddOutcome::FileRefused;
    }

    OverlayDocument& w = workingCopyOf(doc);
    w.FileConfig = file->FormConfig;
    w.OverlayMicCalibration = file->FormMicCalibration;
    w.OverlayMicCalibrationUsable = file->FormConfig.MicCalibrated;
    w.OverlayMicSpkrDist = file->MicSpkrDist;
    w.OverlaySpeedOfSound = file->SpeedOfSound;
    w.OverlaySampleDelay = file->FormSampleDelay;
    Module1::ClearCurveRecords(w.FileImpulseCurves, ImpulseCurveSet::LastIndex);
    Zyl::CopyCurveRecords(file->ImpulseCurves, w.FileImpulseCurves);
    // Zero rate or factor fall back to 44100 Hz and 1.
    w.OverlaySampleFrequency = file->FormSampleFrequency == 0 ? 44100 : file->FormSampleFrequency;
    w.OverlayDownSampleFactor = file->FormDownSampleFactor == 0 ? 1 : file->FormDownSampleFactor;
    w.OverlayAverageSPL = file->FormRefAverageSPL;
    w.OverlayLowAverageSPL = file->FormRefLowAverageSPL;
    w.OverlaySPLCalibrated = file->FormSPLCalibrated;
    w.SequentialTrue = file->SequentialTrue;

    // Clears both buffers first, so samples beyond the packed counts cannot come from an earlier
    // file.
    clearSamples(w.SystemSamples);
    clearSamples(w.ReferenceSamples);
    std::copy_n(file->SystemSamples.begin(), Zyl::PackedSystemCount + 1, w.SystemSamples.begin());
    std::copy_n(file->ReferenceSamples.begin(), Zyl::PackedReferenceCount, w.ReferenceSamples.begin());

    // A down-sampled file turns off the linear and energy-time view buttons.
    if (w.OverlayDownSampleFactor > 1) {
        w.Buttons.LinFreqResp = false;
        w.Buttons.ETCBut = false;
    }
    testCdReference(w);
    // Uses the same 50 ms position as the test-CD pulse, so a one-channel CD file ends up with
    // 30000 there.
    if (w.FileConfig.TwoChannel == 0) {
        w.Buttons.SNBut = false;
        setReferencePulse(w, 30000);
    }

    // Raised before the analyses, which use the new count as the curve's index.
    w.CurveCount += 1;
    // Only the first curve fixes the overlay's settings and view titles; later curves are analysed
    // with them.
    if (w.CurveCount == 1) {
        w.Buttons.MeasNewCurve = true;
        SetOverlayConfiguration(w);
        SetViewTitlesFromConfiguration(w);
    } else {
        w.Buttons.MeasNewCurve = false;
    }
    const QString name = modGetFNam::GetFileName(path);
    // The curve title is the file name without its extension, in Latin-1.
    const std::string title = Zyl::ToLatin1(modGetFNam::StripExtension(name));
    if (!analyseAndFinish(w, title, hooks))
        return AddOutcome::AnalysisFailed;
    w.FormInfo[static_cast<std::size_t>(w.CurveCount)] = Zyl::ToLatin1(name);
    w.OverlayChanged = 1;
    // The document takes the new state; the working copy is left holding the previous one.
    std::swap(doc, w);
    return AddOutcome::Added;
}

AddOutcome AddNewMeasuredCurve(OverlayDocument& doc, std::span<const std::int16_t> micImpulse,
                               std::span<const std::int16_t> referenceImpulse, const AddHooks& hooks)
{
    if (doc.CurveCount >= MaxCurves) {
        Zyl::ShowWarning(QStringLiteral("Error: Overlay curve number cannot exceed 8"));
        return AddOutcome::Full;
    }
    OverlayDocument& w = workingCopyOf(doc);
    w.CurveCount += 1;
    // The whole pair: a short measurement must not leave the previous
    // file's samples behind its own.
    clearSamples(w.SystemSamples);
    clearSamples(w.ReferenceSamples);
    // Copies at most SampleCount samples of each impulse; the rest stay zero.
    std::copy_n(micImpulse.begin(), std::min<std::size_t>(micImpulse.size(), SampleCount), w.SystemSamples.begin());
    std::copy_n(referenceImpulse.begin(), std::min<std::size_t>(referenceImpulse.size(), SampleCount),
                w.ReferenceSamples.begin());
    // Unlike a file add, the settings, buttons and one-channel pulse are left as they are.
    testCdReference(w);
    // The curve is titled with its number as text.
    if (!analyseAndFinish(w, Zyl::NumberText(w.CurveCount), hooks))
        return AddOutcome::AnalysisFailed;
    w.OverlayChanged = 1;
    std::swap(doc, w);
    return AddOutcome::Added;
}

// --- editing ----------------------------------------------------------------

std::int32_t DeleteOverlayCurve(OverlayDocument& doc, std::int32_t k)
{
    // Returns 0 and changes nothing for an index outside 1..CurveCount.
    if (k < 1 || k > doc.CurveCount)
        return 0;
    for (auto& set : doc.OverlayCurves)
        Module1::DeleteCurve(k, set.span());
    doc.CurveCount -= 1;
    return 1;
}

bool UpdateOverlay(OverlayDocument& doc, std::int32_t k, const std::string& title, float levelChange)
{
    if (k < 1 || k > doc.CurveCount)
        return false;
    // A set may hold fewer curves than the count, for example when the low-frequency analysis
    // refused its span; such a set is skipped.
    auto holds = [k](const OverlayCurveSet& set) { return set[0].CurveCount >= k; };
    // The level change reaches the shown view's curve only on the three
    // frequency-response views.
    const int shown = CurveSetOfView(doc.GraphShown);
    const int shifted = shown == LinearSet || shown == LowFrequencySet || shown == LogSet ? shown : -1;
    if (shifted >= 0) {
        OverlayCurveSet& set = doc.OverlayCurves[static_cast<std::size_t>(shifted)];
        if (holds(set)) {
            CurveRecord& r = set[static_cast<std::size_t>(k)];
            // Shifts indices 0 through PointCount, bounded by the last slot: 1000 points shift
            // 1001 levels.
            const int last = std::clamp(r.PointCount, 0, CurvePointCapacity - 1);
            for (int i = 0; i <= last; ++i)
                r.Level[static_cast<std::size_t>(i)] += levelChange;
        }
    }
    // Every set holding curve k takes the new title, whichever view is shown.
    for (int s : {LogSet, ImpulseSet, LinearSet, LowFrequencySet, EnergyTimeSet, PhaseSet}) {
        OverlayCurveSet& set = doc.OverlayCurves[static_cast<std::size_t>(s)];
        if (holds(set))
            set[static_cast<std::size_t>(k)].Title = title;
    }
    return true;
}

void ClearOverlayCurves(OverlayDocument& doc)
{
    for (int k = 0; k < StoredCurveSets; ++k)
        Module1::ClearCurveRecords(doc.OverlayCurves[static_cast<std::size_t>(k)], OverlayCurveSet::LastIndex);
    doc.CurveCount = 0;
}

std::string GetTitle(const OverlayDocument& doc, std::int32_t k)
{
    const int s = CurveSetOfView(doc.GraphShown);
    // Empty when the shown view has no curve set or k is out of range; k 0 reads record 0.
    if (s < 0 || k < 0 || k > OverlayCurveSet::LastIndex)
        return {};
    return doc.OverlayCurves[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)].Title;
}

// --- settings ---------------------------------------------------------------

QString CheckGateTime(std::int32_t sequentialTrue, float gateMs)
{
    // Any sequentialTrue other than 0 or 1 passes every gate time. For example, a sequential 195
    // ms returns "0".
    if (sequentialTrue == 1 && gateMs > 700.0f) {
        Zyl::ShowMessage(QStringLiteral("SliceSpacing, Number of Slices, GateTime or RT/60 Finish Time is too high "
                                        "for Sequential measurements. - Reduce values."));
        return QStringLiteral("1");
    }
    if (sequentialTrue == 0 && gateMs > 3000.0f) {
        Zyl::ShowMessage(
            QStringLiteral("SliceSpacing, Number of Slices or GateTime is too high. - Reduce one or all values."));
        return QStringLiteral("1");
    }
    return QStringLiteral("0");
}

void SetOverlayConfiguration(OverlayDocument& doc)
{
    Zyl::Bytes block = doc.OverlayConfig.toBlock();
    const Zyl::Bytes from = doc.FileConfig.toBlock();
    // The first 42 fields (168 bytes) come from the file; the overlay keeps its own values for the
    // rest of the block.
    std::copy_n(from.begin(), kAnalysisFieldBytes, block.begin());
    MeasurementConfig& c = doc.OverlayConfig;
    c = MeasurementConfig::fromBlock(block);
    const MeasurementConfig& f = doc.FileConfig;
    c.PsycOnOff = f.PsycOnOff;
    c.PsycLFResolution = f.PsycLFResolution;
    c.PsycGateTime = f.PsycGateTime;
    c.ShelfTime = f.ShelfTime;
    c.ShelfLevel = f.ShelfLevel;
    c.TestSignalDistribution = f.TestSignalDistribution;
    c.TwoChannel = f.TwoChannel;

    // Forced to 1; whether calibration is applied still depends on the table passed in.
    c.MicCalibrated = 1;
    // A one-channel file gets a 30000 pulse at 50 ms as its reference and is then analysed as
    // two-channel.
    if (c.TwoChannel == 0) {
        std::fill_n(doc.ReferenceSamples.begin(), 262145, std::int16_t{0});
        setReferencePulse(doc, 30000);
        c.TwoChannel = 1;
    }

    std::int32_t MeasurementConfig::*const fractions[] = {
        &MeasurementConfig::OneHalf,    &MeasurementConfig::OneThird, &MeasurementConfig::OneForth,
        &MeasurementConfig::OneSixth,   &MeasurementConfig::OneEight, &MeasurementConfig::OneTenth,
        &MeasurementConfig::OneTwelfth,
    };
    // With the psycho-acoustic response on, every fraction is cleared. Otherwise only the first
    // set flag in list order survives: OneThird and OneSixth leave OneThird.
    if (c.PsycOnOff == 1) {
        for (auto flag : fractions)
            c.*flag = 0;
    } else {
        bool kept = false;
        for (auto flag : fractions) {
            if (c.*flag == 1 && !kept)
                kept = true;
            else
                c.*flag = 0;
        }
        // Any value other than 1 becomes 0.
        c.PsycOnOff = 0;
    }
    std::int32_t MeasurementConfig::*const etcs[] = {
        &MeasurementConfig::ETCFull,  &MeasurementConfig::ETCOne,  &MeasurementConfig::ETCTwo,
        &MeasurementConfig::ETCThree, &MeasurementConfig::ETCFour, &MeasurementConfig::ETCFive,
    };
    // Keeps only the first set energy-time flag in this order, so ETCFull wins over ETCOne.
    bool kept = false;
    for (auto flag : etcs) {
        if (c.*flag == 1 && !kept)
            kept = true;
        else
            c.*flag = 0;
    }
    c.LowFreqSliceNum = 0;
}

void SetViewTitlesFromConfiguration(OverlayDocument& doc)
{
    const MeasurementConfig& c = doc.OverlayConfig;
    const std::pair<std::int32_t MeasurementConfig::*, const char*> fractions[] = {
        {&MeasurementConfig::OneHalf, "1/2 Octave Response"},
        {&MeasurementConfig::OneThird, "1/3 Octave Response"},
        {&MeasurementConfig::OneForth, "1/4 Octave Response"},
        {&MeasurementConfig::OneSixth, "1/6 Octave Response"},
        {&MeasurementConfig::OneEight, "1/8 Octave Response"},
        {&MeasurementConfig::OneTenth, "1/10 Octave Response"},
        {&MeasurementConfig::OneTwelfth, "1/12 Octave Response"},
    };
    // With no fraction set, the title is left as it was.
    for (const auto& [flag, text] : fractions)
        if (c.*flag == 1)
            doc.ViewRecords[2].Title = text;
    const std::pair<std::int32_t MeasurementConfig::*, const char*> etcs[] = {
        {&MeasurementConfig::ETCFull, "Full Range ETC"},    {&MeasurementConfig::ETCOne, "Schroeder Plot"},
        {&MeasurementConfig::ETCTwo, "500 Hz - 1 KHz"},     {&MeasurementConfig::ETCThree, "1 KHz - 2 KHz ETC"},
        {&MeasurementConfig::ETCFour, "2 KHz - 4 KHz ETC"}, {&MeasurementConfig::ETCFive, "4 KHz - 8 KHz ETC"},
    };
    for (const auto& [flag, text] : etcs)
        if (c.*flag == 1)
            doc.ViewRecords[5].Title = text;
}

} // namespace Overlay
