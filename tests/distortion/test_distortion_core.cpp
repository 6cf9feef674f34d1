// The distortion core: the weighting and the stimuli, the product lists
// and the spacing tests, the multitone set search and its file, the band
// analysis, the result texts and the export.

#include "distortion/Analysis.h"
#include "distortion/Products.h"
#include "document/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

using namespace Distortion;

namespace {

// The entries first through last, both included, of MultiToneFrequencies; the defaults give all
// sixteen, 0 to 15, and Table(4, 4) gives a single tone.
std::vector<float> Table(int first = 0, int last = 15)
{
    return std::vector<float>(MultiToneFrequencies.begin() + first, MultiToneFrequencies.begin() + last + 1);
}

// Counts CRLF pairs, each search resuming two characters past the last find, so a last line with
// no CRLF after it is not counted and an empty line between two CRLFs is.
int Lines(const std::string& text)
{
    int n = 0;
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2))
        ++n;
    return n;
}

} // namespace

// The weight is 1 at 1 kHz and its logarithm is natural: 10 ln(0.0893) is -24.16, the B-weighting
// figure at 20 Hz, where 10 log10(0.0893) would give about -10.5.
TEST(DistortionStimulus, ToneWeightIsTheBWeightingAsNaturalExponential)
{
    struct Case {
        float f;
        float weight;
    };
    for (const Case c : {Case{20.0f, 0.0893f}, Case{1000.0f, 1.0f}, Case{20674.94f, 0.3138f}})
        EXPECT_NEAR(ToneWeight(c.f), c.weight, 5e-5) << c.f;
    EXPECT_NEAR(10.0 * std::log(ToneWeight(20.0f)), -24.16, 0.01);
}

TEST(DistortionStimulus, SynthesesPeakAtTheStimulusScaleAndStartAtZero)
{
    std::vector<float> work;
    std::vector<std::int16_t> out;
    // The sixteen default tones at 48 kHz fill exactly StimulusSamples samples, scaled so that the
    // largest magnitude is exactly 25000 and the first sample is 0.
    SynthesizeMultiTone(Table(), 48000, work, out);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(StimulusSamples));
    int peak = 0;
    for (std::int16_t v : out)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_EQ(peak, 25000);
    EXPECT_EQ(out[0], 0);

    // Levels -10 and -10 dB: the shaped peak stays below 1, so the scale
    // is 25000 and the stimulus peaks near 10000.
    SynthesizeTwoTone(1000.0f, 1300.0f, -10.0f, -10.0f, 48000, work, out);
    peak = 0;
    for (std::int16_t v : out)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 9000);
    EXPECT_LT(peak, 11000);
    // The two-tone synthesis must leave the work buffer all zeros, while the multitone one leaves
    // the shaped signal there, which the window test reads for its peak.
    EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](float v) { return v == 0.0f; }));

    // An empty tone list must still give a buffer of zero samples.
    SynthesizeMultiTone({}, 48000, work, out);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 0; }));
}

TEST(DistortionLists, TwoTonesAndTheDefaultMultitone)
{
    const ListSettings band{20.0f, 20000.0f, 2};
    const std::vector<float> two{1000.0f, 1300.0f};
    const ProductLists lists = BuildProductLists(two, band);
    // Order 2 reaches third-order terms: for 1000 and 1300 Hz, 300 and 2300 are f2-f1 and f1+f2,
    // 700 and 1600 are 2f1-f2 and 2f2-f1, and 3300 and 3600 are 2f1+f2 and f1+2f2, listed
    // ascending.
    EXPECT_EQ(lists.imd, (std::vector<float>{300, 700, 1600, 2300, 3300, 3600}));
    // The harmonics are the second and third of each tone, 2000 and 3000 from 1000 Hz, 2600 and
    // 3900 from 1300 Hz.
    EXPECT_EQ(lists.hd, (std::vector<float>{2000, 2600, 3000, 3900}));

    const std::vector<float> all = Table();
    // 720 is the 120 pairs of sixteen tones times the six products each pair gives above;
    // HarmonicProducts(all, 3) gives two per tone, 32 for sixteen.
    EXPECT_EQ(IntermodulationProducts(all, 2).size(), 720u);
    EXPECT_EQ(HarmonicProducts(all, 3).size(), 32u);
    const ProductLists inBand = BuildProductLists(all, band);
    // Of those, 609 intermodulation and 27 harmonic products fall in the band, its 20 Hz end
    // included and its 20 kHz end excluded.
    EXPECT_EQ(inBand.imd.size(), 609u);
    EXPECT_EQ(inBand.hd.size(), 27u);
    EXPECT_TRUE(std::is_sorted(inBand.imd.begin(), inBand.imd.end()));
    EXPECT_GE(inBand.imd.front(), 20.0f);
    EXPECT_LT(inBand.imd.back(), 20000.0f);

    // No fixed capacity: 16 tones at order 3.
    EXPECT_EQ(IntermodulationProducts(all, 3).size(), 1200u);
    // One tone: no intermodulation.
    EXPECT_TRUE(IntermodulationProducts(Table(4, 4), 2).empty());
}

