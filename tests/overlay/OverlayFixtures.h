#pragma once
// Measurement files for the overlay tests, written the way the program
// writes them, with impulses whose responses are known by reasoning.

#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace OverlayTest {

// A 48 kHz two-channel measurement: reference 30000 at sample 2400 (50 ms);
// system 30000 there and an echo of 15000 1 ms later (sample 2448). Its
// transfer function 1 + 0.5 e^(-j 2 pi f 1 ms) ripples between 1.5 and 0.5
// (20 lg 3 = 9.54 dB) with maxima at whole kHz. Rectangular 20 ms gates,
// 1/3 octave, full-range energy-time curve.
struct Fixture {
    int fs = 48000;
    int dsf = 1;
    int twoChannel = 1;
    int fromCd = 0;
    int micCalibrated = 0;
    int splCalibrated = 0;
    float averageSPL = 0.0f;
    int sequential = 0;
    bool echo = true;
    double echoMs = 1.0;
    int echoAmplitude = 15000;
    std::function<void(MeasurementConfig&)> settings;
};

inline std::unique_ptr<MeasurementDocument> fixtureDocument(const Fixture& f)
{
    auto d = std::make_unique<MeasurementDocument>();
    MeasurementConfig& c = d->FormConfig;
    Module1::SetDefaultConfiguration(c);
    c.LinearGateTime = 20.0f;
    c.LinearGateType = 6;
    c.LogGateTime = 20;
    c.LogGateType = 6;
    c.OneHalf = 0;
    c.OneThird = 1;
    c.PsycOnOff = 0;
    c.PsycGateTime = 5.0f;
    c.PhaseGateTime = 20.0f;
    c.PhaseGateType = 6;
    c.ETCFull = 1;
    c.TwoChannel = f.twoChannel;
    c.FromCD = f.fromCd;
    c.MicCalibrated = f.micCalibrated;
    c.SPLCalibratedFlag = f.splCalibrated;
    if (f.settings)
        f.settings(c);
    const int p = static_cast<int>(0.05 * f.fs / f.dsf + 0.5);
    d->SystemSamples[static_cast<std::size_t>(p)] = 30000;
    if (f.echo)
        d->SystemSamples[static_cast<std::size_t>(p + static_cast<int>(f.echoMs * f.fs / 1000.0 / f.dsf + 0.5))] =
            static_cast<std::int16_t>(f.echoAmplitude);
    d->ReferenceSamples[static_cast<std::size_t>(p)] = 30000;
    d->FormSampleFrequency = f.fs;
    d->FormDownSampleFactor = f.dsf;
    d->FormSPLCalibrated = f.splCalibrated;
    d->FormRefAverageSPL = f.averageSPL;
    d->FormRefLowAverageSPL = f.averageSPL - 10.0f;
    d->SequentialTrue = f.sequential;
    d->SpeedOfSound = 343.0f;
    d->CreationDate = "01/02/2026 10:00:00";
    return d;
}

inline QString writeFixture(const QString& dir, const QString& name, const Fixture& f)
{
    auto d = fixtureDocument(f);
    const QString path = QDir(dir).filePath(name);
    EXPECT_TRUE(Zyl::WriteMeasurementFile(*d, path));
    return path;
}

} // namespace OverlayTest
