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

} // namespace AnalysisTest
