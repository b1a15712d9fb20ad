// Cold start of the viewer to the first paint of page 1 of a 300 dpi A4 G4
// TIFF, beside a minimal Qt program that loads and paints the same image
// (the floor). Each run is a new process; prints the medians and the ratio.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/module.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

fs::path g_dir;
fs::path g_page;
// Medians in seconds. Zero means not measured or failed, and main then leaves out the summary.
double g_viewer = 0, g_floor = 0;

fs::path bin() {
    return pelx::executablePath()->parent_path();
}

// A letter-like A4 page at 300 dpi, 1 bit, group 4.
void makePage() {
    // A4 is 210 by 297 mm, and 210 / 25.4 * 300 gives 2480 dots across, 3508 down.
    QImage canvas(2480, 3508, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    QFont f("Sans");
    f.setPixelSize(42);
    p.setFont(f);
    // The last baseline is 360 + 59 * 52 = 3428, still inside the 3508 rows.
    for (int line = 0; line < 60; ++line)
        p.drawText(
            240, 360 + line * 52,
            "The quick brown fox jumps over the lazy dog, line " + QString::number(line + 1));
    p.end();
    pelx::imaging::ImageRecord page;
    pelx::imaging::fromQImage(canvas, page, 1);
    page.xResolution = page.yResolution = 300;
    pelx::imaging::SaveOptions o;
    o.format = pelx::imaging::kFormatTiffG4;
    if (pelx::imaging::saveFile(g_page, page, o) != pelx::imaging::kSuccess)
        std::fprintf(stderr, "cannot write the page\n");
}

// Gives the seconds from the spawn to the end of the process, its exit included, or -1 if it could
// not start, was killed or returned a nonzero status. The pointers in argv borrow from args, which
// must stay unchanged during the call.
double runOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

double measure(benchmark::State& state, const std::vector<std::string>& args) {
    std::vector<double> times;
    for (auto _ : state) {
        const double t = runOnce(args);
        if (t < 0) {
            // One failed run voids the whole measurement, since a median over the remaining runs
            // would hide it.
            state.SkipWithError("the program did not paint the page");
            return 0;
        }
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    // With nine runs this is times[4], the middle one, so a single slow start does not shift the
    // result.
    return times.empty() ? 0 : times[times.size() / 2];
}

void BM_ViewerColdStart(benchmark::State& state) {
    g_viewer = measure(state, {(bin() / "pelvwr03").string(), g_page.string()});
}

void BM_MinimalQtFloor(benchmark::State& state) {
    g_floor = measure(state, {(bin() / "pelvwr_firstpaint_floor").string(), g_page.string()});
}

// Real time is needed because the work is done in a child process, whose processor time is not
// counted as this one's.
BENCHMARK(BM_MinimalQtFloor)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();
BENCHMARK(BM_ViewerColdStart)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    g_dir = fs::temp_directory_path() / ("pelvwr-bench-" + std::to_string(getpid()));
    // The environment is set before the first spawn, because runOnce passes environ on to the
    // children. The process number in the directory name keeps runs at the same time apart.
    fs::create_directories(g_dir / "session");
    fs::permissions(g_dir / "session", fs::perms::owner_all);
    setenv("PELX_ROOT", (g_dir / "root").c_str(), 1);
    setenv("PELX_SESSION_DIR", (g_dir / "session").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("PELX_MSGBOX_SCRIPT", (g_dir / "answers.txt").c_str(), 1);
    setenv("PELX_EXIT_AFTER_FIRST_PAINT", "1", 1);
    g_page = g_dir / "page.tif";
    {
        // Qt is told of one argument only, so the benchmark flags in argv are left for
        // benchmark::Initialize. The block ends this Qt application before anything is timed.
        int qtArgc = 1;
        QGuiApplication qt(qtArgc, argv);  // fonts for drawing the page
        makePage();
    }
    // The first start installs the product into the fresh root: not timed.
    runOnce({(bin() / "pelvwr03").string(), g_page.string()});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_viewer > 0 && g_floor > 0)
        std::printf(
            "\nCold start to the first paint of an A4 300 dpi G4 TIFF (medians): viewer "
            "%.0f ms, minimal Qt program %.0f ms, ratio %.2fx (goal: within 1.5x)\n",
            g_viewer * 1e3, g_floor * 1e3, g_viewer / g_floor);
    std::error_code ec;
    // With an error code the removal does not throw, so a leftover file cannot spoil a finished
    // run.
    fs::remove_all(g_dir, ec);
    return 0;
}
