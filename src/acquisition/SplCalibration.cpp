/*
 * Keeps and applies the program-wide SPL calibration held in Module1 globals.
 * SplCalibrationInForce copies those globals into an SplCalibration for the analyses. ParseSplText
 * and SplStoreWarnings judge the calibration window's input before anything is stored.
 * StoreSplCalibration measures band levels of the microphone recording and sets the calibrated
 * flags only after every level is written.
 */
#include "acquisition/SplCalibration.h"

#include "acquisition/AcquisitionState.h"
#include "acquisition/TestSignals.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Module1Services.h"
#include "document/Numbers.h"
#include "document/TestSignalKinds.h"
#include "platform/dovrin/Dovrin.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace Acquisition {

SplCalibration SplCalibrationInForce()
{
    SplCalibration c;
    // Only the exact value 1 counts as calibrated.
    c.calibrated = Module1::SPLCalibrated == 1;
    c.calibrationSPL = Module1::CalibrationSPL;
    c.calibrationBandLevel = Module1::CalibrationBandLevel[0];
    c.calibrationLowBandLevel = Module1::CalibrationLowBandLevel[0];
    return c;
}

bool ParseSplText(const QString& text, float* value)
{
    // The box limits the reading to SplReadingMinDb..SplReadingMaxDb, so a value such as 15 or 200
    // gives no number.
    const Module1::NumberBox box{.name = QStringLiteral("Calibration SPL"),
                                 .min = SplReadingMinDb,
                                 .max = SplReadingMaxDb,
                                 .unit = QStringLiteral("dB SPL")};
    const std::optional<float> v = Module1::ReadBoxNumber(text, box);
    if (!v)
        return false;
    // value may be null when the caller only wants the text checked.
    if (value)
        *value = *v;
    return true;
}

QStringList SplStoreWarnings(bool numeric, bool recorded, bool calibrationInForce)
{
    QStringList w;
    // Example: no recording, a valid number and no calibration in force give two warnings, the
    // recording one and then "incomplete".
    if (!recorded)
        w << QStringLiteral("Levels must be recorded from the microphone to calibrate for SPL - click on Calibrate");
    if (!numeric)
        w << QStringLiteral("Must have numerical input for Calibration SPL: a number from %1 to %2 dB SPL, as a "
                            "sound-level meter shows")
                 .arg(SplReadingMinDb)
                 .arg(SplReadingMaxDb);
    // A refusal keeps the calibration in force: SPL is then still measured.
    if ((!numeric || !recorded) && !calibrationInForce)
        w << QStringLiteral("Calibration of SPL is incomplete - SPL will not be measured");
    return w;
}

void StoreSplCalibration(const float* recording, std::int32_t frames, std::int32_t sampleRate, std::int32_t signalType,
                         float splValue)
{
    constexpr int kPoints = 32768;
    // Frames past the end of the recording stay 0, so a short recording still yields 32768 points.
    std::vector<std::int16_t> mic(kPoints, 0);
    for (int i = 0; i < kPoints; ++i) {
        const int k = SplFirstFrame + i;
        if (k < frames)
            mic[static_cast<std::size_t>(i)] = Zyl::SaturateToInt16(recording[k]);
    }
    Dovrin::PeriodicEnergyDensity(mic.data(), 1000.0f, 10000.0f, 15, sampleRate, Module1::CalibrationBandLevel.data(),
                                  signalType);
    const std::optional<float> correction = Zyl::LowBandCorrectionDb(signalType);
    // With no low-band correction for the kind, the low level is derived from the stored short
    // signals. It is the 100-150 Hz level of ShortLowSignal minus the 1-10 kHz level of
    // ShortSignal, plus the recording's 1-10 kHz level less 3.
    if (!correction) {
        float a[1] = {0.0f};
        float b[1] = {0.0f};
        Dovrin::PeriodicEnergyDensity(Module1::ShortSignal.data(), 1000.0f, 10000.0f, 15, sampleRate, a, signalType);
        Dovrin::PeriodicEnergyDensity(Module1::ShortLowSignal.data(), 100.0f, 150.0f, 15, sampleRate, b, signalType);
        Module1::CalibrationLowBandLevel[0] = b[0] - a[0] + (Module1::CalibrationBandLevel[0] - 3.0f);
    } else {
        // With a correction, the recording's own 100-150 Hz level is measured and the kind's
        // correction is added to it.
        Dovrin::PeriodicEnergyDensity(mic.data(), 100.0f, 150.0f, 15, sampleRate,
                                      Module1::CalibrationLowBandLevel.data(), signalType);
        Module1::CalibrationLowBandLevel[0] += *correction;
    }
    Module1::CalibrationSPL = splValue;
    Module1::SPLCalibrated = 1;
    Module1::NewMeasurementConfig.SPLCalibratedFlag = 1;
}

} // namespace Acquisition
