/*
 * Manages a heap inside one block of memory that several processes can map. The region holds a
 * header, a table of slots and then the blocks, all linked by offsets because each process may see
 * it at another address. A handle names a slot, the slot gives the block's offset, and so a block
 * can move while its handle stays good. Each call that takes a handle goes through find() first.
 * Nothing here takes a mutex, so callers must keep concurrent calls apart; repair() rebuilds the
 * bookkeeping after a change was cut short.
 */
#include "blockheap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pelx::mem {
namespace {

constexpr uint32_t kHeapMagic = 0x50484c42;  // "BLHP"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kUsed = 0x44455355;  // "USED"
constexpr uint32_t kFree = 0x45455246;  // "FREE"
constexpr uint32_t kBlockHeader = 16;
constexpr uint32_t kMinBlock = 32;  // header and the free-list links
// A slot number has to fit the low 16 bits of a handle.
constexpr uint32_t kMaxSlots = 65535;
constexpr uint32_t kMaxCapacity = 0x40000000;

// Rounds up to a multiple of 16: 17 becomes 32, and 16 stays 16.
constexpr uint64_t round16(uint64_t v) {
    return (v + 15) & ~uint64_t{15};
}

// One slot per 64 bytes of capacity, within limits: 131072 bytes give 2048 slots, 1000 bytes give
// the minimum of 64.
uint32_t slotCountFor(uint32_t capacity) {
    return std::clamp<uint32_t>(capacity / 64, 64, kMaxSlots);
}

// Block size for a payload of `size` bytes; 0 when it can never fit.
uint32_t blockSizeFor(uint64_t size) {
    // 1020 bytes need 1036 with the header and get a block of 1040; 0 bytes still get 32. The
    // 64-bit sum keeps a size near 4 GiB from wrapping to a small block.
    uint64_t need = std::max<uint64_t>(kMinBlock, round16(size + kBlockHeader));
    return need > kMaxCapacity * 2ull ? 0 : static_cast<uint32_t>(need);
}

// Generation 1 and slot 1 give 0x00010001. Slots count from 1, so no live handle is 0, which is
// left to mean failure.
uint32_t handleOf(uint16_t gen, uint32_t slot) {
    return (uint32_t{gen} << 16) | slot;
}

}  // namespace

struct BlockHeap::Header {
    uint32_t magic;
    uint32_t version;
    uint32_t slotOffset;
    uint32_t slotCount;
    uint32_t heapOffset;
    uint32_t heapSize;
    uint32_t freeHead;  // offset of the first free block, 0 when none
    uint32_t slotHead;  // free slots, oldest first (index + 1, 0 when none)
    uint32_t slotTail;
    uint32_t liveBlocks;
    uint32_t reserved[6];
};

// A slot ties a handle to its block. The offset also serves as the in-use mark, which works
// because the header occupies offset 0 and no block can start there.
struct BlockHeap::Slot {
    uint32_t offset;  // block header offset, 0 when the slot is free
    uint32_t size;    // payload size asked for
    uint16_t gen;     // part of the handle; moves on when the block is freed
    uint16_t locks;
    uint32_t nextFree;  // next free slot (index + 1)
};

// The first 16 bytes are every block's header; `next` and `prev` lie in the
// payload and mean something only while the block is free.
struct BlockHeap::Block {
    uint32_t size;      // whole block, header included
    // Lets releaseStorage step back to the block before it, so it must be updated whenever that
    // neighbour changes size.
    uint32_t prevSize;  // size of the block just before, 0 for the first
    uint32_t slot;      // owning slot (index + 1), 0 when free
    uint32_t tag;
    uint32_t next;
    uint32_t prev;
};

// The caller must provide at least this much for format(). A capacity of 1000 takes 64 + 64 * 16 +
// 1008 + 32 = 2128 bytes.
std::size_t BlockHeap::regionSizeFor(uint32_t capacity) {
    capacity = std::min(capacity, kMaxCapacity);
    return sizeof(Header) + std::size_t{slotCountFor(capacity)} * sizeof(Slot) + round16(capacity) +
           2 * kBlockHeader;
}

