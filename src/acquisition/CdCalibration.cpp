/*
 * Measures, checks and stores the test-CD calibration: the pilot frequency as the sound card sees
 * it and the reference track after player, cables and card. Pilot estimation, its band check and
 * its rate text serve the pilot step; the level verdict and the reference builder serve the
 * reference step. A finished calibration reaches the Module1 globals only through
 * PutCdCalibrationInForce, and reaches or leaves disk through the encode/write and read/decode
 * pairs, which check a file fully before they fill the target.
 */
#include "acquisition/CdCalibration.h"

#include "acquisition/AcquisitionState.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace Acquisition {

namespace {

// Transform order for the pilot estimate: the padded buffer holds 2^18 = 262144 samples.
constexpr int kPilotOrder = 18;

} // namespace

CdCalibration CurrentCdCalibration()
{
    CdCalibration c;
    c.reference = Module1::CDReferenceSignal;
    // Only element 0 of MeasuredPilotFrequency belongs to the CD calibration; it is read and
    // written here alone.
    c.pilotFrequency = Module1::MeasuredPilotFrequency[0];
    return c;
}

void PutCdCalibrationInForce(const CdCalibration& calibration)
{
    Module1::CDReferenceSignal = calibration.reference;
    // Pads with zeros or truncates, so the global always holds 441001 samples whatever length the
    // caller's vector had.
    Module1::CDReferenceSignal.resize(CdReferenceBound + 1, 0);
    Module1::MeasuredPilotFrequency[0] = calibration.pilotFrequency;
    Module1::CDCalibrationLoaded = 1;
}

float EstimatePilotFrequency(const float* recording, int frames, int sampleRate)
{
    std::vector<float> padded(std::size_t{1} << kPilotOrder, 0.0f);
    // A shorter recording is zero-padded and a longer one is cut to 262144 frames; a negative
    // count reads nothing.
    const int n = std::clamp(frames, 0, static_cast<int>(padded.size()));
    if (recording)
        std::copy(recording, recording + n, padded.begin());
    float f[1] = {0.0f};
    Dovrin::GetMaximumLevelFrequency(padded.data(), kPilotOrder, sampleRate, f);
    return f[0];
}

QString PilotRateText(float pilotFrequency, int sampleRate)
{
    // Worked case: pilot 19002 Hz at 48000 Hz gives 19002 / 19000 × 48000 = 48005.05, shown as
    // "Fs=" + the rounded 48005 + " Hz".
    const double fs = static_cast<double>(pilotFrequency) / 19000.0 * sampleRate;
    return QStringLiteral("Fs=") + QString::fromLatin1(Zyl::NumberText(Zyl::RoundHalfEven(fs))) + QStringLiteral(" Hz");
}

bool PilotRatioAcceptable(float pilotFrequency)
{
    if (!std::isfinite(pilotFrequency))
        return false;
    // Both bounds are excluded: 19095 Hz gives exactly 1.005 and is refused, while 19090 Hz
    // (1.00474) passes.
    const float r = pilotFrequency / NominalPilotHz;
    return r > 0.995f && r < 1.005f;
}

CdLevelVerdict CheckCdRecordLevel(const float* recording, int frames)
{
    float p = 0.0f;
    // Peak of elements 1000 to 5000 inclusive, stopping early when the recording is shorter; fewer
    // than 1001 frames leave p at 0.
    for (int i = 1000; i <= 5000 && i < frames; ++i)
        p = std::max(p, std::abs(recording[i]));
    if (p == 0.0f)
        p = 0.000001f;
    CdLevelVerdict v;
    // 15000 is the 0 dB point: p = 7500 gives -6.02 dB, rounded to -6 and shown as " - 6" with
    // Level OK; p = 1500 gives -20 dB, Level Low.
    v.levelDb = 20.0 * std::log10(static_cast<double>(p) / 15000.0);
    const std::int32_t n = Zyl::RoundHalfEven(v.levelDb);
    const std::int32_t grey = Zyl::Rgb(192, 192, 192);
    const QString magnitude = QString::fromLatin1(Zyl::NumberText(static_cast<std::int32_t>(std::abs(n))));
    if (v.levelDb >= 0.0) {
        v.kind = CdLevelVerdict::Kind::OverLoad;
        v.box = QStringLiteral(" + ") + QString::fromLatin1(Zyl::NumberText(n));
        v.boxColour = Zyl::Rgb(255, 0, 0);
        v.caption = QStringLiteral("Over Load !");
        v.captionColour = Zyl::Rgb(255, 0, 0);
    } else if (v.levelDb > -10.0) {
        v.kind = CdLevelVerdict::Kind::Ok;
        v.box = QStringLiteral(" - ") + magnitude;
        v.boxColour = grey;
        v.caption = QStringLiteral("Level OK ");
        v.captionColour = Zyl::Rgb(0, 255, 0);
    } else if (v.levelDb < -10.0) {
        v.kind = CdLevelVerdict::Kind::Low;
        v.box = QStringLiteral(" - ") + magnitude;
        v.boxColour = grey;
        v.caption = QStringLiteral("Level Low");
        v.captionColour = Zyl::Rgb(255, 255, 255);
    } else {
        v.kind = CdLevelVerdict::Kind::Boundary;
        v.box = QStringLiteral(" ");
        v.boxColour = grey;
    }
    return v;
}

