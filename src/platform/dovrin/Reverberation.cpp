#include "platform/dovrin/Bands.h"
#include "platform/dovrin/Decay.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Memory.h"
#include "platform/dovrin/WorkspaceItem.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

namespace Dovrin {

namespace {

// Bins more than this far down the band skirt are left out of a band's
// envelope; it matches the stop-band depth of the IEC 61260-1 class 1 mask.
constexpr double kSkirtDb = 70.0;
// Coarsest envelope step, s: the energy between steps is interpolated, so
// a clarity boundary in whole milliseconds stays exact enough.
constexpr double kMaxStepS = 0.001;
// Envelope rate, in band widths (-3 dB edge to edge), of a band whose bins
// outnumber it: at four widths the band's response is down some 30 dB
// where the sampling of the envelope power folds it back, and the energy
// between any two times stays within about a hundredth of a decibel of
// what a point per bin gives, at a third of the cost for the upper bands.
constexpr double kEnvelopeWidths = 4.0;
// Zero padding after the data, s: room for the zero-phase ringing of the
// 20 Hz band, so it does not wrap onto the start of the data.
constexpr double kPadS = 0.5;
// A value is given where the decay it rests on can be read, by one rule
// for each. A reverberation time where its fit window ends before the late
// decay comes within kWindowClearDb of the noise, and where the time would
// change by less than kRtAgree with the first line's extrapolation past
// the crossing in place of the late decay's. Clarity and definition where
// their boundary lies where the late decay still stands kBoundaryClearDb
// over the noise, and where the late decay they extrapolate from agrees
// with what was measured past the crossing: the late energy taken with the
// energy measured over the kCheckS (or the first line's kCheckDb, if
// longer) after the crossing, freed of the noise, in place of the
// extrapolation there stays within kAgreeRatio (1 dB) of the one taken with
// the extrapolation. A late decay read on a narrow band's scatter near the
// noise, or on a direct sound's ringing in the band filter, can fall far
// faster than the room's, and its crossing come early while the room's
// decay still stands clear of the noise after it; the energy measured there
// shows it, where the rates of the two lines need not (the first line
// starts at the direct sound and can fall as fast). Past the check span the
// extrapolation is a small part of the late energy, and the noise measured
// over a span that long scatters by far less than the rule allows. And
// both the early and the late energy must be kScatterTimes what the noise
// alone scatters by over their spans once its mean is taken off: a band's
// noise over some tens of milliseconds holds few independent values, and
// an energy not far above that scatter can come out several decibels off.
constexpr double kWindowClearDb = 1.0;
constexpr double kRtAgree = 0.1;
constexpr double kBoundaryClearDb = 4.5;
constexpr double kScatterTimes = 20.0;
constexpr double kCheckS = 0.100;
constexpr double kCheckDb = 10.0;
constexpr double kAgreeRatio = 1.2589254117941673;

// One band's decay: the prefix sums of its envelope power, the noise and
// the Lundeby crossing, with times in envelope indices.
struct BandDecay {
    bool valid = false;
    std::span<const double> prefix; // prefix[m] = envelope power summed over 0..m-1, in the cache's block
    double step = 1.0;              // samples per envelope index
    double onset = 0.0;             // ISO 3382-1 onset, index
    double perSecond = 1.0;         // envelope indices per second
    double spread = 0.0;            // band filter's spread before the onset, index
    decay::NoiseDecay noise;        // measured noise: subtracted, and where the integral ends
    double fitLimit = 0.0;          // no reverberation fit may reach past this index

