#include "platform/dovrin/Memory.h"

#include <cstring>
#include <new>

namespace Dovrin::memory {

namespace {

constexpr std::align_val_t kAlignment{64};

} // namespace

Block::Block(std::size_t bytes) : m_size(bytes)
{
    if (bytes == 0)
        return;
    m_data = ::operator new(bytes, kAlignment);
    std::memset(m_data, 0, bytes);
}

Block::~Block()
{
    if (m_data)
        ::operator delete(m_data, kAlignment);
}

} // namespace Dovrin::memory
