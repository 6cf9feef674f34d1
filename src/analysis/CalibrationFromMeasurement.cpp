/*
 * Makes microphone and reference calibration files from the active measurement. The save dialog
 * comes first. The phase view is then gated like the linear view, so that curve 1 of both views
 * lies on one frequency grid, and both views are recomputed. The file is written, the phase gate
 * is put back and the phase view is recomputed again. The microphone writer's smoothing is
 * installed here through Module1's seam.
 */
#include "analysis/CalibrationFromMeasurement.h"

#include "analysis/Recalculate.h"
#include "document/CalibrationFile.h"
#include "document/Messages.h"
#include "platform/dovrin/Dovrin.h"

#include <span>

namespace Analysis {

namespace {

// Preset file name and filter handed to the save dialog for both kinds of file.
const QString kFileName = QStringLiteral("NewCalFile.cal");
const QString kFilter = QStringLiteral("calibration file (*.cal)|*.cal");

// The count is the shortest of the three spans, so none of the library calls reads past any of
// them. Magnitudes and phases are smoothed over 200 first, and the group delay is removed from the
// phases last.
void smoothMicrophonePoints(std::span<float> frequency, std::span<float> magnitude, std::span<float> phase)
{
    const auto n = static_cast<std::int32_t>(std::min({frequency.size(), magnitude.size(), phase.size()}));
    Dovrin::SmoothCurve(frequency.data(), magnitude.data(), n, 200.0f);
    Dovrin::SmoothCurve(frequency.data(), phase.data(), n, 200.0f);
    Dovrin::RemoveGroupDelaySmallPhase(frequency.data(), phase.data(), n);
}

enum class Kind { Microphone, Reference };

// Steps common to both files: the dialog, both views with the phase gated
// like the linear view, the write (when allowed), the phase gate restored.
void createFile(MeasurementDocument& doc, const AnalysisHooks& hooks, Kind kind)
{
    // The gate settings are changed through this reference, so the window's own configuration is
    // what the recalculations read.
    MeasurementConfig& c = doc.FormConfig;
    try {
        const QString title = kind == Kind::Microphone ? QStringLiteral("Save Microphone Calibration (*.cal) File")
                                                       : QStringLiteral("Save Reference Calibration (*.cal) File");
        const QString path = hooks.saveAs ? hooks.saveAs(title, kFileName, kFilter) : QString();
        if (path.isEmpty())
            return; // a cancel ends the command before anything changes

        // The phase gate is saved before it is overridden; it is put back after the write, on
        // every path that throws nothing.
        const float phaseGate = c.PhaseGateTime;
        const std::int32_t phaseType = c.PhaseGateType;
        c.PhaseGateTime = c.LinearGateTime;
        c.PhaseGateType = c.LinearGateType;
        RecalculatePhase(doc);
        RecalculateLinearFrequency(doc);

        // Frequencies and magnitudes come from linear curve 1 and phases from phase curve 1. They
        // pair by index only because both views were just computed with the same gate.
        const CurveRecord& linear = doc.LinearCurves[1];
        const CurveRecord& phase = doc.PhaseCurves[1];
        QString error;
        Module1::CalibrationWriteStatus status = Module1::CalibrationWriteStatus::Written;
        bool attempted = false;
        if (kind == Kind::Microphone) {
            attempted = true;
            status = Module1::WriteMicrophoneCalibrationFile(path, linear.X, linear.Level, phase.Level,
                                                             Module1::MicrophoneCalibrationSmoothing(), &error);
        } else if (c.LinearGateTime < 3.0f || c.LinearGateTime > 5.0f) {
            Zyl::ShowError(
                QStringLiteral("Gate Time must be between 3 & 5 ms to create a microphone calibration file"));
        } else {
            attempted = true;
            status = Module1::WriteReferenceCalibrationFile(path, linear.X, linear.Level, phase.Level, &error);
        }

        // Only the phase view is recomputed with the restored gate; the linear view keeps the
        // result just computed.
        c.PhaseGateTime = phaseGate;
        c.PhaseGateType = phaseType;
        RecalculatePhase(doc);

        // The write itself reports nothing; a file the user asked for and did
        // not get must not pass unnoticed.
        if (attempted && status == Module1::CalibrationWriteStatus::Failed)
            Zyl::ShowNotice(QStringLiteral("%1 could not be written: %2").arg(path, error));
    } catch (...) {
        // Failures after the dialog end the command silently.
    }
}

} // namespace

void InstallCalibrationSmoothing()
{
    Module1::SetMicrophoneCalibrationSmoothing(&smoothMicrophonePoints);
}

// The gate is checked before any dialog. For example, 1.5 ms or 6 ms is refused with a message and
// nothing is recomputed.
void CreateSmoothedCalibrationFile(MeasurementDocument& doc, const AnalysisHooks& hooks)
{
    const float gate = doc.FormConfig.LinearGateTime;
    if (gate < 2.0f || gate > 5.0f) {
        Zyl::ShowInformation(
            QStringLiteral("Chosen gate time must be >= 2 ms or gate time <= 5 ms for calibration file creation"));
        return;
    }
    InstallCalibrationSmoothing();
    createFile(doc, hooks, Kind::Microphone);
}

void CreateReferenceCalibrationFile(MeasurementDocument& doc, const AnalysisHooks& hooks)
{
    // More than 1000 points in the linear header shows an error, but the command still goes on to
    // the dialog.
    if (doc.LinearCurves[0].PointCount > 1000)
        Zyl::ShowError(QStringLiteral("Please Lower Gate Time for calibration file"));
    createFile(doc, hooks, Kind::Reference);
}

} // namespace Analysis
