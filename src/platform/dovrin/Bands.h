#pragma once
// Band filters and band envelopes shared by the energy-time curves and the
// room-acoustic parameters. Internal to the library.
//
// Band shape: the magnitude of a third-order Butterworth band-pass
// (six poles), |H(f)|^2 = 1 / (1 + (Qr (f/fm - fm/f))^6), Qr = fm / (f2 - f1),
// applied with zero phase in the frequency domain. It is -3 dB at the band
// edges and more than 70 dB down two octaves away, inside the IEC 61260-1
// class 1 mask; zero phase keeps the filter's ringing centred on each event
// instead of delaying it, so the early energy of a band is not shifted late.
//
// Envelope: the analytic signal of the band-filtered data, built from the
// positive-frequency bins only and taken at a reduced rate where the band is
// narrow (a band spanning K bins of an N-point spectrum needs only K complex
// points per N samples), which keeps 31 bands of 2^18 samples cheap. For
// their energies (envelopeSums) a band is sampled at a few times its width
// even where its skirt spans many more bins, the bins folded onto the points.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Dovrin::bands {

constexpr int kThirdOctaveBands = 31;

// The band weights, fills and sums run four or eight values at a time
// where the processor has AVX2, and value by value otherwise. Switched off,
// the value-by-value code runs everywhere, as on a processor without AVX2,
// so tests can run both and compare. On by default; vectorPaths() says
// whether the vector code runs. Meant for tests: set it while no analysis
// runs.
void setVectorPaths(bool on);
bool vectorPaths();

// Nominal centre (Hz) of third-octave band b, 0..30: 20 Hz to 20 kHz.
float nominalCentre(int b);

struct BandShape {
    double fm = 1000.0; // exact mid-band frequency, Hz
    double f1 = 707.0;  // lower edge, Hz
    double f2 = 1414.0; // upper edge, Hz
    double qr = 1.414;  // fm / (f2 - f1)
    double magnitude(double fHz) const;
};

// IEC 61260-1 base-ten third-octave band b (0..30): fm = 1000 G^((b-17)/3),
// G = 10^0.3, edges fm G^(-1/6) and fm G^(1/6).
BandShape thirdOctave(int b);
// A band between two given edges (Hz), mid-band at their geometric mean.
BandShape fromEdges(double f1Hz, double f2Hz);

// Index one past the last nonzero sample of s[0..count-1]; 0 when all zero.
int validLength(const int16_t* s, int count);

// Smallest n' >= n of the form 2^a 3^b 5^c (sizes FFTW transforms fast).
int niceFftSize(int n);

// Envelope power |z|^2 of the analytic signal, in squared sample units, at
// times m * step samples from the segment start, m = 0..power.size()-1.
// `power` refers to a scratch buffer of the current workspace (see scratch()).
struct Envelope {
    std::vector<double>& power;
    double step = 1.0;
};

// One band on the bins kLo..kHi of an n-point spectrum (binHz apart): its
// weights are its shape's magnitudes there, bin 0 halved (it enters the
// analytic signal once), worked out as the band is taken. No table is kept:
// the weights of every band of a 2^18-point spectrum would fill 10 MB,
// touched afresh by a first analysis and held for good.
struct BandWeights {
    BandShape shape;
    int kLo = 0;
    int kHi = -1;
    double binHz = 1.0;
};

// The bins of `shape` in an n-point spectrum at rateHz, those more than
// skirtDb down left out.
BandWeights bandBins(const BandShape& shape, int n, double rateHz, double skirtDb);

// The weights of bins k0..k1 (within kLo..kHi) into w[0..k1-k0]: the band's
// magnitude to within 1e-6 of it.
void weightsOf(const BandWeights& band, int k0, int k1, double* w);

// Reusable buffers of the current workspace (Workspace.h), one per slot. Large buffers made
// afresh on every call cost more in page faults than the work done in them;
// these keep their memory. A slot is used by one step at a time.
enum ScratchSlot { kEnvelopeSlot, kEnergySlot, kNoisePrefixSlot, kSchroederSlot, kPrefixSlot, kScratchSlots };
std::vector<double>& scratch(ScratchSlot slot);

// Spectrum of s[0..length-1] zero-padded to fftSize points, computed once and
// shared by every band taken from it. In double precision it gives band
// envelopes (envelope), in single precision their sums (envelopeSums):
// single precision's rounding is some 140 dB below the data, far under the
// 16-bit samples' own, and halves the memory every band reads.
class SegmentSpectrum {
public:
    enum class Precision { Double, Single };
    SegmentSpectrum(const int16_t* s, int length, int fftSize, Precision precision = Precision::Double);

    int length() const { return m_length; }
    int fftSize() const;

    // Envelope of the band (the whole band when shape is null), covering the
    // segment's length. Bins where the band is more than skirtDb down are
    // dropped (0 keeps every bin); the time step is at most maxStep samples.
    Envelope envelope(const BandShape* shape, double rateHz, double skirtDb, double maxStep) const;
    // The same from a band's bins in this spectrum's size (bandBins).
    Envelope envelope(const BandWeights& weights, double maxStep) const;
    // The point count of an envelope of the band's bins sampled at least
    // `widths` times its width (-3 dB edge to edge), and its power's prefix
    // sums into `prefix` (envelopePoints + 1 values, std::length_error
    // otherwise), as decay::prefixSums makes them (prefix[m] = power summed
    // over 0..m-1), without the power sequence itself; returns its step.
    // Sampled below a point per bin, the points are still the exact
    // envelope at their times (the bins are folded onto the points, which is
    // what sampling does to a spectrum); only the sums become a quadrature
    // of the envelope's energy, off by no more than the band's own response
    // a few widths out. Single precision only.
    int envelopePoints(const BandWeights& weights, double maxStep, double widths) const;
    // The step of the band's envelope with a point per bin, as envelope()
    // takes it.
    double perBinStep(const BandWeights& weights, double maxStep) const;
    double envelopeSums(const BandWeights& weights, double maxStep, double widths, std::span<double> prefix) const;

private:
    // The transform lives in the .cpp, so this header stays free of the FFT
    // wrapper's names. The transform runs on a block leased from a pool of
    // the current workspace and given back on destruction: fresh buffers of
    // these sizes cost more in page faults and zeroing than the transforms
    // themselves.
    // The segment's samples are not kept once transformed: their buffer is
    // the band transforms' work buffer.
    struct Impl;
    int m_length;
    std::unique_ptr<Impl> m_impl;

public:
    ~SegmentSpectrum();
    SegmentSpectrum(const SegmentSpectrum&) = delete;
    SegmentSpectrum& operator=(const SegmentSpectrum&) = delete;
};

} // namespace Dovrin::bands
