#pragma once
// Frequency-domain averaging of measurement files into a new measurement
// window: the core of the averaging window, without widgets.
//
// Each added file's system impulse is freed of the sound card's response
// (two-channel files) or levelled (one-channel files), normalised to unit
// energy in its band (1-10 kHz full range, 100-150 Hz low frequency), cut
// to the aperture around its peak, and its power spectrum (2^17 bins) is
// added to a running sum, not divided by the number of files. Done turns
// the sum into a minimum-phase impulse 50 ms in, pairs it with an ideal
// reference spike at the same place and gives the settings of an averaged
// file; CreateAveragedWindow makes the measurement window of it.
//
// Everything the average holds is its own: the power sum, the impulse
// pair, the settings of the file accepted last and the first file's
// microphone calibration. Module1::NewMeasurementConfig, MicCalibration,
// the work arrays and the hand-over buffers are never touched, so an
// analysis run between two adds cannot change the sum and opening the
// averaging window does not empty a loaded calibration.
//
// A refused file, or one whose accumulation fails, changes nothing: count,
// sum, names, impulse length, rate, factor and settings stay as they were.
//
// Not here: the file dialog, the message boxes, the window's controls.
// User-interface thread only (the analyses of the new window share the
// engine's work arrays).

#include "document/MeasurementConfig.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class MeasurementGraphWindow;

namespace Averaging {

// Messages, as the window shows them (OK button, no title of its own).
inline const QString CalibrationDiffersMessage =
    QStringLiteral("The calibration file for the microphone must be the same for all files.");
inline const QString LaterFileAveragedMessage =
    QStringLiteral("Existing Averaged files may not be averaged with a new average measurement");
inline const QString FirstFileAveragedMessage =
    QStringLiteral("Existing Averaged files may not be averaged with an existing average measurement");
inline const QString SampleRateDiffersMessage = QStringLiteral("The Sample Frequency must be the same for each file");
inline const QString BandwidthDiffersMessage =
    QStringLiteral("All measurements added to the average must be the same bandwidth ( Full Range or Low Freq )");
inline const QString NotAddedMessage = QStringLiteral("The file was NOT added to this average");
inline const QString NoFilesMessage = QStringLiteral("Files must be added before an average can be calculated");

// Transform order and bins of the power spectra.
inline constexpr int PowerOrder = 17;
inline constexpr int PowerBins = 1 << PowerOrder; // 131072
// Samples of the impulse pair a window takes (0..262144).
inline constexpr int ImpulseSamples = 262145;

// Aperture of a reset average and the slider's range, ms.
inline constexpr float DefaultApertureMs = 30.0f;
inline constexpr float MinApertureMs = 10.0f;
inline constexpr float MaxApertureMs = 300.0f;

// What the averaging reads of a measurement file: everything up to the
// sequential flag, values as stored (no replacements).
struct AveragingFile {
    QString path;
    MeasurementConfig config;
    MicCalibrationTable calibration;
    // System samples 0..154350 and reference samples 0..22050 from the
    // packed block; every later sample is 0. ImpulseSamples each.
    std::vector<std::int16_t> system;
    std::vector<std::int16_t> reference;
    std::int32_t sampleRate = 0;       // Hz
    std::int32_t downSampleFactor = 0; // 1, 50, 64, or 0 (not stored)
    std::int32_t sequential = 0;       // the stored SequentialTrue
};

// Reads the file at `path`; false when it cannot be read or the reader
// refuses it (too short, a count past its bound, a stored rate or factor
// File > Open would replace), with the reader's cause in words in *cause
// when given. A rate or factor of 0 is kept, for the average's own rule.
bool ReadAveragingFile(const QString& path, AveragingFile& file, QString* cause = nullptr);

// The calibration comparison: point counts, then points 0..count-1 of the
// three arrays.
bool SameCalibration(const MicCalibrationTable& a, const MicCalibrationTable& b);

// Settings of an averaged file over those of the file accepted last: the
// checks, gates (Blackman-Harris of `apertureMs`), fractions, slices, RT
// span, phase flags, ImpulseLength 1000, ETCFull, FileAverage and
// TwoChannel of the averaged-file table; every other field is kept.
void SetConfigurationAperature(MeasurementConfig& config, float apertureMs);

struct AddResult {
    bool added = false;
    // The messages to show, in their order; empty when added.
    QStringList messages;
};

// What Done hands to the new window.
struct AveragedMeasurement {
    std::vector<std::int16_t> MicImpulse;       // ImpulseSamples; the impulse 50 ms in, 0 beyond 131072
    std::vector<std::int16_t> ReferenceImpulse; // ImpulseSamples; 30000 at 50 ms, 0 elsewhere
    MeasurementConfig config;                   // the averaged-file settings
    MicCalibrationTable calibration;            // the first file's
    std::int32_t sampleRate = 44100;
    std::int32_t downSampleFactor = 1;
    std::int32_t impulseLength = 32768;
};

struct DoneResult {
    std::optional<AveragedMeasurement> measurement;
    // When there is none: "Files must be added ...", "Error 2009" or
    // "Error 2010".
    QString message;
};

class FileAverage {
public:
    FileAverage();

