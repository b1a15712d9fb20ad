// Loading and saving a 300 dpi A4 page (2480 x 3508) in every format the kit
// writes; TIFF conversions beside libtiff's tiffcp doing the same; multi-page
// files (information, one page, adding a page) through pelimg beside tiffinfo,
// tiffcp and tiffcp -a; PNG and JPEG load and save through pelimg beside
// libvips' vips. Programs are started as a script would; a table of the
// ratios is printed at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "pelx/imaging.h"
#include "ratiotable.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;
using pelx::bench::runProcess;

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
    if (bpp == 8)
        convertToGrey8(page);
    if (bpp == 1)
        convertToBlackWhite(page, 128);
    return page;
}

const ImageRecord& page(int bpp) {
    static std::map<int, ImageRecord> pages;
    auto it = pages.find(bpp);
    if (it == pages.end())
        it = pages.emplace(bpp, makePage(bpp)).first;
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
    {"PCX_1bit", kFormatPcx, 1, nullptr},
    {"PCX_8bit", kFormatPcx, 8, nullptr},
    {"PCX_24bit", kFormatPcx, 24, nullptr},
    {"DCX_1bit", kFormatDcx, 1, nullptr},
    {"BMP_1bit", kFormatBmp, 1, nullptr},
    {"BMP_8bit", kFormatBmp, 8, nullptr},
    {"BMP_24bit", kFormatBmp, 24, nullptr},
    {"GIF_8bit", kFormatGif, 8, nullptr},
    {"JPEG_24bit", kFormatJpeg, 24, nullptr},
    {"PNG_24bit", kFormatPng, 24, nullptr},
    {"TIFF_none_24bit", kFormatTiff, 24, "none"},
    {"TIFF_LZW_24bit", kFormatTiffLzw, 24, "lzw:2"},
    {"TIFF_PackBits_8bit", kFormatTiffPackBits, 8, "packbits"},
    {"TIFF_JPEG_24bit", kFormatTiffJpeg, 24, "jpeg:75"},
    {"TIFF_G3_1bit", kFormatTiffG3, 1, "g3:1d"},
    {"TIFF_G3_2D_1bit", kFormatTiffG3_2d, 1, "g3:2d"},
    {"TIFF_G4_1bit", kFormatTiffG4, 1, "g4"},
};

fs::path fileFor(const FormatCase& c) {
    return workDir() / (std::string(c.name) + ".img");
}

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

void Load(benchmark::State& state, const FormatCase& c) {
    const fs::path& file = stored(c);
    for (auto _ : state) {
        ImageRecord image;
        if (loadFile(file, image) != kSuccess)
            state.SkipWithError("load failed");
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
        if (saveToMemory(bytes, image, {.format = c.format}) != kSuccess)
            state.SkipWithError("save failed");
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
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
        if (loadFile(in, image) != kSuccess ||
            saveToMemory(bytes, image, {.format = c.format}) != kSuccess)
            state.SkipWithError("convert failed");
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

// ...and tiffcp doing the same.
void ConvertTiffcp(benchmark::State& state, const FormatCase& c) {
    const fs::path& in = plainTiff(c.bpp);
    const fs::path out = workDir() / (std::string(c.name) + ".tiffcp.tif");
    for (auto _ : state) {
        // JPEG strips must be a multiple of 16 rows.
        std::vector<std::string> args = {"tiffcp", "-c", c.tiffcpCompression};
        if (c.format == kFormatTiffJpeg)
            args.insert(args.end(), {"-r", "16"});
        args.insert(args.end(), {in.string(), out.string()});
        if (!runProcess(args)) {
            state.SkipWithError("tiffcp not available");
            break;
        }
    }
}

// ---- multi-page files, through pelimg as a user or a script runs it

constexpr int32_t kFaxWidth = 1728, kFaxHeight = 2200;  // A4 at 204 x 196 dpi

// A fax page of "text": rows of small black boxes on white.
ImageRecord faxPage(int32_t n) {
    ImageRecord page;
    allocateImage(page, kFaxWidth, kFaxHeight, 1);
    page.xResolution = 204, page.yResolution = 196;
    fillImage(page, 0xFFFFFF);
    for (int32_t y = 100; y < kFaxHeight - 100; ++y) {
        if ((y % 40) >= 22)
            continue;
        uint8_t* row = page.scanLine(y);
        for (int32_t x = 100; x < kFaxWidth - 100; ++x)
            if ((x % 24) < 16 && ((x / 24 + y / 40 + n) % 7) != 0)
                row[x / 8] &= uint8_t(~(0x80 >> (x & 7)));
    }
    return page;
}

// A G4 file of `pages` fax pages, written once.
const fs::path& faxFile(int32_t pages) {
    static std::map<int32_t, fs::path> files;
    auto it = files.find(pages);
    if (it == files.end()) {
        fs::path f = workDir() / ("fax" + std::to_string(pages) + ".tif");
        ImageFileWriter writer(f);
        writer.begin({.format = kFormatTiffG4});
        const ImageRecord a = faxPage(0), b = faxPage(1);
        for (int32_t p = 0; p < pages; ++p)
            writer.add(p % 2 ? b : a);
        writer.commit();
        it = files.emplace(pages, f).first;
    }
    return it->second;
}

std::string pelimg() {
    return (pelx::bench::programDir() / "pelimg").string();
}

void Program(benchmark::State& state, std::function<std::vector<std::string>()> command) {
    const std::vector<std::string> args = command();
    for (auto _ : state) {
        if (!runProcess(args)) {
            state.SkipWithError((args[0] + " failed or is not installed").c_str());
            break;
        }
    }
}

// Each side appends to its own copy, which grows by a page an iteration.
fs::path appendTarget(int32_t pages, const std::string& side) {
    fs::path f = workDir() / ("append" + std::to_string(pages) + side + ".tif");
    fs::copy_file(faxFile(pages), f, fs::copy_options::overwrite_existing);
    return f;
}

const fs::path& onePage() {
    static fs::path f = [] {
        fs::path p = workDir() / "onepage.tif";
        saveFile(p, faxPage(2), {.format = kFormatTiffG4});
        return p;
    }();
    return f;
}

// The colour A4 page as PNG and JPEG (the inputs of both sides).
const fs::path& colourFile(int32_t format) {
    static std::map<int32_t, fs::path> files;
    auto it = files.find(format);
    if (it == files.end()) {
        fs::path f = workDir() / (format == kFormatPng ? "a4.png" : "a4.jpg");
        saveFile(f, page(24), {.format = format});
        it = files.emplace(format, f).first;
    }
    return it->second;
}

using Rows = std::vector<pelx::bench::RatioRow>;

void registerPair(Rows& rows, const std::string& label, const std::string& referenceName,
                  std::function<std::vector<std::string>()> ours,
                  std::function<std::vector<std::string>()> theirs) {
    const std::string a = label + "/pelimg", b = label + "/" + referenceName;
    benchmark::RegisterBenchmark(a.c_str(), Program, ours)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3);
    benchmark::RegisterBenchmark(b.c_str(), Program, theirs)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3);
    rows.push_back({label, a, b, referenceName});
}

