#include "document/MeasurementFile.h"

#include "document/Module1Services.h"
#include "document/Numbers.h"
#include "document/TestSignalKinds.h"
#include "document/ViewTable.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <utility>

namespace Zyl {

namespace {

// Waterfall settings of a new window and of a file that lacks them.
constexpr float kLFTDGateTime = 90.0f, kLFTDTimeSpan = 300.0f, kCSDTDGateTime = 0.7f, kCSDTDTimeSpan = 1.5f;
void setWaterfallDefaults(MeasurementDocument& doc)
{
    doc.LFTDGateTime = kLFTDGateTime;
    doc.LFTDGateType = 1;
    doc.LFTDTimeSpan = kLFTDTimeSpan;
    doc.CSDTDGateTime = kCSDTDGateTime;
    doc.CSDTDGateType = 4;
    doc.CSDTDTimeSpan = kCSDTDTimeSpan;
}

// The eight sets in their stored order.
template <typename Doc, typename F>
void forEachStoredSet(Doc& doc, F&& f)
{
    f(doc.ImpulseCurves);
    f(doc.LinearCurves);
    f(doc.LogCurves);
    f(doc.LFCurves);
    f(doc.RTCurves);
    f(doc.ETCCurves);
    f(doc.PhaseCurves);
    f(doc.CSDCurves);
}

std::string fileNamePart(const QString& path)
{
    return ToLatin1(modGetFNam::GetFileName(path));
}

MeasurementReadResult refused(const QString& cause)
{
    MeasurementReadResult r;
    r.ok = false;
    r.message = MeasurementFileError;
    r.cause = cause;
    return r;
}

// A stored speed of sound or distance that is no finite number (the
// distance dialog once let an infinite speed through) becomes the value
// of a new measurement, so it is neither shown nor saved again; the
// words say what was replaced, "" when nothing was.
QString replaceNonFiniteDistance(MeasurementDocument& d)
{
    QStringList replaced;
    if (!std::isfinite(d.SpeedOfSound)) {
        d.SpeedOfSound = DefaultSpeedOfSound;
        replaced << QStringLiteral("The speed of sound stored in the file is not a finite number; %1 m/s is used.")
                        .arg(QString::fromStdString(PlainNumberText(DefaultSpeedOfSound)));
    }
    if (!std::isfinite(d.MicSpkrDist)) {
        d.MicSpkrDist = 0.0f;
        replaced << QStringLiteral("The microphone - loudspeaker distance stored in the file is not a finite number; "
                                   "0 m is used.");
    }
    return replaced.join(QLatin1Char(' '));
}

// The floats of the settings block, with the words a notice names them by.
struct StoredSetting {
    float MeasurementConfig::*field;
    const char* words;
};
constexpr StoredSetting kStoredSettings[] = {
    {&MeasurementConfig::ImpulseGateTime, "impulse gate time"},
    {&MeasurementConfig::LinearGateTime, "linear gate time"},
    {&MeasurementConfig::CSDGateTime, "decay gate time"},
    {&MeasurementConfig::CSDSliceSpacing, "decay slice spacing"},
    {&MeasurementConfig::LowFreqGateTime, "low-frequency gate time"},
    {&MeasurementConfig::LowFreqSliceSpacing, "low-frequency slice spacing"},
    {&MeasurementConfig::PhaseGateTime, "phase gate time"},
    {&MeasurementConfig::PsycLFResolution, "psycho-acoustic resolution"},
    {&MeasurementConfig::PsycGateTime, "psycho-acoustic gate time"},
    {&MeasurementConfig::ShelfLevel, "shelf level"},
    {&MeasurementConfig::Aperature, "aperture"},
    {&MeasurementConfig::AverageType, "average type"},
};

// Sets every value of `values` that is no finite number to `by`; how many.
int replaceNonFinite(std::span<float> values, float by)
{
    int n = 0;
    for (float& v : values)
        if (!std::isfinite(v)) {
            v = by;
            ++n;
        }
    return n;
}

// Points 0..n-1 of a curve: each value that is no finite number takes the
// nearest finite value before it (the first ones the first finite value
// after them), so the curve keeps its course and its x values their order;
// a curve with no finite value at all reads 0. How many were replaced.
int holdNonFinitePoints(std::span<float> points)
{
    const auto firstFinite = std::find_if(points.begin(), points.end(), [](float v) { return std::isfinite(v); });
    float held = firstFinite == points.end() ? 0.0f : *firstFinite;
    int n = 0;
    for (float& v : points) {
        if (std::isfinite(v)) {
            held = v;
        } else {
            v = held;
            ++n;
        }
    }
    return n;
}

// Every other stored float the document keeps (settings, calibration,
// curves, SPL levels) that is no finite number: what a new measurement has
// there takes its place, so no view computes or draws from it and a save
// writes it finite. A psycho-acoustic gate time becomes 0, which takes the
// whole psycho-acoustic group from the defaults as for a file without one.
// The words say what was replaced, "" when nothing was.
QString replaceNonFiniteHead(MeasurementDocument& d)
{
    QStringList replaced;
    MeasurementConfig defaults;
    Module1::SetDefaultConfiguration(defaults);
    defaults.PsycGateTime = 0.0f;
    replaced << ReplaceNonFiniteSettings(d.FormConfig, defaults);
    MicCalibrationTable& cal = d.FormMicCalibration;
    const int calibration = replaceNonFinite(cal.Frequency, 0.0f) + replaceNonFinite(cal.Magnitude, 0.0f) +
                            replaceNonFinite(cal.Phase, 0.0f);
    if (calibration > 0)
        replaced << QStringLiteral("%1 microphone calibration values stored in the file are not finite numbers; 0 is "
                                   "used for them.")
                        .arg(calibration);
    int points = 0;
    forEachStoredSet(d, [&](auto& set) { points += ReplaceNonFiniteCurveValues(set.span()); });
    replaced << NonFiniteCurveValuesNotice(points);
    replaced.removeAll(QString());
    return replaced.join(QLatin1Char(' '));
}

QString replaceNonFiniteSpl(MeasurementDocument& d)
{
    const int n = replaceNonFinite(std::span<float>(&d.FormRefAverageSPL, 1), 0.0f) +
                  replaceNonFinite(std::span<float>(&d.FormRefLowAverageSPL, 1), 0.0f);
    return n > 0 ? QStringLiteral("The SPL calibration level stored in the file is not a finite number; 0 dB is used.")
                 : QString();
}

// A waterfall setting that is no finite number takes the value a file
// without waterfall settings gets.
QString replaceNonFiniteWaterfalls(MeasurementDocument& d)
{
    const int n = replaceNonFinite(std::span<float>(&d.LFTDGateTime, 1), kLFTDGateTime) +
                  replaceNonFinite(std::span<float>(&d.LFTDTimeSpan, 1), kLFTDTimeSpan) +
                  replaceNonFinite(std::span<float>(&d.CSDTDGateTime, 1), kCSDTDGateTime) +
                  replaceNonFinite(std::span<float>(&d.CSDTDTimeSpan, 1), kCSDTDTimeSpan);
    return n > 0 ? QStringLiteral("A waterfall setting stored in the file is not a finite number; the default is used.")
                 : QString();
}

QString joined(std::initializer_list<QString> notices)
{
    QStringList all;
    for (const QString& n : notices)
        if (!n.isEmpty())
            all << n;
    return all.join(QLatin1Char(' '));
}

constexpr std::size_t kCalibrationCountAt = 365086;

// A file that is no measurement but as long as one (a CD calibration, a
// raw impulse export, an overlay) gets through the counts and lengths
// with its zeros or its samples, and what is left after them would be
// taken for the date: tens of kilobytes of anything. A measurement ends
// in a short date of text; an earlier-layout file in none.
QString checkCreationDate(BinaryReader in)
{
    if (in.remaining() <= MeasurementSettingsAfterLinesBytes)
        return {};
    in.skip(MeasurementSettingsAfterLinesBytes);
    const std::size_t length = in.remaining();
    if (length > MeasurementDocument::CreationDateCapacity)
        return QStringLiteral("It is not a measurement file: %1 bytes follow its settings, where a measurement file "
                              "ends in a creation date of at most %2 characters.")
            .arg(length)
            .arg(MeasurementDocument::CreationDateCapacity);
    const std::string date = in.readRest();
    for (const char c : date) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7f)
            return QStringLiteral("It is not a measurement file: its creation date holds a control character "
                                  "(code %1), which no date has.")
                .arg(code);
    }
    return {};
}

