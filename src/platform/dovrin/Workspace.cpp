/*
 * Each thread keeps a pointer to its current workspace, which a Use sets and its destructor
 * restores, with a thread-local workspace of its own as the fallback. Items are found by key
 * through a linear search.
 */
#include "platform/dovrin/Workspace.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Dovrin {

namespace {

thread_local Workspace* t_current = nullptr;

} // namespace

Workspace::Workspace() = default;

Workspace::~Workspace()
{
    clear();
}

void Workspace::clear()
{
    // Later items may refer to memory of earlier ones' kinds: last made,
    // first gone.
    while (!m_items.empty()) {
        // Copied before pop_back, since a reference to the back element would dangle once it is
        // removed.
        const Item item = m_items.back();
        m_items.pop_back();
        item.destroy(item.object);
    }
}

void* Workspace::find(const void* key) const
{
    for (const Item& item : m_items)
        if (item.key == key)
            return item.object;
    return nullptr;
}

void* Workspace::add(const void* key, void* object, void (*destroy)(void*))
{
    try {
        m_items.push_back(Item{key, object, destroy});
    } catch (...) {
        // The caller's object is destroyed here, not leaked, before the allocation failure goes
        // on.
        destroy(object);
        throw;
    }
    return object;
}

Workspace::Use::Use(Workspace& workspace) : m_previous(t_current)
{
    t_current = &workspace;
}

Workspace::Use::~Use()
{
    // Restoring the saved pointer lets nested Uses unwind in order.
    t_current = m_previous;
}

Workspace& CurrentWorkspace()
{
    if (t_current)
        return *t_current;
    thread_local Workspace own;
    return own;
}

void GiveBackFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Dovrin