TEST(DistortionLists, SettingsChecks)
{
    // A valid setting gives no message; 2 Hz, 20000 Hz and order 9 are accepted as they stand, and
    // the range message starts with a blank.
    const std::string order = "Order must be between 1 and 9";
    const std::string minMax =
        "Error: Maximum frequency must be larger than or equal to minimum frequency for distortion products";
    const std::string range = " Distortion product frequency must be between 2 Hz and 20000 Hz";
    struct Case {
        ListSettings s;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{20, 20000, 2}, {}},      {{2, 20000, 9}, {}},
        {{20, 20000, 0}, {order}}, {{20, 20000, 10}, {order}},
        {{500, 400, 2}, {minMax}}, {{1, 20000, 2}, {range}},
        {{20, 20001, 2}, {range}}, {{30000, 20, 0}, {order, minMax, range}},
    };
    // Messages come in a fixed order, order first, then the band's ends, then the range, so the
    // last case, breaking all three, gets all three in that order.
    for (const Case& c : cases)
        EXPECT_EQ(CheckListSettings(c.s), c.messages) << c.s.fminHz << " " << c.s.fmaxHz << " " << c.s.order;
}

TEST(DistortionLists, TwoToneConflictCountsTheTones)
{
    struct Case {
        float f1, f2;
        int order;
        bool conflict;
    };
    const Case cases[] = {
        {20, 31, 2, false},                               // spacing 2 Hz
        {1000, 1300, 2, false}, {1000, 1000.2f, 2, true}, // 2000 and 2000.2 Hz
        {1000, 2000, 1, true},                            // f2 - f1 falls on tone 1, 2 f1 on tone 2
        {1000, 1000, 2, true},                            // equal harmonics
    };
    for (const Case& c : cases) {
        // The call passes order + 1 and order; a case conflicts when the smallest spacing returned
        // is below ConflictSpacingHz.
        const float spacing =
            CheckTwoToneExcitationAndDistortionComponents(c.f1, c.f2, c.order + 1, c.order, 20.0f, 20000.0f);
        EXPECT_EQ(spacing < ConflictSpacingHz, c.conflict) << c.f1 << "/" << c.f2 << " spacing " << spacing;
    }
    // For 20 and 31 Hz a closest pair is 40 Hz, twice 20, and 42 Hz, twice 31 less 20, exactly 2
    // Hz apart, which is not a conflict.
    EXPECT_FLOAT_EQ(CheckTwoToneExcitationAndDistortionComponents(20, 31, 3, 2, 20, 20000), 2.0f);
    // The search's form compares products alone.
    const std::vector<float> tones{1000, 2000};
    // The same 1000 and 2000 Hz pair that conflicts at order 1 above returns 1000 Hz here, so that
    // conflict came from products landing on the tones.
    EXPECT_FLOAT_EQ(ProductSpacing(tones, 2, 1, 20, 20000, SpacingEntries::ProductsOnly), 1000.0f);
}

