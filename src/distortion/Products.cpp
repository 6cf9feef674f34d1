/*
 * Builds the distortion stimuli and the frequency lists the analysis measures at. The synthesis
 * functions sum sines in double, shape both ends, and scale the peak to StimulusPeak as 16-bit
 * samples. The product functions list intermodulation and harmonic frequencies of the positive
 * tones; InBand keeps and sorts those within a band, and the spacing functions report the closest
 * pair. The multitone search draws tone sets from a shared generator until that spacing beats a
 * threshold or the draws run out.
 */
#include "distortion/Products.h"

#include "document/Numbers.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Distortion {

namespace {

// The end-shaping constant of the original, not 2 pi.
constexpr double kShapingCycle = 6.28318;

// Both ends multiplied by a full raised-cosine cycle of `length` samples
// (0 -> 2 -> 0 over 0 .. length at the start; the same cycle, started half
// way, over the last length + 1 samples): the stimuli's scale depends on it.
void shapeEnds(std::vector<double>& x, int length)
{
    // x must reach index StimulusBound. E.g. length 400: period 399, and the start factor is 0 at
    // k = 0, near 2 around k = 200, and near 0 again at k = 399.
    const double period = length - 1;
    for (int k = 0; k <= length; ++k)
        x[static_cast<std::size_t>(k)] *= 1.0 - std::cos(k * kShapingCycle / period);
    for (int k = StimulusBound - length; k <= StimulusBound; ++k)
        x[static_cast<std::size_t>(k)] *= 1.0 - std::cos((k + length / 2) * kShapingCycle / period);
}

void normalise(const std::vector<double>& x, std::vector<std::int16_t>& out)
{
    double peak = 0.0;
    for (double v : x)
        peak = std::max(peak, std::abs(v));
    // A peak below 1 scales as if it were 1, so a near-silent signal is not blown up and an
    // all-zero one stays zero; only the first StimulusSamples values are written.
    const double scale = StimulusPeak / std::max(peak, 1.0);
    out.resize(StimulusSamples);
    for (int k = 0; k < StimulusSamples; ++k)
        out[static_cast<std::size_t>(k)] = Zyl::SaturateToInt16(x[static_cast<std::size_t>(k)] * scale);
}

std::vector<float> entries(std::span<const float> tones)
{
    // Zero and negative entries are empty slots: {500, 0, 1200} gives {500, 1200}.
    std::vector<float> t;
    for (float f : tones)
        if (f > 0.0f)
            t.push_back(f);
    return t;
}

} // namespace

float ToneWeight(float frequencyHz)
{
    const double f = frequencyHz;
    // db = 20 lg(f³ / (sqrt(158.5² + f²) · (sqrt(12200² + f²) · sqrt(20.6² + f²))²)) + 163.624,
    // with the products and the square rounded to 32-bit float. The result is exp(db / 10), so f =
    // 0 gives a weight of 0.
    const float a = static_cast<float>(std::sqrt(20.6 * 20.6 + f * f));
    const float root = static_cast<float>(std::sqrt(12200.0 * 12200.0 + f * f));
    const float product = static_cast<float>(static_cast<double>(root) * a);
    const float c = static_cast<float>(static_cast<double>(product) * product);
    const float denominator = static_cast<float>(std::sqrt(158.5 * 158.5 + f * f) * c);
    const float db = static_cast<float>(20.0 * std::log10(f * f * f / denominator) + 163.624);
    return static_cast<float>(std::exp(db / 10.0));
}

float PhaseStep(std::int32_t sampleRate)
{
    return static_cast<float>(2.0 * 3.14159265358979323846 / sampleRate);
}

void SynthesizeMultiTone(std::span<const float> tones, std::int32_t sampleRate, std::vector<float>& work,
                         std::vector<std::int16_t>& out)
{
    const std::vector<float> t = entries(tones);
    const double s = PhaseStep(sampleRate);
    std::vector<double> x(StimulusSamples, 0.0);
    for (float f : t) {
        const double w = ToneWeight(f);
        const double step = static_cast<double>(f) * s;
        for (int k = 0; k < StimulusSamples; ++k)
            x[static_cast<std::size_t>(k)] += w * std::sin(step * k);
    }
    shapeEnds(x, 400);
    // work gets the shaped sum before scaling and out the scaled 16-bit copy; with no positive
    // tone both are all zeros.
    work.assign(x.begin(), x.end());
    normalise(x, out);
}

