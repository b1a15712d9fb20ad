// Message costs: a post's round trip to another program and back, a sent
// message to another program, posting in one process, and looking up another
// program's window, each beside a raw Unix-socket ping-pong between two
// processes, the floor of any frame exchange. Every one runs twice: with both
// processes free to use any CPU, and with both pinned to one CPU (where each
// hop is a context switch). Run with no arguments; the medians and their
// ratio to the floor of the same placement are printed at the end.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

extern char** environ;

namespace {

constexpr UINT kPing = WM_USER + 1;  // posted: answer kPong(wParam) to window lParam
constexpr UINT kPong = WM_USER + 2;
constexpr UINT kSend = WM_USER + 3;  // sent: answers wParam + 1
constexpr UINT kLocal = WM_USER + 4;
constexpr const char* kPeerClass = "PelxBenchPeer";

HWND g_self = 0;
HWND g_peer = 0;
pid_t g_peerPid = -1;
WPARAM g_lastPong = 0;

// For one benchmark run with argument "pinned:1": this process and the peer
// (and a child forked meanwhile) on the CPU this process runs on.
class Placement {
public:
    explicit Placement(const benchmark::State& state) : pinned_(state.range(0) != 0) {
        if (!pinned_)
            return;
        ::sched_getaffinity(0, sizeof self_, &self_);
        ::sched_getaffinity(g_peerPid, sizeof peer_, &peer_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        ::sched_setaffinity(0, sizeof one, &one);
        ::sched_setaffinity(g_peerPid, sizeof one, &one);
    }
    ~Placement() {
        if (!pinned_)
            return;
        ::sched_setaffinity(0, sizeof self_, &self_);
        ::sched_setaffinity(g_peerPid, sizeof peer_, &peer_);
    }
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

private:
    bool pinned_;
    cpu_set_t self_{};
    cpu_set_t peer_{};
};

LRESULT peerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case kPing:
            PostMessage(static_cast<HWND>(l), kPong, w, 0);
            return 0;
        case kSend:
            return static_cast<LRESULT>(w + 1);
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProc(h, m, w, l);
}

LRESULT selfProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kPong)
        g_lastPong = w;
    if (m == kLocal)
        return 0;
    return DefWindowProc(h, m, w, l);
}

int runPeer(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = peerProc;
    wc.lpszClassName = kPeerClass;
    RegisterClass(&wc);
    if (!CreateWindow(kPeerClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr))
        return 1;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0) > 0)
        DispatchMessage(&msg);
    return 0;
}

void BM_CrossProcessPostRoundTrip(benchmark::State& state) {
    Placement placement(state);
    WPARAM n = 0;
    MSG msg;
    for (auto _ : state) {
        PostMessage(g_peer, kPing, ++n, static_cast<LPARAM>(g_self));
        while (g_lastPong != n && GetMessage(&msg, 0, 0, 0) > 0)
            DispatchMessage(&msg);
    }
}

void BM_CrossProcessSendMessage(benchmark::State& state) {
    Placement placement(state);
    WPARAM n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(g_peer, kSend, ++n, 0));
}

void BM_InProcessPostAndDispatch(benchmark::State& state) {
    Placement placement(state);
    MSG msg;
    for (auto _ : state) {
        PostMessage(g_self, kLocal, 0, 0);
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD))
            DispatchMessage(&msg);
    }
}

// Lookups of another program's window: the table read without a lock, and a
// search under it.
void BM_IsWindowOfAnotherProcess(benchmark::State& state) {
    Placement placement(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(IsWindow(g_peer));
}

void BM_FindWindowOfAnotherProcess(benchmark::State& state) {
    Placement placement(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindWindow(kPeerClass, nullptr));
}

// The floor: 48-byte frames bounced between two processes over a socket pair.
void BM_RawUnixSocketPingPong(benchmark::State& state) {
    Placement placement(state);
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::close(sv[0]);
        std::array<char, 48> buf;
        for (;;) {
            size_t got = 0;
            while (got < buf.size()) {
                ssize_t r = ::read(sv[1], buf.data() + got, buf.size() - got);
                if (r <= 0)
                    ::_exit(0);
                got += static_cast<size_t>(r);
            }
            if (::write(sv[1], buf.data(), buf.size()) != static_cast<ssize_t>(buf.size()))
                ::_exit(0);
        }
    }
    ::close(sv[1]);
    std::array<char, 48> buf{};
    for (auto _ : state) {
        if (::write(sv[0], buf.data(), buf.size()) != static_cast<ssize_t>(buf.size()))
            break;
        size_t got = 0;
        while (got < buf.size()) {
            ssize_t r = ::read(sv[0], buf.data() + got, buf.size() - got);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
    }
    ::close(sv[0]);
    ::waitpid(child, nullptr, 0);
}

#define PELX_BENCH(fn) \
    BENCHMARK(fn)->ArgName("pinned")->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true)
PELX_BENCH(BM_RawUnixSocketPingPong);
PELX_BENCH(BM_CrossProcessPostRoundTrip);
PELX_BENCH(BM_CrossProcessSendMessage);
PELX_BENCH(BM_InProcessPostAndDispatch);
PELX_BENCH(BM_IsWindowOfAnotherProcess);
PELX_BENCH(BM_FindWindowOfAnotherProcess);

// Prints as usual and keeps each benchmark's median for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.aggregate_name == "median")
                medians[r.run_name.args][r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::map<std::string, double>> medians;  // placement -> name -> ns
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer(argc, argv);

    // A session of its own: the benchmark never meets the user's programs.
    char tmpl[] = "/tmp/pelx-bench-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    const std::string session = std::string(tmpl) + "/session";
    ::setenv("PELX_SESSION_DIR", session.c_str(), 1);

    QCoreApplication app(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = selfProc;
    wc.lpszClassName = "PelxBench";
    RegisterClass(&wc);
    g_self = CreateWindow("PelxBench", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);

    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    char peerArg[] = "--peer";
    char* peerArgv[] = {const_cast<char*>(exe.c_str()), peerArg, nullptr};
    pid_t peer = -1;
    if (!g_self || posix_spawn(&peer, exe.c_str(), nullptr, nullptr, peerArgv, environ) != 0)
        return 1;
    g_peerPid = peer;
    pelx::win::pumpUntil([] { return (g_peer = FindWindow(kPeerClass, nullptr)) != 0; },
                         std::chrono::seconds(20));
    if (!g_peer) {
        std::fprintf(stderr, "the peer did not start\n");
        ::kill(peer, SIGKILL);
        return 1;
    }

    // Repetitions of all cases interleave, so that a change in the machine's
    // load during the run falls on ours and on the floor alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given |= std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    if (!given)
        args.push_back(interleave.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    PostMessage(g_peer, WM_CLOSE, 0, 0);
    ::waitpid(peer, nullptr, 0);
    DestroyWindow(g_self);
    pelx::win::resetSession();
    std::filesystem::remove_all(tmpl);

    for (const auto& [placement, medians] : reporter.medians) {
        const auto floor = medians.find("BM_RawUnixSocketPingPong");
        if (floor == medians.end() || floor->second <= 0)
            continue;
        std::printf("\nMedian real time (%s), and its ratio to the raw socket ping-pong:\n",
                    placement == "pinned:1" ? "both processes on one CPU" : "any CPU");
        for (const auto& [name, t] : medians)
            std::printf("  %-32s %10.0f ns  x%.2f\n", name.c_str(), t, t / floor->second);
    }
    benchmark::Shutdown();
    return 0;
}