    double points() const { return static_cast<double>(prefix.size()) - 1.0; }
};

// The 31 band decays of the last data analysed with this workspace. The views
// ask for reverberation, clarity and definition of one impulse in turn (and
// again for every new time or range); the band envelopes are the whole
// cost, and they depend only on the data, the rate and the analysis start.
// The key holds the data themselves, so any change to them, in place or
// not, is seen; comparing them costs far less than one band.
class RoomCache {
public:
    const std::vector<BandDecay>& analyse(const std::int16_t* s, int rateHz, int pre)
    {
        const int valid = bands::validLength(s, kDecaySamples);
        if (m_filled && rateHz == m_rate && pre == m_pre && valid == m_valid && std::equal(s, s + valid, samples()))
            return m_bands;
        m_filled = false;
        m_bands.assign(bands::kThirdOctaveBands, BandDecay{});
        compute(s, rateHz, pre, valid);
        sums(0); // the block, for the samples at least
        std::copy(s, s + valid, samples());
        m_valid = valid;
        m_rate = rateHz;
        m_pre = pre;
        m_filled = true;
        return m_bands;
    }

private:
    // One block holds the data analysed last (the key) and the bands'
    // prefix sums after them: the largest memory a first analysis writes,
    // in as few pages as it can take.
    static constexpr std::size_t kSamplesBytes = (kDecaySamples * sizeof(std::int16_t) + 63) / 64 * 64;

    std::int16_t* samples() const { return static_cast<std::int16_t*>(m_block->data()); }

    // Room for `points` prefix sums: the block kept from earlier data when it
    // is large enough (data of one length need the same), otherwise a new
    // one, which holds no samples yet.
    double* sums(std::size_t points)
    {
        const std::size_t bytes = kSamplesBytes + points * sizeof(double);
        if (!m_block || m_block->size() < bytes) {
            m_filled = false;
            m_block.reset();
            m_block = std::make_unique<memory::Block>(bytes, memory::Block::Unset{}); // written in full
        }
        return reinterpret_cast<double*>(static_cast<unsigned char*>(m_block->data()) + kSamplesBytes);
    }

    void compute(const std::int16_t* s, int rateHz, int pre, int valid)
    {
        if (rateHz <= 0)
            return;
        // The onset is searched over the whole lead the hand-over keeps
        // before the peak, not from `pre` (2 ms before it): a first arrival
        // may precede the strongest one by several milliseconds, and a late
        // onset moves early energy into the late part.
        (void)pre;
        const int onset = decay::onsetSample(s, 0, valid, rateHz);
        if (onset < 0)
            return;
        // One transform size per rate, whatever the valid length: the band
        // transforms and their plans are then the same for every
        // impulse, so the cost does not depend on the length and nothing one
        // length made is lost to the next.
        const int pad = static_cast<int>(std::nearbyint(kPadS * rateHz));
        const bands::SegmentSpectrum spectrum(s, valid, bands::niceFftSize(kDecaySamples + pad),
                                              bands::SegmentSpectrum::Precision::Single);
        std::vector<bands::BandWeights> weights(bands::kThirdOctaveBands);
        for (int b = 0; b < bands::kThirdOctaveBands; ++b)
            weights[static_cast<std::size_t>(b)] =
                bands::bandBins(bands::thirdOctave(b), spectrum.fftSize(), rateHz, kSkirtDb);
        auto analysed = [rateHz](int b) { return bands::thirdOctave(b).f2 < 0.5 * rateHz; };
        const double maxStep = kMaxStepS * rateHz;
        std::size_t points = 0;
        for (int b = 0; b < bands::kThirdOctaveBands; ++b)
            if (analysed(b))
                points += static_cast<std::size_t>(
                              spectrum.envelopePoints(weights[static_cast<std::size_t>(b)], maxStep, kEnvelopeWidths)) +
                          1;
        double* next = sums(points);
        for (int b = 0; b < bands::kThirdOctaveBands; ++b) {
            if (!analysed(b))
                continue;
            const bands::BandShape shape = bands::thirdOctave(b);
            const bands::BandWeights& w = weights[static_cast<std::size_t>(b)];
            BandDecay& d = m_bands[static_cast<std::size_t>(b)];
            const std::span<double> prefix(
                next, static_cast<std::size_t>(spectrum.envelopePoints(w, maxStep, kEnvelopeWidths)) + 1);
            next += prefix.size();
            d.step = spectrum.envelopeSums(w, maxStep, kEnvelopeWidths, prefix);
            d.prefix = prefix;
            d.perSecond = rateHz / d.step;
            // A prefix sum counts each point for the step after it, so a time
            // read as an index takes in half a step more than the time
            // itself; an envelope sampled more coarsely than a point per bin
            // reads its times that much later than a point per bin does,
            // and the clarity boundaries would move with the sampling. The
            // onset, which every boundary is counted from, makes up the
            // difference.
            d.onset = onset / d.step + 0.5 * (1.0 - spectrum.perBinStep(w, maxStep) / d.step);
            const double bandwidth = shape.f2 - shape.f1;
            d.spread = 2.0 / bandwidth * d.perSecond;
            // The noise is the mean of the last tenth of the valid data (Chu),
            // short of the end where the band filter sees the cut-off data.
            const double edge = std::min(valid / 20.0, 2.0 * rateHz / bandwidth);
            const int noiseBegin = static_cast<int>(std::floor((valid - valid / 10.0) / d.step));
            const int noiseEnd = static_cast<int>(std::ceil((valid - edge) / d.step));
            const int from = static_cast<int>(std::floor(d.onset));
            d.noise = decay::analyseSums(d.prefix, from, noiseBegin, noiseEnd, d.perSecond);
            d.valid = d.noise.valid;
            d.fitLimit = d.noise.cross;
            // Data that fall to exact zeros (a noise-free room, or a tail
            // recorded below one step of the samples) leave only the
            // transforms' rounding in the noise window, and the decay seen
            // down there is the band filter's own, not the room's: no 16-bit
            // data are known below their rounding to whole samples (variance
            // 1/12 a sample; the band's share of it, its noise bandwidth
            // being 1.05 times its width; twice in the analytic envelope's
            // power). That level only bounds the fits; it is not noise to
            // subtract, since the quiet data hold none of it, and taking it
            // off would make the integral fall too fast.
            const double rounding = 2.0 / 12.0 * 1.05 * bandwidth / (0.5 * rateHz);
            if (d.valid && d.noise.noise < rounding) {
                const decay::NoiseDecay floored =
                    decay::analyseSums(d.prefix, from, noiseBegin, noiseEnd, d.perSecond, rounding);
                d.fitLimit = floored.valid ? std::min(d.fitLimit, floored.cross) : -1.0;
            }
        }
    }

