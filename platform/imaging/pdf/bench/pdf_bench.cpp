// PDF export of a 100-page fax document (A4, 300 dpi, G4 TIFF as the suite
// writes it) beside libtiff's tiff2pdf on the same file in the same run
// (started as a process, as a script would). The ratio is printed at the end.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileformat.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/imaging/pdfwriter.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;

// Times three ways of turning the same 100-page G4 TIFF into a PDF: the kit's file export, the
// kit's page-by-page writer with a plain stream, and the tiff2pdf program. The work directory and
// the TIFF are made on first use and then shared by the benchmarks. RatioReporter collects the
// times as the runs finish and prints the comparison at the end, after which main removes the
// directory.
extern char** environ;

namespace {

// Sets both the pages written by document and the pages read by ExportKitNoSync. The benchmark
// names and the table title spell out 100 themselves, so they have to change along with it.
constexpr int kPages = 100;

const fs::path& workDir() {
    static fs::path dir = [] {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/pelx-pdf-bench-XXXXXX";
        return fs::path(mkdtemp(tmpl));
    }();
    return dir;
}

// A typed page: lines of text over the whole page.
ImageRecord letterPage() {
    // A4 at 300 dpi: 210 mm / 25.4 * 300 is about 2480, and 297 mm gives about 3508.
    QImage canvas(2480, 3508, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before fromQImage reads the canvas.
        QPainter p(&canvas);
        QFont font("DejaVu Sans");
        font.setPixelSize(42);
        p.setFont(font);
        p.setPen(Qt::black);
        // Gives 49 lines, n = 0 to 48, with the last baseline at 300 + 48 * 62 = 3276.
        for (int y = 300, n = 0; y < 3300; y += 62, ++n)
            p.drawText(250, y,
                       QStringLiteral("%1 The quick brown fox jumps over the lazy dog; "
                                      "pack my box with five dozen liquor jugs.")
                           .arg(n));
    }
    ImageRecord page;
    fromQImage(canvas, page, 24);
    convertToBlackWhite(page, 128);
    page.xResolution = page.yResolution = 300;
    return page;
}

const fs::path& document() {
    static fs::path file = [] {
        fs::path f = workDir() / "fax.tif";
        ImageRecord page = letterPage();
        for (int n = 1; n <= kPages; ++n) {
            // Each page a little different: a page mark moves along.
            uint8_t* row = page.scanLine(3400);
            // Inverts eight pixels below the text. The page is reused, so the marks add up and
            // page n carries n of them. A row has 312 bytes and n * 3 reaches 300 at most, so no
            // mark falls on an earlier one and undoes it.
            row[(n * 3) % page.bytesPerLine] ^= 0xFF;
            SaveOptions options;
            options.format = kFormatTiffG4;
            // Pages must be saved in rising order: page 1 starts a new file and each later one is
            // added after those before it.
            options.page = n;
            if (saveFile(f, page, options) != kSuccess)
                std::abort();
        }
        return f;
    }();
    return file;
}

bool runProcess(const std::vector<std::string>& args) {
    // The pointers refer to the strings in args, which must stay alive and unchanged until the
    // process has been started.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // A program that is not found shows up either as an error here or as exit status 127 of the
    // child, depending on the system; both give false.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Waiting for the child makes the measured time cover its whole run.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The export as the viewer saves: every page, written atomically (with the
// flush to disk that the peer does not do).
void ExportKit(benchmark::State& state) {
    // Called ahead of the timed loop, so drawing and saving the 100 pages is not measured.
    const fs::path& in = document();
    const fs::path out = workDir() / "kit.pdf";
    for (auto _ : state)
        if (writePdfFromFile(in, out) != kSuccess)
            state.SkipWithError("export failed");
    state.counters["file_kB"] = double(fs::file_size(out)) / 1024;
}

// The same work without the flush to disk, so that the disk does not decide.
void ExportKitNoSync(benchmark::State& state) {
    const fs::path& in = document();
    const fs::path out = workDir() / "kit-nosync.pdf";
    for (auto _ : state) {
        PdfWriter writer;
        for (int n = 1; n <= kPages; ++n) {
            CodedImage coded;
            if (readCodedPage(in, n, coded) != kSuccess || writer.addCodedPage(coded) != kSuccess)
                state.SkipWithError("page not passed through");
        }
        const std::vector<uint8_t> bytes = writer.toBytes();
        // The stream is a temporary that closes at the end of the statement, so writing out its
        // buffer falls within the timed loop.
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

void ExportTiff2pdf(benchmark::State& state) {
    const fs::path& in = document();
    const fs::path out = workDir() / "tiff2pdf.pdf";
    for (auto _ : state)
        if (!runProcess({"tiff2pdf", "-o", out.string(), in.string()})) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("tiff2pdf not available");
            break;
        }
    // Without the tool there is no output file, and file_size would throw.
    if (fs::exists(out))
        state.counters["file_kB"] = double(fs::file_size(out)) / 1024;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // function_name is the registered name without the minimum-time suffix, so it matches the
        // lookups in Finalize. Failed runs are not stored, and a repeated name keeps its last
        // time.
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // No table is printed without a tiff2pdf time, as when the tool is missing or a filter
        // left it out.
        const auto peer = times_.find("Export100G4Pages/tiff2pdf");
        if (peer == times_.end())
            return;
        std::printf("\n%-34s %10s %12s %8s\n", "export of 100 G4 pages", "kit ms", "tiff2pdf ms",
                    "ratio");
        // A ratio above 1 means the kit is slower: 120 ms against 100 ms prints 1.20.
        for (const char* kit : {"Export100G4Pages/kit", "Export100G4Pages/kit_nosync"}) {
            const auto k = times_.find(kit);
            if (k == times_.end())
                continue;
            std::printf("%-34s %10.1f %12.1f %8.2f\n", kit, k->second, peer->second,
                        k->second / peer->second);
        }
        std::printf("(tiff2pdf's time includes starting the process; goal: ratio within 1.5)\n");
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QGuiApplication is created, which picks its platform then; offscreen lets
    // the text be drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::RegisterBenchmark("Export100G4Pages/kit", ExportKit)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("Export100G4Pages/kit_nosync", ExportKitNoSync)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("Export100G4Pages/tiff2pdf", ExportTiff2pdf)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // With an error code, a failed cleanup does not throw.
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    return 0;
}
