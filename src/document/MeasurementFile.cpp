#include "document/MeasurementFile.h"

#include "document/Module1Services.h"
#include "document/Numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zyl {

namespace {

// Waterfall settings of a new window and of a file that lacks them.
void setWaterfallDefaults(MeasurementDocument& doc)
{
    doc.LFTDGateTime = 90.0f;
    doc.LFTDGateType = 1;
    doc.LFTDTimeSpan = 300.0f;
    doc.CSDTDGateTime = 0.7f;
    doc.CSDTDGateType = 4;
    doc.CSDTDTimeSpan = 1.5f;
}

void writeFloats(BinaryWriter& out, const std::array<float, MicCalibrationTable::Capacity>& a)
{
    for (float v : a)
        out.writeFloat(v);
}

void readFloats(BinaryReader& in, std::array<float, MicCalibrationTable::Capacity>& a)
{
    for (float& v : a)
        v = in.readFloat();
}

bool readText(BinaryReader& in, std::string& text)
{
    if (!in.fitsString())
        return false;
    text = in.readString();
    return true;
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

// The stored sets' names, in forEachStoredSet's order, for the causes.
constexpr const char* StoredSetNames[] = {
    "impulse", "linear frequency", "fractional-octave", "low-frequency",
    "reverberation", "energy-time", "phase", "cumulative spectral decay",
};

QString curveSetCause(CurveReadError why, const char* set)
{
    const QString name = QString::fromLatin1(set);
    switch (why) {
    case CurveReadError::BadCurveCount:
        return QStringLiteral("The curve count of the %1 curve set is out of range.").arg(name);
    case CurveReadError::BadPointCount:
        return QStringLiteral("A curve of the %1 curve set has more than %2 points.")
            .arg(name).arg(CurvePointCapacity);
    case CurveReadError::StringTooLong:
        return QStringLiteral("A text in the %1 curve set runs past the end of the file.").arg(name);
    case CurveReadError::Truncated:
    case CurveReadError::None:
        break;
    }
    return QStringLiteral("The file is cut short in the %1 curve set.").arg(name);
}

} // namespace

std::vector<std::int16_t> PackImpulseBlock(const MeasurementDocument& doc)
{
    std::vector<std::int16_t> block(FileSampleCount, 0);
    const auto sys = std::min<std::size_t>(PackedSystemCount, doc.SystemSamples.size());
    std::copy_n(doc.SystemSamples.begin(), sys, block.begin());
    const auto ref = std::min<std::size_t>(PackedReferenceCount, doc.ReferenceSamples.size());
    std::copy_n(doc.ReferenceSamples.begin(), ref, block.begin() + PackedSystemCount);
    return block;
}

void UnpackImpulseBlock(std::span<const std::int16_t> block, MeasurementDocument& doc)
{
    auto at = [&](std::size_t i) -> std::int16_t { return i < block.size() ? block[i] : 0; };
    std::fill(doc.SystemSamples.begin(), doc.SystemSamples.end(), std::int16_t{0});
    std::fill(doc.ReferenceSamples.begin(), doc.ReferenceSamples.end(), std::int16_t{0});
    // System sample 154350 is the first reference sample: the block has
    // no room of its own for it.
    const auto sys = std::min<std::size_t>(PackedSystemCount + 1, doc.SystemSamples.size());
    for (std::size_t i = 0; i < sys; ++i)
        doc.SystemSamples[i] = at(i);
    const auto ref = std::min<std::size_t>(PackedReferenceCount, doc.ReferenceSamples.size());
    for (std::size_t i = 0; i < ref; ++i)
        doc.ReferenceSamples[i] = at(PackedSystemCount + i);
}

Bytes EncodeMeasurementFile(MeasurementDocument& doc)
{
    if (doc.FormConfig.MicCalibrated == 0) {
        doc.FormMicCalibration.Magnitude.fill(0.0f);
        doc.FormMicCalibration.Phase.fill(0.0f);
        doc.FormMicCalibration.PointCount = 0;
    }

    BinaryWriter out;
    out.bytes().reserve(820000);
    for (std::int16_t s : PackImpulseBlock(doc))
        out.writeInt16(s);
    doc.FormConfig.writeBlock(out);
    writeFloats(out, doc.FormMicCalibration.Frequency);
    writeFloats(out, doc.FormMicCalibration.Magnitude);
    writeFloats(out, doc.FormMicCalibration.Phase);
    out.writeInt32(doc.FormMicCalibration.PointCount);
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
    return std::move(out.bytes());
}

bool WriteMeasurementFile(MeasurementDocument& doc, const QString& path, QString* error)
{
    if (!SafeWriteFile(path, EncodeMeasurementFile(doc), error))
        return false;
    doc.saved = -1;
    return true;
}

MeasurementReadResult DecodeMeasurementFile(const Bytes& data, MeasurementDocument& doc,
                                            const MeasurementReadOptions& options)
{
    // Everything is read into a copy, which replaces the document only once
    // the whole file was accepted: a refused file leaves no half-read
    // window that a later save could write over the original.
    MeasurementDocument d = doc;
    d.FormRefAverageSPL = 0.0f;
    d.FormSPLCalibrated = 0;
    d.SequentialTrue = 0;
    if (!options.stopAfterSequentialFlag) {
        d.MLSLength = 0;
        d.CreationDate = " ";
    }

    if (data.empty())
        return refused(QStringLiteral("The file is empty."));
    if (data.size() < MeasurementFixedHeadBytes)
        return refused(QStringLiteral("It is not a measurement file: %1 bytes, fewer than the %2 "
                                      "every measurement file starts with.")
                           .arg(data.size()).arg(MeasurementFixedHeadBytes));
    BinaryReader in(data);

    std::vector<std::int16_t> block(FileSampleCount);
    for (std::int16_t& s : block)
        s = in.readInt16();
    d.FormConfig.readBlock(in);
    readFloats(in, d.FormMicCalibration.Frequency);
    readFloats(in, d.FormMicCalibration.Magnitude);
    readFloats(in, d.FormMicCalibration.Phase);
    d.FormMicCalibration.PointCount = in.readInt32();
    if (d.FormMicCalibration.PointCount > MicCalibrationTable::Capacity)
        return refused(QStringLiteral("The calibration point count %1 is above %2.")
                           .arg(d.FormMicCalibration.PointCount).arg(MicCalibrationTable::Capacity));
    d.MicSpkrDist = in.readFloat();
    d.SpeedOfSound = in.readFloat();
    d.FormSampleDelay = in.readInt32();
    const QString notice = replaceNonFiniteDistance(d);

    bool setsOk = true;
    int setIndex = 0;
    CurveReadError why = CurveReadError::None;
    forEachStoredSet(d, [&](auto& set) {
        if (setsOk && !ReadCurveSet(in, set.span(), &why, CurveSetCheck::CountedCurves))
            setsOk = false;
        else if (setsOk)
            ++setIndex;
    });
    if (!setsOk)
        return refused(curveSetCause(why, StoredSetNames[setIndex]));
    for (std::size_t i = 0; i < d.FormInfo.size(); ++i)
        if (!readText(in, d.FormInfo[i]))
            return refused(QStringLiteral("The file is cut short in information line %1.").arg(i + 1));

    // From here on a missing value reads as 0: files of the earlier layout
    // stop somewhere after SequentialTrue.
    d.FormSampleFrequency = in.readInt32();
    d.FormDownSampleFactor = in.readInt32();
    d.FormRefAverageSPL = in.readFloat();
    d.FormRefLowAverageSPL = in.readFloat();
    d.FormSPLCalibrated = in.readInt32();
    d.SequentialTrue = in.readInt32();
    if (options.stopAfterSequentialFlag) {
        UnpackImpulseBlock(block, d);
        doc = std::move(d);
        MeasurementReadResult prefix;
        prefix.ok = true;
        prefix.earlierLayout = in.readPastEnd();
        prefix.notice = notice;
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
    if (!earlierLayout)
        d.CreationDate = in.readRest();

    if (d.FormDownSampleFactor != 1 && d.FormDownSampleFactor != 50 && d.FormDownSampleFactor != 64)
        d.FormDownSampleFactor = 1;
    if (earlierLayout) {
        if (options.setUpDefaultViews)
            options.setUpDefaultViews(d.ViewRecords);
        setWaterfallDefaults(d);
    }
    const bool lowFrequency = d.FormDownSampleFactor > 1;
    if (d.SequentialTrue == 0)
        d.MLSLength = lowFrequency ? 4096 : 262143;
    else if (d.SequentialTrue == 1)
        d.MLSLength = lowFrequency ? 1024 : 32768;
    if (d.FormSampleFrequency != 44100 && d.FormSampleFrequency != 48000)
        d.FormSampleFrequency = 44100;
    if (d.RTControlMode < 1 || d.RTControlMode > 6) {
        d.RTControlMode = 3;
        d.DefinitionTime = 50;
        d.ClarityTime = 80;
    }
    if (d.FormConfig.PsycGateTime == 0.0f) {
        const MeasurementConfig& from =
            options.psycDefaults ? *options.psycDefaults : Module1::NewMeasurementConfig;
        d.FormConfig.PsycOnOff = from.PsycOnOff;
        d.FormConfig.PsycGateTime = from.PsycGateTime;
        d.FormConfig.PsycLFResolution = from.PsycLFResolution;
        d.FormConfig.ShelfTime = from.ShelfTime;
        d.FormConfig.ShelfLevel = from.ShelfLevel;
    }
    UnpackImpulseBlock(block, d);
    d.saved = -1;

    doc = std::move(d);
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
    Bytes data;
    QString error;
    if (!ReadWholeFile(path, &data, &error))
        return refused(error);
    MeasurementReadResult result = DecodeMeasurementFile(data, doc, options);
    if (result.ok)
        doc.FormFileName = path;
    return result;
}

void LoadFromBuffers(MeasurementDocument& doc, const NewMeasurementHandOver& h)
{
    const MeasurementConfig& from = h.NewMeasurementConfig ? *h.NewMeasurementConfig
                                                           : Module1::NewMeasurementConfig;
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
                                                            const MeasurementConfig& config,
                                                            std::int32_t rateHz, std::int32_t dsf)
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
            const float hundredths = static_cast<float>(doc.MLSLength) * 100.0f
                * static_cast<float>(doc.FormDownSampleFactor)
                / static_cast<float>(doc.FormSampleFrequency);
            t = static_cast<float>(Trunc(hundredths)) / 100.0f;
        }
        const char* lead = nullptr;
        switch (c.TestSignalDistribution) {
        case 0: lead = "MLS T = "; break;
        case 1: lead = "Sweep T = "; break;
        case 2: lead = "PSD Opt T = "; break;
        default: break;
        }
        line[7] = lead ? std::string(lead) + NumberText(t) + " sec" : std::string();
    }
}

} // namespace Zyl
