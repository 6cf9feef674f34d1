#pragma once
// FFT on FFTW for the signal-processing library.
//
// What is computed (FFTW's definitions): forward X[k] = sum x[j] e^{-2 pi i jk/n},
// inverse without normalisation, so forward then inverse scales by n. A real
// transform of n points gives n/2 + 1 complex bins, bin k at k * rate / n Hz.
//
// Plans are made once per size and direction with FFTW_ESTIMATE (measuring
// takes seconds at 2^18) and cached; planning is serialised by one lock,
// execution is free, as FFTW allows. A transform object plans a direction
// when it first runs it: most run one direction only, and a plan costs more
// than a small transform. Each transform object owns aligned buffers or
// leases them from its thread's workspace, so one object must not be used
// by two threads at once; separate objects may.

#include "platform/dovrin/Memory.h"

#include <complex>
#include <cstddef>
#include <memory>

namespace Dovrin::fftw {

using Complex = std::complex<double>;
using ComplexSingle = std::complex<float>;

// Where a transform's buffers come from.
enum class Buffers {
    Own, // made with the transform and freed with it, zeroed
    // Leased from the current workspace (Workspace.h) and given back when
    // the transform ends, contents undefined: for a caller that writes
    // every sample before the transform runs. One block serves any size
    // up to its own, so data of another length use memory already touched
    // (fresh memory costs more in page faults than a large transform), and
    // a workspace keeps the two largest blocks given back.
    Workspace,
};

// Real <-> half-complex transform of a fixed size.
class RealFft {
public:
    explicit RealFft(int n, Buffers from = Buffers::Own);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const { return m_n; }
    int bins() const { return m_n / 2 + 1; }
    double* time() { return m_time; }      // n real samples
    Complex* spectrum() { return m_spec; } // n/2 + 1 bins

    // time() -> spectrum(); time() is kept.
    void forward();
    // spectrum() -> time(), unnormalised; spectrum() is destroyed.
    void inverse();

    // The same buffers in single precision, for data whose analyses need
    // no more: timeSingle() (n samples) -> spectrumSingle() (n/2 + 1 bins),
    // at the start of time() and spectrum(). timeSingle() is kept.
    // (Odd sizes run slower.)
    float* timeSingle() { return reinterpret_cast<float*>(m_time); }
    ComplexSingle* spectrumSingle() { return reinterpret_cast<ComplexSingle*>(m_spec); }
    void forwardSingle();

private:
    int m_n;
    double* m_time = nullptr;
    Complex* m_spec = nullptr;
    std::unique_ptr<memory::Block> m_block; // the workspace's, when leased
    void* m_fwd = nullptr;
    void* m_inv = nullptr;
    void* m_fwdSingle = nullptr;
};

// Complex <-> complex transform of a fixed size, in place on data().
class ComplexFft {
public:
    explicit ComplexFft(int n);
    ~ComplexFft();
    ComplexFft(const ComplexFft&) = delete;
    ComplexFft& operator=(const ComplexFft&) = delete;

    int size() const { return m_n; }
    Complex* data() { return m_data; }
    void forward();
    void inverse(); // unnormalised

private:
    int m_n;
    Complex* m_data;
    void* m_fwd = nullptr;
    void* m_inv = nullptr;
};

// A work buffer of complex points (a memory::Block, aligned at least as FFTW
// allocates) that keeps its memory and grows only when asked for more than
// it holds. One buffer can
// serve transforms of many sizes (a plan runs on any array of its size and
// alignment), so data of many band widths touch one block of memory instead
// of one per size. Not shared between threads.
class ComplexBuffer {
public:
    ComplexBuffer() = default;
    ComplexBuffer(const ComplexBuffer&) = delete;
    ComplexBuffer& operator=(const ComplexBuffer&) = delete;

    // At least n points; when it must grow, room for `reserve` (>= n) points
    // is taken at once, so a caller that knows its largest size grows once.
    // The contents are undefined after growing.
    Complex* points(int n, int reserve);

private:
    std::unique_ptr<memory::Block> m_block;
    int m_capacity = 0;
};

// Unnormalised inverse complex transform of data[0..n-1] in place; data
// from a ComplexBuffer.
void inverseInPlace(Complex* data, int n);
// The same in single precision, for envelopes whose energies need no more
// (data aligned as a ComplexBuffer's).
void inverseInPlace(ComplexSingle* data, int n);

// Smallest power of two >= n (n >= 1).
int nextPowerOfTwo(int n);

} // namespace Dovrin::fftw
