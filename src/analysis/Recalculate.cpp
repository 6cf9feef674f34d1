/*
 * Recomputes each measurement view's curve set from the document's stored samples with the
 * signal-processing library. Each Recalculate function holds the library workspace for the call,
 * marks the document unsaved, clears its curve set and the work arrays, and derives rates from the
 * sample frequency and down-sample factor. It runs the library once per curve through the work
 * arrays and CurveBuffer, then applies microphone calibration, subtracts the reference channel,
 * normalises to 100 and offsets to the SPL reference as the configuration asks. Recalculate
 * dispatches by kind. Alongside are the gate and setting holders, the FFT order rules, and the
 * sample edits (polarity reversal, alignment) that panels run before recomputing.
 */
#include "analysis/Recalculate.h"

#include "analysis/AnalysisShared.h"

#include "analysis/Sequential.h"
#include "analysis/WorkArrays.h"
#include "document/Axes.h"
#include "document/MeasurementConfig.h"
#include "document/CurveSets.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "document/TestSignalKinds.h"
#include "platform/dovrin/Dovrin.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace Analysis {

// Shown by RecalculateRT when the start time is not below the finish time; the computation still
// runs afterwards.
const char* const RTStartAfterFinishMessage =
    "Reverberation time calculation start time must be less than the finish time.";

namespace {

constexpr int kLastSample = MeasurementDocument::SampleCount - 1; // 262144
// Points of a linear-axis curve (linear, low-frequency, decay, phase, impulse, energy-time).
constexpr int kPoints = 1000;
// Points of a fractional-octave or psycho-acoustic curve.
constexpr int kLogPoints = 500;
constexpr int kMostSlices = 8; // curves 1..8 of the low-frequency and decay sets

// Rates derived once per recalculation. rate is the down-sampled rate, p48 is the 48 ms start
// sample at that rate and f48 is the same at the full rate. For example, fs 48000 with factor 4
// gives rate 12000, p48 576 and f48 2304; with factor 1, p48 and f48 are both 2304.
struct Rates {
    int fs = 0;
    int dsf = 1;
    int rate = 0; // round(Fs / DSF)
    int p48 = 0;  // round(Fs 0.048 / DSF)
    int f48 = 0;  // round(Fs 0.048)
    int g = 1;    // gate multiplier of an averaged window
};

Rates ratesOf(const MeasurementDocument& doc)
{
    Rates r;
    r.fs = doc.FormSampleFrequency;
    // A factor below 1 cannot come from a file the reader accepts; taking it
    // as 1 keeps every quotient below finite.
    r.dsf = doc.FormDownSampleFactor >= 1 ? doc.FormDownSampleFactor : 1;
    r.rate = Zyl::RoundHalfEven(static_cast<double>(r.fs) / r.dsf);
    r.p48 = Zyl::RoundHalfEven(r.fs * 0.048 / r.dsf);
    r.f48 = Zyl::RoundHalfEven(r.fs * 0.048);
    // An averaged window (FileAverage 1) doubles the gate handed to the library; elsewhere the
    // gate passes as stored.
    r.g = doc.FormConfig.FileAverage == 1 ? 2 : 1;
    return r;
}

// A gate from a file, doubled in an averaged window, is cut to the stored
// samples.
float libraryGate(double gateMs, int startSample, int rateHz)
{
    return LibraryGate(gateMs, startSample, rateHz, kLastSample);
}

// The spacing is a held one: eight slices of 160 ms at 48 kHz lie within
// 62000 samples.
int sliceStart(int pre, float spacingMs, int slice, int rateHz)
{
    // Slice k starts k times the spacing after `pre`. For example, pre 2304, spacing 80 ms, slice
    // 2 at 48000 Hz gives 2304 + 7680 = 9984.
    return pre + Zyl::RoundHalfEven(static_cast<double>(slice) * spacingMs * rateHz / 1000.0);
}

int calibrationCount(const MeasurementDocument& doc)
{
    return CalibrationCount(doc.FormMicCalibration);
}

bool micCalibrated(const MeasurementDocument& doc)
{
    // Calibration applies only when the flag is exactly 1; any other stored value counts as
    // uncalibrated.
    return doc.FormConfig.MicCalibrated == 1;
}

void amplitudeCalibration(WorkArrays& w, const MeasurementDocument& doc, int n)
{
    if (!micCalibrated(doc))
        return;
    const MicCalibrationTable& cal = doc.FormMicCalibration;
    Dovrin::AmplitudeCalibration(w.WorkX.data(), w.WorkY.data(), n, cal.Frequency.data(), cal.Magnitude.data(),
                                 calibrationCount(doc));
}

void phaseCalibration(WorkArrays& w, const MeasurementDocument& doc, int gateMs)
{
    if (!micCalibrated(doc))
        return;
    const MicCalibrationTable& cal = doc.FormMicCalibration;
    Dovrin::PhaseCalibration(w.WorkX.data(), w.WorkY.data(), kPoints, cal.Frequency.data(), cal.Phase.data(),
                             calibrationCount(doc), gateMs);
}

// w.CurveBuffer from points 0..n-1 of two work arrays.
void bufferFrom(WorkArrays& w, const std::vector<float>& x, const std::vector<float>& y, int n, float gateMs)
{
    w.CurveBuffer.PointCount = n;
    w.CurveBuffer.GateTime = gateMs;
    std::copy_n(x.begin(), n, w.CurveBuffer.X.begin());
    std::copy_n(y.begin(), n, w.CurveBuffer.Level.begin());
}

void emptyShownCurves(MeasurementDocument& doc)
{
    // Clearing the shown set makes the view draw from the newly computed set.
    Module1::ClearCurveRecords(doc.ShownCurves, ShownCurveSet::LastIndex);
}

void offsetToBand(std::span<CurveRecord> set, int lowHz, int highHz, float target)
{
    Module1::OffsetCurveArrayToBandAverage(lowHz, highHz, set, target);
}

// BlankCurveArrayAboveLimit shortens every curve but leaves the header's
// point count at the unblanked length, so the SPL band average (which reads
// curve 1 over the header's count) would take in the point just past the
// shortened curve, left unnormalised at its raw level. The header describes
// the curve added last; after blanking it takes that curve's count again.
void blankAboveLimit(std::span<CurveRecord> set, int fs, int dsf)
{
    Module1::BlankCurveArrayAboveLimit(set, fs, dsf);
    // For example, with CurveCount 3 the header takes curve 3's count. A count of 0, or one past
    // the set, leaves the header as it is.
    const int count = set[0].CurveCount;
    if (count >= 1 && count < static_cast<int>(set.size()))
        set[0].PointCount = set[static_cast<std::size_t>(count)].PointCount;
}

void clearReferenceWork(WorkArrays& w)
{
    // Zeroed references subtract nothing from the level differences that follow; 1001 entries also
    // cover the 500-point log curves.
    std::fill_n(w.WorkX2.begin(), 1001, 0.0f);
    std::fill_n(w.WorkY2.begin(), 1001, 0.0f);
}

// Order from a sample count on the power-of-two steps from 1024 on, starting
// at `lowest` (the steps below it are not taken).
std::int32_t orderFromCount(double count, std::int32_t lowest)
{
    // For example, a count of 5000 with lowest 10 passes 1024, 2048 and 4096, giving 13. A count
    // above 131072 gives 18, the highest result.
    std::int32_t order = lowest;
    for (std::int32_t o = 10; o < 18; ++o) {
        if (count > std::ldexp(1.0, o))
            order = std::max(order, o + 1);
    }
    return order;
}

void copyToReferenceWork(WorkArrays& w)
{
    // The second pair of work arrays holds the reference response for
    // SubtractReferenceFromCurveArray.
    std::copy_n(w.WorkX.begin(), kPoints, w.WorkX2.begin());
    std::copy_n(w.WorkY.begin(), kPoints, w.WorkY2.begin());
}

} // namespace