void BlockHeap::format(std::span<std::byte> region, uint32_t capacity) {
    // Every process of every build must read the same layout.
    static_assert(sizeof(Header) == 64);
    static_assert(sizeof(Slot) == 16);
    capacity = std::min(capacity, kMaxCapacity);
    auto* h = reinterpret_cast<Header*>(region.data());
    *h = Header{};
    h->slotOffset = sizeof(Header);
    h->slotCount = slotCountFor(capacity);
    h->heapOffset = h->slotOffset + h->slotCount * sizeof(Slot);
    h->heapSize = static_cast<uint32_t>(round16(capacity) + 2 * kBlockHeader);
    auto* s = reinterpret_cast<Slot*>(region.data() + h->slotOffset);
    // Chains the slots in order, each naming the next by index + 1: index 0 points to 2, and the
    // last holds 0. Generations start at 1.
    for (uint32_t i = 0; i < h->slotCount; ++i)
        s[i] = Slot{0, 0, 1, 0, i + 1 < h->slotCount ? i + 2 : 0};
    h->slotHead = 1;
    h->slotTail = h->slotCount;
    auto* b = reinterpret_cast<Block*>(region.data() + h->heapOffset);
    *b = Block{h->heapSize, 0, 0, kFree, 0, 0};
    h->freeHead = h->heapOffset;
    h->version = kVersion;
    // Set last: the magic was cleared above, and valid() refuses the region until it is back.
    h->magic = kHeapMagic;
}

bool BlockHeap::valid() const {
    if (region_.size() < sizeof(Header))
        return false;
    const Header* h = header();
    if (h->magic != kHeapMagic || h->version != kVersion)
        return false;
    if (h->slotOffset < sizeof(Header) || h->slotCount == 0 || h->slotCount > kMaxSlots)
        return false;
    // Sums are made in 64 bits so that large offsets in a damaged header cannot wrap and pass.
    if (uint64_t{h->slotOffset} + uint64_t{h->slotCount} * sizeof(Slot) > h->heapOffset)
        return false;
    if (h->heapOffset % 16 || h->heapSize % 16 || h->heapSize < kMinBlock)
        return false;
    return uint64_t{h->heapOffset} + h->heapSize <= region_.size();
}

BlockHeap::Header* BlockHeap::header() const {
    return reinterpret_cast<Header*>(region_.data());
}
BlockHeap::Slot* BlockHeap::slotTable() const {
    return reinterpret_cast<Slot*>(region_.data() + header()->slotOffset);
}
BlockHeap::Block* BlockHeap::block(uint32_t offset) const {
    return reinterpret_cast<Block*>(region_.data() + offset);
}
uint32_t BlockHeap::heapEnd() const {
    return header()->heapOffset + header()->heapSize;
}

// Slot and block must agree: the generation has to match, the offset has to lie in the heap, and
// the block there has to be used and name this slot. A handle from before a free fails on the
// generation. The outputs are written only on success.
bool BlockHeap::find(uint32_t handle, uint32_t* index, uint32_t* offset) const {
    const uint32_t slot = handle & 0xFFFF;
    if (slot == 0 || slot > header()->slotCount)
        return false;
    const Slot& s = slotTable()[slot - 1];
    if (s.offset == 0 || s.gen != (handle >> 16))
        return false;
    const uint32_t off = s.offset;
    if (off < header()->heapOffset || off % 16 || uint64_t{off} + kMinBlock > heapEnd())
        return false;
    const Block* b = block(off);
    if (b->tag != kUsed || b->slot != slot)
        return false;
    *index = slot - 1;
    *offset = off;
    return true;
}

