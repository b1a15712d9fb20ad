// Loading and saving a 300 dpi A4 page (2480 x 3508) in every format the kit
// writes. TIFF conversions run beside the same conversion by libtiff's own
// tiffcp (started as a process, as a script would), and a table of the
// ratios is printed at the end.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pelx/imaging.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;

extern char** environ;

namespace {

constexpr int32_t kWidth = 2480, kHeight = 3508;

// A page with what scanned office pages hold: a tinted background, a photo-like
// gradient block and lines of "text" (small dark boxes).
ImageRecord makePage(int bpp) {
    ImageRecord page;
    allocateImage(page, kWidth, kHeight, 24);
    page.xResolution = page.yResolution = 300;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = page.scanLine(y);
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t r = 250, g = 248, b = 240;
            if (y > 300 && y < 1300 && x > 200 && x < 2280) {
                r = uint8_t(x / 10), g = uint8_t(y / 6), b = uint8_t((x + y) / 16);
            } else if (y > 1500 && (y % 60) < 30 && (x % 40) < 28 && x > 200 && x < 2280 &&
                       ((x / 40 + y / 60) % 9) != 0) {
                r = g = b = 20;
            }
            row[x * 3] = b, row[x * 3 + 1] = g, row[x * 3 + 2] = r;
        }
    }
    if (bpp == 8) convertToGrey8(page);
    if (bpp == 1) convertToBlackWhite(page, 128);
    return page;
}

const ImageRecord& page(int bpp) {
    static std::map<int, ImageRecord> pages;
    auto it = pages.find(bpp);
    if (it == pages.end()) it = pages.emplace(bpp, makePage(bpp)).first;
    return it->second;
}

const fs::path& workDir() {
    static fs::path dir = [] {
        char tmpl[] = "/tmp/pelx-imaging-bench-XXXXXX";
        return fs::path(mkdtemp(tmpl));
    }();
    return dir;
}

struct FormatCase {
    const char* name;
    int32_t format;
    int bpp;
    const char* tiffcpCompression;  // nullptr: no peer
};

const FormatCase kCases[] = {
    {"PCX_1bit", kFormatPcx, 1, nullptr},        {"PCX_8bit", kFormatPcx, 8, nullptr},
    {"PCX_24bit", kFormatPcx, 24, nullptr},      {"DCX_1bit", kFormatDcx, 1, nullptr},
    {"BMP_1bit", kFormatBmp, 1, nullptr},        {"BMP_8bit", kFormatBmp, 8, nullptr},
    {"BMP_24bit", kFormatBmp, 24, nullptr},      {"GIF_8bit", kFormatGif, 8, nullptr},
    {"JPEG_24bit", kFormatJpeg, 24, nullptr},    {"PNG_24bit", kFormatPng, 24, nullptr},
    {"TIFF_none_24bit", kFormatTiff, 24, "none"}, {"TIFF_LZW_24bit", kFormatTiffLzw, 24, "lzw:2"},
    {"TIFF_PackBits_8bit", kFormatTiffPackBits, 8, "packbits"},
    {"TIFF_JPEG_24bit", kFormatTiffJpeg, 24, "jpeg:75"},
    {"TIFF_G3_1bit", kFormatTiffG3, 1, "g3:1d"},  {"TIFF_G3_2D_1bit", kFormatTiffG3_2d, 1, "g3:2d"},
    {"TIFF_G4_1bit", kFormatTiffG4, 1, "g4"},
};

fs::path fileFor(const FormatCase& c) { return workDir() / (std::string(c.name) + ".img"); }

// The page in this format on disk, for the load benchmarks and as tiffcp's input.
const fs::path& stored(const FormatCase& c) {
    static std::map<std::string, fs::path> files;
    auto it = files.find(c.name);
    if (it == files.end()) {
        fs::path f = fileFor(c);
        saveFile(f, page(c.bpp), {.format = c.format});
        it = files.emplace(c.name, f).first;
    }
    return it->second;
}

