#pragma once
// What the signal-processing library keeps between the calls of one caller:
// pooled transforms, the band analyses' scratch buffers, the last room's
// band decays, the sweep inverse of the last reference. Keeping them is
// what makes a second analysis cheaper than a first (fresh buffers of these
// sizes cost more in page faults than the work done in them).
//
// A caller owns a Workspace and lends it to the library's calls on its
// thread with a Workspace::Use for as long as they run; calls made without
// one use a workspace of the calling thread, freed when the thread ends.
// So an analysis runs on any thread. One workspace serves one thread at a
// time; separate workspaces may be used at once. The library's shared
// tables (the transform plans) are not in a workspace: they are made once
// for every thread.

#include <cstddef>
#include <memory>
#include <vector>

namespace Dovrin {

class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Frees everything it holds.
    void clear();

    // Makes `workspace` the one the library's calls on this thread use
    // until the Use ends; Uses nest.
    class Use {
    public:
        explicit Use(Workspace& workspace);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Workspace* m_previous;
    };

    // Internal to the library: the item of type T the calling thread's
    // current workspace holds (made on first use), see WorkspaceItem.h.
    struct Item {
        const void* key = nullptr;
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    void* find(const void* key) const;
    void* add(const void* key, void* object, void (*destroy)(void*));

private:
    std::vector<Item> m_items; // destroyed last first
};

// The workspace the library's calls on this thread use now.
Workspace& CurrentWorkspace();

// Gives the memory the heap holds free back to the system (glibc's
// malloc_trim; a no-op elsewhere): after a warm-up whose buffers are gone,
// so that the program at rest keeps only what it still uses.
void GiveBackFreeMemory();

} // namespace Dovrin
