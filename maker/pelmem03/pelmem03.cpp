// The exported shared-area calls: a per-process table of area handles over
// shared segments, each holding one block heap.

#include "pelmem03.h"

#include <QLoggingCategory>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "blockheap.h"
#include "pelx/sharedsegment.h"

Q_LOGGING_CATEGORY(lcMem, "pelx.pelmem03", QtWarningMsg)

namespace {

using pelx::SharedSegment;
using pelx::mem::BlockHeap;

// One GiB. A larger size is refused before any shared memory is touched.
constexpr DWORD kMaxAreaSize = 0x40000000;
constexpr const char* kSegmentKind = "memarea";

// Lives as long as a table handle or a running call holds a shared_ptr to it. Destroying it
// destroys the segment, which ends that mapping.
struct Area {
    std::string name;
    std::unique_ptr<SharedSegment> segment;
};

struct Table {
    // Guards the counter and both maps; the heaps have their own lock inside the segment.
    std::mutex mutex;
    DWORD nextHandle = 1;
    std::map<DWORD, std::shared_ptr<Area>> byHandle;
    // One mapping per name in a process, shared by its handles.
    std::map<std::string, std::weak_ptr<Area>> byName;
};

Table& table() {
    static Table* t = new Table;  // outlives static destructors of callers
    return *t;
}

// Hands out a counted reference, so a release on another thread cannot unmap the area while a call
// still works on it. The table lock is dropped on return, before withHeap waits for the area's
// lock.
std::shared_ptr<Area> findArea(HSHAREDAREA handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.byHandle.find(handle);
    return it == t.byHandle.end() ? nullptr : it->second;
}

// Runs `fn` on the area's heap under the area lock; `fallback` when the
// handle is unknown or the heap unusable.
template <typename Fn, typename R>
R withHeap(HSHAREDAREA handle, R fallback, Fn&& fn) {
    // Must be declared before the guard, so that it is destroyed after it: the mutex lives in the
    // mapping and has to be unlocked while that mapping still exists.
    auto area = findArea(handle);
    if (!area)
        return fallback;
    auto guard = area->segment->lock();
    if (!guard.locked()) {
        qCWarning(lcMem) << "cannot lock shared area" << area->name.c_str();
        return fallback;
    }
    BlockHeap heap(area->segment->payload());
    if (!heap.valid()) {
        qCWarning(lcMem) << "shared area" << area->name.c_str() << "holds no usable heap";
        return fallback;
    }
    // The death is reported once, to the next holder, so it has to be acted on here, before fn
    // walks tags that may be half-written.
    if (guard.ownerDied()) {
        qCWarning(lcMem) << "a process died while changing shared area" << area->name.c_str()
                         << "- checking its blocks";
        heap.repair();
    }
    return fn(heap);
}

}  // namespace

extern "C" {

HSHAREDAREA memCreateSharedArea(DWORD size, const char* name, DWORD /*flags*/, HSHAREDAREA* out) {
    if (out)
        *out = 0;
    if (!name || !*name || size == 0 || size > kMaxAreaSize)
        return 0;
    Table& t = table();
    // Held across the open, so two threads creating the same name cannot both miss byName and map
    // the area twice.
    std::lock_guard lock(t.mutex);
    std::shared_ptr<Area> area;
    // A weak entry can outlast its area; lock() then gives null and the entry is overwritten
    // below.
    if (auto it = t.byName.find(name); it != t.byName.end())
        area = it->second.lock();
    if (!area) {
        std::string error;
        // The size matters only when the segment is made or remade: format runs inside open, and
        // joining leaves the existing heap alone.
        auto segment = SharedSegment::open(
            kSegmentKind, name, BlockHeap::regionSizeFor(size),
            [size](std::span<std::byte> payload) { BlockHeap::format(payload, size); }, &error);
        if (!segment) {
            qCWarning(lcMem) << "cannot create shared area" << name << ":" << error.c_str();
            return 0;
        }
        area = std::make_shared<Area>(Area{name, std::move(segment)});
        t.byName[name] = area;
    }
    const HSHAREDAREA handle = t.nextHandle++;
    t.byHandle[handle] = area;
    if (out)
        *out = handle;
    return handle;
}

BOOL memReleaseSharedArea(HSHAREDAREA handle) {
    // Declared outside the locked scope, so a last reference is dropped after the table lock: the
    // segment's destructor may wait for a file lock, which would hold up every other call.
    std::shared_ptr<Area> area;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        auto it = t.byHandle.find(handle);
        if (it == t.byHandle.end())
            return FALSE;
        area = std::move(it->second);
        t.byHandle.erase(it);
    }
    return TRUE;  // the mapping goes with its last handle
}

HMEMBLOCK memAllocBlock(HSHAREDAREA area, DWORD size) {
    return withHeap(area, HMEMBLOCK{0}, [&](BlockHeap& heap) { return heap.alloc(size); });
}

void* memLockBlock(HSHAREDAREA area, HMEMBLOCK block) {
    // The cast fixes the result type; a bare nullptr would make it std::nullptr_t.
    return withHeap(area, static_cast<void*>(nullptr), [&](BlockHeap& heap) -> void* {
        // Both steps run under one area lock, so no other caller can free or move the block
        // between them.
        return heap.lock(block) ? heap.address(block) : nullptr;
    });
}

BOOL memUnlockBlock(HSHAREDAREA area, HMEMBLOCK block) {
    return withHeap(area, BOOL{FALSE},
                    [&](BlockHeap& heap) -> BOOL { return heap.unlock(block) ? TRUE : FALSE; });
}

HMEMBLOCK memReAllocBlock(HSHAREDAREA area, HMEMBLOCK block, DWORD size) {
    return withHeap(area, HMEMBLOCK{0}, [&](BlockHeap& heap) { return heap.realloc(block, size); });
}

BOOL memFreeBlock(HSHAREDAREA area, HMEMBLOCK block) {
    return withHeap(area, BOOL{FALSE},
                    [&](BlockHeap& heap) -> BOOL { return heap.free(block) ? TRUE : FALSE; });
}

DWORD memGetBlockSize(HSHAREDAREA area, HMEMBLOCK block) {
    return withHeap(area, DWORD{0}, [&](BlockHeap& heap) { return heap.sizeOf(block); });
}

BOOL memGetAreaInfo(HSHAREDAREA area, MEMAREAINFO* info) {
    // A larger cbSize is accepted too: only the fields known here are filled, and cbSize itself is
    // left as it was.
    if (!info || info->cbSize < sizeof(MEMAREAINFO))
        return FALSE;
    return withHeap(area, BOOL{FALSE}, [&](BlockHeap& heap) -> BOOL {
        const auto i = heap.info();
        info->totalBytes = i.totalBytes;
        info->freeBytes = i.freeBytes;
        info->largestFree = i.largestFree;
        info->liveBlocks = i.liveBlocks;
        info->freeStretches = i.freeStretches;
        return TRUE;
    });
}

}  // extern "C"
