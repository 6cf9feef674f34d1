#include "analysis/Waterfall.h"

#include "analysis/Recalculate.h"
#include "analysis/Sequential.h"
#include "analysis/WorkArrays.h"
#include "document/Axes.h"
#include "document/CurveSets.h"
#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"

#include <algorithm>
#include <string>

namespace Analysis {

namespace {

constexpr int kPoints = 1000;
constexpr float kFloorDb = -300.0f;

int downSampleFactor(const MeasurementDocument& doc)
{
    // A factor below 1 cannot come from an accepted file; 1 keeps the
    // quotients finite.
    return doc.FormDownSampleFactor >= 1 ? doc.FormDownSampleFactor : 1;
}

void emptySet(WaterfallCurveSet& set)
{
    // Every element, not just those up to the header's count: the drawing
    // takes any element whose Slot matches its index.
    Module1::ClearCurveRecords(set, WaterfallCurveSet::LastIndex);
}

void calibrate(WorkArrays& w, const MeasurementDocument& doc)
{
    if (doc.FormConfig.MicCalibrated != 1)
        return;
    const MicCalibrationTable& cal = doc.FormMicCalibration;
    Dovrin::AmplitudeCalibration(w.WorkX.data(), w.WorkY.data(), kPoints, cal.Frequency.data(), cal.Magnitude.data(),
                                 std::clamp(cal.PointCount, 0, MicCalibrationTable::Capacity));
}

void addSlice(WorkArrays& w, WaterfallCurveSet& set, float gateMs, float sliceMs, const std::string& gateName)
{
    w.CurveBuffer.PointCount = kPoints;
    w.CurveBuffer.GateTime = gateMs;
    std::copy_n(w.WorkX.begin(), kPoints, w.CurveBuffer.X.begin());
    std::copy_n(w.WorkY.begin(), kPoints, w.CurveBuffer.Level.begin());
    AddComputedCurve(set, w.CurveBuffer, SliceTitle(sliceMs), gateName);
}

// A reference that reads the floor everywhere had no energy in its window
// (the synthetic pulse of a one-channel low-frequency window lies far
// beyond it); taken as flat it subtracts nothing instead of lifting every
// slice by 300 dB.
void flattenSilentReference(WorkArrays& w)
{
    const bool silent =
        std::all_of(w.WorkY2.begin(), w.WorkY2.begin() + kPoints, [](float v) { return !(v > kFloorDb + 1.0f); });
    if (silent)
        std::fill_n(w.WorkY2.begin(), kPoints, 0.0f);
}

} // namespace

bool WaterfallOfView(std::int32_t viewCode, WaterfallKind* kind)
{
    WaterfallKind k = WaterfallKind::LowFrequency;
    switch (Zyl::WaterfallOf(viewCode)) {
    case Zyl::ViewWaterfall::LowFrequency:
        k = WaterfallKind::LowFrequency;
        break;
    case Zyl::ViewWaterfall::HighFrequency:
        k = WaterfallKind::HighFrequency;
        break;
    case Zyl::ViewWaterfall::None:
        return false;
    }
    if (kind)
        *kind = k;
    return true;
}

WaterfallSettings SettingsOf(const MeasurementDocument& doc, WaterfallKind kind)
{
    if (kind == WaterfallKind::LowFrequency)
        return {doc.LFTDGateTime, doc.LFTDGateType, doc.LFTDTimeSpan};
    return {doc.CSDTDGateTime, doc.CSDTDGateType, doc.CSDTDTimeSpan};
}

WaterfallCurveSet& SlicesOf(MeasurementDocument& doc, WaterfallKind kind)
{
    return kind == WaterfallKind::LowFrequency ? doc.LFTDCurves : doc.CSDTDCurves;
}

const WaterfallCurveSet& SlicesOf(const MeasurementDocument& doc, WaterfallKind kind)
{
    return kind == WaterfallKind::LowFrequency ? doc.LFTDCurves : doc.CSDTDCurves;
}

std::int32_t& DoneFlagOf(MeasurementDocument& doc, WaterfallKind kind)
{
    return kind == WaterfallKind::LowFrequency ? doc.TDLFDone : doc.TDCSDDone;
}

bool RecalculateTDLF(MeasurementDocument& doc, WorkArrays& w, float g, std::int32_t t, float s)
{
    const int n = WaterfallSliceCount;
    const float spacing = s / static_cast<float>(n);
    WaterfallCurveSet& set = doc.LFTDCurves;
    // A refusal leaves the set as it was: the slices of the last accepted
    // settings stay on view rather than an empty frame.
    if (CheckTDGateTime(doc, g * 1.25f + 50.0f + s) != 0)
        return false;

    const Dovrin::Workspace::Use library(w.Library);
    emptySet(set);
    w.Clear(1000);
    doc.saved = 0;

    const int fs = doc.FormSampleFrequency;
    const int dsf = downSampleFactor(doc);
    const std::int32_t order = LowFrequencyOrder(g, fs, dsf);
    const std::int32_t rate = Zyl::RoundHalfEven(static_cast<double>(fs) / dsf);
    const std::int32_t pre = Zyl::RoundHalfEven(fs * 0.048 / dsf);
    const std::string gateName = GateWindowName(t);

    for (int i = 0; i < n; ++i) {
        Dovrin::CalcLFResponse(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, g, t, pre, rate, 0,
                               order, spacing, i);
        calibrate(w, doc);
        addSlice(w, set, g, spacing * static_cast<float>(i), gateName);
    }

    if (doc.FormConfig.TwoChannel == 1) {
        Dovrin::CalcLFResponse(doc.ReferenceSamples.data(), w.WorkX2.data(), w.WorkY2.data(), kPoints, g, t, pre, rate,
                               0, order, spacing, 0);
        flattenSilentReference(w);
        Module1::SubtractReferenceFromCurveArray(set, w.WorkX2, w.WorkY2, kPoints, g);
    }

    Module1::BlankCurveArrayAboveLimit(set, fs, dsf);
    // The blanking shortens every slice but leaves the header at the full
    // count, and the SPL band average reads slice 1 over the header's count:
    // the header describes the slice added last, so it takes its count.
    set[0].PointCount = set[static_cast<std::size_t>(n)].PointCount;
    Module1::NormaliseCurveArray(set, 100.0f);

    if (doc.FormSPLCalibrated == 1) {
        if (dsf == 1)
            Module1::OffsetCurveArrayToBandAverage(1000, 10000, set, doc.FormRefAverageSPL);
        else
            Module1::OffsetCurveArrayToBandAverage(100, 150, set, doc.FormRefLowAverageSPL);
    }
    return true;
}

void RecalculateTDCSD(MeasurementDocument& doc, WorkArrays& w, float g, std::int32_t t, float s)
{
    const int n = WaterfallSliceCount;
    const float spacing = s / static_cast<float>(n);
    WaterfallCurveSet& set = doc.CSDTDCurves;

    const Dovrin::Workspace::Use library(w.Library);
    w.Clear(1000);
    doc.saved = 0;
    emptySet(set);

    const int fs = doc.FormSampleFrequency;
    const std::int32_t f48 = Zyl::RoundHalfEven(fs * 0.048);
    constexpr std::int32_t order = 11;
    const std::string gateName = GateWindowName(t);

    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            Dovrin::CalcLFResponse(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, g, t, f48, fs, 0,
                                   order, 0.0f, 0);
            Dovrin::RemoveLowFrequency(w.WorkX.data(), w.WorkY.data(), g, kPoints);
        } else {
            Dovrin::CalcLFResponse(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, g, t, f48, fs, 0,
                                   order, spacing, i);
        }
        calibrate(w, doc);
        addSlice(w, set, g, spacing * static_cast<float>(i), gateName);
    }

    if (doc.FormConfig.TwoChannel == 1) {
        Dovrin::CalcLFResponse(doc.ReferenceSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, g, t, f48, fs, 0,
                               order, 0.0f, 0);
        std::copy_n(w.WorkX.begin(), kPoints, w.WorkX2.begin());
        std::copy_n(w.WorkY.begin(), kPoints, w.WorkY2.begin());
        flattenSilentReference(w);
        Module1::SubtractReferenceFromCurveArray(set, w.WorkX2, w.WorkY2, kPoints, g);
    }

    for (int k = 0; k <= n; ++k) {
        CurveRecord& r = set[static_cast<std::size_t>(k)];
        Dovrin::RemoveLowFrequency(r.X.data(), r.Level.data(), g, kPoints);
    }
    Module1::NormaliseCurveArray(set, 100.0f);
    if (doc.FormSPLCalibrated == 1)
        Module1::OffsetCurveArrayToBandAverage(1000, 10000, set, doc.FormRefAverageSPL);
}

