#pragma once
// The measurement window's side of sequential one-shot takes: bringing the
// shown view up to date after a take, the linear view variant used for it,
// emptying every other view, the time limits the window and its dialogs
// check, and the preset settings of a low-frequency window.
//
// The limit checks take a time t in ms and answer 1 (refused, after an
// error message titled "ZYL5.xxx") or 0 (accepted); a value exactly at the
// limit is accepted.
//
// Threads: the recalculations use only their document and the work set
// they are given (WorkArrays), as those of Recalculate.h do; the forms
// without a set use the interface thread's (InterfaceWork) and belong on
// that thread, like the messages and Module1::StopSequential.

#include "analysis/AnalysisHooks.h"
#include "analysis/WorkArrays.h"
#include "document/MeasurementDocument.h"

#include <cstdint>

namespace Analysis {

// Recomputes the shown view under the sequential limits, then LoadGraphics:
//  - the low-frequency view: warns when slices x spacing + 1.5 gate exceeds 800 ms and
//    recomputes only while slices x spacing + 1.25 gate is at most 700 ms;
//  - the reverberation view: a finish time above 700 ms shows a message, sets
//    Module1::StopSequential to 1 and recomputes nothing;
//  - the phase view of a one-channel window: a message, nothing recomputed.
void UpdateSequentialGraph(MeasurementDocument& doc, WorkArrays& work, const AnalysisHooks& hooks = {});
inline void UpdateSequentialGraph(MeasurementDocument& doc, const AnalysisHooks& hooks = {})
{
    UpdateSequentialGraph(doc, InterfaceWork(), hooks);
}
// The linear view of sequential data: undoubled gate, no low-frequency
// removal, titles "Ch 1. System" and "Ch 2. Ref "; empties ShownCurves
// and calls LoadGraphics.
void RecalculateSequentialLinearFrequency(MeasurementDocument& doc, WorkArrays& work, const AnalysisHooks& hooks = {});
inline void RecalculateSequentialLinearFrequency(MeasurementDocument& doc, const AnalysisHooks& hooks = {})
{
    RecalculateSequentialLinearFrequency(doc, InterfaceWork(), hooks);
}
// Empties every curve set but the shown view's, the waterfall sets
// included; with the low-frequency waterfall shown TDCSDDone becomes 0, with the
// high-frequency one TDLFDone.
// Another view code empties nothing.
void ClearNonSequential(MeasurementDocument& doc);
// Writes the low-frequency preset into the settings; other fields stay.
void SetLowConfiguration(MeasurementConfig& config);

// Refused above 700 ms.
std::int32_t CheckSequentialGateTime(float t);
std::int32_t CheckSequentialTDGateTime(float t);
// Refused above 700 ms in a sequential window, above 3000 ms otherwise.
std::int32_t CheckTDGateTime(const MeasurementDocument& doc, float t);
// Accepts every value: the window has no limit of its own here.
std::int32_t CheckGateTime(float t);

} // namespace Analysis
