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

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace Dovrin {

namespace {

// Element of the caller's array that holds bit 0: the analyses rebuild the
// sequences of orders 18, 15 and 10 one-based and that of order 12
// zero-based.
int firstBitElement(int order)
{
    return (order == 18 || order == 15 || order == 10) ? 1 : 0;
}

struct Permutations {
    int order = 0;
    std::vector<std::uint8_t> bits;       // one period, bit j at j
    std::vector<std::uint32_t> toWindow;  // sample j -> Hadamard index C_j
    std::vector<std::uint32_t> fromTap;   // tap k -> Hadamard index r_{-k}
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
    p->bits.resize(len);
    for (std::uint32_t j = 0; j < len; ++j)
        p->bits[j] = seq[j] != 0 ? 1 : 0;

    p->toWindow.resize(len);
    std::vector<std::uint32_t> where(size, len); // window -> sample; len = unseen
    std::uint32_t w = 0;
    for (int k = 0; k < n; ++k)
        w |= static_cast<std::uint32_t>(p->bits[static_cast<std::uint32_t>(k) % len]) << k;
    for (std::uint32_t j = 0; j < len; ++j) {
        if (w == 0 || where[w] != len)
            return nullptr;
        where[w] = j;
        p->toWindow[j] = w;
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
    p->fromTap.resize(len);
    for (std::uint32_t k = 0; k < len; ++k)
        p->fromTap[k] = r[k == 0 ? 0 : len - k];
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
            bool same = true;
            for (std::uint32_t j = 0; j < len && same; ++j)
                same = p->bits[j] == (seq[j] != 0 ? 1 : 0);
            if (same)
                return p;
        }
    }
    auto built = buildPermutations(seq, order);
    if (!built)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    cache.erase(std::remove_if(cache.begin(), cache.end(),
                               [order](const auto& p) { return p->order == order; }),
                cache.end());
    if (cache.size() >= 4)
        cache.erase(cache.begin());
    cache.push_back(built);
    return built;
}

// In-place Walsh-Hadamard transform of 2^n values (unnormalised). The small
// strides run block by block inside a 16 KiB block, the large ones two
// stages per pass, so the 2 MiB array of order 18 is streamed four times
// instead of eighteen.
void walshHadamard(double* z, std::size_t size)
{
    const std::size_t block = std::min<std::size_t>(size, 2048);
    for (std::size_t b = 0; b < size; b += block) {
        double* x = z + b;
        for (std::size_t h = 1; h < block; h <<= 1) {
            for (std::size_t i = 0; i < block; i += 2 * h) {
                for (std::size_t j = i; j < i + h; ++j) {
                    const double a = x[j];
                    const double c = x[j + h];
                    x[j] = a + c;
                    x[j + h] = a - c;
                }
            }
        }
    }
    std::size_t h = block;
    for (; 4 * h <= size; h *= 4) {
        for (std::size_t i = 0; i < size; i += 4 * h) {
            double* x0 = z + i;
            double* x1 = x0 + h;
            double* x2 = x1 + h;
            double* x3 = x2 + h;
            for (std::size_t j = 0; j < h; ++j) {
                const double s1 = x0[j] + x1[j];
                const double d1 = x0[j] - x1[j];
                const double s2 = x2[j] + x3[j];
                const double d2 = x2[j] - x3[j];
                x0[j] = s1 + s2;
                x1[j] = d1 + d2;
                x2[j] = s1 - s2;
                x3[j] = d1 - d2;
            }
        }
    }
    if (h < size) {
        for (std::size_t j = 0; j < h; ++j) {
            const double a = z[j];
            const double c = z[j + h];
            z[j] = a + c;
            z[j + h] = a - c;
        }
    }
}

} // namespace

void FastHadamardTransform(std::int16_t* data, const std::int16_t* sequence, std::int32_t order)
{
    if (order < 2 || order > 20 || !data || !sequence)
        return;
    const auto perm = permutationsFor(sequence + firstBitElement(order), order);
    if (!perm)
        return;
    const std::size_t size = std::size_t{1} << order;
    const std::size_t len = size - 1;

    thread_local std::vector<double> work;
    work.assign(size, 0.0);
    double* z = work.data();
    const std::uint32_t* toWindow = perm->toWindow.data();
    for (std::size_t j = 0; j < len; ++j)
        z[toWindow[j]] = data[j];

    walshHadamard(z, size);

    // A unit-gain path correlates to 15000 L at its peak; 30000 is wanted.
    const double scale = 2.0 / static_cast<double>(len);
    const std::uint32_t* fromTap = perm->fromTap.data();
    for (std::size_t k = 0; k < len; ++k)
        data[k] = acquisition::toSample(scale * z[fromTap[k]]);
    data[len] = 0;
}

} // namespace Dovrin