void AddComputedCurve(std::span<CurveRecord> set, CurveBufferRecord& buffer, const std::string& title,
                      const std::string& gateWindow)
{
    // Normalising a set with one infinite level would turn every curve of it
    // into NaN, so whatever the library returned, a curve holds finite
    // numbers only.
    const int n = std::clamp(buffer.PointCount, 0, CurvePointCapacity);
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(buffer.Level[i]))
            buffer.Level[i] = kFloorDb;
        if (!std::isfinite(buffer.X[i]))
            buffer.X[i] = 0.0f;
    }
    Module1::AddCurve(set, buffer, title, gateWindow);
}

void AddComputedCurve(std::span<CurveRecord> set, const std::string& title, const std::string& gateWindow)
{
    // Same as above on Module1's shared CurveBuffer rather than a work set's buffer.
    AddComputedCurve(set, Module1::CurveBuffer, title, gateWindow);
}

std::string GateWindowName(std::int32_t gateType)
{
    return GateTypeName(gateType);
}

std::string SliceTitle(float sliceMs)
{
    // Slice titles read t=<time> ms., with the time from the slice index times the held spacing.
    return "t=" + Zyl::NumberText(sliceMs) + " ms.";
}

std::int32_t LinearOrder(float linearGateMs)
{
    // The bounds are exclusive: 60 ms gives 12 and 30 ms gives 11.
    if (linearGateMs > 60.0f)
        return 13;
    if (linearGateMs > 30.0f)
        return 12;
    return 11;
}

std::int32_t LowFrequencyOrder(float lowFreqGateMs, std::int32_t fs, std::int32_t dsf)
{
    const int factor = dsf >= 1 ? dsf : 1;
    // n is the gate times 2.5 in down-sampled samples. For example, 500 ms at 48000 Hz with factor
    // 4 gives 15000, hence order 14. At factor 1 the order is never below 15.
    const double n = Zyl::RoundHalfEven(lowFreqGateMs * static_cast<double>(fs) * 2.5 / (factor * 1000.0));
    return orderFromCount(n, factor == 1 ? 15 : 10);
}

std::int32_t PhaseOrder(float linearGateMs, float phaseGateMs, std::int32_t fs, std::int32_t dsf)
{
    // At the full rate the phase view takes the linear view's order, so with equal gates both
    // views share one frequency grid.
    if (dsf <= 1)
        return LinearOrder(linearGateMs);
    // For example, a 20 ms phase gate at 48000 Hz with factor 4 gives 600 samples, below 1024,
    // hence order 10.
    const float m = static_cast<float>(phaseGateMs * static_cast<double>(fs) * 2.5 / (dsf * 1000.0));
    return orderFromCount(m, 10);
}

std::int32_t LogOrder(float lowFreqGateMs, std::int32_t fs, std::int32_t dsf)
{
    const int factor = dsf >= 1 ? dsf : 1;
    // The order follows the low-frequency gate, not the log gate. For example, 200 ms at 48000 Hz
    // with factor 1 gives 19200, hence 17.
    const float m = static_cast<float>(lowFreqGateMs * static_cast<double>(fs) * 2.0 / (factor * 1000.0));
    if (factor == 1) {
        if (m > 32768.0f)
            return 18;
        if (m > 16384.0f)
            return 17;
        return 16;
    }
    return orderFromCount(m, 10);
}

float FractionLowerLimit(float fraction, std::int32_t logGateMs)
{
    // A gate of 0 from a file gives +inf: every point is then below the
    // limit and reads -700, which is what such a gate can resolve.
    return static_cast<float>(1000.0 / ((std::pow(2.0, static_cast<double>(fraction)) - 1.0) * logGateMs));
}

// ---------------------------------------------------------------------------