// Takes the slot that has waited longest and returns its number (index + 1), or 0 when none is
// left. Its generation is not changed here.
uint32_t BlockHeap::takeSlot() {
    Header* h = header();
    if (h->slotHead == 0)
        return 0;
    const uint32_t slot = h->slotHead;
    Slot& s = slotTable()[slot - 1];
    h->slotHead = s.nextFree;
    if (h->slotHead == 0)
        h->slotTail = 0;
    s.nextFree = 0;
    return slot;
}

void BlockHeap::returnSlot(uint32_t index, bool used) {
    Header* h = header();
    Slot& s = slotTable()[index];
    s.offset = 0;
    s.size = 0;
    s.locks = 0;
    if (used) {
        // A used slot goes to the back of the queue with a new generation, so
        // its old handle stays refused for as long as possible.
        s.gen = s.gen == 0xFFFF ? 1 : s.gen + 1;
        s.nextFree = 0;
        if (h->slotTail)
            slotTable()[h->slotTail - 1].nextFree = index + 1;
        else
            h->slotHead = index + 1;
        h->slotTail = index + 1;
    } else {
        // Its handle was never given out, so the slot can go back to the front with the generation
        // it had.
        s.nextFree = h->slotHead;
        h->slotHead = index + 1;
        if (h->slotTail == 0)
            h->slotTail = index + 1;
    }
}

void BlockHeap::listInsert(uint32_t offset) {
    Header* h = header();
    Block* b = block(offset);
    b->next = h->freeHead;
    b->prev = 0;
    if (h->freeHead)
        block(h->freeHead)->prev = offset;
    h->freeHead = offset;
}

void BlockHeap::listRemove(uint32_t offset) {
    Block* b = block(offset);
    if (b->prev)
        block(b->prev)->next = b->next;
    else
        header()->freeHead = b->next;
    if (b->next)
        block(b->next)->prev = b->prev;
    b->next = b->prev = 0;
}

// Must follow each change of a block's size. The last block has no neighbour to tell.
void BlockHeap::setNextPrevSize(uint32_t offset) {
    const uint32_t next = offset + block(offset)->size;
    if (next < heapEnd())
        block(next)->prevSize = block(offset)->size;
}

// Finds the smallest free block that is large enough, takes it off the list and cuts it to `need`.
// The result is tagged used but has no owner: the caller must set its slot, and until then
// repair() would turn it back into free room.
uint32_t BlockHeap::takeFree(uint32_t need) {
    uint32_t best = 0;
    uint32_t bestSize = 0;
    // The heap cannot hold more blocks than this, so a damaged list that runs in a circle still
    // ends.
    uint32_t guard = header()->heapSize / kMinBlock + 1;
    for (uint32_t o = header()->freeHead; o && guard--; o = block(o)->next) {
        const uint32_t size = block(o)->size;
        if (size >= need && (best == 0 || size < bestSize)) {
            best = o;
            bestSize = size;
            if (size == need)
                break;
        }
    }
    if (!best)
        return 0;
    listRemove(best);
    block(best)->tag = kUsed;
    splitTail(best, need);
    return best;
}

// Cuts a used block down to `need` bytes when the rest makes a block of its
// own; the rest joins a free block after it.
void BlockHeap::splitTail(uint32_t offset, uint32_t need) {
    Block* b = block(offset);
    // With sizes in steps of 16, a rest of 16 stays inside the block: 80 cut to 64 remains 80,
    // while 96 cut to 64 leaves a free block of 32. `need` must not exceed the block's size, or
    // the difference wraps.
    if (b->size - need < kMinBlock)
        return;
    const uint32_t restOff = offset + need;
    Block* rest = block(restOff);
    rest->size = b->size - need;
    rest->prevSize = need;
    rest->slot = 0;
    rest->tag = kFree;
    b->size = need;
    const uint32_t next = restOff + rest->size;
    // Two free blocks must not stand side by side, so the rest takes in a free neighbour after it.
    if (next < heapEnd() && block(next)->tag == kFree) {
        listRemove(next);
        rest->size += block(next)->size;
    }
    setNextPrevSize(restOff);
    listInsert(restOff);
}

