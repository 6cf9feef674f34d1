#include "platform/dovrin/Bands.h"
#include "platform/dovrin/Decay.h"
#include "platform/dovrin/Dovrin.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Dovrin {

namespace {

// Bins more than this far down the band skirt are left out of a band's
// envelope; it matches the stop-band depth of the IEC 61260-1 class 1 mask.
constexpr double kSkirtDb = 70.0;
// Coarsest envelope step, s: the energy between steps is interpolated, so
// a clarity boundary in whole milliseconds stays exact enough.
constexpr double kMaxStepS = 0.001;
// Zero padding after the data, s: room for the zero-phase ringing of the
// 20 Hz band, so it does not wrap onto the start of the data.
constexpr double kPadS = 0.5;

// One band's decay: the envelope, the noise and the Lundeby crossing, with
// times in envelope indices.
struct BandDecay {
    bool valid = false;
    std::vector<double>& power = bands::scratch(bands::kEnvelopeSlot);
    double step = 1.0;      // samples per envelope index
    double onset = 0.0;     // ISO 3382-1 onset, index
    double perSecond = 1.0; // envelope indices per second
    double spread = 0.0;    // band filter's spread before the onset, index
    decay::NoiseDecay noise;
};

// The analysis shared by the 31 bands: valid length, onset and spectrum.
class RoomAnalysis {
public:
    RoomAnalysis(const std::int16_t* s, int rateHz, int pre) : m_rate(rateHz)
    {
        if (rateHz <= 0)
            return;
        m_valid = bands::validLength(s, kDecaySamples);
        m_onset = decay::onsetSample(s, pre, m_valid);
        if (m_onset < 0)
            return;
        const int pad = static_cast<int>(std::nearbyint(kPadS * rateHz));
        m_spectrum = std::make_unique<bands::SegmentSpectrum>(s, m_valid, bands::niceFftSize(m_valid + pad));
    }

    BandDecay band(int b) const
    {
        BandDecay d;
        const bands::BandShape shape = bands::thirdOctave(b);
        if (!m_spectrum || shape.f2 >= 0.5 * m_rate)
            return d;
        const bands::Envelope env = m_spectrum->envelope(&shape, m_rate, kSkirtDb, kMaxStepS * m_rate);
        d.step = env.step;
        d.perSecond = m_rate / d.step;
        d.onset = m_onset / d.step;
        const double bandwidth = shape.f2 - shape.f1;
        d.spread = 2.0 / bandwidth * d.perSecond;
        // The noise is the mean of the last tenth of the valid data (Chu),
        // short of the end where the band filter sees the cut-off data.
        const double edge = std::min(m_valid / 20.0, 2.0 * m_rate / bandwidth);
        const int noiseBegin = static_cast<int>(std::floor((m_valid - m_valid / 10.0) / d.step));
        const int noiseEnd = static_cast<int>(std::ceil((m_valid - edge) / d.step));
        d.noise = decay::analyse(d.power, static_cast<int>(std::floor(d.onset)), noiseBegin, noiseEnd, d.perSecond);
        d.valid = d.noise.valid;
        return d;
    }

private:
    int m_rate = 0;
    int m_valid = 0;
    int m_onset = -1;
    std::unique_ptr<bands::SegmentSpectrum> m_spectrum;
};

int bandCount(std::int32_t bands) { return std::clamp(static_cast<int>(bands), 0, bands::kThirdOctaveBands); }

// Reverberation of one band: range / decay rate of the line fitted to the
// Schroeder curve over [onset + start, onset + finish], ms; 0 when invalid.
double bandReverberation(const BandDecay& d, double startMs, double finishMs, double rangeDb)
{
    if (!d.valid || !(finishMs > startMs))
        return 0.0;
    const double from = d.onset + startMs / 1000.0 * d.perSecond;
    const double to = d.onset + finishMs / 1000.0 * d.perSecond;
    if (to > d.noise.cross || to > static_cast<double>(d.power.size()) - 1.0)
        return 0.0;
    std::vector<double>& sch = bands::scratch(bands::kSchroederSlot);
    decay::schroeder(d.power, d.noise, sch);
    std::vector<double> xs, ys;
    for (double m = std::max(0.0, std::ceil(from)); m <= std::floor(to); m += 1.0) {
        xs.push_back(m);
        ys.push_back(10.0 * std::log10(sch[static_cast<std::size_t>(m)]));
    }
    double a = 0.0, b = 0.0;
    if (xs.size() < 3 || !decay::fitLine(xs.data(), ys.data(), static_cast<int>(xs.size()), a, b) || b >= 0.0)
        return 0.0;
    const double dbPerSecond = -b * d.perSecond;
    const double ms = 1000.0 * rangeDb / dbPerSecond;
    return std::isfinite(ms) ? ms : 0.0;
}

struct EarlyLate {
    bool valid = false;
    double early = 0.0;
    double late = 0.0;
};

// Early energy from just before the onset (the filter's spread of the direct
// sound) up to onset + timeMs, late energy from there on, both freed of the
// noise; the late energy ends at the Lundeby crossing plus the fitted tail.
EarlyLate bandEarlyLate(const BandDecay& d, double timeMs)
{
    EarlyLate r;
    if (!d.valid)
        return r;
    std::vector<double>& prefix = bands::scratch(bands::kPrefixSlot);
    decay::prefixSums(d.power, prefix);
    const double begin = std::max(0.0, d.onset - d.spread);
    const double boundary = timeMs > 0.0 ? d.onset + timeMs / 1000.0 * d.perSecond : begin;
    const double cross = d.noise.cross;
    r.early = std::max(0.0, decay::energyBetween(prefix, d.power, d.noise.noise, begin, std::min(boundary, cross)));
    if (boundary < cross)
        r.late = decay::energyBetween(prefix, d.power, d.noise.noise, boundary, cross) + d.noise.tail;
    else
        r.late = d.noise.tail * std::exp(-d.noise.kappa * (boundary - cross));
    r.late = std::max(0.0, r.late);
    r.valid = r.early + r.late > 0.0;
    return r;
}

void writeCentres(float* x, int count)
{
    for (int b = 0; b < count; ++b)
        x[b] = bands::nominalCentre(b);
}

} // namespace

