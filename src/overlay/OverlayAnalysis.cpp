/*
 * Builds one overlay curve per analysis from a measurement's system and reference impulses. Each
 * public function takes a work set, holds its library workspace for the whole call and derives the
 * sample positions from the input's rates. It then runs the library transforms into the
 * WorkX/WorkY arrays and stages the result in the work set's CurveBuffer before appending it to
 * the given set. The helpers share that staging path: calibration works on WorkX/WorkY, while
 * reference subtraction, normalising and SPL offsets work on CurveBuffer. The steps inside each
 * analysis must keep their order, because every step reads and rewrites the same arrays.
 */
#include "overlay/OverlayAnalysis.h"

#include "analysis/AnalysisShared.h"
#include "analysis/Recalculate.h"
#include "analysis/WorkArrays.h"
#include "document/CurveSets.h"
#include "document/Numbers.h"
#include "document/TestSignalKinds.h"
#include "overlay/OverlayDocument.h"
#include "platform/dovrin/Dovrin.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Overlay {

namespace {

// Points per curve for the impulse, linear, energy-time, low-frequency and phase analyses; the log
// analyses use kLogPoints instead.
constexpr int kPoints = 1000;
constexpr int kLogPoints = 500;
// Index of the last impulse sample, passed as the upper bound of every gate.
constexpr int kLastSample = SampleCount - 1;

// Rates and sample positions worked out once per analysis. Values divided by DSF count samples of
// the down-sampled stream, while f48 counts full-rate samples. Example: fs 48000 and dsf 4 give
// rate 12000, p48 576, f48 2304 and p50 600.
struct Rates {
    int fs = 44100;
    int dsf = 1;
    int rate = 44100; // round(Fs / DSF)
    int p48 = 0;      // round(Fs 0.048 / DSF)
    int f48 = 0;      // round(Fs 0.048)
    int p50 = 0;      // round(Fs 0.05 / DSF)
};

// A non-positive fs falls back to 44100 and a dsf below 1 falls back to 1, so no division is by
// zero. With those defaults, rate is 44100, p48 and f48 are round(2116.8) = 2117, and p50 is 2205.
Rates ratesOf(const AnalysisInput& in)
{
    Rates r;
    r.fs = in.fs > 0 ? in.fs : 44100;
    r.dsf = in.dsf >= 1 ? in.dsf : 1;
    // Ties go to the even integer: fs 44100 with dsf 8 is 5512.5, which gives 5512.
    r.rate = Zyl::RoundHalfEven(static_cast<double>(r.fs) / r.dsf);
    r.p48 = Zyl::RoundHalfEven(r.fs * 0.048 / r.dsf);
    r.f48 = Zyl::RoundHalfEven(r.fs * 0.048);
    r.p50 = Zyl::RoundHalfEven(r.fs * 0.05 / r.dsf);
    return r;
}

// Zeroes the reference arrays so that, when no reference is computed, the later WorkY - WorkY2
// leaves the system level as it is.
void clearReferenceWork(Analysis::WorkArrays& w)
{
    std::fill_n(w.WorkX2.begin(), 1001, 0.0f);
    std::fill_n(w.WorkY2.begin(), 1001, 0.0f);
}

// Both conditions are needed: the flag alone, without a table, would leave the callers with
// nothing to dereference.
bool calibrates(const AnalysisInput& in)
{
    return in.config->MicCalibrated == 1 && in.calibration;
}

void amplitudeCalibration(Analysis::WorkArrays& w, const AnalysisInput& in, int n)
{
    // Works in place on the first n points of WorkX/WorkY, so callers run it before copyPoints
    // stages those points.
    if (!calibrates(in))
        return;
    const MicCalibrationTable& cal = *in.calibration;
    Dovrin::AmplitudeCalibration(w.WorkX.data(), w.WorkY.data(), n, cal.Frequency.data(), cal.Magnitude.data(),
                                 Analysis::CalibrationCount(cal));
}

// Stages n points and the gate time into CurveBuffer, where the reference, normalising and SPL
// steps act on them before append stores the curve.
void copyPoints(Analysis::WorkArrays& w, int n, float gateMs)
{
    w.CurveBuffer.PointCount = n;
    w.CurveBuffer.GateTime = gateMs;
    std::copy_n(w.WorkX.begin(), n, w.CurveBuffer.X.begin());
    std::copy_n(w.WorkY.begin(), n, w.CurveBuffer.Level.begin());
}

// Keeps record i of the set measurement i's: the measurements this set was
// not fed for get empty records under their titles first.
void append(Analysis::WorkArrays& w, const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title,
            const std::string& gateWindow)
{
    const CurveBufferRecord empty{};
    // Example: for measurement 4 and a set whose count is 1, records 2 and 3 are added empty with
    // titles from earlierTitles[2] and [3], and the computed curve becomes record 4. Each AddCurve
    // raises the count, which ends the loop. The second bound stops the padding at the set's last
    // slot.
    while (set[0].CurveCount < in.measurement - 1 && set[0].CurveCount < static_cast<int>(set.size()) - 1) {
        const std::size_t i = static_cast<std::size_t>(set[0].CurveCount + 1);
        // A title missing from earlierTitles leaves the padding record untitled.
        const std::string missing = i < in.earlierTitles.size() ? in.earlierTitles[i].Title : std::string();
        Module1::AddCurve(set, empty, missing, set[0].GateWindow);
    }
    Analysis::AddComputedCurve(set, w.CurveBuffer, title, gateWindow);
}

Analysis::WorkArrays& workOf(const AnalysisInput& in)
{
    // With no work set named, the analysis shares the interface thread's arrays with the
    // measurement windows.
    return in.work ? *in.work : Analysis::InterfaceWork();
}

// Turns a gate time in milliseconds, from a start sample at the given rate, into the gate value
// the library transforms take, bounded by the last sample.
float gateFor(double gateMs, int start, int rate)
{
    return Analysis::LibraryGate(gateMs, start, rate, kLastSample);
}

// Runs only when the input is SPL calibrated. At full rate it offsets to the 1–10 kHz average;
// when down-sampled it offsets to the 100–150 Hz average.
void splShift(Analysis::WorkArrays& w, const AnalysisInput& in, const Rates& r)
{
    if (in.splCalibrated != 1)
        return;
    if (r.dsf == 1)
        Module1::OffsetCurveBufferToBandAverage(1000, 10000, w.CurveBuffer, in.averageSPL);
    else
        Module1::OffsetCurveBufferToBandAverage(100, 150, w.CurveBuffer, in.lowAverageSPL);
}

} // namespace

