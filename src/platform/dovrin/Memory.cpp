#include "platform/dovrin/Memory.h"

#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Dovrin::memory {

namespace {

constexpr std::align_val_t kAlignment{64};

// Blocks of a few megabytes (the bands' sums, the segment transforms) are
// laid on huge pages where the kernel offers them for the asking (Linux's
// transparent huge pages): a first analysis then takes a handful of page
// faults for them, not thousands, each of which costs more than the work
// done on its 4 KiB. The size is rounded up to whole huge pages, which hold
// memory only once written.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::align_val_t kHugeAlignment{kHugePage};

bool onHugePages(std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    return bytes >= kHugePage;
#else
    (void)bytes;
    return false;
#endif
}

} // namespace

Block::Block(std::size_t bytes) : Block(bytes, Unset{})
{
    if (m_data)
        std::memset(m_data, 0, bytes);
}

Block::Block(std::size_t bytes, Unset) : m_size(bytes)
{
    if (bytes == 0)
        return;
    if (!onHugePages(bytes)) {
        m_data = ::operator new(bytes, kAlignment);
        return;
    }
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    m_data = ::operator new(whole, kHugeAlignment);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: without huge pages the block works as any other.
    (void)madvise(m_data, whole, MADV_HUGEPAGE);
#endif
}

Block::~Block()
{
    if (!m_data)
        return;
    if (onHugePages(m_size))
        ::operator delete(m_data, kHugeAlignment);
    else
        ::operator delete(m_data, kAlignment);
}

} // namespace Dovrin::memory