void SynthesizeTwoTone(float tone1Hz, float tone2Hz, float level1Db, float level2Db, std::int32_t sampleRate,
                       std::vector<float>& work, std::vector<std::int16_t>& out)
{
    const double s = PhaseStep(sampleRate);
    // Levels become amplitude factors 10^(L / 10): 0 dB gives 1, and -6 dB gives about 0.251.
    const double a1 = std::pow(10.0, level1Db / 10.0);
    const double a2 = std::pow(10.0, level2Db / 10.0);
    const double step1 = static_cast<double>(tone1Hz) * s;
    const double step2 = static_cast<double>(tone2Hz) * s;
    std::vector<double> x(StimulusSamples);
    for (int k = 0; k < StimulusSamples; ++k)
        x[static_cast<std::size_t>(k)] = a1 * std::sin(step1 * k) + a2 * std::sin(step2 * k);
    shapeEnds(x, 1000);
    normalise(x, out);
    work.assign(StimulusSamples, 0.0f);
}

std::vector<float> IntermodulationProducts(std::span<const float> tones, std::int32_t order)
{
    const std::vector<float> t = entries(tones);
    const std::size_t n = t.size();
    // Over ordered pairs every first-order value occurs twice (ti + tj =
    // tj + ti, |tj - ti| = |ti - tj|), so the sorted list with every second
    // entry kept is the sorted list over i < j.
    std::vector<float> out;
    out.reserve(n * n * static_cast<std::size_t>(2 * std::max(order, 1) - 1));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            out.push_back(t[i] + t[j]);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            out.push_back(std::abs(t[j] - t[i]));
    std::sort(out.begin(), out.end());
    // Higher orders append after the sorted first-order block, unsorted and with repeats. E.g.
    // tones 1000 and 1500 at order 2 give 500, 2500, then 3500, 4000, 500, 2000. Fewer than two
    // positive tones give an empty list.
    for (std::int32_t m = 2; m <= order; ++m) {
        const float mf = static_cast<float>(m);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (i != j)
                    out.push_back(mf * t[i] + t[j]);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (i != j)
                    out.push_back(std::abs(t[j] - mf * t[i]));
    }
    return out;
}

std::vector<float> HarmonicProducts(std::span<const float> tones, std::int32_t highestHarmonic)
{
    std::vector<float> out;
    for (float f : entries(tones))
        for (std::int32_t h = 2; h <= highestHarmonic; ++h)
            out.push_back(f * static_cast<float>(h));
    return out;
}

std::vector<float> InBand(std::vector<float> frequencies, float lowerHz, float upperHz)
{
    // Filtering before sorting gives the same list for less work.
    std::size_t kept = 0;
    for (float f : frequencies) {
        // Magnitudes are tested and kept, and the band includes lowerHz but not upperHz: {-50,
        // 3000, 20, 20000} in 20..20000 gives {20, 50, 3000}.
        f = std::abs(f);
        if (f >= lowerHz && f < upperHz)
            frequencies[kept++] = f;
    }
    frequencies.resize(kept);
    std::sort(frequencies.begin(), frequencies.end());
    return frequencies;
}

float SmallestSpacing(std::span<const float> ascending)
{
    // Fewer than two entries return 10000, as does a list whose gaps all exceed it; equal entries
    // give 0.
    float best = 10000.0f;
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i)
        best = std::min(best, std::abs(ascending[i] - ascending[i + 1]));
    return best;
}

float ProductSpacing(std::span<const float> tones, std::int32_t highestHarmonic, std::int32_t order, float lowerHz,
                     float upperHz, SpacingEntries which, std::vector<float>* inBand)
{
    std::vector<float> all = IntermodulationProducts(tones, order);
    const std::vector<float> harmonics = HarmonicProducts(tones, highestHarmonic);
    all.insert(all.end(), harmonics.begin(), harmonics.end());
    // With the tones included, a product that lands on a tone gives spacing 0.
    if (which == SpacingEntries::ProductsAndTones) {
        const std::vector<float> t = entries(tones);
        all.insert(all.end(), t.begin(), t.end());
    }
    std::vector<float> band = InBand(std::move(all), lowerHz, upperHz);
    const float spacing = SmallestSpacing(band);
    if (inBand)
        *inBand = std::move(band);
    return spacing;
}

float CheckTwoToneExcitationAndDistortionComponents(float tone1Hz, float tone2Hz, std::int32_t highestHarmonic,
                                                    std::int32_t order, float lowerHz, float upperHz)
{
    const std::array<float, 2> tones{tone1Hz, tone2Hz};
    return ProductSpacing(tones, highestHarmonic, order, lowerHz, upperHz, SpacingEntries::ProductsAndTones);
}

