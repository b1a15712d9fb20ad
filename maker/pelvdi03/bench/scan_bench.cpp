// A whole scan as a user runs it, against the same scan with scanimage, in one
// run: an A4 colour page from SANE's test backend at 300 dpi (both written
// uncompressed) and 600 dpi (pelscan writes JPEG there: against scanimage's
// uncompressed and JPEG output), and an A4 colour page from the simulated
// device at 600 dpi.
// Each iteration is a process of its own; the time is the child's wall time
// and the memory its peak resident set. A table of ratios ends the run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Child {
    bool ok = false;
    bool hung = false;
    double seconds = 0;
    double peakMiB = 0;
};

Child run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child starts with every signal at its default and none blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    Child c;
    if (rc != 0)
        return c;
    int status = 0;
    rusage usage{};
    // scanimage now and then hangs in its exit (libsane's unloading of the
    // test backend deadlocks): such a run is ended and not counted.
    const auto deadline = start + std::chrono::seconds(30);
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            return c;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            c.hung = true;
            return c;
        }
        ::usleep(200);
    }
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.peakMiB = usage.ru_maxrss / 1024.0;
    c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return c;
}

// A private data root, session and SANE configuration, as the tests make.
struct Setup {
    fs::path dir;
    fs::path bin;
    fs::path out;
    bool ok = false;

    Setup() {
        bin = fs::read_symlink("/proc/self/exe").parent_path();
        dir = fs::temp_directory_path() / ("pelvdi03-scan-bench-" + std::to_string(::getpid()));
        out = dir / "out";
        for (const auto& d : {dir, dir / "session", dir / "root", dir / "sane.d", out})
            fs::create_directories(d);
        ::chmod(dir.c_str(), 0700);
        ::chmod((dir / "session").c_str(), 0700);
        std::ofstream(dir / "sane.d" / "dll.conf") << "test\n";
        // The stock configuration cuts A4 to 200 mm.
        std::ofstream(dir / "sane.d" / "test.conf")
            << "number_of_devices 1\nmode Color\ndepth 8\n"
               "geometry_min 0.0\ngeometry_max 400.0\ngeometry_quant 1.0\n";
        ::setenv("PELX_ROOT", (dir / "root").c_str(), 1);
        ::setenv("PELX_SESSION_DIR", (dir / "session").c_str(), 1);
        ::setenv("SANE_CONFIG_DIR", (dir / "sane.d").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ok = run({(bin / "pelsetup").string(), "--quiet"}).ok;
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string tool(const char* name) const { return (bin / name).string(); }
    void clearOutput() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(out, ec))
            fs::remove(e.path(), ec);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

std::map<std::string, double> g_time;
std::map<std::string, double> g_peak;

void measure(benchmark::State& state, const std::string& key, const std::function<void()>& before,
             const std::vector<std::string>& args) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("pelsetup failed");
        return;
    }
    std::vector<double> times;
    double peak = 0;
    for (auto _ : state) {
        Child c;
        for (int attempt = 0; attempt < 3 && !c.ok; ++attempt) {
            before();
            c = run(args);
            if (!c.hung)
                break;
        }
        if (!c.ok) {
            state.SkipWithError(("failed: " + args[0]).c_str());
            return;
        }
        state.SetIterationTime(c.seconds);
        times.push_back(c.seconds);
        peak = std::max(peak, c.peakMiB);
        s.clearOutput();
    }
    std::sort(times.begin(), times.end());
    g_time[key] = times[times.size() / 2];
    g_peak[key] = peak;
    state.counters["peak_MiB"] = peak;
    state.counters["median_ms"] = g_time[key] * 1000;
}

void useScanner() {
    run({setup().tool("peldevice"), "use", "sane:test",
         "test-picture=Color pattern;br-x=210;br-y=297"});
}

void pelscanSane(benchmark::State& state) {
    const std::string dpi = std::to_string(state.range(0));
    useScanner();
    measure(state, "pelscan " + dpi, [] {},
            {setup().tool("pelscan"), "--no-progress", "--resolution", dpi, "--output",
             setup().out.string()});
}

