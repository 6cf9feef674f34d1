// Maximum-length-sequence deconvolution through the fast Hadamard transform.
//
// Why it works (Borish and Angell; Cohn and Lempel): for a linear recurrence
// of order n, bit s[i + j] is a linear form of the n-bit window
// C_j = (s[j], ..., s[j + n - 1]) with a coefficient vector r_i that depends
// on i alone, so (-1)^s[i + j] = H[r_i][C_j], H the Sylvester-Hadamard matrix
// of size 2^n. The circular correlation sum_j (-1)^s[i + j] y[j] is therefore
// element r_i of H z, where z[C_j] = y[j] and z[0] = 0. r_i is read off the
// sequence itself: at the j_k whose window is the unit vector e_k,
// s[i + j_k] is bit k of r_i. Nothing but the given bits is used, so any
// maximal sequence of the order works.

#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/AcquisitionDetail.h"
#include "platform/dovrin/WorkspaceItem.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace Dovrin {

namespace {

// The sums of the transform, kept by the workspace (2 MiB at order 18).
struct HadamardWork {
    std::vector<double> sums;
};

// Element of the caller's array that holds bit 0: the analyses rebuild the
// sequences of orders 18, 15 and 10 one-based and that of order 12
// zero-based.
int firstBitElement(int order)
{
    return (order == 18 || order == 15 || order == 10) ? 1 : 0;
}

struct Permutations {
    int order = 0;
    std::vector<std::int16_t> given; // the caller's period, as passed
    std::vector<std::uint8_t> bits;  // one period, bit j at j
    // Both permutations are kept as maps from the Hadamard index, so the
    // random accesses go to the 16-bit samples (512 KiB at order 18, held
    // in the second cache level) while the 2 MiB of sums stream in order.
    std::vector<std::uint32_t> sampleOf; // Hadamard index C_j -> sample j
    std::vector<std::uint32_t> tapOf;    // Hadamard index r_{-k} -> tap k
};

// Builds the two permutations, or returns nullptr when the bits are not a
// maximal sequence of this order (a window repeats or is all zero).
std::shared_ptr<const Permutations> buildPermutations(const std::int16_t* seq, int order)
{
    const int n = order;
    const std::uint32_t size = 1u << n;
    const std::uint32_t len = size - 1;
    auto p = std::make_shared<Permutations>();
    p->order = order;
    p->given.assign(seq, seq + len);
    p->bits.resize(len);
    for (std::uint32_t j = 0; j < len; ++j)
        p->bits[j] = seq[j] != 0 ? 1 : 0;

    std::vector<std::uint32_t> where(size, len); // window -> sample; len = unseen
    std::uint32_t w = 0;
    for (int k = 0; k < n; ++k)
        w |= static_cast<std::uint32_t>(p->bits[static_cast<std::uint32_t>(k) % len]) << k;
    for (std::uint32_t j = 0; j < len; ++j) {
        if (w == 0 || where[w] != len)
            return nullptr;
        where[w] = j;
        const std::uint32_t next = p->bits[(j + static_cast<std::uint32_t>(n)) % len];
        w = (w >> 1) | (next << (n - 1));
    }

    // r_i for every i, one bit plane at a time so the reads stream.
    std::vector<std::uint32_t> r(len, 0);
    for (int k = 0; k < n; ++k) {
        const std::uint32_t jk = where[1u << k];
        for (std::uint32_t i = 0; i < len; ++i) {
            std::uint32_t at = i + jk;
            if (at >= len)
                at -= len;
            r[i] |= static_cast<std::uint32_t>(p->bits[at]) << k;
        }
    }
    // Tap k of the response is the correlation at lag -k.
    p->tapOf.assign(size, 0);
    for (std::uint32_t k = 0; k < len; ++k)
        p->tapOf[r[k == 0 ? 0 : len - k]] = k;
    p->sampleOf = std::move(where);
    return p;
}

// The permutations of the last few sequences; a lookup compares the bits,
// so a caller that changes its sequence gets new tables.
std::shared_ptr<const Permutations> permutationsFor(const std::int16_t* seq, int order)
{
    static std::mutex lock;
    static std::vector<std::shared_ptr<const Permutations>> cache;
    const std::uint32_t len = (1u << order) - 1;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& p : cache) {
            if (p->order != order)
                continue;
            if (std::memcmp(p->given.data(), seq, sizeof(std::int16_t) * len) == 0)
                return p;
        }
    }
    auto built = buildPermutations(seq, order);
    if (!built)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    cache.erase(std::remove_if(cache.begin(), cache.end(), [order](const auto& p) { return p->order == order; }),
                cache.end());
    if (cache.size() >= 4)
        cache.erase(cache.begin());
    cache.push_back(built);
    return built;
}