void OverlayImpulse(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title)
{
    Analysis::WorkArrays& w = workOf(in);
    // Holds the work set's library workspace for this scope, so it is released when the function
    // returns or throws.
    const Dovrin::Workspace::Use library(w.Library);
    const Rates r = ratesOf(in);
    const MeasurementConfig& c = *in.config;
    if (r.dsf == 1) {
        if (c.TwoChannel == 1) {
            // Two channels: the library compensates 32000 samples of each channel into the 1000
            // levels directly.
            Dovrin::TimeDomainCompensation(in.system.data(), in.reference.data(), 32000, w.CurveBuffer.Level.data(),
                                           kPoints, 100.0f, r.fs, 0.002f);
        } else {
            // One channel: the 1000 samples from 48 ms in are taken and scaled by 0.00333.
            for (int i = 0; i < kPoints; ++i)
                w.CurveBuffer.Level[i] = static_cast<float>(in.system[static_cast<std::size_t>(r.f48 + i)] * 0.00333);
        }
        // X is in milliseconds from 2 ms before the 48 ms point: at 44100 Hz it runs from -2 to
        // about 20.65 ms.
        for (int i = 0; i < kPoints; ++i)
            w.CurveBuffer.X[i] = static_cast<float>(i * 1000.0 / r.fs - 2.0);
    } else {
        // Down-sampled stream: the samples from index 0 are used, with X stepping dsf·1000/fs ms
        // from -50. At 48000 Hz with dsf 4, X ends near 33.25 ms.
        for (int i = 0; i < kPoints; ++i) {
            w.CurveBuffer.Level[i] = static_cast<float>(in.system[static_cast<std::size_t>(i)] * 0.00333);
            w.CurveBuffer.X[i] = static_cast<float>(i * static_cast<double>(r.dsf) * 1000.0 / r.fs - 50.0);
        }
    }
    w.CurveBuffer.PointCount = kPoints;
    append(w, in, set, title, "");
}

