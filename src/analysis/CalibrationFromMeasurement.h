#pragma once
// Calibration files made from a measurement of a reference microphone or
// of the sound card's loop-back: frequencies and magnitudes from curve 1
// of the linear view, phases from curve 1 of the phase view, the phase
// view gated like the linear view while the file is made (the two views
// then share one frequency grid, so their points pair by index).
//
// Also the smoothing the microphone writer applies (the signal-processing
// library's SmoothCurve over 200 and its group-delay removal), installed
// into the writer's seam.

#include "analysis/AnalysisHooks.h"
#include "document/MeasurementDocument.h"

namespace Analysis {

// Installs the microphone writer's smoothing (Module1's seam): magnitudes
// and phases smoothed with SmoothCurve(f, v, n, 200), then the group delay
// removed from the phases. Called by the functions below; the frame may
// call it at start-up. Idempotent.
void InstallCalibrationSmoothing();

// Microphone file: refused with a message unless 2 <= LinearGateTime <= 5
// ms (checked before the dialog); then the save dialog, both views
// recomputed, the file written, the phase gate restored and the phase
// view recomputed. A cancelled dialog ends the command before anything is
// recomputed. Any failure after the dialog ends it without the question
// of why (the phase gate may then stay at the linear gate); a file that
// could not be written is reported.
void CreateSmoothedCalibrationFile(MeasurementDocument& doc, const AnalysisHooks& hooks);
// Reference file: the dialog and the recomputation first; written only
// when 3 <= LinearGateTime <= 5 ms, otherwise a message; the phase gate is
// restored in both cases.
void CreateReferenceCalibrationFile(MeasurementDocument& doc, const AnalysisHooks& hooks);

} // namespace Analysis