TEST(DistortionSearch, FixedDrawGivesTheNominalSetAndItsProducts)
{
    UniformGenerator half = [] { return 0.5; };
    std::vector<float> tones, products;
    // A generator that always returns 0.5 gives the undisturbed grid, tone k being 20 Hz times
    // 2^(0.666667 k), about 31.75 Hz for k = 1; the arrays come back with 101 and 50001 slots.
    const float spacing = FindMultiToneFrequencies(20, 20000, 0.666667f, 3, 2, tones, products, 20, 20000, 50000, half);
    ASSERT_EQ(tones.size(), 101u);
    const float step = static_cast<float>(std::pow(2.0, 0.666667f));
    float o = 1.0f;
    for (int k = 1; k < 16; ++k) {
        o *= step;
        EXPECT_FLOAT_EQ(tones[static_cast<std::size_t>(k)], o * 20.0f) << k;
    }
    // Only sixteen tones are set; the other 85 slots stay 0.
    EXPECT_TRUE(std::all_of(tones.begin() + 16, tones.end(), [](float f) { return f == 0.0f; }));
    const std::vector<float> set(tones.begin(), tones.begin() + 16);
    // 752 is 720 intermodulation plus 32 harmonic products, counted without the band.
    EXPECT_EQ(IntermodulationProducts(set, 2).size() + HarmonicProducts(set, 3).size(), 752u);
    ASSERT_EQ(products.size(), 50001u);
    // The 637 in-band products come first and ascending; every slot after them is 0.
    const auto inBand = std::count_if(products.begin(), products.end(), [](float f) { return f > 0.0f; });
    EXPECT_EQ(inBand, 637);
    // A spacing below 0.001 Hz means two products of this regular grid all but coincide, which is
    // why the same fixed draw fails the search below.
    EXPECT_LT(spacing, 0.001f);
    EXPECT_TRUE(std::is_sorted(products.begin(), products.begin() + inBand));

    // A ratio limit at or below 2^c: one tone, its harmonics in band.
    FindMultiToneFrequencies(1000, 1.5f, 0.666667f, 3, 2, tones, products, 20, 20000, 10, half);
    EXPECT_EQ(tones[1], 0.0f);
    // The lone 1000 Hz tone's product list holds its harmonics 2000 and 3000 Hz, then a 0 ending
    // the list.
    EXPECT_EQ(std::vector<float>(products.begin(), products.begin() + 3), (std::vector<float>{2000, 3000, 0}));
}