void RecalculateImpulse(MeasurementDocument& doc, WorkArrays& w, const AnalysisHooks& hooks)
{
    // The workspace stays held until return, including the early returns of the averaged branch.
    const Dovrin::Workspace::Use library(w.Library);
    BusyPointer busy(hooks.busyPointer);
    auto& set = doc.ImpulseCurves;
    Module1::ClearCurveRecords(set, ImpulseCurveSet::LastIndex);
    // 0 marks the document unsaved as soon as its impulse set is cleared.
    doc.saved = 0;

    const MeasurementConfig& c = doc.FormConfig;
    const Rates r = ratesOf(doc);
    const std::string gw = GateWindowName(c.ImpulseGateType);
    // A rate of 0 or less would divide by zero in the time axis, so 1 is used there.
    const double fs = r.fs > 0 ? r.fs : 1;

    // The time axis starts 2 ms before the window at the full rate and 50 ms before it
    // down-sampled, matching the lead given to the display gate.
    const double leadMs = r.dsf == 1 ? 2.0 : 50.0;
    auto fillX = [&] {
        for (int i = 0; i < kPoints; ++i)
            w.CurveBuffer.X[i] = static_cast<float>(i * static_cast<double>(r.dsf) * 1000.0 / fs - leadMs);
    };
    // Raw samples as levels; 0.00333 maps the acquisition's peak of 30000 to
    // 99.9. Indices past the stored samples read 0.
    auto rawCurve = [&](const std::vector<std::int16_t>& s, double start, const char* title) {
        for (int j = 0; j < kPoints; ++j) {
            const int k = Zyl::RoundHalfEven(start + j);
            const double v = (k >= 0 && k <= kLastSample) ? s[k] : 0;
            w.CurveBuffer.Level[j] = static_cast<float>(v * 0.00333);
        }
        fillX();
        AddComputedCurve(set, w.CurveBuffer, title, gw);
    };

    w.Clear();
    Dovrin::GetDisplayGate(c.ImpulseGateType, c.ImpulseGateTime, r.rate, w.WorkY.data(), 999,
                           static_cast<float>(leadMs));
    w.CurveBuffer.PointCount = kPoints;
    w.CurveBuffer.GateTime = c.ImpulseGateTime;
    std::copy_n(w.WorkY.begin(), kPoints, w.CurveBuffer.Level.begin());
    fillX();
    // The gate shape is always the set's first curve, before any impulse.
    AddComputedCurve(set, w.CurveBuffer, "GateCurve", gw);

    if (r.dsf == 1) {
        // The raw curves start 48 ms into the samples; with the 2 ms lead that sample is drawn at
        // -2 ms.
        const double start = r.fs * 0.048 / r.dsf;
        auto compensated = [&] {
            // The compensated impulse is written straight into CurveBuffer's levels from the first
            // 32000 samples of both channels.
            Dovrin::TimeDomainCompensation(doc.SystemSamples.data(), doc.ReferenceSamples.data(), 32000,
                                           w.CurveBuffer.Level.data(), kPoints, 100.0f, r.fs, 0.002f);
        };
        // A single measurement adds raw channel curves by source. A sound-card capture gives the
        // reference (two channels only) and System + SoundCard. A CD source gives System. Two
        // channels add the compensated System curve.
        if (c.FileAverage == 0) {
            if (c.TwoChannel == 1 && c.FromCD == 0)
                rawCurve(doc.ReferenceSamples, start, "SoundCard");
            if (c.FromCD == 0)
                rawCurve(doc.SystemSamples, start, "System + SoundCard");
            if (c.FromCD == 1)
                rawCurve(doc.SystemSamples, start, "System");
            if (c.TwoChannel == 1) {
                compensated();
                fillX();
                AddComputedCurve(set, w.CurveBuffer, "System", gw);
            }
        } else {
            // An averaged window shows only the compensated System curve. A library failure leaves
            // just the gate curve and returns before the view is switched.
            try {
                compensated();
            } catch (...) {
                Zyl::ShowNotice(QStringLiteral("error 8732. Repeat Measurement"));
                return;
            }
            // A failure here gives its own notice and still returns, so the view switch may not
            // happen.
            try {
                fillX();
                AddComputedCurve(set, w.CurveBuffer, "System", gw);
                doc.GraphShown = Zyl::ImpulseView;
                emptyShownCurves(doc);
            } catch (...) {
                Zyl::ShowNotice(QStringLiteral("error 8733"));
            }
            return;
        }
    } else {
        // Down-sampled data is drawn from sample 0; the reference curve appears only for a single
        // two-channel measurement.
        if (c.FileAverage == 0 && c.TwoChannel == 1)
            rawCurve(doc.ReferenceSamples, 0.0, "Sound Card - Low Frequency Impulse");
        rawCurve(doc.SystemSamples, 0.0, "System - Low Frequency Impulse");
    }

    doc.GraphShown = Zyl::ImpulseView;
    emptyShownCurves(doc);
}