CdCalibration BuildCdReference(const float* recording, int frames, float pilotFrequency, int sampleRate)
{
    CdCalibration c;
    c.pilotFrequency = pilotFrequency;
    // Only the first 36046 frames are copied; the rest of the reference keeps the zeros its
    // default construction gave it.
    const int n = std::clamp(frames, 0, CdReferenceRecorded);
    for (int i = 0; i < n; ++i)
        c.reference[static_cast<std::size_t>(i)] = Zyl::SaturateToInt16(recording[i]);
    // Resampled in place, first by the measured pilot against 19000 Hz; a 48000 Hz run is then
    // brought to 44100 Hz by a second pass.
    Dovrin::ReSample(c.reference.data(), NominalPilotHz, pilotFrequency, sampleRate, 50000, 25);
    if (sampleRate == 48000)
        Dovrin::ReSample(c.reference.data(), 48000.0f, 44100.0f, 44100, 50000, 25);
    return c;
}

Zyl::Bytes EncodeCdsFile(const CdCalibration& calibration)
{
    Zyl::BinaryWriter w;
    w.bytes().reserve(static_cast<std::size_t>(CdsFileSize));
    // A longer reference is cut to 441001 samples; a shorter one is padded below to keep the pilot
    // at byte 882002.
    const std::size_t n = std::min<std::size_t>(calibration.reference.size(), CdReferenceBound + 1);
    w.writeInt16s(calibration.reference.data(), n);
    // Example: a 1000-sample reference writes 2000 bytes, and 880002 zero bytes are appended,
    // giving the fixed 882006-byte file.
    w.bytes().resize(w.size() + 2 * (CdReferenceBound + 1 - n), 0);
    w.writeFloat(calibration.pilotFrequency);
    return std::move(w.bytes());
}

namespace {

QString wrongSizeCause(qint64 size)
{
    return QStringLiteral("It has the wrong size: %1 of %2 bytes.").arg(size).arg(CdsFileSize);
}

// Writes the reason only when a destination is given, and passes the result through unchanged.
CdsReadResult refusedCds(CdsReadResult result, const QString& why, QString* cause)
{
    if (cause)
        *cause = why;
    return result;
}

} // namespace

CdsReadResult DecodeCdsFile(const Zyl::Bytes& data, CdCalibration& out, QString* cause)
{
    // Judged before anything is read into `out`, straight from the bytes.
    if (static_cast<std::int64_t>(data.size()) != CdsFileSize)
        return refusedCds(CdsReadResult::WrongSize, wrongSizeCause(static_cast<qint64>(data.size())), cause);
    constexpr std::size_t samplesBytes = 2 * (CdReferenceBound + 1);
    Zyl::BinaryReader r(data);
    // The pilot is read first, because it lies past the samples, at byte 882002.
    r.seek(samplesBytes);
    const float pilot = r.readFloat();
    if (!PilotRatioAcceptable(pilot))
        return refusedCds(
            CdsReadResult::BadPilot,
            QStringLiteral("Its pilot frequency %1 Hz lies outside 0.5 % of 19000 Hz.").arg(static_cast<double>(pilot)),
            cause);
    // Checks the raw sample bytes, so any nonzero byte in either half of a sample counts as sound.
    const bool sound = std::any_of(data.begin(), data.begin() + samplesBytes, [](std::uint8_t b) { return b != 0; });
    if (!sound)
        return refusedCds(CdsReadResult::SilentReference, QStringLiteral("All its reference samples are 0."), cause);
    // Fills `out` only after every check has passed, so a refused file leaves the caller's
    // calibration untouched.
    r.seek(0);
    out.reference.resize(CdReferenceBound + 1);
    r.readInt16s(out.reference.data(), CdReferenceBound + 1);
    out.pilotFrequency = pilot;
    if (cause)
        cause->clear();
    return CdsReadResult::Ok;
}

CdsReadResult ReadCdsFile(const QString& path, CdCalibration& out, QString* cause)
{
    // The size first: a file of gigabytes is the wrong size, and is not
    // read to find that out.
    const QFileInfo info(path);
    // Applied only to regular files; anything else, such as a missing path or a directory, reaches
    // the reader, whose own error text becomes the cause.
    if (info.isFile() && info.size() != CdsFileSize)
        return refusedCds(CdsReadResult::WrongSize, wrongSizeCause(info.size()), cause);
    Zyl::Bytes bytes;
    QString error;
    if (!Zyl::ReadWholeFile(path, &bytes, &error, CdsFileSize))
        return refusedCds(CdsReadResult::Unreadable, error, cause);
    // The decoder checks the size again, so a file whose size changed after the stat is still
    // refused.
    return DecodeCdsFile(bytes, out, cause);
}

bool WriteCdsFile(const QString& path, const CdCalibration& calibration, QString* error)
{
    return Zyl::SafeWriteFile(path, EncodeCdsFile(calibration), error);
}

QString CdsRefusalMessage(CdsReadResult result, const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (result) {
    case CdsReadResult::Ok:
        return QString();
    case CdsReadResult::Unreadable:
        return QStringLiteral("%1 could not be read. The calibration in force is kept.").arg(name);
    case CdsReadResult::WrongSize:
        // The byte count in this message is typed out and must follow CdsFileSize.
        return QStringLiteral("%1 is not a CD calibration file (it must be 882006 bytes long). "
                              "The calibration in force is kept.")
            .arg(name);
    case CdsReadResult::BadPilot:
        return QStringLiteral("%1 holds no usable pilot frequency (it must lie within 0.5 % of 19000 Hz). "
                              "The calibration in force is kept.")
            .arg(name);
    case CdsReadResult::SilentReference:
        return QStringLiteral("%1 holds a silent reference track. The calibration in force is kept.").arg(name);
    }
    // Covers a value outside the enumerators, which the switch does not reach.
    return QString();
}

} // namespace Acquisition
