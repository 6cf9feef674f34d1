#pragma once
// The signal-processing library: impulse and frequency responses, phase,
// smoothing, energy-time curves, reverberation, and the acquisition
// transforms. Plain C++ on FFTW; no Qt.
//
// Conventions for every function: arrays are passed as pointers to their
// first element and are never read or written past the lengths stated;
// levels are in dB with a floor (no infinity or NaN ever reaches a curve);
// x values of frequency curves are in Hz; times are in ms unless stated.
// What a function keeps between calls (pooled transforms, scratch buffers,
// the last data's band analysis) lies in the caller's Workspace
// (Workspace.h) lent to the calling thread, or in the thread's own one.

#include <cstdint>
#include <vector>

namespace Dovrin {

// -- responses, gates, phase, smoothing --
//
// Shared by the functions below:
// - Impulse arrays (int16_t*) are the stored channels, 262145 samples
//   (indices 0..262144), peak aligned 50 ms after the first sample by the
//   acquisition; nothing past index 262144 is read.
// - Gates (types 1 Hamming, 2 Hann, 3 Bartlett, 4 Blackman, 5 Blackman-Harris,
//   6 rectangular; other codes rectangular) are anchored on the impulse peak:
//   the window starts 2 ms before the peak, rises over that lead with the
//   rising half of the window, is 1 at the peak and falls over the gate time
//   with the falling half; the rectangular gate is flat over the same span.
//   A Dirac at the peak passes unchanged under every type.
// - `preSamples` of the gated spectral functions is the index of the window's
//   first sample (the callers pass 48 ms of samples: 2 ms before the peak).
// - Frequency grid of the n-point functions (CalcLFResponse, CalcBodeResponse,
//   CalcRealImagFreq, Phase, BodePhase, MinimumPhase): transform size
//   N = 2^order, raised to the next power of two >= 2n when 2^order / 2 < n;
//   point i is bin i, x[i] = i * rateHz / N Hz, i = 0..n-1 (DC included,
//   never past rateHz / 2). It depends on (n, rateHz, order) only, so curves
//   of these functions called with the same values pair by index. A gate
//   longer than the transform is cut at the transform's end.
// - Levels are 20 lg of the unnormalised DFT magnitude of the samples as
//   stored (a Dirac of 30000 reads 89.54 dB): callers normalise. Floor
//   -300 dB. n is at most 2^20; no function writes past the counts given.
// - Phases are in degrees, wrapped to (-180, 180], 0 where a spectrum is 0.
// - Pure functions apart from the transform-plan cache; the only exception
//   they throw is std::bad_alloc.

// Gate shape for the impulse view: y[i] = 100 * gate(t_i) with
// t_i = i * 1000 / rateHz - preMs ms from the peak, for i = 0..lastIndex
// (lastIndex + 1 values: the callers pass 999 and read y[0..999]). gateMs is
// the fall after the peak; the 2 ms lead is the same as the analyses use.
// preMs: how far index 0 lies before the peak (2 in full range, 50 in
// low-frequency windows). Nothing is written for lastIndex < 0 or a rate
// that is not positive.
void GetDisplayGate(std::int32_t type, float gateMs, std::int32_t rateHz, float* y, std::int32_t lastIndex,
                    float preMs);

// System impulse freed of the sound card's response: regularised
// deconvolution of the first nIn samples of `system` by those of `reference`
// (H = S R* / (|R|^2 + 1e-4 max |R|^2): where the sound card's own output
// dies away, near Nyquist, the quotient fades instead of lifting noise), on
// a transform of the next power of two >= nIn (at most 2^19). Lag 0 is the
// common 50 ms alignment of both channels; out[j] is lag
// j - round(preSeconds * rateHz), j = 0..nOut-1, so index round(pre * rate)
// holds the compensated peak. out is scaled so that its largest magnitude
// is `peak`, keeping its sign (a reversed polarity shows). A reference
// without energy leaves the system impulse uncompensated; an all-zero system
// gives zeros. Units: samples, Hz, seconds; out dimensionless.
void TimeDomainCompensation(const std::int16_t* system, const std::int16_t* reference, std::int32_t nIn, float* out,
                            std::int32_t nOut, float peak, std::int32_t rateHz, float preSeconds);

// Gated magnitude response: x[i] Hz on the shared grid, y[i] dB, i = 0..n-1.
// The window starts at preSamples + round(slice * spacingMs * rateHz / 1000)
// (the whole gate slides by slice * spacing for waterfalls and decay slices;
// a window beyond the data reads the floor). `reserved` is ignored.
void CalcLFResponse(const std::int16_t* samples, float* x, float* y, std::int32_t n, float gateMs, std::int32_t type,
                    std::int32_t preSamples, std::int32_t rateHz, std::int32_t reserved, std::int32_t order,
                    float spacingMs, std::int32_t slice);

// The same computation for the transfer-function export (n = 2^(order-1):
// every bin below Nyquist).
void CalcBodeResponse(const std::int16_t* samples, float* x, float* y, std::int32_t n, float gateMs, std::int32_t type,
                      std::int32_t preSamples, std::int32_t rateHz, std::int32_t reserved, std::int32_t order,
                      float spacingMs, std::int32_t slice);

// Gated complex spectrum for Phase / BodePhase: re[i], im[i] of bin i of the
// shared grid, i = 0..n-1, with time 0 at the peak (preSamples + 2 ms), so a
// Dirac at the peak has zero phase. Same gate and scaling as CalcLFResponse.
void CalcRealImagFreq(const std::int16_t* samples, float* re, float* im, std::int32_t n, float gateMs,
                      std::int32_t type, std::int32_t preSamples, std::int32_t rateHz, std::int32_t reserved,
                      std::int32_t order);

// Transfer phase from two CalcRealImagFreq spectra: on entry re1/im1 hold the
// system's and re2/im2 the reference's spectrum; on return re1[i] holds the
// grid frequency in Hz and im1[i] the phase of S * conj(R) in degrees,
// i = 0..n-1 (twoChannel 0: the phase of S alone). A delay of d samples of
// the system against the reference reads -360 f d / rateHz, wrapped. gateMs
// is not used (the spectra carry their gate); rateHz and order rebuild the
// grid. re2/im2 are only read.
void Phase(float* re1, float* im1, const float* re2, const float* im2, std::int32_t n, float gateMs,
           std::int32_t rateHz, std::int32_t order, std::int32_t twoChannel);

// The same for the transfer-function export (n up to 32768 and beyond).
void BodePhase(float* re1, float* im1, const float* re2, const float* im2, std::int32_t n, float gateMs,
               std::int32_t rateHz, std::int32_t order, std::int32_t twoChannel);

// Minimum phase of the gated magnitude |S| / |R| (|S| alone when the
// reference gate holds no energy), by the real cepstrum (Oppenheim &
// Schafer: fold the cepstrum of ln|H| onto positive quefrencies) on a
// transform four times the grid's (at most 2^22) to keep cepstral aliasing
// low; the magnitude is floored at 120 dB below its maximum. No `pre` is
// passed: the window starts at round(0.048 * rateHz), 2 ms before the
// acquisition's 50 ms peak. x[i] Hz on the shared grid, y[i] degrees,
// i = 0..n-1, wrapped.
void MinimumPhase(const std::int16_t* system, const std::int16_t* reference, float* x, float* y, std::int32_t order,
                  std::int32_t rateHz, std::int32_t n, std::int32_t type, float gateMs);

// Blanks what the gate cannot resolve: y[i] := -300 dB (the floor) where
// x[i] < 1000 / gateMs Hz, i = 0..n-1. Idempotent. A gate that is not
// positive blanks nothing.
void RemoveLowFrequency(const float* x, float* y, float gateMs, std::int32_t n);

// Microphone magnitude correction: y[i] -= c(x[i]) dB, i = 0..n-1, where c
// interpolates the table (calHz Hz, calDb dB, calN rows) linearly in
// log-frequency and holds its end values outside it. Rows whose frequency is
// not positive, not finite or not above the previous kept row are skipped;
// no usable row leaves y unchanged; one row is a constant.
void AmplitudeCalibration(const float* x, float* y, std::int32_t n, const float* calHz, const float* calDb,
                          std::int32_t calN);

// Microphone phase correction: phase[i] -= c(x[i]) degrees, rewrapped to
// (-180, 180], i = 0..n-1; c interpolates the unwrapped table phase (calDeg)
// like AmplitudeCalibration does. gateMs does not enter: a microphone's
// phase correction holds at every frequency.
void PhaseCalibration(const float* x, float* phase, std::int32_t n, const float* calHz, const float* calDeg,
                      std::int32_t calN, std::int32_t gateMs);

// Fractional-octave response: the gated power spectrum (transform 2^order,
// clamped 10..22, at least twice the gate) averaged over each band
// [fc 2^(-f/2), fc 2^(f/2)] with f = `fraction` octaves (an ideal band
// filter: the power spectrum, linear between bins, integrated over the band
// and divided by its width, so a flat spectrum reads its own level and a
// band narrower than a bin interpolates). Averaging power, never dB: a comb
// of two equal pulses reads +3.01 dB. x[i] band centres Hz, 500 (n) centres
// spaced evenly in log frequency from 10 Hz to min(20000, 0.45 rateHz)
// (from a tenth of the top when that top is below 100 Hz); y[i] dB. The grid
// depends on (n, rateHz) only. preSamples as for CalcLFResponse.
void GetLogResponse(const std::int16_t* samples, float gateMs, std::int32_t type, float fraction,
                    std::int32_t preSamples, std::int32_t n, float* x, float* y, std::int32_t order,
                    std::int32_t rateHz);

// Psycho-acoustic response with a frequency-dependent window: at each
// frequency f the impulse is weighted by a Hann half-window falling from the
// peak over T(f) = max(gateMs, 1 / (f (2^res - 1))) (at low frequency a
// window of `resOctaves` resolution, at high frequency the gate; T at most
// 1 s and the data), with a 2 ms Hann lead (shorter when T is), and every
// part later than shelfMs after the peak is scaled by shelfDb (a 1 ms
// raised-cosine step), so late room sound counts less. Single-frequency DFT
// per point, double precision. peakIndex is the peak's index (the callers
// pass 50 ms of samples). x[i] Hz, 500 (n) points evenly in log frequency
// from min(20, top / 10) to top = min(topHz, 0.45 rateHz); y[i] dB
// (a Dirac at the peak is flat). resOctaves is clamped to 1/24..4.
void GetPhsycologicalResponse(const std::int16_t* samples, float resOctaves, float gateMs, float shelfMs, float shelfDb,
                              std::int32_t peakIndex, std::int32_t n, float* x, float* y, std::int32_t rateHz,
                              std::int32_t topHz);

// Smooths y over x in place, i = 0..n-1, x rising: each point becomes the
// least-squares line through the points within widthHz / 2 on either side,
// read at its own x: the moving average where the window is whole, and at
// the ends, where it is one-sided, a value a slope does not bend. The
// calibration writer passes 200 Hz. Jumps of more than 180 between
// neighbours are taken as phase wraps: the values are unwrapped before and,
// when they all lay in [-180, 180], rewrapped after, so a wrapped phase
// curve smooths correctly while a level curve is untouched by this.
void SmoothCurve(const float* x, float* y, std::int32_t n, float widthHz);

// Removes the group delay from a phase curve in place: least-squares fit of
// the unwrapped phase(f) = p0 - 360 f tau over i = 0..n-1 (x Hz, phase
// degrees), the delay term subtracted, the rest rewrapped to (-180, 180].
// Fewer than two points: unchanged.
void RemoveGroupDelaySmallPhase(const float* x, float* phase, std::int32_t n);

// -- energy-time curves, bands, reverberation --

// Every function here reads its samples from `samples`, the measurement's
// stored impulse of kDecaySamples 16-bit values (indices 0..262144). The
// valid data end at the last nonzero sample: nothing after it is read as
// signal, and integrations and fits stop there. `pre` counts samples at
// `rateHz` from the first stored sample to the analysis start, which the
// acquisition places 2 ms before the impulse peak (48 ms in, 2304 samples at
// 48 kHz). All-zero input, a `pre` beyond the data and a rate of 0 give
// floor levels or zero values, never a fault. Safe to call from several
// threads at once.
constexpr std::int32_t kDecaySamples = 262145;

// Level floor of the energy-time curves, dB: the level of zero energy.
constexpr float kEtcFloorDb = -300.0f;

// Energy-time curve of the whole band: 10 lg |h + j H{h}|^2, the squared
// magnitude of the analytic signal (Hilbert transform) of the samples, in dB
// re one sample unit squared (full scale 32767 is 90.3 dB). x[0..n-1] in ms
// from the impulse peak (x = 0 at sample pre + 2 ms), y[0..n-1] in dB. The
// 1000 callers' points run from -50 ms to +1000 ms, spaced 0.05 ms at the
// peak and widening steadily to about 7 ms at 1 s; each point holds the peak
// of the envelope over its own interval, so no reflection falls between
// points.
void GetFullRangeETC(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz,
                     std::int32_t pre);

// Schroeder curve: the backward-integrated energy of the samples in dB, on
// the time grid of GetFullRangeETC, placed so that it reads the peak level of
// the full-range curve at the ISO 3382-1 onset (the first sample from `pre`
// on within 20 dB of the peak square). The noise power of the last tenth of
// the valid data is subtracted (Chu), the integral is truncated where the
// decay meets the noise (Lundeby) and the fitted decay beyond that point is
// added, so the curve stays straight to the end; past the valid data, the
// floor.
void GetETCOne(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre);

// Energy-time curves as GetFullRangeETC of the octave bands 500-1000 Hz
// (Two), 1000-2000 Hz (Three), 2000-4000 Hz (Four) and 4000-8000 Hz (Five):
// zero-phase third-order Butterworth band-pass with -3 dB at the band edges,
// on the same level scale as the full-range curve.
void GetETCTwo(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre);
void GetETCThree(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz,
                 std::int32_t pre);
void GetETCFour(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre);
void GetETCFive(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz, std::int32_t pre);

// Energy-time curve of a decimated (low-frequency) measurement, as
// GetFullRangeETC but one point per stored sample: point i is sample
// round(0.048 rateHz) + i, x[i] = i * 1000 / rateHz - 2 ms, so the curve
// starts 2 ms before the impulse. `preFullRate` is the callers' pre-sample
// count at the full rate; it does not count samples at `rateHz` and is not
// used: the analysis start is always 48 ms in.
void GetDownSampledETC(const std::int16_t* samples, float* x, float* y, std::int32_t n, std::int32_t rateHz,
                       std::int32_t preFullRate);

// Reverberation per third-octave band of IEC 61260-1, 20 Hz to 20 kHz:
// x[b] the nominal centre in Hz, y[b] in ms, b = 0..min(bands, 31)-1.
// Each band: zero-phase third-order Butterworth band-pass; Chu's noise
// subtraction and Lundeby's truncation with its tail added; the Schroeder
// curve in dB; a least-squares line over startMs..finishMs after the
// ISO 3382-1 onset of the whole-band samples (the first sample whose square
// is within 20 dB of the largest square, searched from sample 0 over the
// whole lead kept before the peak, so a first arrival that precedes the
// strongest one by more than 2 ms is time zero; `pre` does not move it);
// y = the time that line takes
// to fall by decayRangeDb (60, 30 or 20), so an exponential decay of
// reverberation time T gives T, T/2 and T/3. y = 0 for a band whose decay
// does not stand clear of the noise up to finishMs, nor of the samples' own
// rounding to whole numbers where the data hold less noise than that (a
// tail that falls to zeros: the rounding bounds the fit but is not
// subtracted, as the zeros hold none of it), whose upper edge lies
// above rateHz / 2, when the interval lies past the data, or when
// startMs >= finishMs. `reserved` (16 from the callers) has no meaning here.
void ReverberationTime(const std::int16_t* samples, float* x, float* y, std::int32_t rateHz, std::int32_t pre,
                       std::int32_t startMs, std::int32_t finishMs, std::int32_t bands, std::int32_t reserved,
                       float decayRangeDb);

// Clarity per third-octave band (bands as ReverberationTime): ISO 3382-1
// C = 10 lg (early / late energy) in dB, early energy up to timeMs after the
// onset (as in ReverberationTime), late energy after it; noise handled as in
// ReverberationTime. The
// early energy includes the band filter's spread of the direct sound just
// before the onset. timeMs <= 0 gives no early energy. y is limited to
// -100..+100 dB; y = 0 for a band without a decay clear of the noise or
// above rateHz / 2. `reserved` is unused.
void RTClarity(const std::int16_t* samples, float* x, float* y, std::int32_t rateHz, std::int32_t pre,
               std::int32_t bands, std::int32_t reserved, std::int32_t timeMs);

// Definition per third-octave band: ISO 3382-1 D = 100 early / total energy,
// in per cent, with early and total energy as in RTClarity; y = 0 where
// RTClarity gives 0.
void RTDefinition(const std::int16_t* samples, float* x, float* y, std::int32_t rateHz, std::int32_t pre,
                  std::int32_t bands, std::int32_t reserved, std::int32_t timeMs);

// -- acquisition transforms --
//
// Conventions of the deconvolutions, alignment, filters and levels below:
// - Samples are 16-bit in and out. Every 16-bit result is rounded to the
//   nearest integer, halves to even, and saturates at -32768..32767: it
//   never wraps.
// - Maximum-length sequences arrive as bit arrays (int16_t elements, 0 or
//   1; any nonzero element counts as 1) built by the recurrences of the
//   test-signal builder. Bit 0 of a sequence is element 1 for orders 18, 15
//   and 10 and element 0 for order 12 (and for every other order), the way
//   the analyses rebuild them; element 0 of an order-18, -15 or -10
//   sequence is never read, whatever it holds. A bit of 1 is played as
//   -15000 and maps to -1, a bit of 0 to +1.
// - One output scale for both deconvolutions: a unit-gain path (a
//   recording equal to the played signal) gives an impulse of peak 30000,
//   the level of the synthetic reference spike, so an overdriven path
//   saturates at 32767 instead of wrapping.
// - Thread safety: each function may run on several threads at once; the
//   transform tables they cache are guarded by a lock, their work buffers
//   are the current workspace's. The only exception thrown is std::bad_alloc.

// Impulse response from one period of a maximum-length-sequence recording,
// by cross-correlation through the fast Hadamard transform (Borish and
// Angell's input and output permutations around a 2^order-point Walsh-
// Hadamard transform, blocked so that the small butterflies run in cache).
// data[0 .. L-1], L = 2^order - 1, is one period of the steady-state
// response; on return data[k] = 30000 (h[k] + (h[k] - sum h) / L) for
// k = 0..L-1 (h the response of the path, the sequence played at +-15000)
// and data[L] = 0. So a unit-gain path reads exactly 30000 at its peak and
// -30000 / L elsewhere (-0.11 at order 18, -29 at order 10): the
// correlation is divided by L and the DC term is not corrected for, so a
// recording's offset d hardly enters (it reads -2d / L). When sample j of
// the played period carries bit j of `sequence`, tap k of the path lands
// in element k; any other phase rotates the result circularly. Orders
// 2..20; another order, or a sequence whose bits are not maximal of that
// order, leaves data unchanged. The permutations are derived from the bits
// and cached for the last few sequences: the first call with a sequence
// costs about 20 ms more at order 18.
void FastHadamardTransform(std::int16_t* data, const std::int16_t* sequence, std::int32_t order);
// The same with the result multiplied by `gain` before it is rounded, so a
// band-limited measurement can bring its unit path to the full-range scale
// without losing the resolution of its tail.
void FastHadamardTransform(std::int16_t* data, const std::int16_t* sequence, std::int32_t order, double gain);

// Impulse response from one period of a sweep recording: regularised
// circular spectral division of data[0 .. P-1], P = 2^order, by the P
// reference samples reference[0 .. P-1] (exactly those are read; the
// callers pass a period taken from the middle of a two-period copy):
// H = Y X* / (|X|^2 + 1e-6 max |X|^2), and H = 0 where the reference holds
// less than 1e-9 of its strongest bin's power (nothing there but the
// rounding of its samples), so out-of-band noise is not lifted. On return
// data[0 .. P-1] = 30000 IDFT(H): a recording equal to the reference gives
// a Dirac of 30000 at 0 band-limited to the sweep's band (its peak reads
// 30000 less the share of the spectrum outside the band: about 29980 for a
// 20 Hz to 0.4999 x rate sweep), a delay of d samples puts it at d mod P.
// The level does not depend on the reference's amplitude. Orders 4..20;
// another order leaves data unchanged; a silent reference gives zeros.
// The last reference's inverse is kept by the workspace, so the second channel
// of a measurement costs one transform less.
void FastTDSTransform(std::int16_t* data, const std::int16_t* reference, std::int32_t order);

// Finds the impulse in data[0 .. n-1] (the first sample of largest
// magnitude, either sign) and rotates data[0 .. n-1] circularly in place so
// that it lies at element `pre` (taken modulo n); `position` receives the
// element where it was found before the rotation. Nothing past n-1 is read
// or moved. All-zero data give position 0. n <= 0 leaves data alone and
// sets position 0. `work` is accepted for the callers' array (of any type)
// and never touched: the rotation needs no scratch.
void FindAndAlignImpulse(std::int16_t* data, std::int32_t n, std::int32_t pre, std::int32_t& position, void* work);

// The same alignment for a decimated (low-frequency) impulse of n samples:
// pre and position count samples at the decimated rate.
void FindAndAlignLowImpulse(std::int16_t* data, std::int32_t n, std::int32_t pre, std::int32_t& position);

// Zero-phase filter of data[0 .. 2^order - 1] in place, treating them as
// one period (circular, so periodic data are filtered without edge
// transients): kind 1 is a low-pass with the magnitude of an 8th-order
// Butterworth, |H| = 1 / sqrt(1 + (f / cutoffHz)^16), -3 dB at cutoffHz,
// -65 dB at 6.5 x cutoffHz (the aliasing band of a 64-fold decimation with
// a 100 Hz cut-off at 48 kHz). Orders 1..22. Another kind, a cut-off or
// rate that is not positive, or another order leave data unchanged.
void Filter(std::int16_t* data, float cutoffHz, std::int32_t order, std::int32_t kind, std::int32_t rateHz);
// The same with the filtered samples multiplied by `gain` before they are
// rounded (saturating at the 16-bit range).
void Filter(std::int16_t* data, float cutoffHz, std::int32_t order, std::int32_t kind, std::int32_t rateHz,
            double gain);

// Low-pass of a held low-frequency sequence: out[i] = sum h[k] in[i - k],
// i = 0..n-1, in[] taken as 0 outside 0..n-1, with a linear-phase FIR of
// 4097 taps (Blackman-windowed sinc, cut-off 0.3 / 64 cycles per sample:
// 0.3 of the bit rate of a sequence held 64 samples, 225 Hz at 48 kHz);
// the result is scaled so its largest magnitude is 15000, the peak the
// level meter assumes of every test signal. The first and last 2048
// samples carry the filter's run-in and run-out. An all-zero input gives
// zeros; n <= 0 writes nothing. in and out must not overlap.
void MLSFilterConvolute(const std::int16_t* in, std::int16_t* out, std::int32_t n);

// Band level of one period: level[0] = 10 lg E dB, E the energy in
// lowHz..highHz (inclusive) of data[0 .. 2^order - 1] taken as periodic,
// E = (2 / N) sum |X_k|^2 over the DFT bins k*rateHz/N in the band below
// Nyquist (DC and Nyquist bins count once), so E is the sum of the squared
// samples of the band-limited signal: a full-range stretch twice as long
// reads 3.01 dB higher, which the callers' length corrections rely on. A
// full-scale sine of amplitude A over N samples in the band reads
// 10 lg(N A^2 / 2). Floor -300 dB (no energy, an empty band, a rate or
// order out of range: orders 1..22). `signalType` (a test-signal kind) is
// accepted and does not change the level: a level is a property of the
// samples.
void PeriodicEnergyDensity(const std::int16_t* data, float lowHz, float highHz, std::int32_t order, std::int32_t rateHz,
                           float* level, std::int32_t signalType);

// Declared for the callers of the test-CD, overlay and distortion
// subsystems; each is built with the caller that first needs it.
// Test-CD impulse alignment: the first sample of largest magnitude in
// data[0 .. n-1] is rotated circularly to element `pre` (as
// FindAndAlignImpulse, without reporting where it was).
void FindAndAlignCDImpulse(std::int16_t* data, std::int32_t n, std::int32_t pre);
// Band-limited resampling in place: data[n] := x(n * fromHz / toHz) for
// n = 0 .. count-1, x the old data[0 .. count-1] (0 outside), read through
// a Kaiser-windowed sinc of `quality` zero crossings each side (callers pass
// count 50000 and quality 25), its cut-off 0.95 of the lower of the two
// Nyquist frequencies. fromHz / toHz are any pair with the right ratio: a
// recording whose pilot reads f Hz is brought to the player's clock by
// (19000, f), a 48000 Hz recording to 44100 Hz by (48000, 44100). rateHz
// (the data's rate) only has to be positive. The resampler adds no delay:
// output n is input time n * fromHz / toHz. Its first `quality` outputs
// read the zeros before data[0] (the run-in), and those are what the
// callers' shift by 25 drops; after two passes the run-in is about twice as
// long, which the test-CD analysis steps around (acquisition/TestCd.h).
// Outputs that read past the input are 0; results are rounded half to even
// and saturated. Bad arguments leave data unchanged.
void ReSample(std::int16_t* data, float fromHz, float toHz, std::int32_t rateHz, std::int32_t count,
              std::int32_t quality);
// Clean-up of an aligned test-CD impulse whose peak sits `ms` after
// element 0 (round(ms * rateHz / 1000)): everything earlier than 10 ms
// before the peak is the wrapped end of the circular response or noise and
// becomes 0, with a 5 ms raised-cosine fade into those 10 ms (which keep
// the ringing of the band limits ahead of the peak). Nothing later is
// touched.
void RemovePreExcitationNoise(std::int16_t* data, float ms, std::int32_t rateHz);
// Strongest frequency of data[0 .. 2^order - 1] into frequency[0], Hz: the
// data up to their last nonzero sample (trailing zeros are padding, so a
// recording shorter than 2^order is passed zero-padded), Blackman-Harris
// windowed, the largest bin of the 2^order-point spectrum and a parabola
// through the log powers of it and its neighbours (a pure tone of 5 s at
// 48 kHz reads within 0.005 Hz). DC and the first bin are skipped. 0 for
// silence or bad arguments (orders 4..22).
void GetMaximumLevelFrequency(const float* data, std::int32_t order, std::int32_t rateHz, float* frequency);
// Forward complex FFT of 2^order points in place (order 1..20): re and im
// hold the input and receive X[k] = sum x[j] e^{-2 pi i jk/N}, not
// normalised; bin k lies at k * rate / N Hz. Orders outside 1..20 leave the
// arrays unchanged.
void fft(float* re, float* im, std::int32_t order);

// -- frequency-domain averaging --
//
// The averaging of measurement files runs, per file: its impulse levelled
// (ScalarArrayLevelAdjust) or compensated (TimeDomainCompensation) to a
// peak of 30000 at index round(0.05 rate), normalised to unit band energy
// (1 / element 0 of OverloadEnergyDensity), cut to the aperture
// (RemoveImpulseNoise), transformed (fft) and squared (Power) into a power
// spectrum that is summed over the files; the sum becomes one impulse
// (MinimumPhaseImpulseFromPower). Pure functions apart from the transform
// plans; safe on several threads at once.

// Length of the fade that ends every aperture, ms: the last samples of the
// kept span fall with a half-Hann, so the cut adds no step (one sample at
// 48 kHz is 0.02 ms; at 750 Hz the fade is one sample).
constexpr double kApertureFadeMs = 1.0;
// Where the averaged impulse starts, seconds from the first sample: the
// acquisition's 50 ms, where the reference spike and every measured impulse
// have their peak (2400 at 48 kHz, 2205 at 44.1 kHz, 38 or 34 at 48 or
// 44.1 kHz over 64), and its peak magnitude.
constexpr double kAveragedPeakSeconds = 0.05;
constexpr double kAveragedPeak = 30000.0;

// Scales data[0 .. round(n) - 1] so that its largest magnitude is `level`,
// keeping signs. n is the count as a float (the callers pass 131072.0).
// All-zero data (or non-finite n) are left unchanged.
void ScalarArrayLevelAdjust(float* data, std::int32_t level, float n);

// Band amplitudes of data[0 .. n-1] taken as one period at rateHz /
// downSampleFactor Hz (a factor below 1 counts as 1): out1[0] = sqrt(E1)
// for the band band1LowHz..band1HighHz and out2[0] = sqrt(E2) for
// band2LowHz..band2HighHz, E the linear band energy PeriodicEnergyDensity
// forms (the sum of squares of the band-limited samples, not dB). So
// multiplying the data by 1 / out[0] gives them unit band energy. A band
// without energy gives 0 (callers must test before dividing; 1 / 0 raises
// nothing in C++), as do n outside 1..2^22 and a rate that is not positive.
// Non-finite samples count as 0.
void OverloadEnergyDensity(const float* data, float band1LowHz, float band1HighHz, float band2LowHz, float band2HighHz,
                           std::int32_t n, std::int32_t rateHz, std::int32_t downSampleFactor, float* out1,
                           float* out2);

// Aperture cut: keeps data[pre .. pre + round((2 + apertureMs) rateHz /
// 1000)] (the 2 ms lead before an impulse peaked at pre + 2 ms, then the
// aperture after it), the last kApertureFadeMs of that span falling with a
// half-Hann, and zeroes every other sample of 0..n-1. `pre` counts samples
// at rateHz (the callers pass round(0.048 rate)); parts of the span outside
// 0..n-1 are dropped. `passes` (5 from the callers) is accepted and unused.
// A rate that is not positive zeroes everything.
void RemoveImpulseNoise(float* data, std::int32_t pre, float apertureMs, std::int32_t passes, std::int32_t rateHz,
                        std::int32_t n);

// Power spectrum in place: re[i] := re[i]^2 + im[i]^2 for i = 0..n-1 (im is
// left as it was).
void Power(float* re, float* im, std::int32_t n);

// Minimum-phase impulse whose power spectrum is power[0 .. 2^order - 1]
// (bins of a 2^order-point transform, order 1..20; each bin is averaged
// with its mirror, negative or non-finite bins count as 0, and the
// spectrum is floored at 120 dB below its maximum): the shared cepstrum
// construction of MinimumPhase. out[0 .. 2^order - 1] receives it starting
// at index round(kAveragedPeakSeconds rateHz), cut after apertureMs (the
// last kApertureFadeMs falling as in RemoveImpulseNoise) and scaled so that
// its largest magnitude is kAveragedPeak: the level does not depend on the
// number of files summed. Nothing is written for an order outside 1..20;
// an all-zero power, a rate that is not positive or a start beyond the
// transform give zeros.
void MinimumPhaseImpulseFromPower(const float* power, float* out, std::int32_t order, std::int32_t rateHz,
                                  float apertureMs);

// -- start-up --

// The lengths of the warm-up's impulses, in samples before their trailing
// zeros. The transform sizes of an analysis follow the rate, the gates and
// the orders, not the valid length, so one length prepares every length.
constexpr std::int32_t kWarmUpLengths[] = {kDecaySamples};

// The warm-up's synthetic room at rateHz: kDecaySamples values, noise of
// about 2.3 rms to sample `length` - 1 (clamped to 1..kDecaySamples, the
// last one 3 so the valid length is exactly `length`) and zeros after it,
// a direct sound of 30000 50 ms in and a tail decaying 60 dB in 0.5 s
// after it. All zeros for a rate that is not positive.
std::vector<std::int16_t> WarmUpRoom(std::int32_t rateHz, std::int32_t length);

// Runs the measurement window's analyses once on a synthetic room impulse
// of each of kWarmUpLengths at rateHz (the views' default gates and orders,
// the 31 reverberation bands), so that the transform plans a session's
// first measurements at that rate need are made before they arrive: a
// first reverberation view otherwise spends most of its time making them.
// Results are discarded, and so is what the calls keep for a caller
// (pooled transforms, buffers): they run on a workspace of the warm-up's
// own, freed, and the freed memory is given back to the system, so the
// program at rest holds the plans only. The current workspace is left as
// it was. Safe to run on a thread of its own while analyses run on another
// (they then wait only for a plan being made); takes about 0.1 s of
// processor time. A rate that is not positive does nothing.
void WarmUp(std::int32_t rateHz);

} // namespace Dovrin