std::vector<std::string> CheckListSettings(const ListSettings& s)
{
    std::vector<std::string> messages;
    // Every failing rule adds its message, so an out-of-range minimum and maximum add the range
    // message twice; an empty list means the settings pass.
    if (s.order <= 0 || s.order > 9)
        messages.emplace_back("Order must be between 1 and 9");
    if (s.fminHz > s.fmaxHz)
        messages.emplace_back(
            "Error: Maximum frequency must be larger than or equal to minimum frequency for distortion products");
    const char* range = ProductBandRangeMessage;
    if (s.fminHz < 2.0f || s.fminHz > 20000.0f)
        messages.emplace_back(range);
    if (s.fmaxHz < 2.0f || s.fmaxHz > 20000.0f)
        messages.emplace_back(range);
    return messages;
}

ProductLists BuildProductLists(std::span<const float> excitation, const ListSettings& s)
{
    ProductLists lists;
    lists.imd = InBand(IntermodulationProducts(excitation, s.order), s.fminHz, s.fmaxHz);
    // Harmonics run to order + 1, so order 3 lists the 2nd to 4th. Both lists are limited to
    // fminHz ≤ f < fmaxHz.
    lists.hd = InBand(HarmonicProducts(excitation, s.order + 1), s.fminHz, s.fmaxHz);
    return lists;
}

// -- search --

UniformGenerator& ProgramGenerator()
{
    // One engine for the whole program, seeded the same on every run, so its sequence repeats
    // between runs and every caller of ProgramGenerator shares and advances it.
    static std::mt19937 engine(20061224u);
    static UniformGenerator generator = [] {
        return static_cast<double>(engine() >> 5) / 134217728.0; // 27 bits in [0, 1)
    };
    return generator;
}

float FindMultiToneFrequencies(float a, float b, float c, std::int32_t H, std::int32_t N, std::vector<float>& tones,
                               std::vector<float>& products, float fL, float fU, std::int32_t e,
                               UniformGenerator& generator)
{
    tones.assign(101, 0.0f);
    tones[0] = a;
    std::size_t n = 1;
    float o = 1.0f;
    const float step = static_cast<float>(std::pow(2.0, static_cast<double>(c)));
    for (int k = 0; k < 15; ++k) {
        o *= step;
        if (o >= b)
            continue;
        const double r = generator();
        // Each of the 15 candidates multiplies o by 2^c, and one below b adds o·a times a factor
        // in [0.8333, 1.1667), so at most 16 tones fill the 101 slots. E.g. a = 100, c = 1, b =
        // 10: o = 2, 4, 8 give tones near 200, 400, 800, and 16 onward are skipped. The generator
        // is drawn only for kept candidates.
        tones[n++] = static_cast<float>(o * a * (1.0 + (r - 0.5) / 3.0));
    }
    std::vector<float> band;
    const float spacing =
        ProductSpacing(std::span<const float>(tones.data(), n), H, N, fL, fU, SpacingEntries::ProductsOnly, &band);
    // products holds at least e + 1 slots, with negative e counting as 0, the band list at the
    // front and zeros after: e = 200 with 150 products gives 201 slots, the last 51 zero.
    products.assign(std::max<std::size_t>(static_cast<std::size_t>(std::max(0, e)) + 1, band.size()), 0.0f);
    std::copy(band.begin(), band.end(), products.begin());
    return spacing;
}

SearchResult SearchMultiToneSet(UniformGenerator& generator, std::int32_t drawLimit, const SearchParameters& p)
{
    SearchResult result;
    std::vector<float> tones;
    std::vector<float> products;
    while (result.draws < drawLimit) {
        const float spacing =
            FindMultiToneFrequencies(p.a, p.b, p.c, p.H, p.N, tones, products, p.fL, p.fU, p.e, generator);
        ++result.draws;
        result.spacing = spacing;
        // Only a spacing strictly above passSpacing passes. After drawLimit draws, passed stays
        // false and the last draw's tones and spacing are kept. A limit of 0 or less makes no draw
        // and leaves tones empty.
        if (spacing > p.passSpacing) {
            result.passed = true;
            break;
        }
    }
    result.tones = tones;
    return result;
}

std::string ExcitationFrequencyFileText(const SearchResult& result)
{
    std::string text = "Output Test Frequencies\r\n";
    text += "Min Freq Difference for 2nd order = " + Zyl::PlainNumberText(result.spacing) + "\r\n";
    std::vector<float> tones = result.tones;
    // Always 101 rows: shorter lists are padded with 0, and longer ones are cut.
    tones.resize(101, 0.0f);
    for (float f : tones)
        text += Zyl::PlainNumberText(f) + "\r\n";
    return text;
}

} // namespace Distortion
