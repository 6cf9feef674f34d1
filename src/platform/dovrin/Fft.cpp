#include "platform/dovrin/Fft.h"
#include "platform/dovrin/BuiltInWisdom.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Memory.h"
#include "platform/dovrin/WorkspaceItem.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace Dovrin::fftw {

namespace {

enum class Kind { R2C, C2R, C2CF, C2CB };

std::mutex g_planLock;

// Plans live for the whole program: a handful of sizes are used, and a
// cached plan can be executed on any buffer with FFTW's alignment. One
// cache per precision; make() plans what is not there yet.
template <class Plan, class Make>
Plan cached(Kind kind, int n, Make make)
{
    std::lock_guard<std::mutex> lock(g_planLock);
    // Never destroyed: plans stay valid through static destruction, and the
    // cache stays reachable, so leak checkers do not report the plans.
    static auto& plans = *new std::map<std::pair<Kind, int>, Plan>;
    auto it = plans.find({kind, n});
    if (it != plans.end())
        return it->second;
    const Plan p = make();
    if (!p)
        throw std::bad_alloc();
    plans[{kind, n}] = p;
    return p;
}

fftw_plan cachedPlan(Kind kind, int n)
{
    return cached<fftw_plan>(kind, n, [kind, n] {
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
        return p;
    });
}

// The build's wisdom for the single-precision plans, taken before the first
// of them is made (under the plan lock, as FFTW's planner needs).
void takeBuiltInWisdom()
{
    static bool taken = false;
    if (taken)
        return;
    taken = true;
    if (const char* wisdom = builtInSingleWisdom(); wisdom && *wisdom)
        (void)fftwf_import_wisdom_from_string(wisdom);
}

// The single-precision plans: real forward, complex forward out of place
// (from n complex points into another n), complex inverse in place.
fftwf_plan cachedSinglePlan(Kind kind, int n)
{
    return cached<fftwf_plan>(kind, n, [kind, n] {
        takeBuiltInWisdom();
        float* r = fftwf_alloc_real(2 * static_cast<std::size_t>(n) + 2);
        fftwf_complex* c = fftwf_alloc_complex(static_cast<std::size_t>(n));
        fftwf_plan p = nullptr;
        if (kind == Kind::R2C)
            p = fftwf_plan_dft_r2c_1d(n, r, c, FFTW_ESTIMATE);
        else if (kind == Kind::C2CF)
            p = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(r), c, FFTW_FORWARD, FFTW_ESTIMATE);
        else if (kind == Kind::C2CB)
            p = fftwf_plan_dft_1d(n, c, c, FFTW_BACKWARD, FFTW_ESTIMATE);
        fftwf_free(r);
        fftwf_free(c);
        return p;
    });
}

// The current workspace's blocks of transform buffers, free for a lease.
// A lease takes its block out, so two live transforms never share one.
struct TransformBlocks {
    std::vector<std::unique_ptr<memory::Block>> free;
};

// Bytes of the buffers of an n-point real transform in one block: the
// spectrum starts on the block's alignment, as FFTW's own arrays do.
std::size_t timeBytes(int n)
{
    return (static_cast<std::size_t>(n) * sizeof(double) + 63) / 64 * 64;
}

std::size_t blockBytes(int n)
{
    return timeBytes(n) + (static_cast<std::size_t>(n) / 2 + 1) * sizeof(Complex);
}

// The smallest free block that holds n points, or a new one.
std::unique_ptr<memory::Block> lease(int n)
{
    auto& free = workspaceItem<TransformBlocks>().free;
    const std::size_t bytes = blockBytes(n);
    auto best = free.end();
    for (auto it = free.begin(); it != free.end(); ++it)
        if ((*it)->size() >= bytes && (best == free.end() || (*it)->size() < (*best)->size()))
            best = it;
    if (best == free.end())
        return std::make_unique<memory::Block>(bytes, memory::Block::Unset{});
    std::unique_ptr<memory::Block> block = std::move(*best);
    free.erase(best);
    return block;
}