TEST(DistortionSearch, LoopStopsAtTheFirstPassOrFailsAtTheLimit)
{
    UniformGenerator half = [] { return 0.5; };
    // Every attempt with the fixed draw is the same failing set, so the search spends all 5
    // allowed draws and reports failure.
    const SearchResult failed = SearchMultiToneSet(half, 5);
    EXPECT_FALSE(failed.passed);
    EXPECT_EQ(failed.draws, 5);

    // A set that passes at once: one 1 kHz tone (ratio limit below 2^c),
    // whose harmonics lie 1000 Hz apart; the draw never asks the generator.
    int asked = 0;
    UniformGenerator counting = [&asked] {
        ++asked;
        return 0.5;
    };
    // a = 1000 and b = 1.5 give the single-tone set of the previous test.
    SearchParameters oneTone;
    oneTone.a = 1000.0f;
    oneTone.b = 1.5f;
    const SearchResult found = SearchMultiToneSet(counting, 5, oneTone);
    ASSERT_TRUE(found.passed);
    EXPECT_EQ(found.draws, 1);
    EXPECT_FLOAT_EQ(found.spacing, 1000.0f);
    EXPECT_EQ(asked, 0);

    const std::string text = ExcitationFrequencyFileText(found);
    // 103 lines: the title, the spacing line ending in = 1000, and the 101 tone slots, the first
    // 1000 and every other one 0.
    EXPECT_EQ(Lines(text), 103);
    EXPECT_EQ(text.find("Output Test Frequencies\r\nMin Freq Difference for 2nd order = "), 0u);
    EXPECT_EQ(text.find('"'), std::string::npos);
    EXPECT_NE(text.find("= 1000\r\n1000\r\n0\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), "\r\n0\r\n");
}

TEST(DistortionAnalysis, BandsAtBothRates)
{
    // Both rates use a half width of two bins, so each band spans five bins around its centre.
    EXPECT_EQ(BandHalfWidth(48000), 2);
    EXPECT_EQ(BandHalfWidth(44100), 2);
    EXPECT_EQ(CentreBin(1000.0f, 48000), 10923);

    // A synthetic spectrum: the tone's power 1 spread over its band, a
    // harmonic 40 dB down, noise above a weak product.
    std::vector<float> P(MeasurementSamples + 1, 0.0f), N(NoiseSamples + 1, 0.0f);
    // Five bins of 0.2 around the 1 kHz centre 10923 make E exactly 1, which holds only if the
    // band is those five bins.
    for (int j = 10921; j <= 10925; ++j)
        P[static_cast<std::size_t>(j)] = 0.2f;
    P[static_cast<std::size_t>(CentreBin(2000.0f, 48000))] = 1e-4f;
    const int weak = CentreBin(3000.0f, 48000);
    P[static_cast<std::size_t>(weak)] = 1e-6f;
    // The noise spectrum is indexed at the measurement bin divided by 8, rounded half to even, and
    // gets 1e-5, ten times the product's 1e-6.
    N[static_cast<std::size_t>(Zyl::RoundHalfEven(weak / 8.0))] = 1e-5f;
    const std::vector<float> tone{1000.0f}, imd{3000.0f}, hd{2000.0f};
    const BandPowers b = MeasureBands(P, N, 48000, tone, imd, hd);
    EXPECT_FLOAT_EQ(b.E, 1.0f);
    EXPECT_FLOAT_EQ(b.H, 1e-4f);
    EXPECT_EQ(b.I, 0.0f) << "noise above the product gives 0, never less";

    const ResultTexts pct = FormatResults(b.E, b.I, b.H, Unit::Percent);
    EXPECT_EQ(pct.hd, QStringLiteral(" 1"));
    EXPECT_EQ(pct.imd, QStringLiteral("<0.1 "));
    EXPECT_EQ(pct.hdUnits, QStringLiteral("% HD"));
    // In dB, 10 log10(1e-4) is -40, and the total I + H is also 1e-4, so -40 too; zero IMD shows
    // as the floor <-60.
    const ResultTexts db = FormatResults(b.E, b.I, b.H, Unit::Db);
    EXPECT_EQ(db.hd, QStringLiteral("-40"));
    EXPECT_EQ(db.imd, QStringLiteral("<-60"));
    EXPECT_EQ(db.IMDResultLine, QStringLiteral("IMD = <-60 dB IMD"));
    EXPECT_EQ(db.HDResultLine, QStringLiteral("HD = -40 dB HD"));
    EXPECT_EQ(db.TotalResultLine, QStringLiteral("Total Distortion = -40 dB Total"));
}

TEST(DistortionAnalysis, ResultsAreCutTowardZero)
{
    struct Case {
        double ratio;
        Unit unit;
        const char* text;
    };
    // Each text is cut, not rounded: 10^-4.537 is -45.37 dB, shown -45.3; 1.239e-4 is 1.1131 %,
    // shown 1.11; 1.2e-6 is -59.21 dB; a ratio of exactly 1e-6, 0.1 % or -60 dB, already shows as
    // the floor.
    const Case cases[] = {
        {std::pow(10.0, -4.537), Unit::Db, "-45.3"},
        {1.239e-4, Unit::Percent, " 1.11"}, // 1.1131 %
        {1.0e-6, Unit::Percent, "<0.1 "},   // exactly 0.1 %
        {1.0e-6, Unit::Db, "<-60"},
        {1.2e-6, Unit::Db, "-59.2"},
    };
    for (const Case& c : cases) {
        const ResultTexts r = FormatResults(1.0f, static_cast<float>(c.ratio), 0.0f, c.unit);
        EXPECT_EQ(r.imd.toStdString(), c.text) << c.ratio;
    }
}

TEST(DistortionAnalysis, WindowedPowerSpectrumOfASineAtItsBin)
{
    // The cosine sits exactly on bin 10923 with amplitude 1000; the call writes the power spectrum
    // back into x, where the checks read it.
    std::vector<float> x(MeasurementSamples + 1), im;
    const int bin = 10923;
    for (int j = 0; j <= MeasurementSamples; ++j)
        x[static_cast<std::size_t>(j)] =
            static_cast<float>(1000.0 * std::cos(2.0 * M_PI * bin * j / MeasurementSamples));
    WindowedPowerSpectrum(x, im, MeasurementOrder);
    // Hann: half the amplitude at the bin, a quarter at its neighbours.
    const double peak = std::pow(1000.0 * MeasurementSamples / 4.0, 2);
    EXPECT_NEAR(x[bin] / peak, 1.0, 1e-3);
    EXPECT_NEAR(x[bin + 1] / peak, 0.25, 1e-3);
    EXPECT_LT(x[bin + 3] / peak, 1e-6);
}

TEST(DistortionExport, ByteForByteInBothUnits)
{
    BandPowers p;
    // Excitation powers of 0.5 give 10 log10(0.5) = -3.0103 dB and 100 sqrt(0.5) = 70.71068 %; an
    // IMD power of 0 prints -300 dB and 0 %; 2.5e-5 is -46.0206 dB and 0.5 %.
    p.excitation = {0.5f, 0.5f};
    p.imd = {1e-4f, 0.0f};
    p.hd = {2.5e-5f};
    p.E = 1.0f;
    p.I = 1e-4f;
    p.H = 2.5e-5f;
    const std::vector<float> exc{1000, 1300}, imd{300, 700}, hd{2000};
    ExportInput in;
    in.splText = QStringLiteral("??");
    in.excitation = exc;
    in.imd = imd;
    in.hd = hd;
    in.powers = &p;

    // The headline figures are cut: I + H = 1.25e-4 is -39.03 dB, shown -39, and HD of 2.5e-5 is
    // -46.02, shown -46.
    in.unit = Unit::Db;
    in.results = FormatResults(p.E, p.I, p.H, Unit::Db);
    EXPECT_EQ(DistortionExportText(in), "ZYL5.95 Distortion Output File\r\n"
                                        "SPL Level =  ??dB\r\n"
                                        "Total Distortion = -39 dB Total\r\n"
                                        "IMD = -40 dB IMD\r\n"
                                        "HD = -46 dB HD\r\n"
                                        "Excitation Frequency [Hz], Level [dB] \r\n"
                                        " 1000,  -3.0103\r\n"
                                        " 1300,  -3.0103\r\n"
                                        "Intermodulation Frequency [Hz], Level [dB] \r\n"
                                        " 300,  -40\r\n"
                                        " 700,  -300\r\n"
                                        "Harmonic Frequency [Hz], Level [dB] \r\n"
                                        " 2000,  -46.0206\r\n");

    // In percent the total sqrt(1.25e-4) is 1.118 %, cut to 1.11, and values under 1 lose their
    // leading zero, as .5; the text, block headers included, is compared byte for byte.
    in.unit = Unit::Percent;
    in.results = FormatResults(p.E, p.I, p.H, Unit::Percent);
    EXPECT_EQ(DistortionExportText(in), "ZYL5.95 Distortion Output File\r\n"
                                        "SPL Level =  ??dB\r\n"
                                        "Total Distortion =  1.11 % Tot\r\n"
                                        "IMD =  1 % IMD\r\n"
                                        "HD =  .5 % HD\r\n"
                                        "Excitation Frequency , Level (%) \r\n"
                                        " 1000,   70.71068\r\n"
                                        " 1300,   70.71068\r\n"
                                        "Intermodulation Frequency [Hz], Level (%) \r\n"
                                        " 300,   1\r\n"
                                        " 700,   0\r\n"
                                        "Harmonic Frequency [Hz], Level (%) \r\n"
                                        " 2000,   .5\r\n");
}
