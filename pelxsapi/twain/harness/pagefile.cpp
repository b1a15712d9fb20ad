// Writing a transferred page as BMP or TIFF.

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "twainapp.h"

namespace pelx::twainapp {
namespace {

int bitsOf(const Page& p) {
    return p.info.BitsPerPixel;
}

// Memory strips come as RGB with zero the darkest; a native DIB keeps the
// file's BGR and palette.
std::vector<unsigned char> paletteOf(const Page& p) {
    if (p.native && !p.palette.empty())
        return p.palette;
    std::vector<unsigned char> pal;
    const int n = bitsOf(p) == 1 ? 2 : bitsOf(p) == 8 ? 256 : 0;
    for (int i = 0; i < n; ++i) {
        const auto v = static_cast<unsigned char>(n == 2 ? i * 255 : i);
        pal.insert(pal.end(), {v, v, v, 0});
    }
    return pal;
}

std::vector<unsigned char> rowAs(const Page& p, std::uint32_t y, bool wantRgb) {
    const auto* start = p.rows.data() + std::size_t(y) * p.bytesPerRow;
    std::vector<unsigned char> row(start, start + p.bytesPerRow);
    const bool isRgb = !p.native;
    if (bitsOf(p) == 24 && isRgb != wantRgb)
        for (std::size_t x = 0; x + 2 < row.size(); x += 3)
            std::swap(row[x], row[x + 2]);
    return row;
}

bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

}  // namespace

bool writeBmp(const Page& p, const std::string& path, std::string* error) {
    const auto width = static_cast<std::uint32_t>(p.info.ImageWidth);
    const auto height = static_cast<std::uint32_t>(p.info.ImageLength);
    const int bits = bitsOf(p);
    const std::uint32_t stride = ((bits * width + 31) / 32) * 4;
    if (p.bytesPerRow < (bits * width + 7) / 8 ||
        p.rows.size() < std::size_t(height) * p.bytesPerRow)
        return fail(error, "the page holds fewer rows than its size says");
    const std::vector<unsigned char> pal = paletteOf(p);
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(pal.size());
    const std::uint32_t fileSize = offset + stride * height;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f)
        return fail(error, "cannot write " + path);
    unsigned char h[54] = {'B', 'M'};
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(h + at, &v, 4); };
    auto put16 = [&](int at, std::uint16_t v) { std::memcpy(h + at, &v, 2); };
    put32(2, fileSize);
    put32(10, offset);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    put16(26, 1);
    put16(28, static_cast<std::uint16_t>(bits));
    put32(34, stride * height);
    const double dpi = p.info.XResolution.Whole + p.info.XResolution.Frac / 65536.0;
    const auto ppm = static_cast<std::uint32_t>(dpi / 0.0254 + 0.5);
    put32(38, ppm);
    put32(42, ppm);
    put32(46, static_cast<std::uint32_t>(pal.size() / 4));
    bool ok = std::fwrite(h, 1, sizeof h, f.get()) == sizeof h;
    ok = ok && (pal.empty() || std::fwrite(pal.data(), 1, pal.size(), f.get()) == pal.size());
    std::vector<unsigned char> padded(stride);
    for (std::uint32_t i = 0; ok && i < height; ++i) {
        const auto row = rowAs(p, height - 1 - i, false);
        std::fill(padded.begin(), padded.end(), 0);
        std::memcpy(padded.data(), row.data(), std::min<std::size_t>(stride, row.size()));
        ok = std::fwrite(padded.data(), 1, stride, f.get()) == stride;
    }
    return ok ? true : fail(error, "cannot write " + path);
}

bool writeTiff(const Page& p, const std::string& path, std::string* error) {
    const auto width = static_cast<std::uint32_t>(p.info.ImageWidth);
    const auto height = static_cast<std::uint32_t>(p.info.ImageLength);
    const int bits = bitsOf(p);
    if (p.rows.size() < std::size_t(height) * p.bytesPerRow)
        return fail(error, "the page holds fewer rows than its size says");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return fail(error, "cannot write " + path);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bits == 24 ? 3 : 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits == 1 ? 1 : 8);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::vector<unsigned char> pal = paletteOf(p);
    const bool zeroIsDark = pal.size() < 4 || pal[0] + pal[1] + pal[2] < 3 * 128;
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 bits == 24   ? PHOTOMETRIC_RGB
                 : zeroIsDark ? PHOTOMETRIC_MINISBLACK
                              : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const float dpi =
        static_cast<float>(p.info.XResolution.Whole + p.info.XResolution.Frac / 65536.0);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    bool ok = true;
    for (std::uint32_t y = 0; ok && y < height; ++y) {
        auto row = rowAs(p, y, true);
        ok = TIFFWriteScanline(t, row.data(), y, 0) >= 0;
    }
    TIFFClose(t);
    return ok ? true : fail(error, "cannot write " + path);
}

}  // namespace pelx::twainapp
