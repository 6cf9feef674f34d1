#pragma once
// Distortion products and the stimuli of the distortion measurement: the
// multitone table, the B-weighted multitone and the two-tone syntheses,
// the intermodulation and harmonic product lists, the spacing test that
// tells whether a tone set can be analysed, and the multitone set search.
//
// Plain C++, no Qt. Frequencies are 32-bit floats in Hz, as the lists are
// kept; a list holds its entries only (0 Hz stands for no frequency and is
// never an entry). Lists grow as needed: n tones at order N give
// n (n - 1) (2N - 1) intermodulation products before the band.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Distortion {

// The multitone frequencies by slider position 0 .. 15, Hz: 20 Hz and
// fifteen tones about two-thirds of an octave apart, a set of the shape
// FindMultiToneFrequencies draws.
inline constexpr std::array<float, 16> MultiToneFrequencies = {
    20.0f,     32.47691f, 51.8496f,  82.26203f, 125.7167f, 193.8219f, 332.5781f, 515.3283f,
    784.5864f, 1258.219f, 1948.659f, 3223.798f, 5035.808f, 7725.117f, 12330.74f, 20674.94f};

// Stimulus samples 0 .. StimulusBound; StimulusBound of them are played.
inline constexpr int StimulusBound = 524288;
inline constexpr int StimulusSamples = StimulusBound + 1;
// The peak every stimulus is scaled to (unless it is tiny).
inline constexpr double StimulusPeak = 25000.0;

// The B frequency weighting as an amplitude factor e^(B(f) / 10) (natural
// exponential of the dB value divided by 10, not 10^(B/20)), with the
// 32-bit intermediate roundings of the original: 20 Hz 0.0893, 1 kHz 1,
// 20674.94 Hz 0.3138.
float ToneWeight(float frequencyHz);

// Phase step per sample and Hz: 2 pi / rate held as a 32-bit float.
float PhaseStep(std::int32_t sampleRate);

// The multitone: sum of ToneWeight(f) sin(f s k) over the tones (all from
// phase 0), k = 0 .. StimulusBound, shaped at both ends by a full raised-
// cosine cycle of 400 samples (peak factor 2, which sets the stimulus
// scale), normalised to StimulusPeak / max(peak, 1) and rounded half to
// even. `work` (resized to StimulusSamples) receives the float sum before
// scaling; `out` the samples. No tones: silence.
void SynthesizeMultiTone(std::span<const float> tones, std::int32_t sampleRate, std::vector<float>& work,
                         std::vector<std::int16_t>& out);

// The two tones: 10^(L1/10) sin(f1 s k) + 10^(L2/10) sin(f2 s k) (a level
// in dB taken as 10^(L/10) of amplitude), ends shaped over 1000 samples,
// normalised and rounded as the multitone. `work` is left all 0.
void SynthesizeTwoTone(float tone1Hz, float tone2Hz, float level1Db, float level2Db, std::int32_t sampleRate,
                       std::vector<float>& work, std::vector<std::int16_t>& out);

// The intermodulation products of the tones (entries > 0 only count), in
// build order: the first-order sums ti + tj and differences tj - ti over
// ordered pairs i != j, reduced to distinct values (each occurs twice);
// then for m = 2 .. order the products m ti + tj and tj - m ti over
// ordered pairs, duplicates kept. Absolute values, not sorted. One tone
// gives none.
std::vector<float> IntermodulationProducts(std::span<const float> tones, std::int32_t order);

// Harmonics 2 .. highestHarmonic of each tone, tone by tone.
std::vector<float> HarmonicProducts(std::span<const float> tones, std::int32_t highestHarmonic);

// Absolute values, ascending, only those in [lower, upper).
std::vector<float> InBand(std::vector<float> frequencies, float lowerHz, float upperHz);

// The smallest gap between neighbours of an ascending list; 10000 when it
// holds fewer than two entries.
float SmallestSpacing(std::span<const float> ascending);

// Which frequencies the spacing test compares.
enum class SpacingEntries {
    ProductsOnly,     // the multitone search: products among themselves
    ProductsAndTones, // the two-tone test: a product on a tone conflicts too
};

