#pragma once
// The two 3-D waterfalls of a measurement window: the low-frequency one
// (set LFTDCurves) and the high-frequency one (a
// cumulative spectral decay, set CSDTDCurves). Each is a stack of
// WaterfallSliceCount gated responses; slice i starts its gate
// i x (span / WaterfallSliceCount) ms after slice 0. Element k (1..35) of
// a computed set holds slice k - 1 with Slot k and 1000 points (fewer in
// the low-frequency set after the blanking above the band limit); the
// header holds CurveCount 35, the gate time and the gate-window name.
//
// A waterfall is computed once and then only redrawn: its done flag
// (TDLFDone, TDCSDDone) says that the set is current. Nothing here draws;
// the window draws the set with display/WaterfallRenderer.h after these
// functions have brought it up to date.
//
// Rules beyond the plain compute-once scheme:
//  - a computation refused by the gate check (only the low-frequency one
//    has a check) empties the set and the flag still becomes 1: no slices
//    of older settings or data are shown as if current, and the refusal
//    with its message is not repeated on every show; a panel Update, which
//    clears the flag first, tries again;
//  - a view command that finds the flag clear while the set still holds
//    slices (the test-CD processing clears the flags and keeps the sets)
//    recomputes them from the current data instead of showing them.
//
// Threads: a computation uses only its document and the work set it is
// given (WorkArrays), its x values, levels, staging curve and library
// workspace included, so waterfalls of different documents with different
// sets may be computed on different threads at once. The forms without a
// set use the interface thread's (InterfaceWork) and belong on that
// thread; so does the gate check's message.

#include "analysis/WorkArrays.h"
#include "document/MeasurementDocument.h"

#include <cstdint>

namespace Analysis {

// Slices per waterfall.
inline constexpr int WaterfallSliceCount = 35;

enum class WaterfallKind {
    LowFrequency,  // LowFrequencyWaterfallView
    HighFrequency, // HighFrequencyWaterfallView
};

// The waterfall of a view code; false for codes other than 11 and 12.
bool WaterfallOfView(std::int32_t viewCode, WaterfallKind* kind);

// Gate time (ms), gate type (1..6) and time span (ms) of one waterfall.
struct WaterfallSettings {
    float gateMs = 0.0f;
    std::int32_t gateType = 0;
    float spanMs = 0.0f;
};
WaterfallSettings SettingsOf(const MeasurementDocument& doc, WaterfallKind kind);
WaterfallCurveSet& SlicesOf(MeasurementDocument& doc, WaterfallKind kind);
const WaterfallCurveSet& SlicesOf(const MeasurementDocument& doc, WaterfallKind kind);
std::int32_t& DoneFlagOf(MeasurementDocument& doc, WaterfallKind kind);

// -- the computations (they never touch the done flags) --

// Low-frequency waterfall with gate g ms, type t, span s ms. First the
// gate check CheckTDGateTime(g 1.25 + 50 + s), which shows its message
// when it refuses; then the set keeps its slices and false is returned. Otherwise
// `saved` becomes 0 and the 35 slices are computed at the decimated rate
// round(Fs / DSF), the analysis window starting at round(Fs 0.048 / DSF),
// transform order from round(g Fs 2.5 / (DSF 1000)) (15..18 at full rate,
// 10..18 decimated); mic calibration when MicCalibrated is 1; in a
// two-channel window slice 0 of the reference is subtracted; then blanked
// above the band limit, normalised to a 100 dB maximum and, in an SPL
// calibrated window, offset to the 1..10 kHz band level (DSF 1) or the
// 100..150 Hz band level (DSF > 1). Returns true.
bool RecalculateTDLF(MeasurementDocument& doc, WorkArrays& work, float gateMs, std::int32_t gateType, float spanMs);
inline bool RecalculateTDLF(MeasurementDocument& doc, float gateMs, std::int32_t gateType, float spanMs)
{
    return RecalculateTDLF(doc, InterfaceWork(), gateMs, gateType, spanMs);
}

// High-frequency waterfall: no check; full rate Fs, window start
// round(Fs 0.048), transform order 11. Slice 0 is taken without slice
// offset and cut below 1000 / g Hz at once; the reference (spacing 0) is
// subtracted in a two-channel window; then every element 0..35, header
// included, is cut below 1000 / g Hz (slice 0 a second time, which changes
// nothing); normalised to 100 dB and SPL-offset to the 1..10 kHz band.
void RecalculateTDCSD(MeasurementDocument& doc, WorkArrays& work, float gateMs, std::int32_t gateType, float spanMs);
inline void RecalculateTDCSD(MeasurementDocument& doc, float gateMs, std::int32_t gateType, float spanMs)
{
    RecalculateTDCSD(doc, InterfaceWork(), gateMs, gateType, spanMs);
}

// -- what the window's show and view operations do before drawing --

// The computing half of the show operation (RecalculateLFTDGraphics /
// RecalculateCSDTDGraphics): with the flag clear, computes the waterfall
// with the window's settings and sets the flag to 1, also when the
// computation was refused. Returns true when it computed or refused,
// false when the flag was already set (then nothing changes). The window
// draws the set afterwards in either case.
bool RecalculateLFTDGraphics(MeasurementDocument& doc);
bool RecalculateCSDTDGraphics(MeasurementDocument& doc);
bool RecalculateTDGraphics(MeasurementDocument& doc, WorkArrays& work, WaterfallKind kind);
inline bool RecalculateTDGraphics(MeasurementDocument& doc, WaterfallKind kind)
{
    return RecalculateTDGraphics(doc, InterfaceWork(), kind);
}
// The same for the waterfall of a waterfall view's code; another code does
// nothing and returns false.
bool RecalculateTDGraphics(MeasurementDocument& doc, std::int32_t viewCode);

// The document side of the view command of either waterfall (LFTD_Click,
// WLF_Click, CSDTD_Click, WHF_Click), after the window has applied the
// gating rule and made itself ActiveMeasurementWindow: GraphShown becomes
// the view; a clear flag over a set that still holds slices recomputes it
// (RecalculateTDGraphics). Returns true when the set is empty afterwards:
// the window then shows the empty frame and opens the waterfall's panel
// (ShowGraphControlPanel with the set); otherwise it just draws. Another
// view code changes nothing and returns false.
bool WaterfallViewCommand(MeasurementDocument& doc, std::int32_t viewCode);

} // namespace Analysis
