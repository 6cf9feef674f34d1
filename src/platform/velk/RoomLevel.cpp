#include "platform/velk/RoomLevel.h"

#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Fft.h"
#include "platform/velk/TestSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

namespace Velk {

namespace {

constexpr double kLevel = TestSignalPeak;
constexpr int kFilterHalf = 2048; // half the taps of the held sequences' low-pass

using Period = std::vector<double>;

Period sequencePeriod(const TestSignalDesign& d, SignalVariant v)
{
    const int length = (1 << SignalVariantOf(v).order) - 1;
    const std::vector<std::int16_t> bits = BuildTestSignalPeriod(d, v, 0, nullptr, 0, length - 1);
    Period p(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n)
        p[static_cast<std::size_t>(n)] = SequenceSample(bits[static_cast<std::size_t>(n)]);
    return p;
}

// One period of a held, low-passed sequence: the held sequence run through
// the low-pass a filter length beyond one period, and the period taken
// where the filter sees only the sequence (no run-in).
Period heldSequencePeriod(const TestSignalDesign& d, SignalVariant v)
{
    const int order = SignalVariantOf(v).order;
    const int bitsInPeriod = (1 << order) - 1;
    const int period = HeldSequenceSamples * bitsInPeriod;
    const int n = period + 2 * kFilterHalf;
    const int lastBit = n / HeldSequenceSamples + 1;
    const std::vector<std::int16_t> bits = BuildTestSignalPeriod(d, v, 0, nullptr, 0, std::max(lastBit, order));
    std::vector<std::int16_t> held(static_cast<std::size_t>(n)), filtered(held.size());
    for (int i = 0; i < n; ++i)
        held[static_cast<std::size_t>(i)] = SequenceSample(bits[static_cast<std::size_t>(i / HeldSequenceSamples)]);
    Dovrin::MLSFilterConvolute(held.data(), filtered.data(), n);
    return Period(filtered.begin() + kFilterHalf, filtered.begin() + kFilterHalf + period);
}

// The pink shape, -5 lg i dB at point i, point 0 0 dB: the room's own
// evaluation, which differs from PinkWeighting's by a unit in the last
// place at some points; the rooms' levels were set with it, so it stays.
std::vector<float> pinkTable()
{
    std::vector<float> t(16385, 0.0f);
    for (int i = 1; i <= 16384; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<float>(-5.0 * std::log10(static_cast<double>(i)));
    return t;
}

Period synthesisedPeriod(const TestSignalDesign& d, SignalVariant v, int rateHz)
{
    static const std::vector<float> table = pinkTable();
    const std::vector<std::int16_t> s = BuildTestSignalPeriod(d, v, rateHz, table.data(), 16384, 0);
    return Period(s.begin(), s.end());
}

// The periods at a rate, in the order of TestSignalRecordingPeaks.
std::vector<Period> periodsAt(int rateHz)
{
    std::vector<Period> p;
    for (const TestSignalDesign& d : kTestSignalDesigns) {
        if (d.shape == SpectrumShape::Recorded)
            continue;
        for (int k = 0; k < SignalVariantCount; ++k) {
            const auto v = static_cast<SignalVariant>(k);
            if (d.family != PeriodFamily::Sequence)
                p.push_back(synthesisedPeriod(d, v, rateHz));
            else if (SignalVariantOf(v).held)
                p.push_back(heldSequencePeriod(d, v));
            else
                p.push_back(sequencePeriod(d, v));
        }
    }
    return p;
}

// Peak of the circular convolution of one period with h folded onto it.
double circularPeak(const Period& x, const std::vector<double>& h)
{
    const int n = static_cast<int>(x.size());
    Dovrin::fftw::RealFft signal(n), response(n);
    std::copy(x.begin(), x.end(), signal.time());
    std::fill(response.time(), response.time() + n, 0.0);
    for (std::size_t k = 0; k < h.size(); ++k)
        response.time()[k % static_cast<std::size_t>(n)] += h[k];
    signal.forward();
    response.forward();
    for (int k = 0; k < signal.bins(); ++k)
        signal.spectrum()[k] *= response.spectrum()[k];
    signal.inverse();
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::abs(signal.time()[i]));
    return peak / n;
}

struct Memo {
    std::mutex lock;
    std::map<int, std::vector<Period>> periods; // by rate
    struct Entry {
        int rate;
        std::vector<double> h;
        std::array<double, TestSignalKindCount> peaks;
    };
    std::deque<Entry> recent; // the rooms of a session and of a test's few files
};

Memo& memo()
{
    static Memo m;
    return m;
}

} // namespace

std::array<double, TestSignalKindCount> TestSignalRecordingPeaks(const std::vector<double>& h, int rateHz)
{
    std::array<double, TestSignalKindCount> peaks{};
    if (h.empty() || rateHz <= 0)
        return peaks;
    // A lone tap records every signal at its played peak exactly, so a
    // loop-back of one tap keeps its gain to the last bit.
    const auto nonzero = std::count_if(h.begin(), h.end(), [](double v) { return v != 0.0; });
    if (nonzero <= 1) {
        const auto tap = std::find_if(h.begin(), h.end(), [](double v) { return v != 0.0; });
        peaks.fill(tap == h.end() ? 0.0 : kLevel * std::abs(*tap));
        return peaks;
    }
    Memo& m = memo();
    std::lock_guard<std::mutex> guard(m.lock);
    for (const Memo::Entry& e : m.recent)
        if (e.rate == rateHz && e.h == h)
            return e.peaks;
    auto found = m.periods.find(rateHz);
    if (found == m.periods.end())
        found = m.periods.emplace(rateHz, periodsAt(rateHz)).first;
    for (int k = 0; k < TestSignalKindCount; ++k)
        peaks[static_cast<std::size_t>(k)] = circularPeak(found->second[static_cast<std::size_t>(k)], h);
    m.recent.push_front({rateHz, h, peaks});
    if (m.recent.size() > 4)
        m.recent.pop_back();
    return peaks;
}

double LoudestTestSignalRecording(const std::vector<double>& h, int rateHz)
{
    const auto peaks = TestSignalRecordingPeaks(h, rateHz);
    return *std::max_element(peaks.begin(), peaks.end());
}

} // namespace Velk
