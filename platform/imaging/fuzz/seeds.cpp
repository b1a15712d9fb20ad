// Writes the seed corpus of the fuzz targets: small pictures in every
// format, depth and compression the readers handle.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "codecs.h"
#include "pelx/imaging.h"

using namespace pelx::imaging;
namespace fs = std::filesystem;

namespace {

// Draws small patterned pictures, encodes them with the kit's own savers and stores each result in
// a subfolder of the directory named on the command line. Most files go through seed, which turns
// a picture and its save options into bytes and hands them to write. The two-page files are put
// together in main from detail calls and passed straight to write. A picture that cannot be
// encoded is reported and left out, and the run still ends with 0.
ImageRecord picture(int bpp, int32_t w = 13, int32_t h = 7) {
    ImageRecord image;
    allocateImage(image, w, h, bpp);
    image.xResolution = 200;
    image.yResolution = 100;
    // Fills each row over bytesPerLine, so the padding gets the pattern too: 13 pixels at 24 bits
    // use 39 bytes of a 40-byte row. Values wrap at 256, so x = 7, y = 0 gives 259, stored as 3.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < image.bytesPerLine; ++x)
            image.scanLine(y)[x] = uint8_t(x * 37 + y * 11);
    return image;
}

void write(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int count = 0;

void seed(const fs::path& dir, const std::string& name, const ImageRecord& image,
          SaveOptions options) {
    std::vector<uint8_t> bytes;
    // Encoding comes before the file is opened, so a failed save leaves no empty seed behind and
    // does not raise count.
    if (saveToMemory(bytes, image, options) != kSuccess) {
        std::fprintf(stderr, "fuzz_seeds: cannot make %s\n", name.c_str());
        return;
    }
    write(dir / name, bytes);
    ++count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path root(argv[1]);
    // The folders must exist before the first write, because ofstream does not create them.
    for (const char* d : {"bmp", "pcx", "tiff", "qtformats"})
        fs::create_directories(root / d);

    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        const std::string n = std::to_string(bpp);
        seed(root / "bmp", "win" + n + ".bmp", picture(bpp), {.format = kFormatBmp});
        seed(root / "bmp", "top" + n + ".bmp", picture(bpp),
             {.format = kFormatBmp, .bmpTopDown = true});
        // The OS/2 12-byte header is used with 1, 4, 8 and 24 bits only.
        if (bpp != 16 && bpp != 32)
            seed(root / "bmp", "os2_" + n + ".bmp", picture(bpp), {.format = kFormatBmpOs2});
    }
    seed(root / "bmp", "rle8.bmp", picture(8), {.format = kFormatBmpRle8});

    for (int bpp : {1, 4, 8, 24}) {
        const std::string n = std::to_string(bpp);
        seed(root / "pcx", "page" + n + ".pcx", picture(bpp), {.format = kFormatPcx});
        seed(root / "pcx", "page" + n + ".dcx", picture(bpp), {.format = kFormatDcx});
    }
    {
        // The two pages differ in size and depth: 13 x 7 at 1 bit, then 5 x 5 at 24 bits.
        std::vector<uint8_t> a, b, dcx;
        saveToMemory(a, picture(1), {.format = kFormatPcx});
        saveToMemory(b, picture(24, 5, 5), {.format = kFormatPcx});
        detail::dcxBuild({a, b}, dcx);
        write(root / "pcx" / "two.dcx", dcx);
        ++count;
    }

    const struct {
        int32_t format;
        int bpp;
    } tiffs[] = {{kFormatTiff, 1},      {kFormatTiff, 4},         {kFormatTiff, 8},
                 {kFormatTiff, 24},     {kFormatTiffLzw, 8},      {kFormatTiffLzw, 24},
                 {kFormatTiffJpeg, 24}, {kFormatTiffPackBits, 8}, {kFormatTiffCcittRle, 1},
                 {kFormatTiffG3, 1},    {kFormatTiffG3_2d, 1},    {kFormatTiffG4, 1}};
    for (const auto& t : tiffs) {
        ImageRecord image = picture(t.bpp, 16, 16);
        if (t.format == kFormatTiffJpeg)
            convertTo24(image);
        // The name joins format number and depth, so G4 at 1 bit becomes t29_1.tif and no two rows
        // of the table share a name.
        seed(root / "tiff", "t" + std::to_string(t.format) + "_" + std::to_string(t.bpp) + ".tif",
             image, {.format = t.format});
    }
    {
        std::vector<uint8_t> one, two;
        saveToMemory(one, picture(8), {.format = kFormatTiffLzw});
        // Takes the finished LZW file from one and leaves its result in two, which is what gets
        // written.
        detail::tiffEncode(picture(1), kFormatTiffG4, 0, 2, one, two, {});
        write(root / "tiff" / "two.tif", two);
        ++count;
    }

    seed(root / "qtformats", "grey.jpg", picture(8, 16, 16), {.format = kFormatJpeg});
    seed(root / "qtformats", "colour.jpg", picture(24, 16, 16), {.format = kFormatJpegProgressive});
    seed(root / "qtformats", "mono.png", picture(1), {.format = kFormatPng});
    seed(root / "qtformats", "colour.png", picture(24), {.format = kFormatPng});
    seed(root / "qtformats", "palette.gif", picture(8), {.format = kFormatGif});
    std::printf("fuzz_seeds: %d files in %s\n", count, root.c_str());
    return 0;
}