void OverlayLinearFrequency(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title)
{
    Analysis::WorkArrays& w = workOf(in);
    const Dovrin::Workspace::Use library(w.Library);
    const Rates r = ratesOf(in);
    const MeasurementConfig& c = *in.config;
    // Clears the work arrays before the transform writes into them.
    w.Clear(1000);
    const float gateMs = c.LinearGateTime;
    const std::int32_t order = Analysis::LinearOrder(gateMs);
    const float gate = gateFor(gateMs, r.f48, r.fs);
    // The transform starts at the full-rate 48 ms sample and uses fs, not the down-sampled
    // positions.
    Dovrin::CalcLFResponse(in.system.data(), w.WorkX.data(), w.WorkY.data(), kPoints, gate, c.LinearGateType, r.f48,
                           r.fs, 0, order, 0.0f, 0);
    // The transform above still supplies the frequency axis here. The levels are overwritten with
    // -500, and no calibration, reference or SPL step runs.
    if (r.dsf > 1) {
        w.CurveBuffer.PointCount = kPoints;
        w.CurveBuffer.GateTime = gateMs;
        std::copy_n(w.WorkX.begin(), kPoints, w.CurveBuffer.X.begin());
        std::fill_n(w.CurveBuffer.Level.begin(), kPoints, -500.0f);
        append(w, in, set, title, Analysis::GateWindowName(c.LinearGateType));
        return;
    }
    amplitudeCalibration(w, in, kPoints);
    copyPoints(w, kPoints, gateMs);
    // The reference goes through the same gate, window and order as the system, so the subtraction
    // compares like with like.
    if (c.TwoChannel == 1) {
        Dovrin::CalcLFResponse(in.reference.data(), w.WorkX2.data(), w.WorkY2.data(), kPoints, gate, c.LinearGateType,
                               r.f48, r.fs, 0, order, 0.0f, 0);
        Module1::SubtractReferenceFromCurveBuffer(w.CurveBuffer, w.WorkX2, w.WorkY2, kPoints, gateMs);
    }
    Module1::NormaliseCurveBufferRounded(w.CurveBuffer, 100.0f);
    if (in.splCalibrated == 1)
        Module1::OffsetCurveBufferToBandAverage(1000, 10000, w.CurveBuffer, in.averageSPL);
    append(w, in, set, title, Analysis::GateWindowName(c.LinearGateType));
}

void OverlayETC(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title)
{
    Analysis::WorkArrays& w = workOf(in);
    const Dovrin::Workspace::Use library(w.Library);
    const Rates r = ratesOf(in);
    const MeasurementConfig& c = *in.config;
    using EtcFunction = void (*)(const std::int16_t*, float*, float*, std::int32_t, std::int32_t, std::int32_t);
    // Each call runs one energy-time function on the system impulse, stages it with gate time 1
    // and appends it with window "N/A".
    auto curve = [&](EtcFunction f, int rateHz) {
        f(in.system.data(), w.WorkX.data(), w.WorkY.data(), kPoints, rateHz, r.f48);
        copyPoints(w, kPoints, 1.0f);
        append(w, in, set, title, "N/A");
    };
    w.Clear(1000);
    // Down-sampled input ignores the flags and passes the down-sampled rate rather than fs.
    if (r.dsf > 1) {
        curve(&Dovrin::GetDownSampledETC, r.rate);
        return;
    }
    // The table order sets the record order when several flags are set: ETCOne comes last, after
    // Full and Two to Five. Each flag set to 1 appends its own curve.
    const std::pair<std::int32_t MeasurementConfig::*, EtcFunction> order[] = {
        {&MeasurementConfig::ETCFull, &Dovrin::GetFullRangeETC}, {&MeasurementConfig::ETCTwo, &Dovrin::GetETCTwo},
        {&MeasurementConfig::ETCThree, &Dovrin::GetETCThree},    {&MeasurementConfig::ETCFour, &Dovrin::GetETCFour},
        {&MeasurementConfig::ETCFive, &Dovrin::GetETCFive},      {&MeasurementConfig::ETCOne, &Dovrin::GetETCOne},
    };
    for (const auto& [flag, f] : order)
        if (c.*flag == 1)
            curve(f, r.fs);
}