void RecalculateLinearFrequency(MeasurementDocument& doc, WorkArrays& w)
{
    const Dovrin::Workspace::Use library(w.Library);
    doc.saved = 0;
    w.Clear();
    auto& set = doc.LinearCurves;
    Module1::ClearCurveRecords(set, LinearCurveSet::LastIndex);

    const MeasurementConfig& c = doc.FormConfig;
    const Rates r = ratesOf(doc);
    const std::string gw = GateWindowName(c.LinearGateType);
    const std::int32_t order = LinearOrder(c.LinearGateTime);
    // For example, a 10 ms gate in an averaged window is handed on as 20 ms. At 48000 Hz it is cut
    // only above (262144 - 2304) * 1000 / 48000 - 2, about 5411 ms.
    const float gate = libraryGate(static_cast<double>(c.LinearGateTime) * r.g, r.f48, r.fs);

    auto analyse = [&](const std::vector<std::int16_t>& samples) {
        Dovrin::CalcLFResponse(samples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, gate, c.LinearGateType, r.f48,
                               r.fs, 0, order, 0.0f, 0);
    };
    auto systemCurve = [&](const char* title) {
        analyse(doc.SystemSamples);
        Dovrin::RemoveLowFrequency(w.WorkX.data(), w.WorkY.data(), c.LinearGateTime, kPoints);
        amplitudeCalibration(w, doc, kPoints);
        bufferFrom(w, w.WorkX, w.WorkY, kPoints, c.LinearGateTime);
        AddComputedCurve(set, w.CurveBuffer, title, gw);
    };

    // One channel gives a single curve, titled by source and normalised to 100.
    if (c.TwoChannel != 1) {
        systemCurve(c.FromCD == 1 ? "System" : "System + Sound Card");
        Module1::NormaliseCurveArray(set, 100.0f);
    } else {
        systemCurve("System");
        std::fill_n(w.WorkX2.begin(), kPoints, 0.0f);
        std::fill_n(w.WorkY2.begin(), kPoints, 0.0f);
        // The reference is analysed into WorkX/WorkY after the system curve was stored, copied to
        // the second pair and subtracted from every curve of the set.
        analyse(doc.ReferenceSamples);
        bufferFrom(w, w.WorkX, w.WorkY, kPoints, c.LinearGateTime);
        copyToReferenceWork(w);
        Module1::SubtractReferenceFromCurveArray(set, w.WorkX2, w.WorkY2, kPoints, c.LinearGateTime);
        Module1::NormaliseCurveArray(set, 100.0f);
        // The reference curve is normalised on its own and added only for a single measurement,
        // never for an averaged one.
        Module1::NormaliseCurveBuffer(w.CurveBuffer, 100.0f);
        if (c.FileAverage == 0)
            AddComputedCurve(set, w.CurveBuffer, "Ch 2. Ref ", gw);
    }

    // The SPL offset uses the 1000..10000 Hz band at the full rate and 100..150 Hz down-sampled.
    if (doc.FormSPLCalibrated == 1) {
        if (r.dsf == 1)
            offsetToBand(set, 1000, 10000, doc.FormRefAverageSPL);
        else
            offsetToBand(set, 100, 150, doc.FormRefLowAverageSPL);
    }
    doc.GraphShown = Zyl::LinearView;
}

void RecalculateLF(MeasurementDocument& doc, WorkArrays& w)
{
    const Dovrin::Workspace::Use library(w.Library);
    const MeasurementConfig& c = doc.FormConfig;
    const float spacing = HeldLowFrequencySliceSpacing(c.LowFreqSliceSpacing);
    const int slices = HeldSliceCount(c.LowFreqSliceNum);
    // t is the span the slices need. For example, spacing 80 ms, 8 slices and a 200 ms gate give
    // 560 + 250 + 50 = 860 ms. A rejected span returns before anything is cleared, so the previous
    // set stays.
    const float t = spacing * static_cast<float>(slices - 1) + c.LowFreqGateTime * 1.25f + 50.0f;
    if (CheckGateTime(t) != 0)
        return;

    w.Clear();
    doc.saved = 0;
    auto& set = doc.LFCurves;
    Module1::ClearCurveRecords(set, LFCurveSet::LastIndex);

    const Rates r = ratesOf(doc);
    const std::string gw = GateWindowName(c.LowFreqGateType);
    const std::int32_t order = LowFrequencyOrder(c.LowFreqGateTime, r.fs, r.dsf);
    const double gate = static_cast<double>(c.LowFreqGateTime) * r.g;

    for (int k = 0; k < slices; ++k) {
        // Each slice starts k spacings after p48 at the down-sampled rate, and its gate is cut to
        // the samples left from there.
        const float g = libraryGate(gate, sliceStart(r.p48, spacing, k, r.rate), r.rate);
        Dovrin::CalcLFResponse(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, g, c.LowFreqGateType,
                               r.p48, r.rate, 0, order, spacing, k);
        amplitudeCalibration(w, doc, kPoints);
        bufferFrom(w, w.WorkX, w.WorkY, kPoints, c.LowFreqGateTime);
        AddComputedCurve(set, w.CurveBuffer, SliceTitle(spacing * static_cast<float>(k)), gw);
    }

    if (c.TwoChannel == 1) {
        // The reference is taken only at the first slice position and subtracted from every slice.
        Dovrin::CalcLFResponse(doc.ReferenceSamples.data(), w.WorkX2.data(), w.WorkY2.data(), kPoints,
                               libraryGate(gate, r.p48, r.rate), c.LowFreqGateType, r.p48, r.rate, 0, order, spacing,
                               0);
        Module1::SubtractReferenceFromCurveArray(set, w.WorkX2, w.WorkY2, kPoints, c.LowFreqGateTime);
    }

    blankAboveLimit(set, r.fs, r.dsf);
    Module1::NormaliseCurveArray(set, 100.0f);

    if (doc.FormSPLCalibrated == 1) {
        // Down-sampled data is always offset. At the full rate the offset is applied only when the
        // test signal distribution has a low-band correction, and that correction is added to the
        // reference SPL.
        if (r.dsf > 1)
            offsetToBand(set, 100, 150, doc.FormRefLowAverageSPL);
        else if (const std::optional<float> dB = Zyl::LowBandCorrectionDb(c.TestSignalDistribution))
            offsetToBand(set, 100, 150, doc.FormRefLowAverageSPL + *dB);
    }
    doc.GraphShown = Zyl::LowFrequencyView;
    emptyShownCurves(doc);
}