// Lines longer than the Properties window's boxes hold are cut to that
// length, so that no window is handed a text it cannot show and no edit
// loses the rest of it unseen.
QString holdShownInformationLines(MeasurementDocument& d)
{
    QStringList cut;
    for (int i = 0; i < MeasurementDocument::ShownInfoLineCount; ++i) {
        std::string& line = d.FormInfo[static_cast<std::size_t>(i)];
        if (line.size() > MeasurementDocument::InfoLineCapacity) {
            cut << QString::number(i + 1);
            line.resize(MeasurementDocument::InfoLineCapacity);
        }
    }
    if (cut.isEmpty())
        return {};
    const bool one = cut.size() == 1;
    return QStringLiteral("%1 %2 stored in the file %3 longer than the %4 characters a window shows; only %5 first "
                          "%4 are kept.")
        .arg(one ? QStringLiteral("Information line") : QStringLiteral("Information lines"),
             cut.join(QStringLiteral(", ")), one ? QStringLiteral("is") : QStringLiteral("are"))
        .arg(MeasurementDocument::InfoLineCapacity)
        .arg(one ? QStringLiteral("its") : QStringLiteral("their"));
}

} // namespace

const char* const StoredCurveSetNames[8] = {
    "impulse", "linear frequency",          "fractional-octave", "low-frequency", "reverberation", "energy-time",
    "phase",   "cumulative spectral decay",
};