// Frees a block and merges it with free neighbours on both sides, returning where the merged block
// starts. The slot table is left to the caller: free() retires the slot, while realloc() points it
// at the new place.
uint32_t BlockHeap::releaseStorage(uint32_t offset) {
    Block* b = block(offset);
    b->tag = kFree;
    b->slot = 0;
    const uint32_t next = offset + b->size;
    if (next < heapEnd() && block(next)->tag == kFree) {
        listRemove(next);
        b->size += block(next)->size;
    }
    // 0 marks the first block, which has nothing before it.
    if (b->prevSize) {
        const uint32_t prev = offset - b->prevSize;
        if (block(prev)->tag == kFree) {
            listRemove(prev);
            block(prev)->size += b->size;
            offset = prev;
        }
    }
    setNextPrevSize(offset);
    listInsert(offset);
    return offset;
}

uint32_t BlockHeap::alloc(uint32_t size) {
    const uint32_t need = blockSizeFor(size);
    if (need == 0 || need > header()->heapSize)
        return 0;
    const uint32_t slot = takeSlot();
    if (!slot)
        return 0;
    const uint32_t off = takeFree(need);
    if (!off) {
        // No handle was made from this slot, so it goes back without a new generation.
        returnSlot(slot - 1, false);
        return 0;
    }
    Block* b = block(off);
    b->slot = slot;
    Slot& s = slotTable()[slot - 1];
    s.offset = off;
    s.size = size;
    s.locks = 0;
    // Clears the whole payload, rounding included, so old contents and free-list links do not show
    // through.
    std::memset(region_.data() + off + kBlockHeader, 0, b->size - kBlockHeader);
    ++header()->liveBlocks;
    return handleOf(s.gen, slot);
}

bool BlockHeap::free(uint32_t handle) {
    uint32_t index, off;
    if (!find(handle, &index, &off))
        return false;
    // The storage goes first: if the work stops before the slot is retired, repair() finds a slot
    // without its block and gives it a new generation.
    releaseStorage(off);
    returnSlot(index, true);
    --header()->liveBlocks;
    return true;
}

// Tries the cheapest way first: shrink in place, grow into the free block after, move elsewhere,
// then slide down into the free block before. The handle stays the same, but addresses taken
// earlier may no longer hold. On failure it returns 0 and the old block is unchanged.
uint32_t BlockHeap::realloc(uint32_t handle, uint32_t size) {
    uint32_t index, off;
    if (!find(handle, &index, &off))
        return 0;
    const uint32_t need = blockSizeFor(size);
    if (need == 0 || need > header()->heapSize)
        return 0;
    Slot& s = slotTable()[index];
    const uint32_t oldSize = s.size;
    const uint32_t keep = std::min(oldSize, size);
    Block* b = block(off);
    const uint32_t cur = b->size;
    if (need <= cur) {
        splitTail(off, need);
    } else {
        const uint32_t next = off + cur;
        const uint32_t nextFree =
            next < heapEnd() && block(next)->tag == kFree ? block(next)->size : 0;
        const uint32_t prev = b->prevSize ? off - b->prevSize : 0;
        const uint32_t prevFree = prev && block(prev)->tag == kFree ? block(prev)->size : 0;
        if (uint64_t{cur} + nextFree >= need) {
            // `need` is larger than the block here, so the test can only pass when the next block
            // really is free and on the list.
            listRemove(next);
            b->size += nextFree;
            setNextPrevSize(off);
            splitTail(off, need);
        } else if (uint32_t moved = takeFree(need)) {
            // Copied before the old block is released, because releasing writes list links into
            // its payload.
            std::memcpy(region_.data() + moved + kBlockHeader, region_.data() + off + kBlockHeader,
                        keep);
            block(moved)->slot = index + 1;
            releaseStorage(off);
            s.offset = off = moved;
        } else if (uint64_t{prevFree} + cur + nextFree >= need) {
            // Only the free room on both sides together is enough: slide down.
            listRemove(prev);
            if (nextFree)
                listRemove(next);
            Block* p = block(prev);
            p->size = prevFree + cur + nextFree;
            p->tag = kUsed;
            p->slot = index + 1;
            // The two payloads can overlap, hence memmove. It must run before splitTail: with 64
            // free bytes before, a block of 64 and `need` 96, the header of the rest lands inside
            // the old payload.
            std::memmove(region_.data() + prev + kBlockHeader, region_.data() + off + kBlockHeader,
                         keep);
            setNextPrevSize(prev);
            splitTail(prev, need);
            s.offset = off = prev;
        } else {
            return 0;
        }
    }
    // Clears from the old asked-for size, not from the old block's end: growing from 20 to 100
    // bytes clears 80.
    if (size > oldSize)
        std::memset(region_.data() + off + kBlockHeader + oldSize, 0, size - oldSize);
    s.size = size;
    return handle;
}

