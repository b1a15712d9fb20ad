#pragma once
// The allocator inside a shared area: blocks with boundary tags in one
// stretch of bytes, free neighbours merged at once, and a table of handle
// slots so that a handle is checked exactly (slot in range, generation equal,
// block pointing back at the slot) before its block is touched.
//
// Everything lives in the region itself as offsets, so every process sees the
// same heap at its own address. Not locked: the caller holds the area lock.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelx::mem {

struct HeapInfo {
    uint32_t totalBytes = 0;
    uint32_t freeBytes = 0;
    uint32_t largestFree = 0;
    uint32_t liveBlocks = 0;
    uint32_t freeStretches = 0;
};

class BlockHeap {
public:
    // Bytes of region needed for room for `capacity` bytes of blocks.
    static std::size_t regionSizeFor(uint32_t capacity);
    // Lays out an empty heap over a zeroed region of regionSizeFor(capacity).
    static void format(std::span<std::byte> region, uint32_t capacity);

    explicit BlockHeap(std::span<std::byte> region) : region_(region) {}
    // True when the region holds a heap this code can use.
    bool valid() const;

    uint32_t alloc(uint32_t size);
    bool free(uint32_t handle);
    // Same handle on success, 0 (block unchanged) when there is no room.
    uint32_t realloc(uint32_t handle, uint32_t size);
    std::byte* address(uint32_t handle) const;
    uint32_t sizeOf(uint32_t handle) const;
    bool lock(uint32_t handle);
    bool unlock(uint32_t handle);
    HeapInfo info() const;

    // After a holder died inside an operation: rebuilds the free list and the
    // free handle slots from the block tags, dropping half-made blocks.
    void repair();
    // Checks every invariant (tags, neighbours, free list, slots); for tests.
    bool consistent() const;

private:
    struct Header;
    struct Slot;
    struct Block;
    Header* header() const;
    Slot* slotTable() const;
    Block* block(uint32_t offset) const;
    uint32_t heapEnd() const;
    // Slot index and block offset of a live handle.
    bool find(uint32_t handle, uint32_t* index, uint32_t* offset) const;
    uint32_t takeSlot();
    void returnSlot(uint32_t index, bool used);
    void listInsert(uint32_t offset);
    void listRemove(uint32_t offset);
    uint32_t takeFree(uint32_t need);
    void splitTail(uint32_t offset, uint32_t need);
    uint32_t releaseStorage(uint32_t offset);
    void setNextPrevSize(uint32_t offset);

    std::span<std::byte> region_;
};

}  // namespace pelx::mem
