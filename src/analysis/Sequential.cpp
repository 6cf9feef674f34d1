/*
 * Keeps a measurement window current during sequential one-shot takes and applies the time limits
 * those takes allow. UpdateSequentialGraph looks up the shown view's update kind and runs one
 * recalculation, with extra conditions on the low-frequency, reverberation and phase kinds; the
 * linear kind fills LinearCurves from the system and reference samples. ClearNonSequential empties
 * every view's set but the shown one. Each check returns 0 or 1, and on 1 it has already shown the
 * error through refuse.
 */
#include "analysis/Sequential.h"

#include "analysis/AnalysisShared.h"
#include "analysis/Recalculate.h"
#include "analysis/WorkArrays.h"
#include "document/Axes.h"
#include "document/CurveSets.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "document/ViewTable.h"
#include "platform/dovrin/Dovrin.h"

#include <algorithm>

namespace Analysis {

namespace {

// Points per computed curve; the work arrays and the staging buffer are read and written over this
// many elements.
constexpr int kPoints = 1000;

const QString kGateLimit = QStringLiteral(
    "SliceSpacing, Number of Slices, GateTime or RT/60 Finish Time is too high for Sequential measurements. - "
    "Reduce values.");
const QString kSequentialSpanLimit =
    QStringLiteral("Time Span + Gate Time is too high for Sequential measurements. - Reduce values.");
const QString kSpanLimit = QStringLiteral("Time Span + Gate Time is too high. - Reduce one or all values.");

// Shows the message and returns 1, so a check can refuse in one conditional expression.
std::int32_t refuse(const QString& text)
{
    Zyl::ShowError(text);
    return 1;
}

} // namespace

void UpdateSequentialGraph(MeasurementDocument& doc, WorkArrays& work, const AnalysisHooks& hooks)
{
    const MeasurementConfig& c = doc.FormConfig;
    const Zyl::ViewInfo* view = Zyl::FindView(doc.GraphShown);
    // A graph code with no view entry falls to None: nothing is recomputed, but LoadGraphics still
    // runs below.
    switch (view ? view->sequentialUpdate : Zyl::SequentialUpdate::None) {
    case Zyl::SequentialUpdate::Impulse:
        RecalculateImpulse(doc, work, hooks);
        break;
    case Zyl::SequentialUpdate::Linear:
        RecalculateSequentialLinearFrequency(doc, work, hooks);
        break;
    case Zyl::SequentialUpdate::LowFrequencyWithinLimits: {
        // The slices actually computed: a count above 8 from a file is cut
        // to 8 there, so the limit judges that span.
        const int slices = HeldSliceCount(c.LowFreqSliceNum);
        const double span = static_cast<double>(c.LowFreqSliceSpacing) * slices;
        // Example with 8 slices at 50 ms (span 400): gate 200 gives 700 and 650, so no warning and
        // a recompute; gate 280 gives 820 and 750, so a warning and no recompute.
        if (span + c.LowFreqGateTime * 1.5 > 800.0) {
            Zyl::ShowWarning(QStringLiteral("The low frequency gate times and / or spacing must be reduced to total "
                                            "less than 500 ms in Sequential Data Acquisition"));
        }
        if (span + c.LowFreqGateTime * 1.25 <= 700.0)
            RecalculateLF(doc, work);
        break;
    }
    case Zyl::SequentialUpdate::FractionalOctave:
        RecalcLog(doc, work);
        break;
    case Zyl::SequentialUpdate::ReverberationWithinLimits:
        if (c.RTFinish <= 700) {
            RecalculateRT(doc, work);
        } else {
            Zyl::ShowInformation(
                QStringLiteral("Reverberation time calculation finish time must be less than 700 ms in "
                               "Sequential Data Acquisition"));
            // Only this refusal sets Module1::StopSequential; the low-frequency limit above only
            // warns or skips.
            Module1::StopSequential = 1;
        }
        break;
    case Zyl::SequentialUpdate::EnergyTime:
        RecalculateETC(doc, work);
        break;
    case Zyl::SequentialUpdate::PhaseOfTwoChannels:
        // A TwoChannel value other than 0 or 1 neither recomputes nor shows a message.
        if (c.TwoChannel == 1)
            RecalculatePhase(doc, work);
        else if (c.TwoChannel == 0)
            Zyl::ShowInformation(QStringLiteral("Phase measurements are not possible in single channel mode"));
        break;
    case Zyl::SequentialUpdate::CumulativeDecay:
        RecalculateCSD(doc, work);
        break;
    case Zyl::SequentialUpdate::None:
        break;
    }
    // Runs for every kind, refused ones and None included.
    hooks.LoadGraphics();
}

void RecalculateSequentialLinearFrequency(MeasurementDocument& doc, WorkArrays& w, const AnalysisHooks& hooks)
{
    // Binds this work set's library workspace for the whole function; every Dovrin call below runs
    // under it.
    const Dovrin::Workspace::Use library(w.Library);

    doc.saved = 0;
    w.Clear();
    auto& set = doc.LinearCurves;
    Module1::ClearCurveRecords(set, LinearCurveSet::LastIndex);

    const MeasurementConfig& c = doc.FormConfig;
    const std::string gw = GateWindowName(c.LinearGateType);
    const std::int32_t order = LinearOrder(c.LinearGateTime);
    const int fs = doc.FormSampleFrequency;
    // Analysis window start 48 ms into the take, rounded half-even: 48000 Hz gives 2304 samples.
    const int f48 = Zyl::RoundHalfEven(fs * 0.048);

    auto analyse = [&](const std::vector<std::int16_t>& samples) {
        Dovrin::CalcLFResponse(samples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, c.LinearGateTime,
                               c.LinearGateType, f48, fs, 0, order, 0.0f, 0);
    };
    auto toBuffer = [&] {
        w.CurveBuffer.PointCount = kPoints;
        w.CurveBuffer.GateTime = c.LinearGateTime;
        std::copy_n(w.WorkX.begin(), kPoints, w.CurveBuffer.X.begin());
        std::copy_n(w.WorkY.begin(), kPoints, w.CurveBuffer.Level.begin());
    };

    analyse(doc.SystemSamples);
    // Only the system curve is calibrated; the reference analysed below never is.
    if (c.MicCalibrated == 1) {
        const MicCalibrationTable& cal = doc.FormMicCalibration;
        Dovrin::AmplitudeCalibration(w.WorkX.data(), w.WorkY.data(), kPoints, cal.Frequency.data(),
                                     cal.Magnitude.data(),
                                     std::clamp(cal.PointCount, 0, MicCalibrationTable::Capacity));
    }
    toBuffer();
    AddComputedCurve(set, w.CurveBuffer, "Ch 1. System", gw);
    // With one channel the system curve is normalised to 100 dB now; with two that waits until the
    // reference has been subtracted.
    if (c.TwoChannel == 0)
        Module1::NormaliseCurveArray(set, 100.0f);

    if (c.TwoChannel == 1) {
        std::fill_n(w.WorkX2.begin(), kPoints, 0.0f);
        std::fill_n(w.WorkY2.begin(), kPoints, 0.0f);
        // The reference response lands in WorkX/WorkY and the staging buffer, then is copied to
        // WorkX2/WorkY2, which the subtraction reads.
        analyse(doc.ReferenceSamples);
        toBuffer();
        std::copy_n(w.WorkX.begin(), kPoints, w.WorkX2.begin());
        std::copy_n(w.WorkY.begin(), kPoints, w.WorkY2.begin());
        Module1::SubtractReferenceFromCurveArray(set, w.WorkX2, w.WorkY2, kPoints, c.LinearGateTime);
        Module1::NormaliseCurveArray(set, 100.0f);
        Module1::NormaliseCurveBuffer(w.CurveBuffer, 100.0f);
        // Added only after the set's subtraction and normalisation, so the reference curve is not
        // in the set when they run; it was normalised on its own just above.
        AddComputedCurve(set, w.CurveBuffer, "Ch 2. Ref ", gw);
    }

    // The 1 to 10 kHz band average is offset to the reference SPL.
    if (doc.FormSPLCalibrated == 1)
        Module1::OffsetCurveArrayToBandAverage(1000, 10000, set, doc.FormRefAverageSPL);

    doc.GraphShown = Zyl::LinearView;
    Module1::ClearCurveRecords(doc.ShownCurves, ShownCurveSet::LastIndex);
    hooks.LoadGraphics();
}

void ClearNonSequential(MeasurementDocument& doc)
{
    const int shown = doc.GraphShown;
    // A shown code without a view entry empties nothing and leaves both done flags as they are.
    if (!Zyl::FindView(shown))
        return;

    // Every other view's whole curve set.
    for (const Zyl::ViewInfo& view : Zyl::kMeasurementViews) {
        if (view.code == shown)
            continue;
        const std::span<CurveRecord> set = CurveSetOfView(doc, view.code);
        // The last index comes from the span's own size, so each set is emptied to its end
        // whatever its length.
        Module1::ClearCurveRecords(set, static_cast<int>(set.size()) - 1);
    }
    // Only the other waterfall's flag follows its emptied set; with a flat
    // view shown both flags stay as they are.
    switch (Zyl::WaterfallOf(shown)) {
    case Zyl::ViewWaterfall::LowFrequency:
        doc.TDCSDDone = 0;
        break;
    case Zyl::ViewWaterfall::HighFrequency:
        doc.TDLFDone = 0;
        break;
    case Zyl::ViewWaterfall::None:
        break;
    }
}

void SetLowConfiguration(MeasurementConfig& c)
{
    // Unlike the defaults, the psychoacoustic, aperture and average fields
    // keep their values.
    Module1::SetSharedAnalysisDefaults(c);
    c.LogGateTime = 100;
    c.PhaseGateTime = 50.0f;
}

std::int32_t CheckSequentialGateTime(float t)
{
    // The limit itself is accepted: 700.0 returns 0, while 700.1 shows kGateLimit and returns 1.
    return t > 700.0f ? refuse(kGateLimit) : 0;
}

std::int32_t CheckSequentialTDGateTime(float t)
{
    return t > 700.0f ? refuse(kSequentialSpanLimit) : 0;
}

std::int32_t CheckTDGateTime(const MeasurementDocument& doc, float t)
{
    // A SequentialTrue other than 0 or 1 falls through to accept any time.
    if (doc.SequentialTrue == 1)
        return t > 700.0f ? refuse(kSequentialSpanLimit) : 0;
    if (doc.SequentialTrue == 0)
        return t > 3000.0f ? refuse(kSpanLimit) : 0;
    return 0;
}

// The parameter is ignored; every value returns 0 without a message.
std::int32_t CheckGateTime(float)
{
    return 0;
}

} // namespace Analysis
