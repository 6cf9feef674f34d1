#pragma once
// Large work buffers kept between calls. Internal to the library.

#include <cstddef>
#include <vector>

namespace Dovrin::memory {

// Zeroed memory for a large buffer kept for long (the bands' sums, pooled
// transforms), aligned to 64 bytes, at least what FFTW allocates, so
// transforms planned on FFTW's arrays run on it; from 2 MiB on, on huge
// pages where the system has them.
class Block {
public:
    Block() = default;
    explicit Block(std::size_t bytes);
    // Without the zeroing, for memory written in full before it is read
    // (the bands' sums, the segment transforms): a first analysis then
    // touches it once, not twice.
    struct Unset {};
    Block(std::size_t bytes, Unset);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    void* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
};

// v resized to n elements. What it held is not kept when it grows (no copy
// into the new memory): for buffers written in full next.
template <class T>
void resizeForOverwrite(std::vector<T>& v, std::size_t n)
{
    if (n > v.capacity()) {
        std::vector<T> fresh;
        fresh.reserve(n);
        v.swap(fresh);
    }
    v.resize(n);
}

} // namespace Dovrin::memory