void OverlayLF(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title)
{
    Analysis::WorkArrays& w = workOf(in);
    const Dovrin::Workspace::Use library(w.Library);
    const Rates r = ratesOf(in);
    MeasurementConfig& c = *in.config;
    // Writes through to the caller's settings, not to a copy.
    if (c.LowFreqGateTime > 500.0f)
        c.LowFreqGateTime = 500.0f;
    const float gateMs = c.LowFreqGateTime;
    // The analysis span in ms. For example, if HeldSliceCount gives 3, with 10 ms spacing and a
    // 100 ms gate, t = 20 + 125 + 50 = 195.
    const float t = c.LowFreqSliceSpacing * static_cast<float>(Analysis::HeldSliceCount(c.LowFreqSliceNum) - 1) +
                    gateMs * 1.25f + 50.0f;
    // CheckGateTime shows a message and returns "1" above 700 ms for sequential data or above 3000
    // ms otherwise; any answer but "0" ends the analysis without a curve.
    if (CheckGateTime(in.sequentialTrue, t) != QLatin1String("0"))
        return;

    w.Clear(1000);
    const std::int32_t order = Analysis::LowFrequencyOrder(gateMs, r.fs, r.dsf);
    // Unlike the linear analysis, the start and rate are those of the down-sampled stream.
    const float gate = gateFor(gateMs, r.p48, r.rate);
    Dovrin::CalcLFResponse(in.system.data(), w.WorkX.data(), w.WorkY.data(), kPoints, gate, c.LowFreqGateType, r.p48,
                           r.rate, 0, order, c.LowFreqSliceSpacing, 0);
    amplitudeCalibration(w, in, kPoints);
    copyPoints(w, kPoints, gateMs);
    if (c.TwoChannel == 1) {
        Dovrin::CalcLFResponse(in.reference.data(), w.WorkX2.data(), w.WorkY2.data(), kPoints, gate, c.LowFreqGateType,
                               r.p48, r.rate, 0, order, c.LowFreqSliceSpacing, 0);
        Analysis::FlattenSilentReference(w.WorkY2, kPoints);
        Module1::SubtractReferenceFromCurveBuffer(w.CurveBuffer, w.WorkX2, w.WorkY2, kPoints, gateMs);
    }
    Module1::BlankCurveBufferAboveLimit(w.CurveBuffer, r.fs, r.dsf);
    Module1::NormaliseCurveBufferRounded(w.CurveBuffer, 100.0f);
    // Down-sampled curves offset to the low average alone. At full rate the offset adds the
    // distribution's correction, and when there is no correction no offset is made.
    if (in.splCalibrated == 1) {
        if (r.dsf > 1)
            Module1::OffsetCurveBufferToBandAverage(100, 150, w.CurveBuffer, in.lowAverageSPL);
        else if (const std::optional<float> dB = Zyl::LowBandCorrectionDb(c.TestSignalDistribution))
            Module1::OffsetCurveBufferToBandAverage(100, 150, w.CurveBuffer, in.lowAverageSPL + *dB);
    }
    append(w, in, set, title, Analysis::GateWindowName(c.LowFreqGateType));
}

void OverlayPhase(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title)
{
    Analysis::WorkArrays& w = workOf(in);
    const Dovrin::Workspace::Use library(w.Library);
    const Rates r = ratesOf(in);
    const MeasurementConfig& c = *in.config;
    // At full rate the overlay keeps order 11 whatever the linear gate.
    const std::int32_t order = r.dsf == 1 ? 11 : Analysis::PhaseOrder(0.0f, c.PhaseGateTime, r.fs, r.dsf);
    w.Clear(1000);
    // Every point is preset to real 1, imaginary 0; without a second channel, these are what
    // Dovrin::Phase receives as the reference.
    std::fill_n(w.WorkX2.begin(), kPoints, 1.0f);
    std::fill_n(w.WorkY2.begin(), kPoints, 0.0f);
    const float gate = gateFor(c.PhaseGateTime, r.p48, r.rate);
    Dovrin::CalcRealImagFreq(in.system.data(), w.WorkX.data(), w.WorkY.data(), kPoints, gate, c.PhaseGateType, r.p48,
                             r.rate, 0, order);
    if (c.TwoChannel == 1)
        Dovrin::CalcRealImagFreq(in.reference.data(), w.WorkX2.data(), w.WorkY2.data(), kPoints, gate, c.PhaseGateType,
                                 r.p48, r.rate, 0, order);
    // Combines the system and reference spectra, leaving the phase curve in WorkX/WorkY for
    // copyPoints.
    Dovrin::Phase(w.WorkX.data(), w.WorkY.data(), w.WorkX2.data(), w.WorkY2.data(), kPoints, gate, r.rate, order,
                  c.TwoChannel);
    if (calibrates(in)) {
        const MicCalibrationTable& cal = *in.calibration;
        // The gate time is passed rounded half-even to whole milliseconds: 2.5 ms passes 2.
        Dovrin::PhaseCalibration(w.WorkX.data(), w.WorkY.data(), kPoints, cal.Frequency.data(), cal.Phase.data(),
                                 Analysis::CalibrationCount(cal), Zyl::RoundHalfEven(c.PhaseGateTime));
    }
    copyPoints(w, kPoints, c.PhaseGateTime);
    Module1::BlankCurveBufferAboveLimit(w.CurveBuffer, r.fs, r.dsf);
    append(w, in, set, title, Analysis::GateWindowName(c.PhaseGateType));
}

