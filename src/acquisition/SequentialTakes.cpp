/*
 * Turns one recorded sequential take into the active measurement document. Full-range and
 * low-frequency takes share take(), which runs ExtractImpulses into scratch buffers. Only after
 * that does it write the rate, impulses, SPL fields, information lines, delay, date and MLS length
 * into the document. The test-CD take runs ProcessTestCdRecording and moves its arrays in only on
 * an Ok status. Refusals come back as a SequentialOutcome; the low-frequency variant leaves the
 * message empty. SequentialMlsLength is shared by both paths.
 */
#include "acquisition/SequentialTakes.h"

#include "document/HandOver.h"
#include "document/MeasurementDocument.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "document/TestSignalKinds.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace Acquisition {

namespace {

// Last index of the impulse arrays; the takes copy or allocate kImpulseLast + 1 = 262145 samples.
constexpr int kImpulseLast = 262144;

SequentialOutcome take(MeasurementDocument& doc, const SequentialTake& t, Variant v)
{
    SequentialOutcome out;
    const bool low = IsLowFrequency(v);
    const bool sweep = Zyl::IsSweepKind(t.signalType);
    ExtractionParameters p;
    p.variant = v;
    p.sampleRate = t.sampleRate;
    p.signalType = t.signalType;
    p.recordedFrames = t.frames;
    p.spl = t.spl;
    // Only full range sets referenceDrop to 6000; the low-frequency variant keeps the
    // ExtractionParameters default.
    if (!low)
        p.referenceDrop = 6000;
    // Scratch buffers, so a failed extraction leaves the document untouched. They must hold at
    // least 262145 samples for the copies below.
    std::vector<std::int16_t> mic(Module1::HandOverImpulseLength), ref(Module1::HandOverImpulseLength);
    ExtractionResult r;
    try {
        r = ExtractImpulses(t.microphone, t.reference, p, mic.data(), ref.data());
    } catch (const std::exception&) {
        // Low-frequency refusals carry an empty message. Full range reports 3527 for a sweep kind
        // and 3526 otherwise.
        out.message = low ? QString() : QString::fromLatin1(sweep ? "error 3527" : "error 3526");
        return out;
    }
    if (!r.ok()) {
        out.message = low ? QString() : QStringLiteral("error 3526");
        return out;
    }
    try {
        doc.FormSampleFrequency = t.sampleRate;
        doc.TDLFDone = 0;
        doc.TDCSDDone = 0;
        // Only the first 262145 samples are copied, so the document's SystemSamples and
        // ReferenceSamples must be at least that long.
        std::copy(mic.begin(), mic.begin() + kImpulseLast + 1, doc.SystemSamples.begin());
        std::copy(ref.begin(), ref.begin() + kImpulseLast + 1, doc.ReferenceSamples.begin());
        doc.FormSPLCalibrated = 0;
        // FormInfo[4] is blanked first so an uncalibrated take never keeps an older "SPL
        // Calibrated" note.
        doc.FormInfo[4] = " ";
        if (t.spl.calibrated) {
            // Each average is stored only when extraction produced it, so an unset one keeps the
            // document's previous value.
            if (r.averageSplSet)
                doc.FormRefAverageSPL = r.averageSPL;
            if (r.lowAverageSplSet)
                doc.FormRefLowAverageSPL = r.lowAverageSPL;
            doc.FormInfo[4] = "SPL Calibrated";
            doc.FormSPLCalibrated = 1;
        }
        // The take is deconvolved as the kind it played, and the window says so.
        doc.FormConfig.TestSignalDistribution = t.signalType;
        // The take's positions go in ImpulsePositions[2] and [3], and SampleDelay is reset to 0 on
        // every take, first or not.
        Module1::ImpulsePositions[2] = r.referencePosition;
        Module1::ImpulsePositions[3] = r.micPosition;
        Module1::SampleDelay = 0;
        // The first take of a sequence fixes the delay; later ones keep it.
        if (Module1::SequentialDelaySet == 0) {
            doc.FormSampleDelay = r.sampleDelay;
            doc.SpeedOfSound = 343.0f;
            Module1::SequentialDelaySet = 1;
        }
        // An invalid t.now means the current time, which lets callers pin the date.
        const QDateTime when = t.now.isValid() ? t.now : QDateTime::currentDateTime();
        doc.CreationDate = Zyl::ToLatin1(when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        doc.FormInfo[5] = "Created: " + doc.CreationDate;
        doc.MLSLength = SequentialMlsLength(doc.FormDownSampleFactor, doc.MLSLength);
    } catch (const std::exception&) {
        out.message = low ? QString() : QStringLiteral("error 3529");
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace

std::int32_t SequentialMlsLength(std::int32_t factor, std::int32_t current)
{
    // Example: factor 64 gives 1024, factor 1 gives 32768, and factor 8 keeps `current`.
    if (factor == 50 || factor == 64)
        return 1024;
    if (factor == 1)
        return 32768;
    return current;
}

SequentialOutcome SequentialFullRangeTake(MeasurementDocument& doc, const SequentialTake& t)
{
    return take(doc, t, Variant::ShortFullRange);
}

SequentialOutcome SequentialLowFrequencyTake(MeasurementDocument& doc, const SequentialTake& t)
{
    return take(doc, t, Variant::ShortLowFrequency);
}

SequentialOutcome SequentialTestCdTake(MeasurementDocument& doc, const float* microphone, std::int32_t frames,
                                       std::int32_t sampleRate, const CdCalibration& calibration, bool loaded)
{
    SequentialOutcome out;
    // A two-channel window is refused before any processing, so the document stays as it was.
    if (doc.FormConfig.TwoChannel == 1) {
        out.message = QStringLiteral("Error: 7858");
        return out;
    }
    TestCdParameters p;
    p.firstFrame = 50;
    p.sampleRate = sampleRate;
    p.newMeasurement = false;
    // Example: factor 2 gives 2205 / 2 = 1102.5, rounded half to even to 1102. A factor of 0 or
    // below divides by 1, giving 2205.
    p.alignOffset = Zyl::RoundHalfEven(2205.0 / std::max(1, doc.FormDownSampleFactor));
    // Scratch arrays: they replace the document's arrays only after an Ok status.
    std::vector<std::int16_t> sys(kImpulseLast + 1), ref(kImpulseLast + 1);
    const TestCdResult r = ProcessTestCdRecording(microphone, frames, p, calibration, loaded, sys.data(), ref.data());
    switch (r.status) {
    case TestCdResult::Status::Ok:
        break;
    case TestCdResult::Status::NoCalibration:
        out.message = QStringLiteral(
            "A calibration file for wireless data transfer must be made before a measurement can be taken");
        return out;
    case TestCdResult::Status::Overflow:
        out.message = QStringLiteral("error 32498757340098314843");
        return out;
    case TestCdResult::Status::BadRate:
        out.message = QStringLiteral("error 1017");
        return out;
    }
    // Moving replaces the document arrays with these 262145-sample vectors.
    doc.SystemSamples = std::move(sys);
    doc.ReferenceSamples = std::move(ref);
    doc.MLSLength = SequentialMlsLength(doc.FormDownSampleFactor, doc.MLSLength);
    doc.TDLFDone = 0;
    doc.TDCSDDone = 0;
    out.ok = true;
    return out;
}

} // namespace Acquisition
