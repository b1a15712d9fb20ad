// What the look for crashed writers' temporary files costs a write: the same
// small write into an empty folder and into one holding many files (an image
// folder after a long scan session), for the ratio.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

// Prints the usual table, then the crowded folder's time as a multiple of the
// empty folder's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_.push_back(run.GetAdjustedCPUTime());
    }
    void printRatio() const {
        if (times_.size() == 2 && times_[0] > 0)
            std::printf(
                "\nCPU time of a write beside 5000 files: x%.2f that of one in an empty "
                "folder\n",
                times_[1] / times_[0]);
    }

private:
    std::vector<double> times_;
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