void OverlayLog(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title, std::string& logTitle)
{
    Analysis::WorkArrays& w = workOf(in);
    const Dovrin::Workspace::Use library(w.Library);
    const Rates r = ratesOf(in);
    const MeasurementConfig& c = *in.config;
    const std::int32_t order = Analysis::LogOrder(c.LowFreqGateTime, r.fs, r.dsf);
    const std::string gw = Analysis::GateWindowName(c.LogGateType);
    w.Clear(1000);

    // The psycho-acoustic curve is appended before any fractional-octave curve, and both may run
    // in one call.
    if (c.PsycOnOff == 1) {
        // The highest frequency is 20 kHz at full rate and 400 Hz for a down-sampled stream.
        const int top = r.dsf == 1 ? 20000 : 400;
        const float shelfMs = static_cast<float>(c.ShelfTime);
        Dovrin::GetPhsycologicalResponse(in.system.data(), c.PsycLFResolution, c.PsycGateTime, shelfMs, c.ShelfLevel,
                                         r.p50, kLogPoints, w.WorkX.data(), w.WorkY.data(), r.rate, top);
        clearReferenceWork(w);
        Dovrin::GetPhsycologicalResponse(in.reference.data(), c.PsycLFResolution, c.PsycGateTime, shelfMs, c.ShelfLevel,
                                         r.p50, kLogPoints, w.WorkX2.data(), w.WorkY2.data(), r.rate, top);
        Analysis::FlattenSilentReference(w.WorkY2, kLogPoints);
        amplitudeCalibration(w, in, kLogPoints);
        w.CurveBuffer.PointCount = kLogPoints;
        for (int i = 0; i <= kLogPoints; ++i) {
            w.CurveBuffer.X[i] = w.WorkX[i];
            w.CurveBuffer.Level[i] = w.WorkY[i] - w.WorkY2[i];
        }
        Module1::NormaliseCurveBufferRounded(w.CurveBuffer, 100.0f);
        splShift(w, in, r);
        Module1::BlankCurveBufferAboveLimit(w.CurveBuffer, r.fs, r.dsf);
        logTitle = "Psycho - Acoustic Response";
        append(w, in, set, title, gw);
    }

    const float gate = gateFor(static_cast<double>(c.LogGateTime), r.p48, r.rate);
    for (const Analysis::OctaveFraction& fr : Analysis::kOctaveFractions) {
        if (c.*fr.flag != 1)
            continue;
        Dovrin::GetLogResponse(in.system.data(), gate, c.LogGateType, fr.f, r.p48, kLogPoints, w.WorkX.data(),
                               w.WorkY.data(), order, r.rate);
        amplitudeCalibration(w, in, kLogPoints);
        w.CurveBuffer.PointCount = kLogPoints;
        w.CurveBuffer.GateTime = static_cast<float>(c.LogGateTime);
        // Cleared before the optional reference, so a one-channel measurement subtracts zero.
        clearReferenceWork(w);
        if (c.TwoChannel == 1) {
            Dovrin::GetLogResponse(in.reference.data(), gate, c.LogGateType, fr.f, r.p48, kLogPoints, w.WorkX2.data(),
                                   w.WorkY2.data(), order, r.rate);
            Analysis::FlattenSilentReference(w.WorkY2, kLogPoints);
        }
        // Points at or below this limit get -700 in place of a level.
        const float lower = Analysis::FractionLowerLimit(fr.f, c.LogGateTime);
        for (int i = 0; i < kLogPoints; ++i) {
            // Each x is the library's value plus 1; the limit test uses this shifted value.
            const float x = w.WorkX[i] + 1.0f;
            w.CurveBuffer.X[i] = x;
            w.CurveBuffer.Level[i] = x > lower ? w.WorkY[i] - w.WorkY2[i] : -700.0f;
        }
        Module1::NormaliseCurveBufferRounded(w.CurveBuffer, 100.0f);
        splShift(w, in, r);
        logTitle = "Fractional Oct Response";
        Module1::BlankCurveBufferAboveLimit(w.CurveBuffer, r.fs, r.dsf);
        append(w, in, set, title, gw);
    }
}

} // namespace Overlay