void RecalculateCSD(MeasurementDocument& doc, WorkArrays& w)
{
    const Dovrin::Workspace::Use library(w.Library);
    w.Clear();
    doc.saved = 0;
    auto& set = doc.CSDCurves;
    Module1::ClearCurveRecords(set, CSDCurveSet::LastIndex);

    const MeasurementConfig& c = doc.FormConfig;
    const Rates r = ratesOf(doc);
    const std::string gw = GateWindowName(c.CSDGateType);
    // The decay slices always use order 11, whatever the gate.
    constexpr std::int32_t order = 11;
    const int slices = HeldSliceCount(c.CSDNumSlices);
    const float spacing = HeldDecaySliceSpacing(c.CSDSliceSpacing);

    for (int k = 0; k < slices; ++k) {
        if (k == 0) {
            // Slice 0 is gated like the linear view, with the averaged doubling and low-frequency
            // removal. Later slices hand the gate on without the doubling and skip the removal.
            Dovrin::CalcLFResponse(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints,
                                   libraryGate(static_cast<double>(c.CSDGateTime) * r.g, r.f48, r.fs), c.CSDGateType,
                                   r.f48, r.fs, 0, order, 0.0f, 0);
            Dovrin::RemoveLowFrequency(w.WorkX.data(), w.WorkY.data(), c.CSDGateTime, kPoints);
        } else {
            const float g = libraryGate(c.CSDGateTime, sliceStart(r.f48, spacing, k, r.fs), r.fs);
            Dovrin::CalcLFResponse(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, g, c.CSDGateType,
                                   r.f48, r.fs, 0, order, spacing, k);
        }
        amplitudeCalibration(w, doc, kPoints);
        bufferFrom(w, w.WorkX, w.WorkY, kPoints, c.CSDGateTime);
        AddComputedCurve(set, w.CurveBuffer, SliceTitle(spacing * static_cast<float>(k)), gw);
    }

    if (c.TwoChannel == 1) {
        // The reference is analysed into the first work pair and copied to the second pair for
        // subtraction.
        Dovrin::CalcLFResponse(doc.ReferenceSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints,
                               libraryGate(static_cast<double>(c.CSDGateTime) * r.g, r.f48, r.fs), c.CSDGateType, r.f48,
                               r.fs, 0, order, 0.0f, 0);
        copyToReferenceWork(w);
        Module1::SubtractReferenceFromCurveArray(set, w.WorkX2, w.WorkY2, kPoints, c.CSDGateTime);
    }

    Module1::NormaliseCurveArray(set, 100.0f);
    // Only the full-rate band 1000..10000 Hz is used for the SPL offset here.
    if (doc.FormSPLCalibrated == 1)
        offsetToBand(set, 1000, 10000, doc.FormRefAverageSPL);
    doc.GraphShown = Zyl::CumulativeDecayView;
    emptyShownCurves(doc);
}

void RecalculatePhase(MeasurementDocument& doc, WorkArrays& w)
{
    const Dovrin::Workspace::Use library(w.Library);
    doc.saved = 0;
    const MeasurementConfig& c = doc.FormConfig;
    const Rates r = ratesOf(doc);
    const std::int32_t order = PhaseOrder(c.LinearGateTime, c.PhaseGateTime, r.fs, r.dsf);

    w.Clear();
    auto& set = doc.PhaseCurves;
    Module1::ClearCurveRecords(set, PhaseCurveSet::LastIndex);
    // The reference work pair is preset to 1 and 0 before any library call.
    std::fill_n(w.WorkX2.begin(), kPoints, 1.0f);
    std::fill_n(w.WorkY2.begin(), kPoints, 0.0f);

    const std::string gw = GateWindowName(c.PhaseGateType);
    const float gate = libraryGate(static_cast<double>(c.PhaseGateTime) * r.g, r.p48, r.rate);
    // The calibration gate is in whole ms. For example, 5.5 ms in an averaged window gives 11, and
    // 2.5 ms in a single one rounds half to even to 2.
    const int calGate = Zyl::RoundHalfEven(static_cast<double>(r.g) * c.PhaseGateTime);

    // Two channels add Phase Response first, from both channels' real and imaginary spectra
    // combined by the library.
    if (c.TwoChannel == 1) {
        Dovrin::CalcRealImagFreq(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, gate,
                                 c.PhaseGateType, r.p48, r.rate, 0, order);
        Dovrin::CalcRealImagFreq(doc.ReferenceSamples.data(), w.WorkX2.data(), w.WorkY2.data(), kPoints, gate,
                                 c.PhaseGateType, r.p48, r.rate, 0, order);
        Dovrin::Phase(w.WorkX.data(), w.WorkY.data(), w.WorkX2.data(), w.WorkY2.data(), kPoints, gate, r.rate, order,
                      c.TwoChannel);
        phaseCalibration(w, doc, calGate);
        bufferFrom(w, w.WorkX, w.WorkY, kPoints, c.PhaseGateTime);
        AddComputedCurve(set, w.CurveBuffer, "Phase Response", gw);
    }

    // Minimum Phase is always added. It is curve 1 for one channel and curve 2 for two, so curve 1
    // is what the calibration writers read in each case.
    Dovrin::MinimumPhase(doc.SystemSamples.data(), doc.ReferenceSamples.data(), w.WorkX.data(), w.WorkY.data(), order,
                         r.rate, kPoints, c.PhaseGateType, gate);
    phaseCalibration(w, doc, calGate);
    bufferFrom(w, w.WorkX, w.WorkY, kPoints, c.PhaseGateTime);
    AddComputedCurve(set, w.CurveBuffer, "Minimum Phase", gw);

    blankAboveLimit(set, r.fs, r.dsf);
    // The shown set is emptied, but GraphShown is left as it was.
    emptyShownCurves(doc);
}

