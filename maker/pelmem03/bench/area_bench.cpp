// Costs of the shared-area calls, each taking the area lock, against the
// process heap as the floor.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pelmem03.h"

namespace {

// An area in a session of its own, released at exit so nothing is left in
// the system's shared memory.
struct BenchArea {
    BenchArea() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pelx-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        ::setenv("PELX_SESSION_DIR", dir.c_str(), 1);
        area = memCreateSharedArea(131072, "PELXSAPI", 0x00C10002, nullptr);
    }
    ~BenchArea() {
        memReleaseSharedArea(area);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    HSHAREDAREA area = 0;
};

HSHAREDAREA benchArea() {
    static BenchArea bench;
    return bench.area;
}

void BM_AllocFreeShared(benchmark::State& state) {
    HSHAREDAREA area = benchArea();
    for (auto _ : state) {
        HMEMBLOCK b = memAllocBlock(area, 1020);
        benchmark::DoNotOptimize(b);
        memFreeBlock(area, b);
    }
}
BENCHMARK(BM_AllocFreeShared);

void BM_AllocFreeProcessHeap(benchmark::State& state) {
    for (auto _ : state) {
        void* p = std::calloc(1, 1020);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_AllocFreeProcessHeap);

void BM_LockUnlockShared(benchmark::State& state) {
    HSHAREDAREA area = benchArea();
    HMEMBLOCK b = memAllocBlock(area, 1020);
    for (auto _ : state) {
        benchmark::DoNotOptimize(memLockBlock(area, b));
        memUnlockBlock(area, b);
    }
    memFreeBlock(area, b);
}
BENCHMARK(BM_LockUnlockShared);

// Allocation with many live blocks around: the best-fit search walks the
// free list, which fragmentation makes long.
void BM_AllocFreeFragmented(benchmark::State& state) {
    HSHAREDAREA area = benchArea();
    std::vector<HMEMBLOCK> blocks;
    for (int i = 0; i < state.range(0); ++i)
        blocks.push_back(memAllocBlock(area, 64));
    for (size_t i = 0; i < blocks.size(); i += 2)
        memFreeBlock(area, blocks[i]);
    for (auto _ : state) {
        HMEMBLOCK b = memAllocBlock(area, 1020);
        benchmark::DoNotOptimize(b);
        memFreeBlock(area, b);
    }
    for (size_t i = 1; i < blocks.size(); i += 2)
        memFreeBlock(area, blocks[i]);
}
BENCHMARK(BM_AllocFreeFragmented)->Arg(16)->Arg(256)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
