#pragma once
// Decay analysis of an energy envelope: ISO 3382-1 onset, background noise
// (Chu), the point where the decay meets the noise (Lundeby) and the
// noise-compensated Schroeder integral. Internal to the library.
//
// The envelope is a power sequence e[0..M-1] sampled uniformly, `perSecond`
// points per second. Indices may be fractional where a time is meant.

#include <cstdint>
#include <span>
#include <vector>

namespace Dovrin::decay {

// Where the sound in s[from..length-1] first rises clearly over the noise
// of the lead before it, no more than 20 dB under its peak (ISO 3382-1
// onset): the first sample within 20 dB of the largest square among those
// where the sound stands clear of that noise, searched back from the peak
// over a short average of the squares. -1 when the span is empty or silent.
int onsetSample(const int16_t* s, int from, int length, int rateHz);

struct NoiseDecay {
    bool valid = false;     // false: no decay stands clear of the noise
    double noise = 0.0;     // mean noise power (Chu), envelope units
    double cross = 0.0;     // index where the late decay meets the noise
    double tail = 0.0;      // energy of the fitted decay after `cross`, sum of e
    double kappa = 0.0;     // late decay rate, natural log of power per index
    double first = 0.0;     // rate of the first line, from the loudest average to the noise, the same units
    double firstTail = 0.0; // `tail` as the first line's rate would extrapolate it from the same level
    // Index a decay read `db` over the noise at the late decay's rate.
    double clearOfNoise(double db) const { return cross - db * 0.1 * 2.302585092994046 / kappa; }
};

// Lundeby's iteration on e from the onset index on (it uses the thread's
// noise-prefix scratch buffer), with the noise power
// taken as the mean of e[noiseBegin..noiseEnd-1].
NoiseDecay analyse(const std::vector<double>& e, int onset, int noiseBegin, int noiseEnd, double perSecond);
// The same from the prefix sums of e (prefixSums), which are all it reads;
// the noise is taken as at least minNoise.
NoiseDecay analyseSums(std::span<const double> prefix, int onset, int noiseBegin, int noiseEnd, double perSecond,
                       double minNoise = 0.0);

// Backward integral S[m] (into `out`) of (e - noise) truncated at `cross`, plus the
// fitted tail; beyond `cross` the tail of the fitted decay alone. Where the
// noise taken off outweighs the decay the values reach zero or below: no
// decay can be read there. Without a valid decay, the plain
// noise-subtracted backward integral.
void schroeder(const std::vector<double>& e, const NoiseDecay& d, std::vector<double>& out);

// S[i] of schroeder() from the prefix sums of e, for one index i in [0, M).
double schroederAt(std::span<const double> prefix, const NoiseDecay& d, int i);

// Sum of (e - noise) over the fractional index span [a, b), each point
// counting for the unit interval that it starts, clamped to [0, M).
double energyBetween(const std::vector<double>& prefix, const std::vector<double>& e, double noise, double a, double b);
// The same from the prefix sums alone (e[i] = prefix[i + 1] - prefix[i]).
double energyBetween(std::span<const double> prefix, double noise, double a, double b);

// prefix[m] = sum of e[0..m-1], m = 0..M.
void prefixSums(const std::vector<double>& e, std::vector<double>& prefix);

// Least-squares line y = a + b x through (x[i], y[i]); false for fewer than
// two distinct x.
bool fitLine(const double* x, const double* y, int count, double& a, double& b);

} // namespace Dovrin::decay