    bool m_filled = false;
    int m_rate = 0;
    int m_pre = 0;
    int m_valid = 0;
    std::vector<BandDecay> m_bands;
    std::unique_ptr<memory::Block> m_block;
};

const std::vector<BandDecay>& roomBands(const std::int16_t* s, int rateHz, int pre)
{
    return workspaceItem<RoomCache>().analyse(s, rateHz, pre);
}

int bandCount(std::int32_t bands)
{
    return std::clamp(static_cast<int>(bands), 0, bands::kThirdOctaveBands);
}

// Reverberation of one band: range / decay rate of the line fitted to the
// Schroeder curve over [onset + start, onset + finish], ms; 0 when invalid
// or refused (the rules above).
double bandReverberation(const BandDecay& d, double startMs, double finishMs, double rangeDb)
{
    if (!d.valid || !(finishMs > startMs))
        return 0.0;
    const double from = d.onset + startMs / 1000.0 * d.perSecond;
    const double to = d.onset + finishMs / 1000.0 * d.perSecond;
    if (to > std::min(d.fitLimit, d.noise.clearOfNoise(kWindowClearDb)) || to > d.points() - 1.0)
        return 0.0;
    // The integral ends in the late decay's extrapolation; where that decay
    // falls faster than the first line, the time must come out the same
    // with the first line's extrapolation in its place.
    const double otherTail = std::max(d.noise.tail, d.noise.firstTail) - d.noise.tail;
    const double first = std::max(0.0, std::ceil(from));
    std::vector<double> xs, ys, others;
    xs.reserve(static_cast<std::size_t>(std::max(0.0, std::floor(to) - first + 1.0)));
    ys.reserve(xs.capacity());
    if (otherTail > 0.0)
        others.reserve(xs.capacity());
    for (double m = first; m <= std::floor(to); m += 1.0) {
        // An integral the noise taken off has brought to zero holds no decay.
        const double v = decay::schroederAt(d.prefix, d.noise, static_cast<int>(m));
        if (!(v > 0.0))
            return 0.0;
        xs.push_back(m);
        ys.push_back(10.0 * std::log10(v));
        if (otherTail > 0.0)
            others.push_back(10.0 * std::log10(v + otherTail));
    }
    const int count = static_cast<int>(xs.size());
    double a = 0.0, b = 0.0;
    if (count < 3 || !decay::fitLine(xs.data(), ys.data(), count, a, b) || b >= 0.0)
        return 0.0;
    double otherA = 0.0, otherB = b;
    if (otherTail > 0.0 &&
        (!decay::fitLine(xs.data(), others.data(), count, otherA, otherB) || !(otherB < (1.0 - kRtAgree) * b)))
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
// A boundary near or past the crossing has little measured energy after
// it, mostly the extrapolated tail: no value then, nor where that tail
// does not agree with the energy measured past the crossing (the rules above).
EarlyLate bandEarlyLate(const BandDecay& d, double timeMs)
{
    EarlyLate r;
    if (!d.valid)
        return r;
    const double begin = std::max(0.0, d.onset - d.spread);
    const double boundary = timeMs > 0.0 ? d.onset + timeMs / 1000.0 * d.perSecond : begin;
    const double cross = d.noise.cross;
    if (!(boundary < d.noise.clearOfNoise(kBoundaryClearDb)))
        return r;
    r.early = std::max(0.0, decay::energyBetween(d.prefix, d.noise.noise, begin, boundary));
    const double measured = decay::energyBetween(d.prefix, d.noise.noise, boundary, cross);
    r.late = std::max(0.0, measured + d.noise.tail);
    const double span =
        std::min(std::max(kCheckS * d.perSecond, kCheckDb * 0.1 * std::log(10.0) / d.noise.first), d.points() - cross);
    const double past = measured + decay::energyBetween(d.prefix, d.noise.noise, cross, cross + span) +
                        d.noise.tail * std::exp(-d.noise.kappa * span);
    if (past > r.late * kAgreeRatio || past * kAgreeRatio < r.late)
        return r;
    // Envelope points are correlated over the band filter's spread (2 /
    // bandwidth): n of them hold some 2 n / spread independent values, and
    // the noise summed over them scatters by its mean times sqrt(n spread / 2).
    const auto scatter = [&](double span) { return d.noise.noise * std::sqrt(std::max(span, 1.0) * d.spread / 2.0); };
    if (r.late < kScatterTimes * scatter(cross - boundary) ||
        (boundary > begin && r.early < kScatterTimes * scatter(boundary - begin)))
        return r;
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
    const std::vector<BandDecay>& room = roomBands(samples, rateHz, pre);
    for (int b = 0; b < count; ++b)
        y[b] =
            static_cast<float>(bandReverberation(room[static_cast<std::size_t>(b)], startMs, finishMs, decayRangeDb));
}

void RTClarity(const std::int16_t* samples, float* x, float* y, std::int32_t rateHz, std::int32_t pre,
               std::int32_t bands, std::int32_t /*reserved*/, std::int32_t timeMs)
{
    const int count = bandCount(bands);
    writeCentres(x, count);
    std::fill(y, y + count, 0.0f);
    const std::vector<BandDecay>& room = roomBands(samples, rateHz, pre);
    for (int b = 0; b < count; ++b) {
        const EarlyLate e = bandEarlyLate(room[static_cast<std::size_t>(b)], timeMs);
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
    const std::vector<BandDecay>& room = roomBands(samples, rateHz, pre);
    for (int b = 0; b < count; ++b) {
        const EarlyLate e = bandEarlyLate(room[static_cast<std::size_t>(b)], timeMs);
        if (e.valid)
            y[b] = static_cast<float>(100.0 * e.early / (e.early + e.late));
    }
}

} // namespace Dovrin
