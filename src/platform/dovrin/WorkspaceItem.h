#pragma once
// The library's access to the current workspace. Internal to the library.

#include "platform/dovrin/Workspace.h"

namespace Dovrin {

// The T of the calling thread's current workspace, value-initialised on
// first use. Each T (a type of one source file) is its own item, so every
// file keeps what it needs without the workspace knowing its types.
template <class T>
T& workspaceItem()
{
    static const char key = 0;
    Workspace& w = CurrentWorkspace();
    if (void* p = w.find(&key))
        return *static_cast<T*>(p);
    T* made = new T();
    w.add(&key, made, [](void* p) { delete static_cast<T*>(p); });
    return *made;
}

} // namespace Dovrin