// Order of computation and of the curves in the log set; each entry is read only when its
// configuration flag is 1.
const OctaveFraction kOctaveFractions[kOctaveFractionCount] = {
    {&MeasurementConfig::OneHalf, 0.5f, "1/2 Oct SPL", "1/2"},
    {&MeasurementConfig::OneThird, static_cast<float>(1.0 / 3.0), "1/3 Oct SPL", "1/3"},
    {&MeasurementConfig::OneForth, 0.25f, "1/4 Oct SPL", "1/4"},
    {&MeasurementConfig::OneSixth, 0.1666666f, "1/6 Oct SPL", "1/6"},
    {&MeasurementConfig::OneEight, 0.125f, "1/8 Oct SPL", "1/8"},
    {&MeasurementConfig::OneTenth, 0.1f, "1/10 Oct SPL", "1/10"},
    {&MeasurementConfig::OneTwelfth, static_cast<float>(1.0 / 12.0), "1/12 Oct SPL", "1/12"},
};

float LibraryGate(double gateMs, int startSample, int rateHz, int lastSample)
{
    // The negative and non-finite cases are checked before the rate, so they give 0 even when the
    // rate is 0.
    if (!std::isfinite(gateMs) || gateMs < 0.0)
        return 0.0f;
    if (rateHz <= 0)
        return static_cast<float>(gateMs);
    const double samplesLeft = static_cast<double>(lastSample) - startSample;
    // The 2 ms kept back is the window's start before the peak. A start at or beyond lastSample
    // gives a longest gate of 0.
    const double longest = std::max(0.0, samplesLeft * 1000.0 / rateHz - 2.0);
    return static_cast<float>(std::min(gateMs, longest));
}

namespace {

float heldSpacing(float storedMs, float lowestMs, float highestMs, float defaultMs)
{
    // For example, a stored low-frequency spacing of 200 ms gives 160, and a NaN gives 80.
    return std::isfinite(storedMs) ? std::clamp(storedMs, lowestMs, highestMs) : defaultMs;
}

} // namespace

float HeldDecaySliceSpacing(float storedMs)
{
    return heldSpacing(storedMs, 0.25f, 3.0f, 1.0f);
}

float HeldLowFrequencySliceSpacing(float storedMs)
{
    return heldSpacing(storedMs, 10.0f, 160.0f, 80.0f);
}

std::int32_t HeldSliceCount(std::int32_t stored)
{
    // For example, -3 gives 0 and 12 gives 8.
    return std::clamp<std::int32_t>(stored, 0, kMostSlices);
}

void FlattenSilentReference(std::vector<float>& y, int n)
{
    // !(v > floor + 1) also counts NaN as silent, so a reference of only NaN and levels at or
    // below -299 dB is flattened.
    const bool silent = std::all_of(y.begin(), y.begin() + n, [](float v) { return !(v > kFloorDb + 1.0f); });
    if (silent)
        std::fill_n(y.begin(), n, 0.0f);
}

int CalibrationCount(const MicCalibrationTable& table)
{
    return std::clamp(table.PointCount, 0, MicCalibrationTable::Capacity);
}

void RecalcLog(MeasurementDocument& doc, WorkArrays& w)
{
    const Dovrin::Workspace::Use library(w.Library);
    const MeasurementConfig& c = doc.FormConfig;
    const Rates r = ratesOf(doc);
    const std::int32_t order = LogOrder(c.LowFreqGateTime, r.fs, r.dsf);

    doc.saved = 0;
    auto& set = doc.LogCurves;
    Module1::ClearCurveRecords(set, LogCurveSet::LastIndex);
    w.Clear();

    const std::string gw = GateWindowName(c.LogGateType);
    // Each computed curve writes its title into the fractional-octave view record, so the last one
    // added decides it.
    ViewRecord& view = doc.ViewRecords[Zyl::FractionalOctaveRecord];

    if (c.PsycOnOff == 1) {
        // Averaged files skip the psycho-acoustic curve with a notice; the fractional curves are
        // still computed.
        if (c.FileAverage == 1) {
            Zyl::ShowNotice(QStringLiteral("PsychoAcoustic Response cannot be found from averaged files."));
        } else {
            // The peak sample is 50 ms in at the down-sampled rate, and the upper frequency is
            // 20000 Hz at the full rate or 400 Hz down-sampled.
            const int peak = Zyl::RoundHalfEven(r.fs * 0.05 / r.dsf);
            const int top = r.dsf == 1 ? 20000 : 400;
            const float shelfMs = static_cast<float>(c.ShelfTime);
            Dovrin::GetPhsycologicalResponse(doc.SystemSamples.data(), c.PsycLFResolution, c.PsycGateTime, shelfMs,
                                             c.ShelfLevel, peak, kLogPoints, w.WorkX.data(), w.WorkY.data(), r.rate,
                                             top);
            clearReferenceWork(w);
            // A CD source has no reference here, so the zeroed second pair subtracts nothing.
            if (c.FromCD == 0) {
                Dovrin::GetPhsycologicalResponse(doc.ReferenceSamples.data(), c.PsycLFResolution, c.PsycGateTime,
                                                 shelfMs, c.ShelfLevel, peak, kLogPoints, w.WorkX2.data(),
                                                 w.WorkY2.data(), r.rate, top);
                FlattenSilentReference(w.WorkY2, kLogPoints);
            }
            // Calibration is applied to the system response only, before the reference is
            // subtracted.
            amplitudeCalibration(w, doc, kLogPoints);
            w.CurveBuffer.PointCount = kLogPoints;
            w.CurveBuffer.GateTime = c.PsycGateTime;
            for (int i = 0; i < kLogPoints; ++i) {
                w.CurveBuffer.X[i] = w.WorkX[i];
                w.CurveBuffer.Level[i] = w.WorkY[i] - w.WorkY2[i];
            }
            view.Title = "Psycho - Acoustic Response";
            AddComputedCurve(set, w.CurveBuffer, "PsychoAcoustic", gw);
        }
    }

    const float gate = libraryGate(static_cast<double>(c.LogGateTime) * r.g, r.p48, r.rate);
    for (const OctaveFraction& fr : kOctaveFractions) {
        if (c.*fr.flag != 1)
            continue;
        const float lower = FractionLowerLimit(fr.f, c.LogGateTime);
        // The notice appears only for down-sampled data, and the curve is computed anyway.
        if (lower > 130.0f && r.dsf > 1) {
            Zyl::ShowNotice(QStringLiteral("The gate time is too low for %1 octave measurements below upper "
                                           "frequency limit of graph")
                                .arg(QLatin1String(fr.name)));
        }
        Dovrin::GetLogResponse(doc.SystemSamples.data(), gate, c.LogGateType, fr.f, r.p48, kLogPoints, w.WorkX.data(),
                               w.WorkY.data(), order, r.rate);
        amplitudeCalibration(w, doc, kLogPoints);
        clearReferenceWork(w);
        // Unlike the psycho-acoustic curve, this one subtracts a reference for two channels or for
        // a CD source.
        if (c.TwoChannel == 1 || c.FromCD == 1) {
            Dovrin::GetLogResponse(doc.ReferenceSamples.data(), gate, c.LogGateType, fr.f, r.p48, kLogPoints,
                                   w.WorkX2.data(), w.WorkY2.data(), order, r.rate);
            FlattenSilentReference(w.WorkY2, kLogPoints);
        }
        w.CurveBuffer.PointCount = kLogPoints;
        w.CurveBuffer.GateTime = static_cast<float>(c.LogGateTime);
        for (int i = 0; i < kLogPoints; ++i) {
            // Frequencies are moved up by 1 before the lower limit test and before they are
            // stored.
            const float x = w.WorkX[i] + 1.0f;
            w.CurveBuffer.X[i] = x;
            // Points at or below the fraction's lower limit read -700 instead of a level.
            w.CurveBuffer.Level[i] = lower < x ? w.WorkY[i] - w.WorkY2[i] : -700.0f;
        }
        view.Title = "Fractional Oct Response";
        AddComputedCurve(set, w.CurveBuffer, fr.title, gw);
    }

    blankAboveLimit(set, r.fs, r.dsf);
    Module1::NormaliseCurveArray(set, 100.0f);
    if (doc.FormSPLCalibrated == 1) {
        if (r.dsf == 1)
            offsetToBand(set, 1000, 10000, doc.FormRefAverageSPL);
        else
            offsetToBand(set, 100, 150, doc.FormRefLowAverageSPL);
    }
    doc.GraphShown = Zyl::FractionalOctaveView;
    emptyShownCurves(doc);
}

