#pragma once
// Synthetic measurements whose answers are known by construction: a
// Dirac pair (flat magnitude, zero phase), and a room: a direct sound, one
// reflection and an exponentially decaying diffuse tail of known
// reverberation time over a faint noise floor.

#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace AnalysisTest {

struct Synthetic {
    int fs = 48000;
    int dsf = 1;
    bool twoChannel = true;
    // false: a lone Dirac of 30000 at the peak.
    bool room = true;
    double rtSeconds = 0.5;
    unsigned seed = 1;
    double reflectionMs = 5.0;
    double reflectionGain = 0.5; // -6.02 dB
    // Diffuse tail from this time after the direct sound, rms at its start.
    double diffuseStartMs = 8.0;
    double diffuseRms = 2000.0;
    double noiseRms = 1.0;
    // Samples from here on stay 0 (a reopened file keeps 154350).
    int lastSample = 150000;
};

inline int peakIndex(const Synthetic& s)
{
    return static_cast<int>(std::nearbyint(0.05 * s.fs / s.dsf));
}

inline std::vector<std::int16_t> systemImpulse(const Synthetic& s)
{
    std::vector<std::int16_t> out(MeasurementDocument::SampleCount, 0);
    const int peak = peakIndex(s);
    const double rate = static_cast<double>(s.fs) / s.dsf;
    if (!s.room) {
        out[static_cast<std::size_t>(peak)] = 30000;
        return out;
    }
    std::mt19937 gen(s.seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(s.lastSample) + 1, 0.0);
    for (double& x : v)
        x = s.noiseRms * normal(gen);
    v[static_cast<std::size_t>(peak)] += 30000.0;
    v[static_cast<std::size_t>(peak + std::lround(s.reflectionMs * rate / 1000.0))] += 30000.0 * s.reflectionGain;
    // Energy falls 60 dB in rtSeconds: amplitude 10^(-3 t / T).
    const int start = peak + static_cast<int>(std::lround(s.diffuseStartMs * rate / 1000.0));
    for (int i = start; i <= s.lastSample; ++i) {
        const double t = (i - peak) / rate;
        v[static_cast<std::size_t>(i)] += s.diffuseRms * std::pow(10.0, -3.0 * t / s.rtSeconds) * normal(gen);
    }
    for (int i = 0; i <= s.lastSample; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::clamp(std::nearbyint(v[static_cast<std::size_t>(i)]), -32768.0, 32767.0));
    return out;
}

inline MeasurementConfig defaultConfig(const Synthetic& s)
{
    MeasurementConfig c;
    Module1::SetDefaultConfiguration(c);
    c.TwoChannel = s.twoChannel ? 1 : 0;
    c.PsycGateTime = 5.0f;
    return c;
}

// A window filled the way a new measurement fills it.
inline std::unique_ptr<MeasurementDocument> makeDocument(const Synthetic& s, const MeasurementConfig* config = nullptr)
{
    std::vector<std::int16_t> mic = systemImpulse(s);
    std::vector<std::int16_t> ref(MeasurementDocument::SampleCount, 0);
    ref[static_cast<std::size_t>(peakIndex(s))] = 30000;
    const MeasurementConfig c = config ? *config : defaultConfig(s);
    auto doc = Zyl::NewMeasurementDocument(mic, ref, c, s.fs, s.dsf);
    // The hand-over keeps the window's own OneTwelfth and ETCFive.
    doc->FormConfig.OneTwelfth = c.OneTwelfth;
    doc->FormConfig.ETCFive = c.ETCFive;
    return doc;
}

// A measurement calibrated for SPL (85 dB in the 1-10 kHz band, 80 dB in
// the 100-150 Hz band) and for its microphone (`points` points from 40 Hz
// up, in steps of an octave, of 0 to 1 dB), at 1 m and 343 m/s, with a
// creation date: every stored float a saved window holds.
inline std::unique_ptr<MeasurementDocument> calibratedDocument(const Synthetic& s, int points)
{
    auto doc = makeDocument(s);
    doc->FormSPLCalibrated = 1;
    doc->FormConfig.SPLCalibratedFlag = 1;
    doc->FormRefAverageSPL = 85.0f;
    doc->FormRefLowAverageSPL = 80.0f;
    doc->FormConfig.MicCalibrated = 1;
    MicCalibrationTable& cal = doc->FormMicCalibration;
    cal.PointCount = points;
    for (int i = 0; i < points; ++i) {
        cal.Frequency[static_cast<std::size_t>(i)] = 40.0f * std::pow(2.0f, static_cast<float>(i));
        cal.Magnitude[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(i % 3);
    }
    doc->SpeedOfSound = 343.0f;
    doc->MicSpkrDist = 1.0f;
    doc->CreationDate = "01/02/2025 10:00:00";
    return doc;
}

} // namespace AnalysisTest