// The address belongs to this process's mapping and holds only until the block is freed or
// realloc() moves it.
std::byte* BlockHeap::address(uint32_t handle) const {
    uint32_t index, off;
    if (!find(handle, &index, &off))
        return nullptr;
    return region_.data() + off + kBlockHeader;
}

// Gives the size asked for, not the rounded block size; 0 can mean a refused handle or an empty
// block.
uint32_t BlockHeap::sizeOf(uint32_t handle) const {
    uint32_t index, off;
    return find(handle, &index, &off) ? slotTable()[index].size : 0;
}

bool BlockHeap::lock(uint32_t handle) {
    uint32_t index, off;
    if (!find(handle, &index, &off))
        return false;
    // The count stops at 0xFFFF instead of wrapping to 0, and the call still succeeds. It is only
    // a tally: free() and realloc() do not look at it.
    if (slotTable()[index].locks < 0xFFFF)
        ++slotTable()[index].locks;
    return true;
}

bool BlockHeap::unlock(uint32_t handle) {
    uint32_t index, off;
    if (!find(handle, &index, &off))
        return false;
    if (slotTable()[index].locks > 0)
        --slotTable()[index].locks;
    return true;
}

HeapInfo BlockHeap::info() const {
    HeapInfo info;
    // One header is taken off, which is the largest payload an empty heap could give.
    info.totalBytes = header()->heapSize - kBlockHeader;
    info.liveBlocks = header()->liveBlocks;
    for (uint32_t o = header()->heapOffset; o < heapEnd(); o += block(o)->size) {
        const Block* b = block(o);
        // A damaged size of 0 would keep the walk on the same spot for ever.
        if (b->size < kMinBlock)
            break;
        if (b->tag != kFree)
            continue;
        info.freeBytes += b->size - kBlockHeader;
        info.largestFree = std::max(info.largestFree, b->size - kBlockHeader);
        ++info.freeStretches;
    }
    return info;
}

