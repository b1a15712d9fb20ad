// Recognition of one A4 letter page at 300 dpi (1-bit TIFF, as an OCR scan
// writes it): our engine, in process with its language data loaded once,
// beside the `tesseract` command started per page on the same image.
//
// Prints the ratio of the two and the share of the letter's words each found.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document.h"
#include "pelx/process.h"
#include "recognizer.h"
#include "testpage.h"

namespace {

namespace fs = std::filesystem;

fs::path gPage;
fs::path gWork;
// Seconds per iteration, stored by Reporter and read at the end of main; 0 means not measured.
double gEngineSeconds = 0;
double gCommandSeconds = 0;

std::string pageText(const pelx::ocrengine::Recognition& r) {
    std::string text;
    for (const auto& page : r.pages)
        for (const auto& paragraph : page.paragraphs)
            for (const auto& line : paragraph)
                text += line + "\n";
    return text;
}

void BM_EngineRecognisesPage(benchmark::State& state) {
    pelx::ocrengine::TesseractRecognizer recognizer;
    recognizer.recognize(gPage, "eng");  // language data loaded before timing
    std::string text;
    for (auto _ : state) {
        const auto r = recognizer.recognize(gPage, "eng");
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
        text = pageText(r);
    }
    // Scored after the loop, so the comparison is not timed; it judges the text of the last
    // iteration.
    state.counters["word_recall"] = pelx::ocrtest::wordRecall(pelx::ocrtest::letterText(), text);
}

void BM_TesseractCommand(benchmark::State& state) {
    // The command adds .txt to this base name itself, which is why cli.txt is read back below.
    const fs::path base = gWork / "cli";
    std::string text;
    // Each iteration pays for process start, loading the language data and reading the result
    // file, which is the cost of a command started per page.
    for (auto _ : state) {
        const std::vector<std::string> argv{"tesseract", gPage.string(), base.string(), "-l",
                                            "eng"};
        pelx::SpawnOptions options;
        const auto started = pelx::spawnProcess(argv, options);
        if (!started.started()) {
            state.SkipWithError("the tesseract command is not installed");
            // Returning here also skips the recall counter, so a failed run reports no score.
            return;
        }
        const auto exit = pelx::waitForProcess(started.pid, std::chrono::minutes(5));
        if (exit.status != pelx::ProcessExit::Status::Exited || exit.code != 0) {
            state.SkipWithError("the tesseract command failed");
            return;
        }
        std::ifstream in(base.string() + ".txt");
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    state.counters["word_recall"] = pelx::ocrtest::wordRecall(pelx::ocrtest::letterText(), text);
}

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.iterations == 0)
                continue;
            // The accumulated time covers all iterations: 6 s over 3 iterations gives 2 s a page.
            // The check above keeps the divisor from being zero.
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // Matched by substring because the full name also carries suffixes for the iteration
            // count and real time. Renaming either benchmark function without its word here would
            // lose the final ratio.
            if (run.benchmark_name().find("Engine") != std::string::npos)
                gEngineSeconds = seconds;
            if (run.benchmark_name().find("Command") != std::string::npos)
                gCommandSeconds = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// Wall-clock time is the fair measure for both, as the command does its work in a child process
// whose CPU time is not counted in this one.
BENCHMARK(BM_EngineRecognisesPage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TesseractCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    // Must precede the QGuiApplication, which picks its platform when constructed. The final 0
    // keeps a value the user has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    // The process id keeps simultaneous runs in separate folders.
    gWork = fs::temp_directory_path() / ("pelx-ocr-bench-" + std::to_string(::getpid()));
    fs::create_directories(gWork);
    gPage = gWork / "pelx1.tif";
    if (!pelx::ocrtest::renderLetterPage(gPage)) {
        std::fprintf(stderr, "cannot render the letter page\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Both times are needed, so a run filtered to one benchmark prints no ratio. Engine 2 s
    // against command 4 s prints 0.50: below 1 the engine is faster.
    if (gEngineSeconds > 0 && gCommandSeconds > 0)
        std::printf("\none page: engine %.2f s, tesseract command %.2f s, ratio %.2f\n",
                    gEngineSeconds, gCommandSeconds, gEngineSeconds / gCommandSeconds);
    // Setting the variable to any value, even an empty one, keeps the whole work folder.
    if (!std::getenv("PELX_BENCH_KEEP"))
        fs::remove_all(gWork);
    else
        std::printf("page image kept in %s\n", gPage.c_str());
    return 0;
}
