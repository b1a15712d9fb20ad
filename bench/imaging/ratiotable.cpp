/*
 * Gathers times while the benchmarks run and turns them into a comparison table at the end. Each
 * reported batch is printed as usual and its times are stored by benchmark name; once all have
 * run, each row looks up its two names and prints their ratio.
 */
#include "ratiotable.h"

#include <cstdio>

namespace pelx::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
        if (r.error_occurred || r.iterations <= 0)
            continue;
        // The function name leaves out suffixes such as the minimum time, so it equals the name a
        // row was registered with.
        const std::string name = r.run_name.function_name;
        if (r.run_type == Run::RT_Aggregate) {
            // Mean, median, stddev and cv share the name: only the median is a time.
            if (r.aggregate_name == "median")
                medians_[name] = r.GetAdjustedRealTime();
        } else {
            singles_[name] = r.GetAdjustedRealTime();
        }
    }
}

double RatioReporter::figure(const std::string& name) const {
    if (auto m = medians_.find(name); m != medians_.end())
        return m->second;
    if (auto s = singles_.find(name); s != singles_.end())
        return s->second;
    // Negative marks a benchmark that was filtered out or failed.
    return -1;
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-34s %10s %12s %10s %7s\n", "row", "ours ms", "reference", "ms", "ratio");
    for (const RatioRow& row : rows_) {
        const double ours = figure(row.ours), theirs = figure(row.reference);
        // A zero reference is refused as well, since it is the divisor.
        if (ours < 0 || theirs <= 0) {
            std::printf("%-34s %10s %12s %10s %7s\n", row.label.c_str(), ours < 0 ? "-" : "",
                        row.referenceName.c_str(), "-", "-");
            continue;
        }
        std::printf("%-34s %10.2f %12s %10.2f %7.2f\n", row.label.c_str(), ours,
                    row.referenceName.c_str(), theirs, ours / theirs);
    }
    std::printf(
        "(medians when run with --benchmark_repetitions; programs' times include their start)\n");
}

}  // namespace pelx::bench
