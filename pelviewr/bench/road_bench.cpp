// The road of one scan into the viewer with the device's page time at its
// minimum, split into its steps: this program plays the start window (it
// launches pelvwr03 -s -h W -m 3033, hears 3033, hands over the 40 bytes of
// parameters), the viewer reports when each step was reached on the
// system's monotonic clock. Beside it, pelscan scans the same page into a
// file. One 300 dpi black-and-white A4 page from the simulated feeder.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pelsci03.h"
#include "pelx/module.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

extern char** environ;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Goes to the viewer with -m and is matched in standInProc, so both sides take the number from
// here.
constexpr UINT kViewerReady = 3033;
fs::path g_dir;
HWND g_window = 0;
HWND g_view = 0;
// The map is printed in key order, so the leading digit of a key keeps the steps in the order of
// the road; a key starting with 10 would land between 1 and 2.
std::map<std::string, std::vector<double>> g_steps;  // milliseconds per run
// Medians in milliseconds; 0 means the benchmark was filtered out or stopped early.
double g_viewerTotal = 0, g_pelscan = 0;

fs::path bin() {
    return pelx::executablePath()->parent_path();
}

// On Linux steady_clock is the monotonic clock shared by all processes, so these values can be
// subtracted from the times the viewer writes.
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reached while BM_ScanIntoTheViewer pumps messages; wParam brings the viewer's window, to which
// the parameters are then sent.
LRESULT standInProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kViewerReady) {
        g_view = static_cast<HWND>(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs before every timed scan of either program, so both start from the same feeder; the first
// step that fails ends the chain. The 10 ms set here is repeated in the heading main prints.
bool loadPage() {
    pelx::vdi::DeviceControl device;
    std::string error;
    return device.empty(&error) && device.loadSample("letter", &error) &&
           device.setPageTime(10, &error);
}

// Reads words of the form name=nanoseconds: handed=2500000 gives the entry handed the value
// 2500000. A word without an equals sign is skipped.
std::map<std::string, int64_t> readTimes(const fs::path& file) {
    std::map<std::string, int64_t> t;
    std::ifstream in(file);
    std::string word;
    while (in >> word)
        if (const auto eq = word.find('='); eq != std::string::npos)
            t[word.substr(0, eq)] = std::stoll(word.substr(eq + 1));
    return t;
}

// Sorts its own copy, so the caller's list keeps its order. Five values give index 2, the middle
// one; four also give index 2, the upper of the two middle ones.
double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_ScanIntoTheViewer(benchmark::State& state) {
    const fs::path times = g_dir / "times.txt";
    setenv("PELX_SCAN_TIMES_LOG", times.c_str(), 1);
    std::vector<double> totals;
    for (auto _ : state) {
        if (!loadPage()) {
            state.SkipWithError("cannot load the feeder");
            return;
        }
        // The file and g_view are the two signals waited for below; left over from the previous
        // run, they would end the waits at once.
        fs::remove(times);
        g_view = 0;
        QProcess viewer;
        viewer.setProgram(QString::fromStdString((bin() / "pelvwr03").string()));
        viewer.setArguments({"-s", "-h", QString::number(uintptr_t(g_window)), "-m",
                             QString::number(kViewerReady)});
        const int64_t launched = nowNs();
        viewer.start();
        if (pelx::win::pumpUntil([] { return g_view != 0; }, 30s) != pelx::win::PumpResult::Done) {
            state.SkipWithError("the viewer did not announce itself");
            return;
        }
        const int64_t ready = nowNs();
        ScnParameters p{};
        p.XResolution = p.YResolution = 300;
        p.BitsPerPixel = 1;
        p.DataType = 5;
        p.Contrast = 50;
        p.Scale = 100;
        p.CropMode = 2;  // the page as it came, as pelscan takes it
        COPYDATASTRUCT cds{1, sizeof p, &p};
        // Filling the parameters falls between ready and sent, so it counts in the whole road but
        // in none of the steps.
        const int64_t sent = nowNs();
        SendMessage(g_view, WM_COPYDATA, g_window, reinterpret_cast<LPARAM>(&cds));
        // A file that exists but is still empty does not end the wait.
        if (pelx::win::pumpUntil([&] { return fs::exists(times) && fs::file_size(times) > 0; },
                                 60s) != pelx::win::PumpResult::Done) {
            state.SkipWithError("the page was not shown");
            return;
        }
        auto t = readTimes(times);
        const auto ms = [](int64_t from, int64_t to) { return (to - from) / 1e6; };
        g_steps["1 launch (start to 3033)"].push_back(ms(launched, ready));
        g_steps["2 hand-off (WM_COPYDATA)"].push_back(ms(sent, t["handed"]));
        g_steps["3 upload start (to the first row)"].push_back(ms(t["handed"], t["first_row"]));
        g_steps["4 rows: upload and painting"].push_back(ms(t["first_row"], t["last_row"]));
        g_steps["5 end (to the page shown)"].push_back(ms(t["last_row"], t["shown"]));
        totals.push_back(ms(launched, t["shown"]));
        // Stopping the viewer comes after the last time is taken, so it is in none of our medians,
        // though the library's own figure for the loop includes it.
        viewer.kill();
        viewer.waitForFinished(5000);
    }
    g_viewerTotal = median(totals);
}

void BM_PelscanSamePage(benchmark::State& state) {
    const std::string program = (bin() / "pelscan").string();
    // posix_spawn wants a null-terminated list of non-const pointers; the first one points into
    // program, which must therefore outlive the list.
    std::vector<char*> argv{const_cast<char*>(program.c_str()),
                            const_cast<char*>("--device"),
                            const_cast<char*>("sim"),
                            const_cast<char*>("--resolution"),
                            const_cast<char*>("300"),
                            const_cast<char*>("--mode"),
                            const_cast<char*>("bw"),
                            nullptr};
    std::vector<double> totals;
    for (auto _ : state) {
        if (!loadPage()) {
            state.SkipWithError("cannot load the feeder");
            return;
        }
        // Only standard output goes to /dev/null; pelscan's error messages still appear.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        const int64_t t0 = nowNs();
        pid_t pid = 0;
        const int r = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        int status = 0;
        // The order matters: waitpid needs the pid of a successful spawn, and status means
        // something only after waitpid has filled it. An end by a signal counts as a failure too.
        if (r != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("pelscan failed");
            return;
        }
        totals.push_back((nowNs() - t0) / 1e6);
    }
    g_pelscan = median(totals);
}

// Real time, because the work is done in child processes, whose CPU time is not part of this
// thread's.
BENCHMARK(BM_ScanIntoTheViewer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PelscanSamePage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    g_dir = fs::temp_directory_path() / ("pelvwr-road-bench-" + std::to_string(getpid()));
    fs::create_directories(g_dir / "session");
    fs::permissions(g_dir / "session", fs::perms::owner_all);
    setenv("PELX_ROOT", (g_dir / "root").c_str(), 1);
    setenv("PELX_SESSION_DIR", (g_dir / "session").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::ofstream(g_dir / "answers.txt") << "default OK\n";
    setenv("PELX_MSGBOX_SCRIPT", (g_dir / "answers.txt").c_str(), 1);
    // Qt is shown only the program name; the benchmark options stay in argc and argv for
    // benchmark::Initialize.
    int qtArgc = 1;
    QGuiApplication qt(qtArgc, argv);
    // The first run installs the product into the fresh root: not timed.
    const std::string setup = (bin() / "pelsetup").string();
    std::vector<char*> setupArgv{const_cast<char*>(setup.c_str()),
                                 const_cast<char*>("--no-autostart"), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, setupArgv[0], nullptr, nullptr, setupArgv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = standInProc;
    wc.lpszClassName = "RoadBenchStartWindow";
    RegisterClass(&wc);
    g_window = CreateWindowEx(0, "RoadBenchStartWindow", "start", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\nThe road of one 300 dpi A4 black-and-white page into the viewer, page time "
        "10 ms (medians):\n");
    for (const auto& [step, values] : g_steps)
        std::printf("  %-36s %8.1f ms\n", step.c_str(), median(values));
    std::printf("  %-36s %8.1f ms\n", "whole road (launch to page shown)", g_viewerTotal);
    if (g_pelscan > 0)
        std::printf(
            "  pelscan, same page into a file: %.1f ms; viewer / pelscan %.2fx "
            "(goal: within 1.1x)\n",
            g_pelscan, g_viewerTotal / g_pelscan);
    DestroyWindow(g_window);
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
