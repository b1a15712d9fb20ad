// What the look for crashed writers' temporary files costs a write: the same
// small write into an empty folder and into one holding many files (an image
// folder after a long scan session), for the ratio.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "pelx/atomicfile.h"

namespace fs = std::filesystem;

namespace {

fs::path folderWith(int files) {
    std::string dir = (fs::temp_directory_path() / "pelx-bench-XXXXXX").string();
    ::mkdtemp(dir.data());
    for (int i = 0; i < files; ++i)
        pelx::writeFileAtomically(fs::path(dir) / ("page" + std::to_string(i) + ".tif"), "x");
    return dir;
}

void writeBeside(benchmark::State& state) {
    const fs::path dir = folderWith(static_cast<int>(state.range(0)));
    const std::string bytes(4096, 'k');
    for (auto _ : state)
        benchmark::DoNotOptimize(pelx::writeFileAtomically(dir / "settings.ini", bytes));
    state.counters["files"] = static_cast<double>(state.range(0));
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(writeBeside)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
