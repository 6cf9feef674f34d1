#pragma once
// The analysis engine of a measurement window: every two-dimensional view
// recomputed from the document's stored impulse samples and settings
// through the signal-processing library (Dovrin), plus the polarity
// reversal and the impulse shift.
//
// Rules every recalculation keeps:
//  - it sets `saved` to 0 (RecalculateLF and RecalculateRT only after
//    CheckGateTime accepted, which it always does);
//  - it empties its view's set, zeroes the work arrays at 0..1000, and
//    appends its curves in the order they are computed, each with its
//    title and the gate-window name of the view's gate type;
//  - it sets GraphShown to its view (RecalculatePhase leaves it) and
//    empties ShownCurves (RecalculateLinearFrequency leaves it);
//  - it never redraws: the caller calls LoadGraphics afterwards;
//  - it changes no sample and no setting.
//
// Names used below: Fs the document's rate, DSF its down-sample factor
// (1 full range, 64 or 50 low frequency), rate = round(Fs / DSF),
// P48 = round(Fs 0.048 / DSF) (the analysis window starts 2 ms before the
// peak that the acquisition puts 50 ms in), F48 = round(Fs 0.048),
// g = 2 in an averaged window (FileAverage 1), else 1.
//
// Limits the engine enforces on values that can come from files:
//  - slice counts are cut to what the curve sets hold (8 low-frequency and
//    8 decay slices);
//  - a gate (times g) is cut so that the analysis window, slice offset
//    included, ends inside the stored samples (index 262144); what the
//    library receives is never longer than the data;
//  - no level that is not finite reaches a curve: a reference channel
//    without energy in its analysis window (the synthetic reference pulse
//    of a one-channel low-frequency window lies 50 ms in at the full rate,
//    far beyond a decimated window) is taken as flat and subtracts nothing,
//    any remaining non-finite value becomes the -300 dB floor, and an SPL
//    level that is not finite calibrates nothing;
//  - clarity and definition times are cut to 1..100 ms (the title names
//    the time used); an RT start at or after its finish is reported
//    (RTStartAfterFinishMessage) and gives the library's 0 values.
//
// Threads: a recalculation uses only its document and the work set it is
// given (WorkArrays), so analyses of different documents with different
// sets may run on different threads at once. The forms without a set use
// the interface thread's (InterfaceWork) and belong on that thread; so do
// the notices some recalculations show (they never show one for the
// settings of a new measurement).

#include "analysis/AnalysisHooks.h"
#include "analysis/WorkArrays.h"
#include "document/MeasurementDocument.h"
#include "document/NewMeasurementRecalculations.h"

#include <cstdint>
#include <span>
#include <string>

namespace Analysis {

// -- names and derived quantities --

// "Hamming", "Hanning", "Bartlett", "Blackman", "Blackman-Harris",
// "Rectangular" for gate types 1..6, "" for any other code.
std::string GateWindowName(std::int32_t gateType);
// "t=" + the slice time as sign-place number text + " ms." (0 -> "t= 0 ms.",
// 0.25 -> "t= .25 ms.").
std::string SliceTitle(float sliceMs);

// Transform orders of the views.
// Linear view (and the phase view at full rate): 11, 12 above 30 ms,
// 13 above 60 ms, from the undoubled linear gate.
std::int32_t LinearOrder(float linearGateMs);
// Low-frequency view: N = round(gate Fs 2.5 / (DSF 1000)); 15..18 at full
// rate, 10..18 decimated, stepping at each power of two from 1024 on.
std::int32_t LowFrequencyOrder(float lowFreqGateMs, std::int32_t fs, std::int32_t dsf);
// Phase view: LinearOrder at full rate, else from M = gate Fs 2.5 / (DSF 1000).
std::int32_t PhaseOrder(float linearGateMs, float phaseGateMs, std::int32_t fs, std::int32_t dsf);
// Fractional-octave view: M = LowFreqGateTime Fs 2 / (DSF 1000); 16..18 at
// full rate, 10..18 decimated.
std::int32_t LogOrder(float lowFreqGateMs, std::int32_t fs, std::int32_t dsf);

// Lower frequency limit of a fraction curve, Hz: 1000 / ((2^f - 1) gate).
float FractionLowerLimit(float fraction, std::int32_t logGateMs);

// The message shown when RTStart is not below RTFinish.
extern const char* const RTStartAfterFinishMessage;

// Module1::AddCurve of `buffer` after replacing every level that is not
// finite by -300 dB and every such x value by 0; without a buffer,
// Module1::CurveBuffer.
void AddComputedCurve(std::span<CurveRecord> set, CurveBufferRecord& buffer, const std::string& title,
                      const std::string& gateWindow);
void AddComputedCurve(std::span<CurveRecord> set, const std::string& title, const std::string& gateWindow);

// -- the recalculations (view code in brackets) --

// Impulse view. Shows the busy pointer while it runs. In an averaged
// window a failure of the compensation shows "error 8732. Repeat
// Measurement", a later one "error 8733"; the curves appended before stay
// and GraphShown is not changed.
void RecalculateImpulse(MeasurementDocument& doc, WorkArrays& work = InterfaceWork(), const AnalysisHooks& hooks = {});
// Linear frequency view; ShownCurves is not emptied.
void RecalculateLinearFrequency(MeasurementDocument& doc, WorkArrays& work = InterfaceWork());
// Low-frequency view: one curve per time slice, reference subtracted
// in a two-channel window, blanked above the view's band limit.
void RecalculateLF(MeasurementDocument& doc, WorkArrays& work = InterfaceWork());
// Cumulative spectral decay (10).
void RecalculateCSD(MeasurementDocument& doc, WorkArrays& work = InterfaceWork());
// Phase view: "Phase Response" (two-channel windows), then "Minimum
// Phase". GraphShown is left as it was.
void RecalculatePhase(MeasurementDocument& doc, WorkArrays& work = InterfaceWork());
// Fractional-octave and psycho-acoustic response (3); sets the view
// record's title. The gate notices and the averaged-file notice do not end
// the recalculation.
void RecalcLog(MeasurementDocument& doc, WorkArrays& work = InterfaceWork());
// Energy-time curves (6).
void RecalculateETC(MeasurementDocument& doc, WorkArrays& work = InterfaceWork());
// Reverberation view by the RT mode: 1 clarity, 2 definition, 3..5
// RT/60, RT/30, RT/20. Any other mode leaves the set empty and GraphShown
// and ShownCurves as they were.
void RecalculateRT(MeasurementDocument& doc, WorkArrays& work = InterfaceWork());
// The recalculation `which` (without hooks: the impulse view shows no busy
// pointer), for the lists of NewMeasurementRecalculations.
void Recalculate(MeasurementDocument& doc, WorkArrays& work, Zyl::Recalculation which);

// Axis limits, y caption and title of the reverberation record by the RT
// mode (another mode leaves it), then LoadGraphics.
void ReSetRTLimitsAndTitles(MeasurementDocument& doc, const AnalysisHooks& hooks = {});

// -- samples --

// Flips Module1::PolaritySign and negates system samples 0..262144
// (-32768 stays -32768). Recomputes nothing; `saved` is not changed.
void ReversePhase(MeasurementDocument& doc);
// Moves the system impulse n samples later (n > 0, the first n become 0)
// or |n| earlier (n < 0, the last |n| keep their values), adds n to the
// sample delay, then empties every curve set but the shown view's
// (ClearNonSequential), also for n = 0. The reference never moves.
void AlignImpulse(MeasurementDocument& doc, std::int32_t n);

} // namespace Analysis
