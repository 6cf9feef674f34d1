#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Memory.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace Dovrin::fftw {

namespace {

enum class Kind { R2C, C2R, C2CF, C2CB };

std::mutex g_planLock;

// Plans live for the whole program: a handful of sizes are used, and a
// cached plan can be executed on any buffer with FFTW's alignment.
fftw_plan cachedPlan(Kind kind, int n)
{
    std::lock_guard<std::mutex> lock(g_planLock);
    // Never destroyed: plans stay valid through static destruction, and the
    // cache stays reachable, so leak checkers do not report the plans.
    static auto& plans = *new std::map<std::pair<Kind, int>, fftw_plan>;
    auto it = plans.find({kind, n});
    if (it != plans.end())
        return it->second;
    double* r = fftw_alloc_real(static_cast<std::size_t>(n) + 2);
    fftw_complex* c = fftw_alloc_complex(static_cast<std::size_t>(n));
    fftw_plan p = nullptr;
    switch (kind) {
    case Kind::R2C:
        p = fftw_plan_dft_r2c_1d(n, r, c, FFTW_ESTIMATE);
        break;
    case Kind::C2R:
        p = fftw_plan_dft_c2r_1d(n, c, r, FFTW_ESTIMATE);
        break;
    case Kind::C2CF:
        p = fftw_plan_dft_1d(n, c, c, FFTW_FORWARD, FFTW_ESTIMATE);
        break;
    case Kind::C2CB:
        p = fftw_plan_dft_1d(n, c, c, FFTW_BACKWARD, FFTW_ESTIMATE);
        break;
    }
    fftw_free(r);
    fftw_free(c);
    if (!p)
        throw std::bad_alloc();
    plans[{kind, n}] = p;
    return p;
}

} // namespace

RealFft::RealFft(int n) : m_n(n < 2 ? 2 : n)
{
    m_time = fftw_alloc_real(static_cast<std::size_t>(m_n));
    m_spec = reinterpret_cast<Complex*>(fftw_alloc_complex(static_cast<std::size_t>(bins())));
    if (!m_time || !m_spec) {
        fftw_free(m_time);
        fftw_free(m_spec);
        throw std::bad_alloc();
    }
    for (int i = 0; i < m_n; ++i)
        m_time[i] = 0.0;
    for (int i = 0; i < bins(); ++i)
        m_spec[i] = 0.0;
}

RealFft::RealFft(int n, double* time, Complex* spectrum)
    : m_n(n < 2 ? 2 : n), m_time(time), m_spec(spectrum), m_owned(false)
{}

RealFft::~RealFft()
{
    if (!m_owned)
        return;
    fftw_free(m_time);
    fftw_free(m_spec);
}

void RealFft::forward()
{
    if (!m_fwd)
        m_fwd = cachedPlan(Kind::R2C, m_n);
    fftw_execute_dft_r2c(static_cast<fftw_plan>(m_fwd), m_time, reinterpret_cast<fftw_complex*>(m_spec));
}

void RealFft::inverse()
{
    if (!m_inv)
        m_inv = cachedPlan(Kind::C2R, m_n);
    fftw_execute_dft_c2r(static_cast<fftw_plan>(m_inv), reinterpret_cast<fftw_complex*>(m_spec), m_time);
}

ComplexFft::ComplexFft(int n)
    : m_n(n < 1 ? 1 : n), m_data(reinterpret_cast<Complex*>(fftw_alloc_complex(static_cast<std::size_t>(m_n))))
{
    if (!m_data)
        throw std::bad_alloc();
    for (int i = 0; i < m_n; ++i)
        m_data[i] = 0.0;
}

ComplexFft::~ComplexFft()
{
    fftw_free(m_data);
}

void ComplexFft::forward()
{
    if (!m_fwd)
        m_fwd = cachedPlan(Kind::C2CF, m_n);
    auto* d = reinterpret_cast<fftw_complex*>(m_data);
    fftw_execute_dft(static_cast<fftw_plan>(m_fwd), d, d);
}

void ComplexFft::inverse()
{
    if (!m_inv)
        m_inv = cachedPlan(Kind::C2CB, m_n);
    auto* d = reinterpret_cast<fftw_complex*>(m_data);
    fftw_execute_dft(static_cast<fftw_plan>(m_inv), d, d);
}

Complex* ComplexBuffer::points(int n, int reserve)
{
    n = std::max(1, n);
    if (n <= m_capacity)
        return static_cast<Complex*>(m_block->data());
    const int capacity = std::max(n, reserve);
    m_block.reset();
    m_capacity = 0;
    m_block = std::make_unique<memory::Block>(static_cast<std::size_t>(capacity) * sizeof(Complex));
    m_capacity = capacity;
    return static_cast<Complex*>(m_block->data());
}

void inverseInPlace(Complex* data, int n)
{
    auto* d = reinterpret_cast<fftw_complex*>(data);
    fftw_execute_dft(cachedPlan(Kind::C2CB, std::max(1, n)), d, d);
}

int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

} // namespace Dovrin::fftw

void Dovrin::fft(float* re, float* im, std::int32_t order)
{
    if (order < 1 || order > 20)
        return;
    const int n = 1 << order;
    fftw::ComplexFft t(n);
    fftw::Complex* d = t.data();
    for (int i = 0; i < n; ++i)
        d[i] = fftw::Complex(re[i], im[i]);
    t.forward();
    for (int i = 0; i < n; ++i) {
        re[i] = static_cast<float>(d[i].real());
        im[i] = static_cast<float>(d[i].imag());
    }
}