void RecalculateETC(MeasurementDocument& doc, WorkArrays& w)
{
    const Dovrin::Workspace::Use library(w.Library);
    doc.saved = 0;
    const MeasurementConfig& c = doc.FormConfig;
    const Rates r = ratesOf(doc);
    auto& set = doc.ETCCurves;
    Module1::ClearCurveRecords(set, ETCCurveSet::LastIndex);
    w.Clear();

    using EtcFunction = void (*)(const std::int16_t*, float*, float*, std::int32_t, std::int32_t, std::int32_t);
    auto curve = [&](EtcFunction f, int rateHz, const char* title) {
        f(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), kPoints, rateHz, r.f48);
        bufferFrom(w, w.WorkX, w.WorkY, kPoints, 1.0f);
        AddComputedCurve(set, w.CurveBuffer, title, "N/A");
    };

    // Down-sampled data gives the one 0..200 Hz curve whatever the band flags say. At the full
    // rate each flagged band adds a curve in this fixed order, with Schroeder integration last.
    if (r.dsf > 1) {
        curve(&Dovrin::GetDownSampledETC, r.rate, "0 - 200 Hz ETC");
    } else {
        if (c.ETCFull == 1)
            curve(&Dovrin::GetFullRangeETC, r.fs, "Full Range");
        if (c.ETCTwo == 1)
            curve(&Dovrin::GetETCTwo, r.fs, "500 - 1000 Hz");
        if (c.ETCThree == 1)
            curve(&Dovrin::GetETCThree, r.fs, "1000 - 2000 Hz");
        if (c.ETCFour == 1)
            curve(&Dovrin::GetETCFour, r.fs, "2000 - 4000 Hz");
        if (c.ETCFive == 1)
            curve(&Dovrin::GetETCFive, r.fs, "4000 - 8000 Hz");
        if (c.ETCOne == 1)
            curve(&Dovrin::GetETCOne, r.fs, "Schroeder Integration");
    }

    Module1::NormaliseCurveArray(set, 100.0f);
    doc.GraphShown = Zyl::EnergyTimeView;
    emptyShownCurves(doc);
}