QString ReplaceNonFiniteSettings(MeasurementConfig& config, const MeasurementConfig& defaults)
{
    QStringList settings;
    for (const StoredSetting& s : kStoredSettings)
        if (!std::isfinite(config.*s.field)) {
            config.*s.field = defaults.*s.field;
            settings << QLatin1String(s.words);
        }
    if (settings.isEmpty())
        return {};
    return QStringLiteral("The %1 stored in the file %2 not a finite number; the default is used.")
        .arg(settings.join(QStringLiteral(", ")), settings.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

int ReplaceNonFiniteCurveValues(std::span<CurveRecord> set)
{
    int n = 0;
    for (CurveRecord& r : set) {
        const auto points = static_cast<std::size_t>(std::clamp(r.PointCount, 0, CurvePointCapacity));
        // Points past the count are kept but never drawn or exported.
        n += holdNonFinitePoints(std::span<float>(r.Level).first(points)) +
             holdNonFinitePoints(std::span<float>(r.X).first(points)) +
             replaceNonFinite(std::span<float>(r.Level).subspan(points), 0.0f) +
             replaceNonFinite(std::span<float>(r.X).subspan(points), 0.0f) +
             replaceNonFinite(std::span<float>(&r.GateTime, 1), 0.0f);
    }
    return n;
}

QString NonFiniteCurveValuesNotice(int count)
{
    if (count <= 0)
        return {};
    const QString what = count == 1
                             ? QStringLiteral("1 curve value stored in the file is not a finite number")
                             : QStringLiteral("%1 curve values stored in the file are not finite numbers").arg(count);
    return what + QStringLiteral("; a point takes the nearest finite value of its curve, a gate time 0.");
}

QString CurveSetRefusalCause(CurveReadError why, const char* set, std::size_t textBytes)
{
    const QString name = QString::fromLatin1(set);
    switch (why) {
    case CurveReadError::BadCurveCount:
        return QStringLiteral("The curve count of the %1 curve set is out of range.").arg(name);
    case CurveReadError::BadPointCount:
        return QStringLiteral("A curve of the %1 curve set has more than %2 points.").arg(name).arg(CurvePointCapacity);
    case CurveReadError::StringTooLong:
        return QStringLiteral("A curve of the %1 curve set holds a text of %2 bytes past the end of the file.")
            .arg(name)
            .arg(textBytes);
    case CurveReadError::Truncated:
    case CurveReadError::None:
        break;
    }
    return QStringLiteral("The file is cut short in the %1 curve set.").arg(name);
}

QString CheckInformationLines(BinaryReader& in, int count)
{
    for (int i = 0; i < count; ++i) {
        if (in.remaining() < 2)
            return QStringLiteral("The file is cut short in information line %1.").arg(i + 1);
        if (!in.fitsString())
            return QStringLiteral("Information line %1 holds a text of %2 bytes past the end of the file.")
                .arg(i + 1)
                .arg(in.peekStringLength());
        in.skip(2 + in.peekStringLength());
    }
    return {};
}

QString CheckOverlayFileLayout(const Bytes& data, bool* earlierLayout)
{
    constexpr std::size_t countAt = 272; // after the settings block
    if (data.empty())
        return QStringLiteral("The file is empty.");
    if (data.size() < countAt + 4)
        return QStringLiteral("The file is cut short in its settings block: %1 bytes, fewer than the %2 "
                              "every overlay file starts with.")
            .arg(data.size())
            .arg(countAt + 4);
    BinaryReader in(data);
    in.seek(countAt);
    const std::int32_t count = in.readInt32();
    if (count < 0 || count > OverlayFileMaxCurves)
        return QStringLiteral("The curve count %1 is outside 0..%2.").arg(count).arg(OverlayFileMaxCurves);
    for (int k = 0; k < OverlayFileCurveSets; ++k) {
        const char* name = StoredCurveSetNames[k];
        CurveReadError why = CurveReadError::None;
        std::size_t textBytes = 0;
        const std::size_t start = in.position();
        if (!CheckCurveSet(in, OverlayCurveSet::ElementCount, CurveSetCheck::CountedCurves, &why, &textBytes))
            return CurveSetRefusalCause(why, name, textBytes);
        // The analyses and the drawing count a set's curves from 0.
        BinaryReader header(data);
        header.seek(start);
        if (header.readInt32() < 0)
            return CurveSetRefusalCause(CurveReadError::BadCurveCount, name, 0);
    }
    const QString lines = CheckInformationLines(in, OverlayFileInfoLines);
    if (!lines.isEmpty())
        return lines;
    const bool earlier = in.atEnd();
    if (earlierLayout)
        *earlierLayout = earlier;
    const auto axisBytes = static_cast<std::size_t>(kStoredViewRecordCount * kAxisGroupBytes);
    if (!earlier && in.remaining() < axisBytes)
        return QStringLiteral("The file is cut short in its axis groups.");
    // An overlay file ends with its axis groups. A measurement file (or a
    // raw impulse export) starts with samples, which near the start of the
    // impulse read as a small curve count and empty curve sets; what
    // follows them would be taken for lines and axis groups.
    if (!earlier && in.remaining() > axisBytes)
        return QStringLiteral("It is not an overlay file: %1 bytes follow its axis groups, where an overlay file "
                              "ends.")
            .arg(in.remaining() - axisBytes);
    return {};
}

bool ValidStoredSampleRate(std::int32_t rateHz)
{
    return rateHz == 44100 || rateHz == 48000;
}

bool ValidStoredDownSampleFactor(std::int32_t factor)
{
    return factor == 1 || factor == 50 || factor == 64;
}

QString CheckStoredRateAndFactor(std::int32_t& rateHz, std::int32_t& factor, StoredRateRule rule)
{
    if (rule == StoredRateRule::Replace) {
        if (!ValidStoredDownSampleFactor(factor))
            factor = 1;
        if (!ValidStoredSampleRate(rateHz))
            rateHz = 44100;
        return {};
    }
    if (rateHz != 0 && !ValidStoredSampleRate(rateHz))
        return QStringLiteral("The stored sample rate of %1 Hz is neither 44100 nor 48000 Hz.").arg(rateHz);
    if (factor != 0 && !ValidStoredDownSampleFactor(factor))
        return QStringLiteral("The stored down-sample factor %1 is not 1, 50 or 64.").arg(factor);
    return {};
}

std::vector<std::int16_t> PackImpulseBlock(const MeasurementDocument& doc)
{
    std::vector<std::int16_t> block(FileSampleCount, 0);
    const auto sys = std::min<std::size_t>(PackedSystemCount, doc.SystemSamples.size());
    std::copy_n(doc.SystemSamples.begin(), sys, block.begin());
    const auto ref = std::min<std::size_t>(PackedReferenceCount, doc.ReferenceSamples.size());
    std::copy_n(doc.ReferenceSamples.begin(), ref, block.begin() + PackedSystemCount);
    return block;
}

Bytes EncodeMeasurementFile(MeasurementDocument& doc, QString* error)
{
    Bytes out;
    EncodeMeasurementFile(doc, out, error);
    return out;
}

bool EncodeMeasurementFile(MeasurementDocument& doc, Bytes& storage, QString* error)
{
    if (doc.FormConfig.MicCalibrated == 0) {
        doc.FormMicCalibration.Magnitude.fill(0.0f);
        doc.FormMicCalibration.Phase.fill(0.0f);
        doc.FormMicCalibration.PointCount = 0;
    }

    BinaryWriter out(std::move(storage));
    std::size_t size =
        MeasurementFixedHeadBytes + 4 * 6 + 4 * 3 + 8 * kAxisGroupBytes + 24 + doc.CreationDate.size() + 1;
    forEachStoredSet(doc, [&](const auto& set) {
        for (const CurveRecord& r : set)
            size += StoredCurveRecordSize(r);
    });
    for (const std::string& line : doc.FormInfo)
        size += 2 + line.size();
    out.bytes().reserve(size);
    // The packed impulse block, straight from the two channels.
    const auto sys = std::min<std::size_t>(PackedSystemCount, doc.SystemSamples.size());
    out.writeInt16s(doc.SystemSamples.data(), sys);
    out.bytes().resize(out.size() + 2 * (PackedSystemCount - sys), 0);
    const auto ref = std::min<std::size_t>(PackedReferenceCount, doc.ReferenceSamples.size());
    out.writeInt16s(doc.ReferenceSamples.data(), ref);
    out.bytes().resize(out.size() + 2 * (PackedReferenceCount - ref), 0);
    doc.FormConfig.writeBlock(out);
    const MicCalibrationTable& cal = doc.FormMicCalibration;
    out.writeFloats(cal.Frequency.data(), cal.Frequency.size());
    out.writeFloats(cal.Magnitude.data(), cal.Magnitude.size());
    out.writeFloats(cal.Phase.data(), cal.Phase.size());
    out.writeInt32(cal.PointCount);
    out.writeFloat(doc.MicSpkrDist);
    out.writeFloat(doc.SpeedOfSound);
    out.writeInt32(doc.FormSampleDelay);

    forEachStoredSet(doc, [&](const auto& set) { WriteCurveSet(out, set.span()); });
    for (const std::string& line : doc.FormInfo)
        out.writeString(line);

    out.writeInt32(doc.FormSampleFrequency);
    out.writeInt32(doc.FormDownSampleFactor);
    out.writeFloat(doc.FormRefAverageSPL);
    out.writeFloat(doc.FormRefLowAverageSPL);
    out.writeInt32(doc.FormSPLCalibrated);
    out.writeInt32(doc.SequentialTrue);
    out.writeInt32(doc.RTControlMode);
    out.writeInt32(doc.DefinitionTime);
    out.writeInt32(doc.ClarityTime);
    WriteAxisGroups(out, doc.ViewRecords);
    out.writeFloat(doc.LFTDGateTime);
    out.writeInt32(doc.LFTDGateType);
    out.writeFloat(doc.LFTDTimeSpan);
    out.writeFloat(doc.CSDTDGateTime);
    out.writeInt32(doc.CSDTDGateType);
    out.writeFloat(doc.CSDTDTimeSpan);
    // A file without date characters is read as the earlier layout, which
    // would throw away its axis and waterfall settings; so never write none.
    out.writeChars(doc.CreationDate.empty() ? std::string(" ") : doc.CreationDate);
    storage = std::move(out.bytes());
    if (!out.ok()) {
        if (error)
            *error = out.error();
        storage.clear();
        return false;
    }
    return true;
}

bool WriteMeasurementFile(MeasurementDocument& doc, const QString& path, QString* error)
{
    QString why;
    const Bytes bytes = EncodeMeasurementFile(doc, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    }
    if (!SafeWriteFile(path, bytes, error))
        return false;
    doc.saved = -1;
    return true;
}

MeasurementReadResult DecodeMeasurementFile(const Bytes& data, MeasurementDocument& doc,
                                            const MeasurementReadOptions& options)
{
    // The whole file is judged before anything is read into the document:
    // a refused file leaves no half-read window that a later save could
    // write over the original, and it costs no copy of the document.
    if (data.empty())
        return refused(QStringLiteral("The file is empty."));
    if (data.size() < MeasurementFixedHeadBytes)
        return refused(QStringLiteral("It is not a measurement file: %1 bytes, fewer than the %2 "
                                      "every measurement file starts with.")
                           .arg(data.size())
                           .arg(MeasurementFixedHeadBytes));
    {
        BinaryReader probe(data);
        probe.seek(kCalibrationCountAt);
        const std::int32_t calibrationCount = probe.readInt32();
        if (calibrationCount > MicCalibrationTable::Capacity)
            return refused(QStringLiteral("The calibration point count %1 is above %2.")
                               .arg(calibrationCount)
                               .arg(MicCalibrationTable::Capacity));
        if (calibrationCount < 0)
            return refused(QStringLiteral("The calibration point count %1 is below 0.").arg(calibrationCount));
        probe.seek(MeasurementFixedHeadBytes);
        int setIndex = 0;
        QString cause;
        forEachStoredSet(doc, [&](const auto& set) {
            if (!cause.isEmpty())
                return;
            CurveReadError why = CurveReadError::None;
            std::size_t textBytes = 0;
            if (!CheckCurveSet(probe, set.size(), CurveSetCheck::CountedCurves, &why, &textBytes))
                cause = CurveSetRefusalCause(why, StoredCurveSetNames[setIndex], textBytes);
            ++setIndex;
        });
        if (cause.isEmpty())
            cause = CheckInformationLines(probe, MeasurementDocument::InfoLineCount);
        if (cause.isEmpty())
            cause = checkCreationDate(probe);
        if (cause.isEmpty() && options.stopAfterSequentialFlag) {
            // A file ending before them reads 0, which the callers take for
            // their defaults.
            std::int32_t rate = probe.readInt32();
            std::int32_t factor = probe.readInt32();
            cause = CheckStoredRateAndFactor(rate, factor, StoredRateRule::Refuse);
        }
        // An overlay passes the counts of the first sets and is refused
        // further on, for a cause that would mislead: it is whole, only
        // of another kind. A quiet measurement's zeros read as empty
        // overlay records too, so only a layout that ends with the file
        // counts, as the overlay reader's own check asks.
        if (!cause.isEmpty() && CheckOverlayFileLayout(data).isEmpty())
            cause = QStringLiteral("It is not a measurement file: it is an overlay file, which Overlay > Open "
                                   "reads.");
        if (!cause.isEmpty())
            return refused(cause);
    }

    MeasurementDocument& d = doc;
    BinaryReader in(data);
    // The packed block: system sample 154350 is the first reference
    // sample, the block having no room of its own for it; every later
    // sample of both channels is 0.
    d.SystemSamples.resize(std::max<std::size_t>(d.SystemSamples.size(), PackedSystemCount + 1));
    d.ReferenceSamples.resize(std::max<std::size_t>(d.ReferenceSamples.size(), PackedReferenceCount));
    in.readInt16s(d.SystemSamples.data(), PackedSystemCount);
    in.readInt16s(d.ReferenceSamples.data(), PackedReferenceCount);
    d.SystemSamples[PackedSystemCount] = d.ReferenceSamples[0];
    std::fill(d.SystemSamples.begin() + PackedSystemCount + 1, d.SystemSamples.end(), std::int16_t{0});
    std::fill(d.ReferenceSamples.begin() + PackedReferenceCount, d.ReferenceSamples.end(), std::int16_t{0});
    d.FormConfig.readBlock(in);
    MicCalibrationTable& cal = d.FormMicCalibration;
    in.readFloats(cal.Frequency.data(), cal.Frequency.size());
    in.readFloats(cal.Magnitude.data(), cal.Magnitude.size());
    in.readFloats(cal.Phase.data(), cal.Phase.size());
    cal.PointCount = in.readInt32();
    d.MicSpkrDist = in.readFloat();
    d.SpeedOfSound = in.readFloat();
    d.FormSampleDelay = in.readInt32();
    forEachStoredSet(d, [&](auto& set) { ReadCheckedCurveSet(in, set.span()); });
    for (std::string& line : d.FormInfo)
        in.readString(line);
    const QString linesNotice = holdShownInformationLines(d);

    // From here on a missing value reads as 0: files of the earlier layout
    // stop somewhere after SequentialTrue.
    d.FormSampleFrequency = in.readInt32();
    d.FormDownSampleFactor = in.readInt32();
    d.FormRefAverageSPL = in.readFloat();
    d.FormRefLowAverageSPL = in.readFloat();
    d.FormSPLCalibrated = in.readInt32();
    d.SequentialTrue = in.readInt32();
    const QString headNotice =
        joined({replaceNonFiniteDistance(d), replaceNonFiniteHead(d), linesNotice, replaceNonFiniteSpl(d)});
    if (options.stopAfterSequentialFlag) {
        MeasurementReadResult prefix;
        prefix.ok = true;
        prefix.earlierLayout = in.readPastEnd();
        prefix.notice = headNotice;
        return prefix;
    }
    d.RTControlMode = in.readInt32();
    d.DefinitionTime = in.readInt32();
    d.ClarityTime = in.readInt32();
    ReadAxisGroups(in, d.ViewRecords);
    d.LFTDGateTime = in.readFloat();
    d.LFTDGateType = in.readInt32();
    d.LFTDTimeSpan = in.readFloat();
    d.CSDTDGateTime = in.readFloat();
    d.CSDTDGateType = in.readInt32();
    d.CSDTDTimeSpan = in.readFloat();
    const bool earlierLayout = in.readPastEnd() || in.atEnd();
    // The whole date, not its first character: reopening and saving keeps it.
    d.CreationDate = earlierLayout ? std::string(" ") : in.readRest();

    CheckStoredRateAndFactor(d.FormSampleFrequency, d.FormDownSampleFactor, StoredRateRule::Replace);
    if (earlierLayout) {
        if (options.setUpDefaultViews)
            options.setUpDefaultViews(d.ViewRecords);
        setWaterfallDefaults(d);
    }
    const QString notice = joined({headNotice, replaceNonFiniteWaterfalls(d)});
    const bool lowFrequency = d.FormDownSampleFactor > 1;
    d.MLSLength = 0;
    if (d.SequentialTrue == 0)
        d.MLSLength = lowFrequency ? 4096 : 262143;
    else if (d.SequentialTrue == 1)
        d.MLSLength = lowFrequency ? 1024 : 32768;
    if (d.RTControlMode < 1 || d.RTControlMode > 6) {
        d.RTControlMode = 3;
        d.DefinitionTime = 50;
        d.ClarityTime = 80;
    }
    if (d.FormConfig.PsycGateTime == 0.0f) {
        const MeasurementConfig& from = options.psycDefaults ? *options.psycDefaults : Module1::NewMeasurementConfig;
        d.FormConfig.PsycOnOff = from.PsycOnOff;
        d.FormConfig.PsycGateTime = from.PsycGateTime;
        d.FormConfig.PsycLFResolution = from.PsycLFResolution;
        d.FormConfig.ShelfTime = from.ShelfTime;
        d.FormConfig.ShelfLevel = from.ShelfLevel;
    }
    d.saved = -1;

    MeasurementReadResult result;
    result.ok = true;
    result.earlierLayout = earlierLayout;
    result.notice = notice;
    return result;
}

MeasurementReadResult ReadMeasurementFile(const QString& path, MeasurementDocument& doc,
                                          const MeasurementReadOptions& options)
{
    // A path naming no file is refused rather than created empty.
    // Kept from one read to the next: a file is most of a megabyte.
    static Bytes data;
    QString error;
    if (!ReadWholeFile(path, &data, &error, LargestMeasurementFileBytes))
        return refused(error);
    MeasurementReadResult result = DecodeMeasurementFile(data, doc, options);
    if (result.ok)
        doc.FormFileName = path;
    return result;
}

void LoadFromBuffers(MeasurementDocument& doc, const NewMeasurementHandOver& h)
{
    const MeasurementConfig& from = h.NewMeasurementConfig ? *h.NewMeasurementConfig : Module1::NewMeasurementConfig;
    const MeasurementConfig own = doc.FormConfig;
    doc.FormConfig = from;
    doc.FormConfig.OneTwelfth = own.OneTwelfth;
    doc.FormConfig.ImpulseLength = own.ImpulseLength;
    doc.FormConfig.ETCFive = own.ETCFive;
    doc.FormConfig.Reserved44 = own.Reserved44;
    doc.FormConfig.Reserved52 = own.Reserved52;
    doc.FormConfig.Reserved54 = own.Reserved54;
    doc.FormConfig.Reserved61 = own.Reserved61;

    setWaterfallDefaults(doc);
    doc.RTControlMode = 3;

    doc.FormSampleDelay = h.SampleDelay;
    doc.SpeedOfSound = DefaultSpeedOfSound;
    doc.FormDownSampleFactor = h.DownSampleFactor;
    doc.FormRefAverageSPL = h.RefAverageSPL;
    doc.FormRefLowAverageSPL = h.RefLowAverageSPL;
    doc.FormSPLCalibrated = h.SPLCalibrated;

    const QDateTime when = h.now.isValid() ? h.now : QDateTime::currentDateTime();
    doc.CreationDate = ToLatin1(when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    doc.FormInfo[5] = "Created: " + doc.CreationDate;
    if (doc.FormConfig.SPLCalibratedFlag == 1)
        doc.FormInfo[4] = "SPL Calibrated";

    doc.FormMicCalibration = h.MicCalibration ? *h.MicCalibration : MicCalibrationTable{};

    auto take = [](std::span<std::int16_t> from, std::vector<std::int16_t>& to) {
        std::fill(to.begin(), to.end(), std::int16_t{0});
        const std::size_t n = std::min(from.size(), to.size());
        for (std::size_t i = 0; i < n; ++i) {
            to[i] = from[i];
            from[i] = 0;
        }
    };
    take(h.MicImpulse, doc.SystemSamples);
    take(h.ReferenceImpulse, doc.ReferenceSamples);

    if (doc.FormConfig.TwoChannel == 0) {
        // Without a loop-back channel the reference is an ideal pulse 50 ms
        // in at the acquisition rate, so the deconvolved system response
        // keeps its own delay.
        std::fill(doc.ReferenceSamples.begin(), doc.ReferenceSamples.end(), std::int16_t{0});
        const std::int32_t at = RoundHalfEven(h.SampleFrequency * 0.05);
        if (at >= 0 && static_cast<std::size_t>(at) < doc.ReferenceSamples.size())
            doc.ReferenceSamples[static_cast<std::size_t>(at)] = 30000;
    }

    doc.DefinitionTime = 50;
    doc.ClarityTime = 80;
}

std::unique_ptr<MeasurementDocument> NewMeasurementDocument(std::span<std::int16_t> mic,
                                                            std::span<std::int16_t> reference,
                                                            const MeasurementConfig& config, std::int32_t rateHz,
                                                            std::int32_t dsf)
{
    auto doc = std::make_unique<MeasurementDocument>();
    NewMeasurementHandOver h;
    h.MicImpulse = mic;
    h.ReferenceImpulse = reference;
    h.DownSampleFactor = dsf;
    h.NewMeasurementConfig = &config;
    h.SampleFrequency = rateHz;
    LoadFromBuffers(*doc, h);
    doc->SetSampleFrequency(rateHz);
    doc->SetDownSampleFactor(dsf);
    return doc;
}

void FixFormInfo(MeasurementDocument& doc, const QString& micCalibrationPath)
{
    MeasurementConfig& c = doc.FormConfig;
    auto& line = doc.FormInfo;
    c.SPLCalibratedFlag = doc.FormSPLCalibrated;

    if (c.FileAverage == 0) {
        if (c.TwoChannel == 1)
            line[1] = "Two Channel Measurement";
        else if (c.TwoChannel == 0)
            line[1] = c.FromCD == 1 ? "Test CD Measurement" : "One Channel Measurement";
        line[6] = "File: " + fileNamePart(doc.FileName);
    }
    if (c.FileAverage == 1) {
        if (c.AverageType == 0.0f)
            line[1] = "Frequency Domain Average";
        line[4] = "Number Of Files: " + NumberText(c.NumberOfFiles);
        line[6] = "Aperature =  " + PlainNumberText(c.Aperature) + " ms";
    }

    if (line[4].size() < 2)
        line[4] = c.SPLCalibratedFlag == 1 ? "SPL Calibrated" : "SPL Uncalibrated";
    if (line[2].size() < 2)
        line[2] = "Mic *.cal: " + fileNamePart(micCalibrationPath);
    if (line[3].size() < 2)
        line[3] = "Fs = " + PlainNumberText(doc.FormSampleFrequency) + " Hz";
    if (line[5].size() < 2)
        line[5] = doc.CreationDate;

    if (line[7].size() < 2 || doc.SequentialTrue == 1) {
        // The test-signal period in seconds, cut to hundredths.
        float t = 0.0f;
        if (doc.FormSampleFrequency > 0) {
            const float hundredths = static_cast<float>(doc.MLSLength) * 100.0f *
                                     static_cast<float>(doc.FormDownSampleFactor) /
                                     static_cast<float>(doc.FormSampleFrequency);
            t = static_cast<float>(Trunc(hundredths)) / 100.0f;
        }
        const TestSignalKindInfo* kind = FindTestSignalKind(c.TestSignalDistribution);
        line[7] = kind ? std::string(kind->periodLead) + NumberText(t) + " sec" : std::string();
    }
}

} // namespace Zyl
