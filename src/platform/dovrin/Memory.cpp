#include "platform/dovrin/Memory.h"

#include <cstring>
#include <new>

namespace Dovrin::memory {

namespace {

constexpr std::align_val_t kAlignment{64};

} // namespace

Block::Block(std::size_t bytes) : Block(bytes, Unset{})
{
    if (m_data)
        std::memset(m_data, 0, bytes);
}

Block::Block(std::size_t bytes, Unset) : m_size(bytes)
{
    if (bytes != 0)
        m_data = ::operator new(bytes, kAlignment);
}

Block::~Block()
{
    if (m_data)
        ::operator delete(m_data, kAlignment);
}

} // namespace Dovrin::memory