// The one product builder of the spacing tests: the intermodulation
// products up to `order`, the harmonics up to `highestHarmonic` (and the
// tones, when asked), in band [lower, upper), ascending, into *inBand when
// given; returns their smallest spacing.
float ProductSpacing(std::span<const float> tones, std::int32_t highestHarmonic, std::int32_t order, float lowerHz,
                     float upperHz, SpacingEntries entries, std::vector<float>* inBand = nullptr);

// The two-tone conflict test: ProductSpacing of the two tones with the
// tones counted, so 1000 and 2000 Hz at order 1 conflict (their difference
// is tone 1) while 20 and 31 Hz at order 2 do not (spacing 2 Hz). A
// spacing below ConflictSpacingHz is a conflict.
inline constexpr float ConflictSpacingHz = 0.4f;
float CheckTwoToneExcitationAndDistortionComponents(float tone1Hz, float tone2Hz, std::int32_t highestHarmonic,
                                                    std::int32_t order, float lowerHz, float upperHz);

// The settings checks of the product lists, each with its message.
struct ListSettings {
    float fminHz = 20.0f;
    float fmaxHz = 20000.0f;
    std::int32_t order = 2;
};
// The messages of the failed checks, in order (empty: the settings pass):
// order outside 1 .. 9, F min above F max, F min or F max outside
// 2 .. 20000 Hz (ProductBandRangeMessage, which names the 2 Hz checked).
inline constexpr const char* ProductBandRangeMessage =
    " Distortion product frequency must be between 2 Hz and 20000 Hz";
std::vector<std::string> CheckListSettings(const ListSettings& settings);

// The product lists of the analysis, ascending, in [F min, F max).
struct ProductLists {
    std::vector<float> imd;
    std::vector<float> hd;
};
// Intermodulation up to the order, harmonics up to order + 1. The settings
// must have passed CheckListSettings.
ProductLists BuildProductLists(std::span<const float> excitation, const ListSettings& settings);

// -- the multitone set search --

// Uniform numbers in [0, 1).
using UniformGenerator = std::function<double()>;
// The program's single generator: fixed seed, never reseeded, so each
// program start draws the same sequence of sets.
UniformGenerator& ProgramGenerator();

// Draws a tone set and returns the smallest spacing of its products in
// [fL, fU): tones[0] = a; then for 15 steps the ratio o *= 2^c, and while
// o < b a tone o a (1 + (r - 0.5) / 3) is added (r from the generator, so
// each tone moves by up to a sixth either way). tones is resized to 101
// (the rest 0); products to at least e + 1, the in-band products first in
// ascending order, the rest 0. Products are intermodulations up to N and
// harmonics up to H, the tones not counted.
float FindMultiToneFrequencies(float a, float b, float c, std::int32_t H, std::int32_t N, std::vector<float>& tones,
                               std::vector<float>& products, float fL, float fU, std::int32_t e,
                               UniformGenerator& generator);

// The developer search: draws sets until one's spacing exceeds the pass
// spacing, at most drawLimit sets. The parameters default to the
// command's: 20 Hz, ratio limit 20000, two-thirds of an octave, harmonics
// 3, order 2, band 20 .. 20000 Hz, pass above 0.45 Hz.
struct SearchParameters {
    float a = 20.0f, b = 20000.0f, c = 0.666667f;
    std::int32_t H = 3, N = 2;
    float fL = 20.0f, fU = 20000.0f;
    std::int32_t e = 50000;
    float passSpacing = 0.45f;
};
struct SearchResult {
    bool passed = false;
    float spacing = 0.0f;     // of the passing set (of the last one drawn when none passed)
    std::vector<float> tones; // 101 entries, the passing set's first
    std::int32_t draws = 0;
};
inline constexpr std::int32_t SearchDrawLimit = 160000;
SearchResult SearchMultiToneSet(UniformGenerator& generator, std::int32_t drawLimit = SearchDrawLimit,
                                const SearchParameters& parameters = {});

// The frequency file of a passing search: "Output Test Frequencies",
// "Min Freq Difference for 2nd order = " and the spacing, then the 101
// tone entries, each as plain number text; CR LF after every line, no
// quotes (103 lines).
std::string ExcitationFrequencyFileText(const SearchResult& result);
// Its name, in the user's home folder.
inline constexpr const char* ExcitationFrequencyFileName = "aaaaaTestExcitationFrequencies.txt";

} // namespace Distortion
