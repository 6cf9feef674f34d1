#pragma once
// Measurement files for the averaging tests, built from first principles:
// a reference spike 50 ms in and a system impulse of one tap there, plus
// optionally an echo `echoGain` times as strong `echoLagSamples` later.

#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "document/Numbers.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

namespace ZylTest {

struct AveragingFixture {
    double echoGain = 0.0;
    int echoLagSamples = 48; // 1 ms at 48 kHz
    int rate = 48000;        // stored as it stands
    int downSampleFactor = 1;
    int sequential = 1;
    int twoChannel = 1;
    int fileAverage = 0;
    int calibrationPoints = 0; // a microphone calibration of this many points
    float calibrationOffset = 0.0f;
    bool silent = false;
};

// Writes the file `name` into `dir` and returns its path.
inline QString WriteAveragingFixture(const QDir& dir, const QString& name, const AveragingFixture& f)
{
    MeasurementDocument doc;
    Module1::SetDefaultConfiguration(doc.FormConfig);
    doc.FormSampleFrequency = f.rate;
    doc.FormDownSampleFactor = f.downSampleFactor;
    doc.SequentialTrue = f.sequential;
    doc.FormConfig.TwoChannel = f.twoChannel;
    doc.FormConfig.FileAverage = f.fileAverage;
    doc.FormConfig.TestSignalDistribution = 0;
    const int rate = f.rate > 0 ? f.rate : 44100;
    const int factor = f.downSampleFactor > 0 ? f.downSampleFactor : 1;
    const int p = Zyl::RoundHalfEven(rate * 0.05 / factor);
    if (!f.silent) {
        doc.SystemSamples[p] = 20000;
        doc.SystemSamples[p + f.echoLagSamples] = static_cast<std::int16_t>(Zyl::RoundHalfEven(20000 * f.echoGain));
    }
    doc.ReferenceSamples[p] = 30000;
    if (f.calibrationPoints > 0) {
        doc.FormConfig.MicCalibrated = 1;
        doc.FormMicCalibration.PointCount = f.calibrationPoints;
        for (int i = 0; i < f.calibrationPoints; ++i) {
            doc.FormMicCalibration.Frequency[i] = 20.0f * (i + 1);
            doc.FormMicCalibration.Magnitude[i] = 0.1f * i + f.calibrationOffset;
            doc.FormMicCalibration.Phase[i] = -1.0f * i;
        }
    }
    const QString path = dir.filePath(name);
    QString error;
    EXPECT_TRUE(Zyl::WriteMeasurementFile(doc, path, &error)) << error.toStdString();
    return path;
}

} // namespace ZylTest
