#pragma once
// Named memory areas shared by every process of the user's session, handing
// out lockable blocks named by 32-bit handles.
//
// The first process to create an area under a name makes it; the others open
// the same memory. An area lives while a process has it open: when the last
// one releases it (or every process that had it has ended) the next create
// starts afresh, zeroed.
//
// Block handles are valid in every process that has the area open. A handle
// that does not name a live block (0, freed, stale, made up, of another area)
// is refused: memLockBlock gives a null pointer, the others FALSE or 0. A
// freed block's handle stays refused after its room is reused: handles are
// given out again only after every other free handle has had its turn, many
// thousand times over.
//
// Each call holds the area's lock for its own duration, so calls from several
// processes and threads never see the allocator half-changed. The lock of a
// block (memLockBlock/memUnlockBlock) only yields its address: it does not keep
// other callers out of the block's bytes. Freed room is merged with its free
// neighbours and reused.

#include <cstddef>

#include "pelx/wintypes.h"

using HSHAREDAREA = DWORD;  // per process, never 0
using HMEMBLOCK = DWORD;    // valid in every process of the area, never 0

extern "C" {

// Creates or opens the area `name` with room for `size` bytes of blocks.
// `flags` are accepted for the callers' sake and select nothing. An area
// that exists keeps the size it was made with. Result: the area handle, also
// stored in *out when `out` is not null; 0 on failure (*out then 0).
// The same name created twice in one process gives two handles on one area.
HSHAREDAREA memCreateSharedArea(DWORD size, const char* name, DWORD flags, HSHAREDAREA* out);

// Ends this handle's use of the area. FALSE for an unknown handle.
BOOL memReleaseSharedArea(HSHAREDAREA area);

// A new block of `size` bytes (0 allowed), zero-filled. 0 when there is no
// room or the area handle is unknown.
HMEMBLOCK memAllocBlock(HSHAREDAREA area, DWORD size);

// The block's address in this process, null for a handle that names no live
// block. Counts a lock (informational; see above).
void* memLockBlock(HSHAREDAREA area, HMEMBLOCK block);

// Counts the lock down. FALSE when the handle names no live block.
BOOL memUnlockBlock(HSHAREDAREA area, HMEMBLOCK block);

// Gives the block `size` bytes, keeping its contents up to the smaller of the
// two sizes; added bytes are zero. The block may move (addresses from an
// earlier memLockBlock are then stale; lock again), but its handle stays the
// same, and that handle is the result. 0 on failure, the block then unchanged.
HMEMBLOCK memReAllocBlock(HSHAREDAREA area, HMEMBLOCK block, DWORD size);

// Returns the block's room to the area. FALSE when the handle names no live
// block.
BOOL memFreeBlock(HSHAREDAREA area, HMEMBLOCK block);

// The block's size as last allocated, 0 for a handle that names no live block.
DWORD memGetBlockSize(HSHAREDAREA area, HMEMBLOCK block);

// Room of the area, for diagnostics and tests.
struct MEMAREAINFO {
    DWORD cbSize;       // set by the caller to sizeof(MEMAREAINFO)
    DWORD totalBytes;   // room for blocks
    DWORD freeBytes;    // sum of the free stretches
    DWORD largestFree;  // largest block that can be allocated now
    DWORD liveBlocks;
    DWORD freeStretches;
};
BOOL memGetAreaInfo(HSHAREDAREA area, MEMAREAINFO* info);

}  // extern "C"
