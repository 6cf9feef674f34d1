#include "platform/dovrin/Memory.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Dovrin::memory {

namespace {

// Below this a request costs about what the faults it saves cost.
constexpr std::size_t kSmallest = 64 * 1024;
// The transparent huge page of x86-64 and most AArch64 systems; elsewhere
// the advice is merely not taken. Blocks from half a huge page up are
// mapped in whole huge pages: the rest of the last one is the price of
// faulting it in once.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::align_val_t kAlignment{64};

} // namespace

Block::Block(std::size_t bytes)
    : m_size(bytes)
{
    if (bytes == 0)
        return;
#if defined(__linux__)
    if (bytes >= kHugePage / 2) {
        // Over-mapped by one huge page, so the block can start on one.
        const std::size_t span = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* map = mmap(nullptr, span + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            m_mapping = map;
            m_mapped = span + kHugePage;
            const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1);
            m_data = reinterpret_cast<void*>(start);
            (void)madvise(m_data, span, MADV_HUGEPAGE);
            prefault(m_data, bytes);
            return;
        }
    }
#endif
    m_data = ::operator new(bytes, kAlignment);
    prefault(m_data, bytes);
    std::memset(m_data, 0, bytes);
}

Block::~Block()
{
#if defined(__linux__)
    if (m_mapping) {
        munmap(m_mapping, m_mapped);
        return;
    }
#endif
    if (m_data)
        ::operator delete(m_data, kAlignment);
}

void prefault(void* p, std::size_t bytes)
{
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older headers lack the name
#endif
    if (!p || bytes < kSmallest)
        return;
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    // An older kernel answers EINVAL: the pages then fault in as they are
    // written, as they would have anyway.
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace Dovrin::memory
