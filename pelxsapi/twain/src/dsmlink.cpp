// The source manager's entry points.

#include "dsmlink.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pelx::twain {
namespace {

// Keeps the process's one copy of the source manager's entry points and sends calls and memory
// requests through it. setEntryPoints fills the copy and clearEntryPoints empties it; dsmEntry and
// the handle functions read it under the same mutex and let go before a manager function is
// called. With no copy, dsmEntry looks for a manager library that is already loaded, and the
// handle functions use calloc and free, where the handle is the pointer itself.
struct Link {
    std::mutex mutex;
    TW_ENTRYPOINT entry{};
    bool given = false;
};

Link& link() {
    // Not deleted, so the mutex still exists for calls made while the process's static objects are
    // being destroyed.
    static Link* l = new Link;
    return *l;
}

// The manager's library as the application loaded it; never loaded here.
DSMENTRYPROC loadedManagerEntry() {
    for (const char* name : {"libtwaindsm.so.2", "libtwaindsm.so"}) {
        void* lib = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        if (!lib)
            continue;
        auto proc = reinterpret_cast<DSMENTRYPROC>(dlsym(lib, "DSM_Entry"));
        dlclose(lib);  // only drops the count that RTLD_NOLOAD took
        if (proc)
            return proc;
    }
    return nullptr;
}

}  // namespace

bool setEntryPoints(const TW_ENTRYPOINT* entry) {
    if (!entry || entry->Size < sizeof(TW_ENTRYPOINT) || !entry->DSM_Entry)
        return false;
    Link& l = link();
    std::lock_guard lock(l.mutex);
    l.entry = *entry;
    // The four memory functions come together or not at all.
    if (!l.entry.DSM_MemAllocate || !l.entry.DSM_MemFree || !l.entry.DSM_MemLock ||
        !l.entry.DSM_MemUnlock)
        l.entry.DSM_MemAllocate = nullptr;
    l.given = true;
    return true;
}

void clearEntryPoints() {
    Link& l = link();
    std::lock_guard lock(l.mutex);
    l.entry = {};
    l.given = false;
}

DSMENTRYPROC dsmEntry() {
    {
        Link& l = link();
        std::lock_guard lock(l.mutex);
        if (l.given)
            return l.entry.DSM_Entry;
    }
    return loadedManagerEntry();
}

namespace {
// Returns a copy so that callers run the functions without the lock. DSM_MemAllocate alone tells
// whether the set is complete, because setEntryPoints clears it when one of the four is missing.
TW_ENTRYPOINT memoryFunctions() {
    Link& l = link();
    std::lock_guard lock(l.mutex);
    return l.given && l.entry.DSM_MemAllocate ? l.entry : TW_ENTRYPOINT{};
}
}  // namespace

TW_HANDLE allocHandle(std::size_t size) {
    const TW_ENTRYPOINT e = memoryFunctions();
    if (!e.DSM_MemAllocate)
        return std::calloc(1, size ? size : 1);
    // DSM_MemAllocate takes a 32-bit size: the cast would cut a larger one, and the memset would
    // run past the block.
    if (size > 0xffffffffu)
        return nullptr;
    TW_HANDLE h = e.DSM_MemAllocate(static_cast<TW_UINT32>(size));
    if (h) {
        if (void* p = e.DSM_MemLock(h)) {
            std::memset(p, 0, size);
            e.DSM_MemUnlock(h);
        }
    }
    return h;
}

// The functions are looked up anew on each call, so a handle has to come back while the set that
// allocated it is still in force.
void freeHandle(TW_HANDLE handle) {
    if (!handle)
        return;
    const TW_ENTRYPOINT e = memoryFunctions();
    if (e.DSM_MemFree)
        e.DSM_MemFree(handle);
    else
        std::free(handle);
}

void* lockHandle(TW_HANDLE handle) {
    if (!handle)
        return nullptr;
    const TW_ENTRYPOINT e = memoryFunctions();
    return e.DSM_MemLock ? e.DSM_MemLock(handle) : handle;
}

void unlockHandle(TW_HANDLE handle) {
    const TW_ENTRYPOINT e = memoryFunctions();
    if (handle && e.DSM_MemUnlock)
        e.DSM_MemUnlock(handle);
}

}  // namespace pelx::twain