// Takes the blocks themselves as the truth and rebuilds the rest: first it checks and merges
// blocks, then it makes the free list, then the slot queue. The header's offsets and counts are
// used as they are, so they must already be valid. Confirmed blocks keep contents and handles.
void BlockHeap::repair() {
    Header* h = header();
    const uint32_t end = heapEnd();
    std::vector<bool> confirmed(h->slotCount, false);
    h->freeHead = 0;
    h->liveBlocks = 0;
    uint32_t prevOff = 0;
    for (uint32_t off = h->heapOffset; off < end;) {
        Block* b = block(off);
        const bool sane = b->size >= kMinBlock && b->size % 16 == 0 &&
                          uint64_t{off} + b->size <= end && (b->tag == kUsed || b->tag == kFree);
        if (!sane) {
            // Nothing after this point can be trusted: it becomes free room.
            b->size = end - off;
            b->tag = kFree;
        }
        if (b->tag == kUsed) {
            const uint32_t slot = b->slot;
            // A block stays used only if its slot points back at it and no earlier block has
            // claimed that slot.
            if (slot >= 1 && slot <= h->slotCount && slotTable()[slot - 1].offset == off &&
                !confirmed[slot - 1]) {
                confirmed[slot - 1] = true;
                ++h->liveBlocks;
            } else {
                b->tag = kFree;  // made but never handed out
            }
        }
        if (b->tag == kFree)
            b->slot = 0;
        b->prevSize = prevOff ? block(prevOff)->size : 0;
        // Joins neighbouring free blocks; prevOff stays put so that a third one can join as well.
        if (b->tag == kFree && prevOff && block(prevOff)->tag == kFree) {
            block(prevOff)->size += b->size;
            off = prevOff + block(prevOff)->size;
            continue;
        }
        prevOff = off;
        off += b->size;
    }
    // Runs after merging, when sizes are final, because listInsert writes its links into the
    // blocks and each prevSize may have changed.
    for (uint32_t off = h->heapOffset; off < end; off += block(off)->size) {
        if (block(off)->tag == kFree)
            listInsert(off);
        if (off + block(off)->size < end)
            block(off + block(off)->size)->prevSize = block(off)->size;
    }
    h->slotHead = h->slotTail = 0;
    for (uint32_t i = 0; i < h->slotCount; ++i) {
        if (confirmed[i])
            continue;
        // An offset without a confirmed block means a handle may still be around, so the slot gets
        // a new generation and goes behind the empty ones.
        if (slotTable()[i].offset != 0)
            returnSlot(i, true);
        else
            returnSlot(i, false);
    }
}

// Checks without changing anything that blocks fill the heap exactly, free ones are merged and
// listed, and block and slot counts agree.
bool BlockHeap::consistent() const {
    if (!valid())
        return false;
    const Header* h = header();
    const uint32_t end = heapEnd();
    uint32_t prevOff = 0, freeBlocks = 0, usedBlocks = 0;
    for (uint32_t off = h->heapOffset; off < end;) {
        const Block* b = block(off);
        if (b->size < kMinBlock || b->size % 16 || uint64_t{off} + b->size > end)
            return false;
        if (b->prevSize != (prevOff ? block(prevOff)->size : 0))
            return false;
        if (b->tag == kFree) {
            if (prevOff && block(prevOff)->tag == kFree)
                return false;  // unmerged neighbours
            ++freeBlocks;
        } else if (b->tag == kUsed) {
            if (b->slot == 0 || b->slot > h->slotCount || slotTable()[b->slot - 1].offset != off)
                return false;
            ++usedBlocks;
        } else {
            return false;
        }
        prevOff = off;
        off += b->size;
    }
    uint32_t listed = 0, last = 0;
    for (uint32_t o = h->freeHead; o; o = block(o)->next) {
        // Counting against the free blocks seen also ends a list that runs in a circle.
        if (++listed > freeBlocks || block(o)->tag != kFree || block(o)->prev != last)
            return false;
        last = o;
    }
    if (listed != freeBlocks || usedBlocks != h->liveBlocks)
        return false;
    uint32_t slotsUsed = 0, slotsQueued = 0;
    for (uint32_t i = 0; i < h->slotCount; ++i)
        if (slotTable()[i].offset)
            ++slotsUsed;
    for (uint32_t s = h->slotHead; s; s = slotTable()[s - 1].nextFree)
        if (++slotsQueued > h->slotCount || slotTable()[s - 1].offset)
            return false;
    // Each slot is either used or queued: with 64 slots and 3 live blocks, 61 must be waiting.
    return slotsUsed == usedBlocks && slotsUsed + slotsQueued == h->slotCount;
}

}  // namespace pelx::mem
