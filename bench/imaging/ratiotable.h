#pragma once
// Console output as usual, then one line per row that has ours and the
// reference: the medians measured (the only run without repetitions), and
// our time over the reference's.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace pelx::bench {

struct RatioRow {
    std::string label;  // what is compared
    std::string ours;   // benchmark names
    std::string reference;
    std::string referenceName;  // "tiffcp", "vips" ...
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioRow> rows) : rows_(std::move(rows)) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // The figure a row uses: the median of repetitions, else the one run.
    double figure(const std::string& name) const;

private:
    std::vector<RatioRow> rows_;
    std::map<std::string, double> medians_, singles_;
};

}  // namespace pelx::bench
