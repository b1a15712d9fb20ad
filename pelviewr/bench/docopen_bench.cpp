// Opening a document: a 1000-page G4 TIFF beside a one-page file of the same
// page. Opening reads page 1 only, so the times should match (goal: within
// 1.2x) and the memory held should be one decoded page plus the page table.
// Prints the medians, the ratio and the memory held by each open document.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "pelx/imaging/fileio.h"
#include "pelx/imaging/imagefile.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "viewrdoc.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;

namespace {

fs::path g_dir, g_one, g_many;
constexpr int kPages = 1000;
// Index 0 is the one-page file and index 1 the thousand-page file, the same numbers as the
// benchmark argument.
std::vector<double> g_times[2];
size_t g_held[2];

// A letter-like A4 page at 300 dpi, 1 bit.
ImageRecord letterPage() {
    QImage canvas(2480, 3508, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    QFont f("DejaVu Sans");
    f.setPixelSize(42);
    p.setFont(f);
    // Baselines run from 300 to 3240 in steps of 60, which makes 50 lines of text.
    for (int y = 300; y < 3300; y += 60)
        p.drawText(200, y, "The quick brown fox jumps over the lazy dog, page after page of it.");
    p.end();
    ImageRecord page;
    fromQImage(canvas, page, 1);
    page.xResolution = page.yResolution = 300;
    return page;
}

void makeFiles() {
    g_dir = fs::temp_directory_path() / ("pelx-docopen-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    g_one = g_dir / "one.tif";
    g_many = g_dir / "many.tif";
    // Both files are made from this one record, so they differ in the number of pages and not in
    // the cost of decoding a page.
    const ImageRecord page = letterPage();
    SaveOptions o;
    o.format = kFormatTiffG4;
    saveFile(g_one, page, o);
    ImageFileWriter writer(g_many);
    writer.begin(o);
    for (int i = 0; i < kPages; ++i)
        writer.add(page);
    writer.commit();
}

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    // Large blocks, such as a page's pixels, can be mapped outside the heap and are counted in
    // hblkhd only, so both figures are added.
    return m.uordblks + m.hblkhd;
}

// Each pass opens a new document and drops it at the end of the pass. The test's own clock stops
// before that, so g_times leaves out the closing, which the library's figure includes.
void BM_Open(benchmark::State& state) {
    const int which = int(state.range(0));
    const fs::path& file = which ? g_many : g_one;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const size_t before = heapInUse();
        auto doc = std::make_unique<CViewrDoc>();
        // CurrentImage is asked for inside the timed part, so decoding it sets off is counted too.
        // A document without a first page counts as a failure.
        if (!doc->OnOpenDocument(file.c_str()) || !doc->CurrentImage()) {
            state.SkipWithError("open failed");
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        // The document is still open here, so the difference is what it holds. Later passes
        // overwrite the value, while the times are collected.
        g_held[which] = heapInUse() - before;
        g_times[which].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        benchmark::DoNotOptimize(doc->CurrentImage()->pixels.data());
        state.counters["pages"] = doc->GetPageCount();
        state.counters["held_KiB"] = double(g_held[which]) / 1024;
    }
}
BENCHMARK(BM_Open)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"thousand"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// The kit alone: the file opened and page 1 decoded, without a document.
void BM_KitOpen(benchmark::State& state) {
    const fs::path& file = state.range(0) ? g_many : g_one;
    for (auto _ : state) {
        ImageFile f;
        ImageRecord page;
        if (f.open(file) != kSuccess || f.load(page) != kSuccess) {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(page.pixels.data());
    }
}
BENCHMARK(BM_KitOpen)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"thousand"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// Takes a copy, so sorting leaves the caller's list alone. Of 15 times it picks v[7], and an empty
// list, as when a filter skips BM_Open, gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    makeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double one = median(g_times[0]), many = median(g_times[1]);
    // Rows of one-bit pixels are rounded up to 32 bits: (2480 + 31) / 32 is 78 words or 312 bytes,
    // and 3508 rows make 1094496 bytes, about 1069 KiB.
    const size_t page = size_t(2480 + 31) / 32 * 4 * 3508;
    std::printf("open to page 1: one page %.2f ms, %d pages %.2f ms, ratio %.2f (goal 1.2)\n", one,
                kPages, many, one > 0 ? many / one : 0);
    // Both documents hold one decoded page, which cancels out in the subtraction. What is left is
    // put down to the longer page table.
    std::printf(
        "held after opening: one page %.0f KiB, %d pages %.0f KiB (decoded page %.0f KiB, "
        "page table %.0f KiB)\n",
        double(g_held[0]) / 1024, kPages, double(g_held[1]) / 1024, double(page) / 1024,
        (double(g_held[1]) - double(g_held[0])) / 1024);
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