// The two largest blocks are kept (two segments alive at once). Called
// from a destructor: short of memory to keep it, the block is freed.
void giveBack(std::unique_ptr<memory::Block> block) noexcept
{
    constexpr std::size_t kKept = 2;
    try {
        auto& free = workspaceItem<TransformBlocks>().free;
        free.push_back(std::move(block));
        if (free.size() > kKept)
            free.erase(std::min_element(free.begin(), free.end(),
                                        [](const auto& a, const auto& b) { return a->size() < b->size(); }));
    } catch (const std::bad_alloc&) {
    }
}

} // namespace

RealFft::RealFft(int n, Buffers from) : m_n(n < 2 ? 2 : n)
{
    if (from == Buffers::Workspace) {
        m_block = lease(m_n);
        auto* base = static_cast<unsigned char*>(m_block->data());
        m_time = reinterpret_cast<double*>(base);
        m_spec = reinterpret_cast<Complex*>(base + timeBytes(m_n));
        return;
    }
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

RealFft::~RealFft()
{
    if (m_block) {
        giveBack(std::move(m_block));
        return;
    }
    fftw_free(m_time);
    fftw_free(m_spec);
}

void RealFft::forward()
{
    if (!m_fwd)
        m_fwd = cachedPlan(Kind::R2C, m_n);
    fftw_execute_dft_r2c(static_cast<fftw_plan>(m_fwd), m_time, reinterpret_cast<fftw_complex*>(m_spec));
}

void RealFft::forwardSingle()
{
    ComplexSingle* x = spectrumSingle();
    if (m_n % 2 != 0) {
        if (!m_fwdSingle)
            m_fwdSingle = cachedSinglePlan(Kind::R2C, m_n);
        fftwf_execute_dft_r2c(static_cast<fftwf_plan>(m_fwdSingle), timeSingle(), reinterpret_cast<fftwf_complex*>(x));
        return;
    }
    // The n real samples as n/2 complex ones (even samples real, odd
    // imaginary), transformed, then parted into the spectra of the even and
    // the odd samples and joined. FFTW plans a real transform of a size like
    // 288000 in several times what it takes to run; the complex transform
    // of half the size plans in a fraction of that.
    const int half = m_n / 2;
    if (!m_fwdSingle)
        m_fwdSingle = cachedSinglePlan(Kind::C2CF, half);
    fftwf_execute_dft(static_cast<fftwf_plan>(m_fwdSingle), reinterpret_cast<fftwf_complex*>(timeSingle()),
                      reinterpret_cast<fftwf_complex*>(x));
    const ComplexSingle z0 = x[0];
    x[0] = ComplexSingle(z0.real() + z0.imag(), 0.0f);
    x[half] = ComplexSingle(z0.real() - z0.imag(), 0.0f);
    // Bins k and half - k together: with E and O the even and odd samples'
    // spectra at k and w = e^{-2 pi i k / n}, X[k] = E + w O and
    // X[half - k] = conj(E - w O). The twiddles come from a rotation,
    // started afresh from the exact value every 64 bins.
    const double angle = -2.0 * 3.14159265358979323846 / m_n;
    const Complex rotation = std::polar(1.0, angle);
    Complex w;
    for (int k = 1; 2 * k <= half; ++k) {
        w = (k - 1) % 64 == 0 ? std::polar(1.0, angle * k) : w * rotation;
        const Complex a(x[k].real(), x[k].imag());
        const Complex b(x[half - k].real(), -x[half - k].imag()); // conj Z[half - k]
        const Complex e = 0.5 * (a + b);
        const Complex o = Complex(0.0, -0.5) * (a - b); // (a - b) / 2i
        const Complex wo = w * o;
        x[k] = ComplexSingle(static_cast<float>(e.real() + wo.real()), static_cast<float>(e.imag() + wo.imag()));
        if (half - k != k)
            x[half - k] =
                ComplexSingle(static_cast<float>(e.real() - wo.real()), static_cast<float>(-(e.imag() - wo.imag())));
    }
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

void inverseInPlace(ComplexSingle* data, int n)
{
    auto* d = reinterpret_cast<fftwf_complex*>(data);
    fftwf_execute_dft(cachedSinglePlan(Kind::C2CB, std::max(1, n)), d, d);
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