void scanimage(benchmark::State& state) {
    const std::string dpi = std::to_string(state.range(0));
    measure(state, "scanimage " + dpi, [] {},
            {"scanimage", "-d", "test", "--mode", "Color", "--resolution", dpi, "--test-picture",
             "Color pattern", "-x", "210", "-y", "297", "--format=pnm", "-o",
             (setup().out / "page.pnm").string()});
}

// At 600 dpi the scan library writes the page as JPEG (an enlargement of the
// device's native 300 dpi), so scanimage writes JPEG there too.
void scanimageJpeg(benchmark::State& state) {
    const std::string dpi = std::to_string(state.range(0));
    measure(state, "scanimage jpeg " + dpi, [] {},
            {"scanimage", "-d", "test", "--mode", "Color", "--resolution", dpi, "--test-picture",
             "Color pattern", "-x", "210", "-y", "297", "--format=jpeg", "-o",
             (setup().out / "page.jpg").string()});
}

void pelscanSimulated(benchmark::State& state) {
    run({setup().tool("peldevice"), "use", "sim"});
    run({setup().tool("peldevice"), "speed", "10"});
    measure(state, "simulated 600",
            [] {
                run({setup().tool("peldevice"), "load", "--sample", "letter"});
            },
            {setup().tool("pelscan"), "--no-progress", "--resolution", "600", "--output",
             setup().out.string()});
}

// Interleaved so that both tools see the same machine.
BENCHMARK(pelscanSane)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(scanimage)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(pelscanSane)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(scanimage)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(scanimageJpeg)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(pelscanSimulated)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void printRatios() {
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\n%-26s %10s %10s %8s %10s %10s %8s\n", "scan (median of the runs)", "ours ms",
                "peer ms", "ratio", "ours MiB", "peer MiB", "ratio");
    for (const char* dpi : {"300", "600"}) {
        const std::string ours = std::string("pelscan ") + dpi;
        const std::string peer = std::string("scanimage ") + dpi;
        if (!g_time.count(ours) || !g_time.count(peer))
            continue;
        std::printf("%-26s %10.1f %10.1f %8.2f %10.1f %10.1f %8.2f\n",
                    ("A4 colour " + std::string(dpi) + " dpi, SANE test").c_str(),
                    g_time[ours] * 1000, g_time[peer] * 1000, ratio(g_time[ours], g_time[peer]),
                    g_peak[ours], g_peak[peer], ratio(g_peak[ours], g_peak[peer]));
    }
    if (g_time.count("pelscan 600") && g_time.count("scanimage jpeg 600"))
        std::printf("%-26s %10.1f %10.1f %8.2f %10.1f %10.1f %8.2f\n",
                    "A4 colour 600 dpi, JPEG both", g_time["pelscan 600"] * 1000,
                    g_time["scanimage jpeg 600"] * 1000,
                    ratio(g_time["pelscan 600"], g_time["scanimage jpeg 600"]),
                    g_peak["pelscan 600"], g_peak["scanimage jpeg 600"],
                    ratio(g_peak["pelscan 600"], g_peak["scanimage jpeg 600"]));
    // One page image: what scanimage writes at 600 dpi (A4, 3 bytes a pixel),
    // and the simulated device's 8.64-inch-wide page at 600 dpi.
    const double sanePage = 4961.0 * 7016 * 3 / (1024 * 1024);
    const double simPage = 5184.0 * 7016 * 3 / (1024 * 1024);
    if (g_peak.count("pelscan 600"))
        std::printf("%-26s %10.1f MiB peak = %.2f x the page (%.1f MiB)\n", "pelscan 600 dpi, SANE",
                    g_peak["pelscan 600"], g_peak["pelscan 600"] / sanePage, sanePage);
    if (g_peak.count("simulated 600"))
        std::printf("%-26s %10.1f MiB peak = %.2f x the page (%.1f MiB), %.1f ms\n",
                    "pelscan 600 dpi, simulated", g_peak["simulated 600"],
                    g_peak["simulated 600"] / simPage, simPage, g_time["simulated 600"] * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