void RecalculateRT(MeasurementDocument& doc, WorkArrays& w)
{
    const Dovrin::Workspace::Use library(w.Library);
    const MeasurementConfig& c = doc.FormConfig;
    // A rejected finish time returns before anything is cleared, so the previous set stays.
    if (CheckGateTime(static_cast<float>(c.RTFinish)) != 0)
        return;

    w.Clear();
    doc.saved = 0;
    auto& set = doc.RTCurves;
    Module1::ClearCurveRecords(set, RTCurveSet::LastIndex);

    const Rates r = ratesOf(doc);
    // Each curve holds 31 band values.
    constexpr std::int32_t bands = 31;
    constexpr std::int32_t reserved = 16;
    const std::int32_t mode = doc.RTControlMode;

    // The rounding applies to the whole set after the curve is added. Clarity and definition keep
    // tenths, and reverberation times are rounded to whole numbers.
    auto finish = [&](const std::string& title, bool tenths) {
        bufferFrom(w, w.WorkX, w.WorkY, bands, 1.0f);
        AddComputedCurve(set, w.CurveBuffer, title, "N/A");
        if (tenths)
            Module1::RoundCurveArrayTenths(set);
        else
            Module1::RoundCurveArray(set);
        doc.GraphShown = Zyl::ReverberationView;
        emptyShownCurves(doc);
    };
    // Times of 0 or above 100 ms can reach here from the panel's rounding
    // and from files; early/late energy is only meaningful inside 1..100 ms,
    // and the title names the time actually used.
    auto boundary = [](std::int32_t ms) { return std::clamp<std::int32_t>(ms, 1, 100); };

    // Modes 3, 4 and 5 take a decay range of 60, 30 and 20 dB. A mode outside 1..5 leaves the set
    // cleared and the view unchanged.
    if (mode >= 3 && mode <= 5) {
        const float range = mode == 3 ? 60.0f : mode == 4 ? 30.0f : 20.0f;
        if (c.RTStart >= c.RTFinish)
            Zyl::ShowNotice(QString::fromLatin1(RTStartAfterFinishMessage));
        Dovrin::ReverberationTime(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), r.fs, r.f48, c.RTStart,
                                  c.RTFinish, bands, reserved, range);
        finish("RT /" + Zyl::NumberText(range) + ": " + Zyl::PlainNumberText(c.RTStart) + " ms to " +
                   Zyl::PlainNumberText(c.RTFinish) + " ms",
               false);
    } else if (mode == 2) {
        // For example, a stored 0 ms is used, and titled, as 1 ms, and 250 ms as 100 ms.
        const std::int32_t t = boundary(doc.DefinitionTime);
        Dovrin::RTDefinition(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), r.fs, r.f48, bands, reserved, t);
        finish("Definition: " + Zyl::NumberText(t) + " ms", true);
    } else if (mode == 1) {
        const std::int32_t t = boundary(doc.ClarityTime);
        Dovrin::RTClarity(doc.SystemSamples.data(), w.WorkX.data(), w.WorkY.data(), r.fs, r.f48, bands, reserved, t);
        finish("Clarity: " + Zyl::NumberText(t) + " ms ", true);
    }
}

void Recalculate(MeasurementDocument& doc, WorkArrays& work, Zyl::Recalculation which)
{
    using Zyl::Recalculation;
    // Each kind runs its own recalculation; a value outside the listed cases does nothing.
    switch (which) {
    case Recalculation::Impulse:
        RecalculateImpulse(doc, work);
        break;
    case Recalculation::Phase:
        RecalculatePhase(doc, work);
        break;
    case Recalculation::CumulativeDecay:
        RecalculateCSD(doc, work);
        break;
    case Recalculation::EnergyTime:
        RecalculateETC(doc, work);
        break;
    case Recalculation::FractionalOctave:
        RecalcLog(doc, work);
        break;
    case Recalculation::Linear:
        RecalculateLinearFrequency(doc, work);
        break;
    case Recalculation::LowFrequency:
        RecalculateLF(doc, work);
        break;
    case Recalculation::Reverberation:
        RecalculateRT(doc, work);
        break;
    }
}

void ReSetRTLimitsAndTitles(MeasurementDocument& doc, const AnalysisHooks& hooks)
{
    struct Limits {
        int lowerY, upperY;
        const char* caption;
        const char* title;
    };
    static const Limits kByMode[] = {
        {-40, 40, "Clarity (dB)", "Clarity"},         {0, 100, "Definition (%)", "Definition"},
        {0, 3000, "RT60 (ms)", "Reverberation Time"}, {0, 1500, "RT30 (ms)", "Reverberation Time"},
        {0, 1000, "RT20 (ms)", "Reverberation Time"},
    };
    const std::int32_t mode = doc.RTControlMode;
    // Modes 1..5 index the table at mode - 1; for example, mode 3 sets 0..3000 with the RT60
    // caption. Other modes leave the view record as it is but still redraw.
    if (mode >= 1 && mode <= 5) {
        const Limits& l = kByMode[mode - 1];
        ViewRecord& v = doc.ViewRecords[Zyl::ReverberationRecord];
        v.LowerX = 20;
        v.UpperX = 20000;
        v.LowerY = l.lowerY;
        v.UpperY = l.upperY;
        v.YCaption = l.caption;
        v.Title = l.title;
    }
    hooks.LoadGraphics();
}

void ReversePhase(MeasurementDocument& doc)
{
    // The global polarity sign is flipped with the samples. Only the system channel is negated,
    // and -32768 stays as it is because its negation does not fit in 16 bits.
    Module1::PolaritySign = -Module1::PolaritySign;
    for (std::int16_t& s : doc.SystemSamples)
        s = s == -32768 ? s : static_cast<std::int16_t>(-s);
}

void AlignImpulse(MeasurementDocument& doc, std::int32_t n)
{
    std::vector<std::int16_t>& s = doc.SystemSamples;
    const std::int64_t count = static_cast<std::int64_t>(s.size());
    // A delay from a file may lie anywhere in its 32 bits: the sum stops
    // at their ends rather than wrapping.
    doc.FormSampleDelay = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(doc.FormSampleDelay) + n,
                                 std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    // A negative shift moves samples earlier by m. The last m samples keep their old values, and a
    // shift at least as long as the data moves nothing.
    if (n < 0) {
        const std::int64_t m = -static_cast<std::int64_t>(n);
        for (std::int64_t i = 0; i + m < count; ++i)
            s[i] = s[i + m];
    } else if (n > 0) {
        // A positive shift moves samples later and zero-fills the first m; one at least as long as
        // the data zeroes every sample.
        const std::int64_t m = std::min<std::int64_t>(n, count);
        std::move_backward(s.begin(), s.end() - m, s.end());
        std::fill_n(s.begin(), m, std::int16_t{0});
    }
    ClearNonSequential(doc);
}

} // namespace Analysis
