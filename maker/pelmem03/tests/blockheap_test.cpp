/*
 * Exercises BlockHeap directly on a byte buffer within one process, without shared memory or locks
 * between processes. Blocks are filled with known byte patterns through a small fixture, and after
 * each operation the tests check the patterns, the handles and the heap's own consistency check.
 * They cover zeroing and handle reuse, refusal of dead handles, growth by different routes, a full
 * heap, long random churn and repair of a half-finished change. The repair test also writes to the
 * heap's raw header, so it depends on the exact layout.
 */
#include "blockheap.h"
#include "pelx/testing/printcase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace pelx::mem {
namespace {

// Owns the buffer and the heap that works on it. The heap refers to the buffer's bytes, so region
// must be declared before heap in order to be constructed first, and must not be resized
// afterwards.
class HeapFixture {
public:
    explicit HeapFixture(uint32_t capacity)
        : region(BlockHeap::regionSizeFor(capacity)), heap(region) {
        // Lays out the empty heap in the buffer; it has to run before the first allocation.
        BlockHeap::format(region, capacity);
    }
    std::vector<std::byte> region;
    BlockHeap heap;

    // Returns 0 and writes nothing when the heap has no room, so callers can use it to fill the
    // heap up.
    uint32_t allocFilled(uint32_t size, unsigned char fill) {
        uint32_t h = heap.alloc(size);
        if (h)
            std::memset(heap.address(h), fill, size);
        return h;
    }
    // Checks the half-open range from..to. An empty range passes for a live block, while a handle
    // that names no live block fails whatever the range.
    bool filledWith(uint32_t h, uint32_t from, uint32_t to, unsigned char fill) const {
        const auto* p = reinterpret_cast<const unsigned char*>(heap.address(h));
        if (!p)
            return false;
        for (uint32_t i = from; i < to; ++i)
            if (p[i] != fill)
                return false;
        return true;
    }
};

TEST(BlockHeap, NewBlocksAreZeroedAndDistinct) {
    HeapFixture f(4096);
    // The room is dirtied before it is freed; otherwise the later check for zeros could pass on
    // memory that had never been used.
    uint32_t a = f.allocFilled(100, 0xAA);
    ASSERT_NE(a, 0u);
    ASSERT_TRUE(f.heap.free(a));
    uint32_t b = f.heap.alloc(100);  // same room again
    // A block of size zero is still a real block, with a handle and an address of its own.
    uint32_t c = f.heap.alloc(0);
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    // The room may be the same but the handle must differ, or a holder of the old handle would
    // reach the new block.
    EXPECT_NE(b, a);
    EXPECT_NE(c, b);
    EXPECT_TRUE(f.filledWith(b, 0, 100, 0));
    EXPECT_EQ(f.heap.sizeOf(b), 100u);
    EXPECT_NE(f.heap.address(c), nullptr);
    EXPECT_TRUE(f.heap.consistent());
}

TEST(BlockHeap, RefusesHandlesThatNameNoLiveBlock) {
    HeapFixture f(4096);
    uint32_t live = f.allocFilled(64, 1);
    uint32_t freed = f.allocFilled(64, 2);
    ASSERT_TRUE(f.heap.free(freed));
    uint32_t reused = f.allocFilled(64, 3);  // takes the freed block's room
    ASSERT_NE(reused, 0u);

    // A handle carries its slot in the low 16 bits and a generation in the high 16. Flipping
    // 0x00010000 therefore changes only the generation, and setting the low half to 0xFFFF changes
    // only the slot.
    const uint32_t refused[] = {
        0,
        freed,                         // freed, its room now used again
        live + 1,                      // a slot never handed out
        live ^ 0x00010000,             // the right slot, the wrong generation
        (live & 0xFFFF0000) | 0xFFFF,  // slot out of range
        0xFFFFFFFF,
    };
    for (uint32_t h : refused) {
        SCOPED_TRACE(h);
        EXPECT_EQ(f.heap.address(h), nullptr);
        EXPECT_FALSE(f.heap.lock(h));
        EXPECT_FALSE(f.heap.unlock(h));
        EXPECT_EQ(f.heap.realloc(h, 10), 0u);
        EXPECT_FALSE(f.heap.free(h));
        EXPECT_EQ(f.heap.sizeOf(h), 0u);
    }
    EXPECT_FALSE(f.heap.free(freed)) << "double free";
    // Refusing is not enough: none of the rejected calls may have altered the blocks that are
    // live.
    EXPECT_TRUE(f.filledWith(live, 0, 64, 1));
    EXPECT_TRUE(f.filledWith(reused, 0, 64, 3));
    EXPECT_TRUE(f.heap.consistent());
}

// Growing a block has to keep its bytes whichever way the room is found.
struct GrowCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters that
    // googletest accepts there, without spaces or dashes.
    const char* name;
    // Builds the neighbourhood and returns the block to grow (filled 0x5A,
    // 200 bytes).
    std::function<uint32_t(HeapFixture&)> arrange;
    // May also be smaller than the 200 bytes the block starts with, as in the first case.
    uint32_t newSize;
};
using pelx::testing::PrintTo;

