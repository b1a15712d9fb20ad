// The framework's command costs on every idle pass and every command:
//  - an update-UI pass over 500 commands through the whole route of the
//    sample application (active view, document, child frame, main frame,
//    application), half of them with handlers;
//  - routing one command through the five targets to the application.
// The floor they are compared with is a flat hash table of handlers called
// directly (what a program without routing would pay). Run with no
// arguments; the ratio to the floor is printed at the end.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>

#include "pelx/afx/ids.h"
#include "pelx/win/pump.h"
#include "sketch.h"

namespace {

constexpr UINT kAppOnly = 40000;  // handled by the application alone
constexpr int kCommands = 500;

long g_hits = 0;

class BenchApp : public sketch::CSketchApp {
    PELX_DECLARE_MESSAGE_MAP()
public:
    using CSketchApp::CSketchApp;
    void OnAppOnly() { ++g_hits; }
    void OnAppRange(UINT) { ++g_hits; }
};

const CMessageMap* BenchApp::ThisMap() {
    // 250 commands with handlers (the other 250 of the pass have none).
    static const CMessageMap map = MessageMapOf<BenchApp>(CWinApp::ThisMap())
                                       .Command(kAppOnly, &BenchApp::OnAppOnly)
                                       .CommandRange(41000, 41249, &BenchApp::OnAppRange);
    return &map;
}

BenchApp* g_app = nullptr;

std::vector<UINT> passIds() {
    std::vector<UINT> ids;
    for (int i = 0; i < 250; ++i)
        ids.push_back(41000 + static_cast<UINT>(i));
    for (int i = 0; i < 250; ++i)
        ids.push_back(42000 + static_cast<UINT>(i));
    return ids;
}

void BM_UpdateUiPass500(benchmark::State& state) {
    const auto ids = passIds();
    for (auto _ : state) {
        int enabled = 0;
        for (UINT id : ids) {
            CCmdUI ui(id);
            ui.DoUpdate(g_app->mainFrame);
            enabled += ui.m_bEnabled;
        }
        benchmark::DoNotOptimize(enabled);
    }
}
BENCHMARK(BM_UpdateUiPass500);

void BM_RouteThroughFiveTargets(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_app->mainFrame->OnCmdMsg(kAppOnly, nullptr));
}
BENCHMARK(BM_RouteThroughFiveTargets);

// The floor: one hash lookup and a call per command.
std::unordered_map<UINT, std::function<void()>>& flat() {
    static std::unordered_map<UINT, std::function<void()>> m = [] {
        std::unordered_map<UINT, std::function<void()>> t;
        for (UINT id : passIds())
            if (id < 42000)
                t[id] = [] { ++g_hits; };
        t[kAppOnly] = [] { ++g_hits; };
        return t;
    }();
    return m;
}

void BM_FlatTablePass500(benchmark::State& state) {
    const auto ids = passIds();
    auto& t = flat();
    for (auto _ : state) {
        int found = 0;
        for (UINT id : ids)
            found += t.count(id) != 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FlatTablePass500);

void BM_FlatTableCall(benchmark::State& state) {
    auto& t = flat();
    for (auto _ : state) {
        auto it = t.find(kAppOnly);
        if (it != t.end())
            it->second();
        benchmark::DoNotOptimize(g_hits);
    }
}
BENCHMARK(BM_FlatTableCall);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // ns
};

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char tmpl[] = "/tmp/pelx-afxbench-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    ::setenv("PELX_SESSION_DIR", (std::string(tmpl) + "/session").c_str(), 1);
    ::setenv("PELX_ROOT", (std::string(tmpl) + "/root").c_str(), 1);
    int result = 0;
    {
        QApplication qt(argc, argv);
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        BenchApp app((dir / "sketchpad.ENU").string(), std::string(tmpl) + "/s.ini");
        if (!app.InitInstance() || !app.OpenDocumentFile(nullptr)) {
            std::fprintf(stderr, "the sample application did not start\n");
            result = 1;
        } else {
            g_app = &app;
            benchmark::Initialize(&argc, argv);
            Reporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            auto ratio = [&](const char* a, const char* b) {
                const double x = reporter.times[a], y = reporter.times[b];
                std::printf("  %-28s %10.0f ns   %-22s %8.0f ns   x%.1f\n", a, x, b, y,
                            y > 0 ? x / y : 0.0);
            };
            std::printf("\nFramework against the flat table (same run):\n");
            ratio("BM_UpdateUiPass500", "BM_FlatTablePass500");
            ratio("BM_RouteThroughFiveTargets", "BM_FlatTableCall");
            benchmark::Shutdown();
            g_app = nullptr;
        }
        app.CloseAllDocuments();
    }
    pelx::win::resetSession();
    std::filesystem::remove_all(tmpl);
    return result;
}