// Two stages of butterflies at once (strides h and 2h) over one run of 4h
// values: a, b, c, d -> (a+b)+(c+d), (a-b)+(c-d), (a+b)-(c+d), (a-b)-(c-d).
inline void radix4(double* x, std::size_t h)
{
    double* x1 = x + h;
    double* x2 = x1 + h;
    double* x3 = x2 + h;
    for (std::size_t j = 0; j < h; ++j) {
        const double s1 = x[j] + x1[j];
        const double d1 = x[j] - x1[j];
        const double s2 = x2[j] + x3[j];
        const double d2 = x2[j] - x3[j];
        x[j] = s1 + s2;
        x1[j] = d1 + d2;
        x2[j] = s1 - s2;
        x3[j] = d1 - d2;
    }
}

inline void radix2(double* x, std::size_t h)
{
    for (std::size_t j = 0; j < h; ++j) {
        const double a = x[j];
        const double c = x[j + h];
        x[j] = a + c;
        x[j + h] = a - c;
    }
}

// All stages of strides from..(limit/2) over every run of `limit` values.
void stages(double* z, std::size_t size, std::size_t from, std::size_t limit)
{
    std::size_t h = from;
    for (; 4 * h <= limit; h *= 4)
        for (std::size_t i = 0; i < size; i += 4 * h)
            radix4(z + i, h);
    if (h < limit)
        for (std::size_t i = 0; i < size; i += 2 * h)
            radix2(z + i, h);
}

} // namespace

void FastHadamardTransform(std::int16_t* data, const std::int16_t* sequence, std::int32_t order)
{
    FastHadamardTransform(data, sequence, order, 1.0);
}

void FastHadamardTransform(std::int16_t* data, const std::int16_t* sequence, std::int32_t order, double gain)
{
    if (order < 2 || order > 20 || !data || !sequence)
        return;
    const auto perm = permutationsFor(sequence + firstBitElement(order), order);
    if (!perm)
        return;
    const std::size_t size = std::size_t{1} << order;
    const std::size_t len = size - 1;

    // Small strides block by block while the block is in the first cache
    // level (gathered there straight from the samples), the large ones two
    // stages per pass: the 2 MiB of sums of order 18 are streamed four
    // times instead of eighteen.
    std::vector<double>& work = workspaceItem<HadamardWork>().sums;
    work.resize(size);
    double* z = work.data();
    const std::uint32_t* sampleOf = perm->sampleOf.data();
    const std::size_t block = std::min<std::size_t>(size, 2048);
    for (std::size_t b = 0; b < size; b += block) {
        for (std::size_t w = b; w < b + block; ++w)
            z[w] = w == 0 ? 0.0 : data[sampleOf[w]];
        stages(z + b, block, 1, block);
    }
    if (block < size)
        stages(z, size, block, size);

    // A unit-gain path correlates to 15000 L at its peak; 30000 is wanted.
    const double scale = gain * 2.0 / static_cast<double>(len);
    const std::uint32_t* tapOf = perm->tapOf.data();
    for (std::size_t w = 1; w < size; ++w)
        data[tapOf[w]] = acquisition::toSample(scale * z[w]);
    data[len] = 0;
}

} // namespace Dovrin