void ReverberationTime(const std::int16_t* samples, float* x, float* y, std::int32_t rateHz, std::int32_t pre,
                       std::int32_t startMs, std::int32_t finishMs, std::int32_t bands, std::int32_t /*reserved*/,
                       float decayRangeDb)
{
    const int count = bandCount(bands);
    writeCentres(x, count);
    std::fill(y, y + count, 0.0f);
    if (count == 0 || startMs >= finishMs || !(decayRangeDb > 0.0f))
        return;
    const RoomAnalysis room(samples, rateHz, pre);
    for (int b = 0; b < count; ++b)
        y[b] = static_cast<float>(bandReverberation(room.band(b), startMs, finishMs, decayRangeDb));
}

void RTClarity(const std::int16_t* samples, float* x, float* y, std::int32_t rateHz, std::int32_t pre,
               std::int32_t bands, std::int32_t /*reserved*/, std::int32_t timeMs)
{
    const int count = bandCount(bands);
    writeCentres(x, count);
    std::fill(y, y + count, 0.0f);
    const RoomAnalysis room(samples, rateHz, pre);
    for (int b = 0; b < count; ++b) {
        const EarlyLate e = bandEarlyLate(room.band(b), timeMs);
        if (!e.valid)
            continue;
        const double ratio = e.late > 0.0 ? e.early / e.late : 1e10;
        y[b] = static_cast<float>(10.0 * std::log10(std::clamp(ratio, 1e-10, 1e10)));
    }
}

void RTDefinition(const std::int16_t* samples, float* x, float* y, std::int32_t rateHz, std::int32_t pre,
                  std::int32_t bands, std::int32_t /*reserved*/, std::int32_t timeMs)
{
    const int count = bandCount(bands);
    writeCentres(x, count);
    std::fill(y, y + count, 0.0f);
    const RoomAnalysis room(samples, rateHz, pre);
    for (int b = 0; b < count; ++b) {
        const EarlyLate e = bandEarlyLate(room.band(b), timeMs);
        if (e.valid)
            y[b] = static_cast<float>(100.0 * e.early / (e.early + e.late));
    }
}

} // namespace Dovrin
