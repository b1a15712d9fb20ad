// What a page costs the simulated device (rendering a sheet into rows), what
// a scanner line costs to convert, and what a device-object read costs with
// the state cache against parsing the state file each time.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <filesystem>

#include "devicestate.h"
#include "pelx/vdi/devicecontrol.h"
#include "saneconfig.h"
#include "sheetrender.h"

namespace {

using namespace pelx::vdi;

// The argument is the colour depth. The page is built anew in each iteration, so allocating its
// rows is part of the measured time.
void renderLetter(benchmark::State& state) {
    ScanSettings s;
    s.bitsPerPixel = static_cast<int>(state.range(0));
    s.resolution = 300;
    const std::string file = (samplesDir() / "letter.png").string();
    for (auto _ : state) {
        RenderedPage page;
        if (renderSheet(file, 1, s, &page) < 0)
            state.SkipWithError("no sample page");
        benchmark::DoNotOptimize(page.rows.data());
    }
    state.SetLabel(std::to_string(s.bitsPerPixel) + " bit, A4 at 300 dpi");
}
BENCHMARK(renderLetter)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void convertLine(benchmark::State& state) {
    const bool rgb = state.range(0) == 24;
    // A colour line holds three bytes a pixel, 2592 * 3 = 7776, and a grey one 2592. Both have 8
    // bits a sample.
    const FrameParameters f{rgb, 8, rgb ? 2592 * 3 : 2592, 2592, 3300};
    ScanSettings s;
    s.bitsPerPixel = static_cast<int>(state.range(0));
    std::vector<uint8_t> line(static_cast<size_t>(f.bytesPerLine), 128);
    const LineConverter convert(f, s, 1);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        // clear keeps the capacity, so after the first iterations the time is that of converting,
        // not of allocating.
        out.clear();
        convert.convert(line.data(), &out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts pixels, so the reported rate is pixels per second and compares across both depths.
    state.SetItemsProcessed(state.iterations() * f.pixelsPerLine);
}
BENCHMARK(convertLine)->Arg(8)->Arg(24);

// Points the state store at a private folder for the benchmarks that use it. It has to be
// constructed before their StateStore.
struct StateFile {
    StateFile() {
        // The process number keeps benchmark runs at the same time apart.
        dir = std::filesystem::temp_directory_path() /
              ("pelvdi03-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("PELX_ROOT", dir.c_str(), 1);
        ::setenv("PELX_SESSION_DIR", (dir / "session").c_str(), 1);
        // Runs after the environment is set, so that it works on the private folder.
        StateStore(1).update([](DeviceState&) { return true; });
    }
    ~StateFile() {
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

void readStateCached(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count. writeObject has its own instance on the same folder; both last until the
    // process exits, so neither removes the folder while the other is in use.
    static StateFile file;
    const StateStore store(1);
    for (auto _ : state) {
        DeviceState s;
        benchmark::DoNotOptimize(store.read(&s));
    }
}
BENCHMARK(readStateCached);

// The text is encoded once before the loop, so only decoding is timed and no file access.
void readStateParsed(benchmark::State& state) {
    const std::string text = encodeState(freshState());
    for (auto _ : state) {
        DeviceState s;
        benchmark::DoNotOptimize(decodeState(text, &s));
    }
}
BENCHMARK(readStateParsed);

void writeObject(benchmark::State& state) {
    static StateFile file;
    const StateStore store(1);
    LONG v = 0;
    for (auto _ : state)
        store.update([&](DeviceState& s) {
            // The value runs 1, 2 .. 99, 0, 1, so each write differs from the one before.
            s.objects[39] = numberBytes(++v % 100, 4);
            return true;
        });
}
BENCHMARK(writeObject)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform is read when the application object is made, so the variable is set first; the
    // 0 leaves a value from the caller in place.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
