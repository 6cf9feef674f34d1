#pragma once
// Fresh memory for large work buffers. Internal to the library.
//
// The first write to a fresh page costs a page fault, and a first analysis
// writes tens of megabytes it has never touched (band weights, band decays,
// transform buffers): several times the cost of the analysis itself. Asking
// the kernel to map a fresh block's pages in one request costs a fraction of
// faulting them in one by one, so the buffers below do that when they grow.

#include <cstddef>
#include <vector>

namespace Dovrin::memory {

// Maps the whole pages of [p, p + bytes) for writing in one request where
// the system offers it (Linux 5.14 and later); does nothing for small
// blocks or where it is not offered. The memory's contents are unchanged.
void prefault(void* p, std::size_t bytes);

// Fresh memory for a large buffer kept for long (the band weights, the
// bands' sums, pooled transforms): from half a huge page up, one mapping
// with its pages mapped in one request, as transparent huge pages where the
// system offers them (a 2 MiB page is one fault where 4 KiB pages are 512;
// pages a finished thread gave back come nearly free). Smaller blocks, and
// where mappings are not available, the allocator's memory, prefaulted.
// Aligned to 64 bytes at least; its contents start as zeros. Made for
// buffers kept, not for one a call: a mapping costs more than the
// allocator's recycled memory.
class Block {
public:
    Block() = default;
    explicit Block(std::size_t bytes);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    void* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
    void* m_mapping = nullptr; // null: m_data is the allocator's
    std::size_t m_mapped = 0;
};

// v resized to n elements, its memory prefaulted when it has to grow. What
// it held is not kept when it grows: for buffers written in full next.
template <class T>
void resizeForOverwrite(std::vector<T>& v, std::size_t n)
{
    if (n > v.capacity()) {
        std::vector<T> fresh;
        fresh.reserve(n);
        prefault(fresh.data(), n * sizeof(T));
        v.swap(fresh);
    }
    v.resize(n);
}

} // namespace Dovrin::memory