class BlockHeapGrow : public ::testing::TestWithParam<GrowCase> {};

TEST_P(BlockHeapGrow, KeepsContentsAndHandle) {
    HeapFixture f(8192);
    uint32_t h = GetParam().arrange(f);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(f.heap.consistent());
    const uint32_t newSize = GetParam().newSize;
    // The same handle has to come back even when the bytes were moved.
    EXPECT_EQ(f.heap.realloc(h, newSize), h);
    EXPECT_EQ(f.heap.sizeOf(h), newSize);
    // Shrinking to 40 keeps 40 bytes and leaves the zero check an empty range. Growing to 3000
    // keeps 200 bytes and expects zeros from 200 to 2999.
    const uint32_t kept = std::min<uint32_t>(200, newSize);
    EXPECT_TRUE(f.filledWith(h, 0, kept, 0x5A));
    EXPECT_TRUE(f.filledWith(h, kept, newSize, 0)) << "added bytes are zero";
    EXPECT_TRUE(f.heap.consistent());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockHeapGrow,
    ::testing::Values(GrowCase{"ShrinkInPlace",
                               [](HeapFixture& f) { return f.allocFilled(200, 0x5A); }, 40},
                      GrowCase{"IntoFreeNeighbour",
                               [](HeapFixture& f) { return f.allocFilled(200, 0x5A); }, 3000},
                      GrowCase{"MovedPastUsedNeighbour",
                               [](HeapFixture& f) {
                                   uint32_t h = f.allocFilled(200, 0x5A);
                                   f.allocFilled(16, 0x11);  // pins the room after it
                                   return h;
                               },
                               3000},
                      // The only room large enough is the free space on both sides of the
                      // block together.
                      GrowCase{"SlidDownIntoBothNeighbours",
                               [](HeapFixture& f) {
                                   // The heap is packed as 3000, 200, 3000 and a tail that takes
                                   // what is left. Freeing the two large blocks leaves a hole on
                                   // each side of h, and 5000 bytes fit in neither alone. Together
                                   // with h's own room there are about 6200, so the contents must
                                   // slide down over the first hole.
                                   uint32_t before = f.allocFilled(3000, 0x22);
                                   uint32_t h = f.allocFilled(200, 0x5A);
                                   uint32_t after = f.allocFilled(3000, 0x33);
                                   uint32_t tail =
                                       f.heap.alloc(f.heap.info().largestFree);  // fill the rest
                                   f.heap.free(before);
                                   f.heap.free(after);
                                   // A zero here makes the test fail at its first assertion, so a
                                   // setup that could not fill the end of the heap is not mistaken
                                   // for a valid case.
                                   return tail ? h : 0;
                               },
                               5000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockHeap, FullHeapRefusesWithoutHarmAndRecovers) {
    HeapFixture f(4096);
    std::vector<uint32_t> blocks;
    // Fill values count up from 1, which is why blocks[0] is checked for the byte 1 further down.
    while (uint32_t h = f.allocFilled(100, static_cast<unsigned char>(blocks.size() + 1)))
        blocks.push_back(h);
    ASSERT_GT(blocks.size(), 10u);
    // A realloc that finds no room returns 0 and must leave the old block alive, with its size and
    // contents unchanged.
    EXPECT_EQ(f.heap.realloc(blocks[0], 2000), 0u);
    EXPECT_EQ(f.heap.sizeOf(blocks[0]), 100u);
    EXPECT_TRUE(f.filledWith(blocks[0], 0, 100, 1));
    // More than the whole capacity of 4096, so this could not succeed even in an empty heap.
    EXPECT_EQ(f.heap.alloc(5000), 0u);
    ASSERT_TRUE(f.heap.free(blocks[3]));
    EXPECT_NE(f.heap.alloc(100), 0u);
    EXPECT_TRUE(f.heap.consistent());
}

// A resident program registers and unregisters clients for days: random
// churn must never lose room, and once everything is freed the heap is one
// free stretch again.
TEST(BlockHeap, ChurnNeverLosesRoom) {
    HeapFixture f(131072);
    const uint32_t total = f.heap.info().largestFree;
    // The fixed seed makes every run perform the same steps, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::map<uint32_t, std::pair<uint32_t, unsigned char>> live;  // handle -> size, fill
    for (int step = 0; step < 200000; ++step) {
        // 0 allocates, 1 verifies and frees, 2 resizes. With nothing live the step allocates
        // whatever was drawn.
        const int op = rng() % 3;
        if (op == 0 || live.empty()) {
            uint32_t size = rng() % 1500;
            unsigned char fill = static_cast<unsigned char>(rng());
            // A full heap is a normal outcome here; the block is simply not recorded.
            if (uint32_t h = f.allocFilled(size, fill))
                live[h] = {size, fill};
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            if (op == 1) {
                ASSERT_TRUE(f.filledWith(it->first, 0, it->second.first, it->second.second));
                ASSERT_TRUE(f.heap.free(it->first));
                live.erase(it);
            } else {
                uint32_t size = rng() % 3000;
                // On failure the record stays as it was, since the block must still have its old
                // size and bytes.
                if (f.heap.realloc(it->first, size)) {
                    uint32_t kept = std::min(size, it->second.first);
                    ASSERT_TRUE(f.filledWith(it->first, 0, kept, it->second.second));
                    // Added bytes arrive as zeros, so the whole block is filled again to match its
                    // record. Growing from 100 to 250 checks 100 bytes and then refills all 250.
                    std::memset(f.heap.address(it->first), it->second.second, size);
                    it->second.first = size;
                }
            }
        }
        if (step % 5000 == 0) {
            ASSERT_TRUE(f.heap.consistent()) << "step " << step;
        }
    }
    for (auto& [h, v] : live)
        ASSERT_TRUE(f.heap.free(h));
    const HeapInfo info = f.heap.info();
    EXPECT_EQ(info.liveBlocks, 0u);
    // One stretch as large as at the start shows that freed neighbours were merged and that no
    // bytes leaked.
    EXPECT_EQ(info.freeStretches, 1u);
    EXPECT_EQ(info.largestFree, total);
    EXPECT_TRUE(f.heap.consistent());
}

TEST(BlockHeap, RepairsAChangeCutShortByADeadHolder) {
    HeapFixture f(8192);
    uint32_t a = f.allocFilled(300, 0xA1);
    // Freeing the middle block leaves a hole between two live ones, so the repair has to rebuild
    // the free space around blocks it must not disturb.
    uint32_t gone = f.allocFilled(300, 0xB2);
    uint32_t c = f.allocFilled(300, 0xC3);
    f.heap.free(gone);
    const uint32_t largest = f.heap.info().largestFree;

    // Cut short half-way through an allocation: the free block it took is
    // already tagged used, but no handle points at it and the free list has
    // lost it.
    auto* words = reinterpret_cast<uint32_t*>(f.region.data());
    // Word 6 of the header holds the head of the free list as a byte offset into the region, and a
    // block's tag lies 12 bytes after that offset. A change to the heap's layout has to be carried
    // over here.
    const uint32_t freeHead = words[6];
    ASSERT_NE(freeHead, 0u);
    std::memcpy(f.region.data() + freeHead + 12, "USED", 4);
    words[6] = 0;
    // Proves that the damage is real, so that the check after repair() means something.
    ASSERT_FALSE(f.heap.consistent());

    f.heap.repair();
    EXPECT_TRUE(f.heap.consistent());
    EXPECT_TRUE(f.filledWith(a, 0, 300, 0xA1));
    EXPECT_TRUE(f.filledWith(c, 0, 300, 0xC3));
    // Repair must not bring back a block that was freed before the interruption.
    EXPECT_EQ(f.heap.address(gone), nullptr);
    EXPECT_EQ(f.heap.info().largestFree, largest);
    EXPECT_NE(f.heap.alloc(300), 0u);
}

}  // namespace
}  // namespace pelx::mem