void registerMultiPage(Rows& rows) {
    for (int32_t pages : {250, 1000, 2000}) {
        const std::string n = std::to_string(pages);
        registerPair(
            rows, "Info/" + n + "pages", "tiffinfo",
            [=] {
                return std::vector<std::string>{pelimg(), "info", faxFile(pages).string()};
            },
            [=] {
                return std::vector<std::string>{"tiffinfo", faxFile(pages).string()};
            });
    }
    const std::string out = (workDir() / "page.tif").string();
    registerPair(
        rows, "Page/onepage", "tiffcp",
        [=] {
            return std::vector<std::string>{pelimg(), "convert",  onePage().string(),
                                            out,      "--format", "29"};
        },
        [=] {
            return std::vector<std::string>{"tiffcp", onePage().string() + ",0", out};
        });
    for (int32_t p : {1, 500, 1000}) {
        registerPair(
            rows, "Page/1000pages:" + std::to_string(p), "tiffcp",
            [=] {
                return std::vector<std::string>{pelimg(), "convert",        faxFile(1000).string(),
                                                out,      "--format",       "29",
                                                "--page", std::to_string(p)};
            },
            [=] {
                return std::vector<std::string>{
                    "tiffcp", faxFile(1000).string() + "," + std::to_string(p - 1), out};
            });
    }
    for (int32_t pages : {10, 1000}) {
        const std::string n = std::to_string(pages);
        registerPair(
            rows, "Append/" + n + "pages", "tiffcp -a",
            [=] {
                return std::vector<std::string>{
                    pelimg(),   "convert", onePage().string(), appendTarget(pages, "kit").string(),
                    "--format", "29",      "--append"};
            },
            [=] {
                return std::vector<std::string>{"tiffcp", "-a", onePage().string(),
                                                appendTarget(pages, "tiffcp").string()};
            });
    }
}

// PNG and JPEG of the A4 colour page: load and save, both sides as programs
// with the same settings: zlib level 6 with every PNG filter tried per row (as
// the kit writes; vips' default, no filter, makes this page's file 11 times
// larger), JPEG quality 75.
void registerVips(Rows& rows) {
    const std::string png = (workDir() / "out.png").string(),
                      jpg = (workDir() / "out.jpg").string();
    registerPair(
        rows, "LoadSave/PNG_24bit", "vips",
        [=] {
            return std::vector<std::string>{pelimg(), "convert",  colourFile(kFormatPng).string(),
                                            png,      "--format", "55"};
        },
        [=] {
            return std::vector<std::string>{"vips", "copy", colourFile(kFormatPng).string(),
                                            png + "[compression=6,filter=all]"};
        });
    registerPair(
        rows, "LoadSave/JPEG_24bit", "vips",
        [=] {
            return std::vector<std::string>{
                pelimg(),    "convert", colourFile(kFormatJpeg).string(), jpg, "--format", "10",
                "--quality", "0"};
        },
        [=] {
            return std::vector<std::string>{"vips", "copy", colourFile(kFormatJpeg).string(),
                                            jpg + "[Q=75]"};
        });
}

}  // namespace

int main(int argc, char** argv) {
    Rows rows;
    for (const auto& c : kCases) {
        benchmark::RegisterBenchmark((std::string("Load/") + c.name).c_str(), Load, c)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
        benchmark::RegisterBenchmark((std::string("Save/") + c.name).c_str(), Save, c)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
    }
    for (const auto& c : kCases) {
        if (!c.tiffcpCompression)
            continue;
        const std::string kit = std::string("Convert/") + c.name + "/kit";
        const std::string peer = std::string("Convert/") + c.name + "/tiffcp";
        benchmark::RegisterBenchmark(kit.c_str(), ConvertKit, c)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
        benchmark::RegisterBenchmark(peer.c_str(), ConvertTiffcp, c)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
        rows.push_back({std::string("Convert/") + c.name, kit, peer, "tiffcp"});
    }
    registerMultiPage(rows);
    registerVips(rows);
    benchmark::Initialize(&argc, argv);
    pelx::bench::RatioReporter reporter(rows);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    return 0;
}