bool RecalculateTDGraphics(MeasurementDocument& doc, WorkArrays& work, WaterfallKind kind)
{
    std::int32_t& done = DoneFlagOf(doc, kind);
    if (done != 0)
        return false;
    const WaterfallSettings s = SettingsOf(doc, kind);
    if (kind == WaterfallKind::LowFrequency)
        RecalculateTDLF(doc, work, s.gateMs, s.gateType, s.spanMs);
    else
        RecalculateTDCSD(doc, work, s.gateMs, s.gateType, s.spanMs);
    done = 1;
    return true;
}

bool RecalculateTDGraphics(MeasurementDocument& doc, std::int32_t viewCode)
{
    WaterfallKind kind;
    return WaterfallOfView(viewCode, &kind) && RecalculateTDGraphics(doc, kind);
}

bool RecalculateLFTDGraphics(MeasurementDocument& doc)
{
    return RecalculateTDGraphics(doc, WaterfallKind::LowFrequency);
}

bool RecalculateCSDTDGraphics(MeasurementDocument& doc)
{
    return RecalculateTDGraphics(doc, WaterfallKind::HighFrequency);
}

bool WaterfallViewCommand(MeasurementDocument& doc, std::int32_t viewCode)
{
    WaterfallKind kind;
    if (!WaterfallOfView(viewCode, &kind))
        return false;
    doc.GraphShown = viewCode;
    const WaterfallCurveSet& set = SlicesOf(doc, kind);
    // Slices under a clear flag belong to data or settings that have
    // changed since; they are recomputed, never shown as current. An empty
    // set under a clear flag waits for the panel's Update instead.
    if (DoneFlagOf(doc, kind) == 0 && set[0].CurveCount != 0)
        RecalculateTDGraphics(doc, kind);
    return set[0].CurveCount == 0;
}

} // namespace Analysis