// An uncompressed TIFF of the page: the input of both sides of a conversion.
const fs::path& plainTiff(int bpp) {
    static std::map<int, fs::path> files;
    auto it = files.find(bpp);
    if (it == files.end()) {
        fs::path f = workDir() / ("plain" + std::to_string(bpp) + ".tif");
        saveFile(f, page(bpp), {.format = kFormatTiff});
        it = files.emplace(bpp, f).first;
    }
    return it->second;
}

bool runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Load(benchmark::State& state, const FormatCase& c) {
    const fs::path& file = stored(c);
    for (auto _ : state) {
        ImageRecord image;
        if (loadFile(file, image) != kSuccess) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["file_kB"] = double(fs::file_size(file)) / 1024;
}

// Encoding and writing the file (the kit's atomic save, without its fsync
// so that the disk does not decide the figure).
void Save(benchmark::State& state, const FormatCase& c) {
    const ImageRecord& image = page(c.bpp);
    const fs::path out = workDir() / (std::string(c.name) + ".out");
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        if (saveToMemory(bytes, image, {.format = c.format}) != kSuccess) state.SkipWithError("save failed");
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   std::streamsize(bytes.size()));
        state.counters["file_kB"] = double(bytes.size()) / 1024;
    }
}

// Uncompressed TIFF in, compressed TIFF out: the kit...
void ConvertKit(benchmark::State& state, const FormatCase& c) {
    const fs::path& in = plainTiff(c.bpp);
    const fs::path out = workDir() / (std::string(c.name) + ".kit.tif");
    for (auto _ : state) {
        ImageRecord image;
        std::vector<uint8_t> bytes;
        if (loadFile(in, image) != kSuccess || saveToMemory(bytes, image, {.format = c.format}) != kSuccess)
            state.SkipWithError("convert failed");
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   std::streamsize(bytes.size()));
    }
}

// ...and tiffcp doing the same.
void ConvertTiffcp(benchmark::State& state, const FormatCase& c) {
    const fs::path& in = plainTiff(c.bpp);
    const fs::path out = workDir() / (std::string(c.name) + ".tiffcp.tif");
    for (auto _ : state) {
        // JPEG strips must be a multiple of 16 rows.
        std::vector<std::string> args = {"tiffcp", "-c", c.tiffcpCompression};
        if (c.format == kFormatTiffJpeg) args.insert(args.end(), {"-r", "16"});
        args.insert(args.end(), {in.string(), out.string()});
        if (!runProcess(args)) {
            state.SkipWithError("tiffcp not available");
            break;
        }
    }
}

// Console output as usual, then kit time over tiffcp time per conversion.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %12s %12s %8s\n", "conversion", "kit ms", "tiffcp ms", "ratio");
        for (const auto& c : kCases) {
            if (!c.tiffcpCompression) continue;
            auto kit = times_.find(std::string("Convert/") + c.name + "/kit");
            auto peer = times_.find(std::string("Convert/") + c.name + "/tiffcp");
            if (kit == times_.end() || peer == times_.end()) continue;
            std::printf("%-22s %12.1f %12.1f %8.2f\n", c.name, kit->second, peer->second,
                        kit->second / peer->second);
        }
        std::printf("(tiffcp times include starting the process)\n");
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const auto& c : kCases) {
        benchmark::RegisterBenchmark((std::string("Load/") + c.name).c_str(), Load, c)
            ->Unit(benchmark::kMillisecond)->MinTime(0.3);
        benchmark::RegisterBenchmark((std::string("Save/") + c.name).c_str(), Save, c)
            ->Unit(benchmark::kMillisecond)->MinTime(0.3);
    }
    for (const auto& c : kCases) {
        if (!c.tiffcpCompression) continue;
        benchmark::RegisterBenchmark((std::string("Convert/") + c.name + "/kit").c_str(), ConvertKit, c)
            ->Unit(benchmark::kMillisecond)->MinTime(0.3);
        benchmark::RegisterBenchmark((std::string("Convert/") + c.name + "/tiffcp").c_str(), ConvertTiffcp, c)
            ->Unit(benchmark::kMillisecond)->MinTime(0.3);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    return 0;
}
