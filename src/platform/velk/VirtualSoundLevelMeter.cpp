/*
 * Keeps one meter state for the whole process (sensitivity, last reading, observer) and turns one
 * recording's microphone path into a dB SPL reading. ObserveMicrophonePath computes the reading,
 * stores it as the last one and then hands it to the observer.
 */
#include "platform/velk/VirtualSoundLevelMeter.h"

#include <cmath>

namespace Velk {

namespace {

// Recorded frames before this one are skipped, so with recordCount of 10000 or less the loop never
// runs and the reading stays invalid.
constexpr long kFirstFrame = 10000;

struct MeterState {
    double sensitivity = 110.0;
    SoundLevelMeterReading last;
    std::function<void(const SoundLevelMeterReading&)> observer;
};

MeterState& meter()
{
    // Built on first use and shared by every call.
    static MeterState m;
    return m;
}

} // namespace

double SoundLevelMeterSensitivity()
{
    return meter().sensitivity;
}

void SetSoundLevelMeterSensitivity(double dbSpl)
{
    if (std::isfinite(dbSpl))
        meter().sensitivity = dbSpl;
}

SoundLevelMeterReading LastSoundLevelMeterReading()
{
    return meter().last;
}

QString SoundLevelMeterText(const SoundLevelMeterReading& reading)
{
    if (!reading.valid)
        return QString();
    return QStringLiteral("Sound level meter: %1 dB SPL").arg(reading.dbSpl, 0, 'f', 1);
}

void SetSoundLevelMeterObserver(std::function<void(const SoundLevelMeterReading&)> observer)
{
    meter().observer = std::move(observer);
}

void ObserveMicrophonePath(const std::vector<double>& z, long latency, int recordCount, double gain)
{
    double energy = 0.0;
    long frames = 0;
    for (long n = kFirstFrame; n < recordCount; ++n) {
        const long k = n - latency;
        // Recorded frame n reads z[n - latency]. Frames before the latency or past the end of z
        // count as silence but still add to frames, which lowers the rms.
        const double v = gain * (k >= 0 && k < static_cast<long>(z.size()) ? z[static_cast<std::size_t>(k)] : 0.0);
        energy += v * v;
        ++frames;
    }
    SoundLevelMeterReading r;
    if (frames > 0 && energy > 0.0) {
        const double rms = std::sqrt(energy / frames);
        r.valid = true;
        // A full-scale sine of amplitude 32767 has rms 32767 / sqrt 2, so the log term is 0 and it
        // reads the sensitivity. Half that amplitude reads about 6.0 dB lower.
        r.dbSpl = meter().sensitivity + 20.0 * std::log10(rms / (32767.0 / std::sqrt(2.0)));
    }
    MeterState& m = meter();
    // An invalid reading also replaces the last one and is passed on.
    m.last = r;
    if (m.observer)
        m.observer(r);
}

} // namespace Velk