    // InitializeAverageVariables' data side: no files, the sum zeroed, the
    // calibration emptied, the aperture 30 ms.
    void reset();

    // The aperture for the files to come, ms; the window fixes it while
    // files are accumulated (Done and a reset free it).
    float apertureTime() const { return m_apertureMs; }
    void setApertureTime(float ms) { m_apertureMs = ms; }

    // Checks a file read from disk and accumulates it (see the class
    // comment for what a refusal keeps).
    AddResult add(const AveragingFile& file);

    // Builds the averaged measurement from the sum. Does not reset.
    DoneResult done() const;

    // --- state ---
    // Files accumulated; 0 = the next file is read as the first.
    float AveragedFileCount() const { return m_count; }
    std::int32_t AverageSampleRate() const { return m_sampleRate; }
    std::int32_t AverageDownSampleFactor() const { return m_downSampleFactor; }
    std::int32_t AverageImpulseLength() const { return m_impulseLength; }
    // Sequential flag of the file accepted last.
    std::int32_t ASequentialTrue() const { return m_sequential; }
    // Names (file-name part) of the accumulated files, in order.
    const QStringList& fileNames() const { return m_names; }
    // The power sum, bins 0..PowerBins-1.
    const std::vector<float>& powerSum() const { return m_sum; }
    const MeasurementConfig& settings() const { return m_config; }
    const MicCalibrationTable& calibration() const { return m_calibration; }
    // CLng(AverageSampleRate / AverageDownSampleFactor), Hz.
    std::int32_t rate() const;

private:
    // The power spectrum of one file into `power`; empty on success, else
    // the step's "Error 3825" .. "Error 3829".
    QString filePower(const AveragingFile& file, std::int32_t sampleRate, std::int32_t factor,
                      std::vector<float>& power) const;

    float m_count = 0.0f;
    std::int32_t m_sampleRate = 44100;
    std::int32_t m_downSampleFactor = 1;
    std::int32_t m_impulseLength = 32768;
    std::int32_t m_sequential = 0;
    float m_apertureMs = DefaultApertureMs;
    QStringList m_names;
    std::vector<float> m_sum;
    MeasurementConfig m_config;
    MicCalibrationTable m_calibration;
};

struct AveragedWindowOutcome {
    MeasurementGraphWindow* window = nullptr; // nullptr after a failure
    QString failureMessage;                   // "error 789" .. "error 801"
    bool ok() const { return failureMessage.isEmpty(); }
};

// Makes the averaged measurement window through
// Acquisition::NewMeasurementWindows, in this order, each group with its
// message on failure: NewTestNumber + 1 and the window ("error 789"),
// Index ("error 795"), FileName = StartDirectory / "Averaged file_" n
// ".AVG.zyl" (".LF.AVG.zyl" at a factor above 1) ("error 792"),
// SetFormSampleFrequency ("error 790"), SetDownSampleFactor ("error 791"),
// SetMLSLength, SetImpulseLength and LoadFromBuffers of the measurement
// ("error 796"), Caption, FormFileName, rate and factor again
// ("error 797"), the impulse, decay and energy-time recalculations
// ("error 798"), the linear, low-frequency and fractional-octave ones,
// FixFormInfo and Visible ("error 794"), LoadGraphics ("error 799"), then
// `reset` ("error 801"). No SetNewForm, no SetSequentialTrue, no phase:
// a minimum-phase average has no measured phase. The window opens on the
// fractional-octave view. Delay 0, no SPL calibration: each file was
// normalised, so the average has no SPL of its own.
//
// A failure before `reset` discards the half-made window; the numbers
// stay used.
AveragedWindowOutcome CreateAveragedWindow(AveragedMeasurement& measurement, const QString& startDirectory,
                                           const std::function<void()>& reset);

} // namespace Averaging
