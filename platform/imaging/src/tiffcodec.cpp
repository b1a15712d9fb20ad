// TIFF pages through libtiff. Simple layouts (1, 2, 4, 8, 16-bit grey or
// palette; 8 or 16-bit RGB in strips) are read row by row keeping their
// depth; everything else libtiff can decode goes through its RGBA reader.

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "codecs.h"
#include "pelx/imaging/kitresult.h"
#include "pixelops.h"
#include "tiffstream.h"

namespace pelx::imaging::detail {
namespace {

enum class Layout { Direct, Rgba };

struct TiffPage {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    bool tiled = false;
    int32_t xDpi = 0, yDpi = 0;
    Layout layout = Layout::Direct;
    int outBpp = 0;
};

int32_t toDpi(float value, uint16_t unit) {
    if (!(value > 0) || value > 1e6f) return 0;
    double dpi = unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
    return int32_t(dpi + 0.5);
}

int readPage(TIFF* tif, TiffPage& p, uint64_t fileSize) {
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height))
        return kErrFileCorrupt;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric))
        p.photometric = p.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    p.tiled = TIFFIsTiled(tif) != 0;
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr)) p.xDpi = toDpi(xr, unit);
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr)) p.yDpi = toDpi(yr, unit);
    if (unit == RESUNIT_NONE) p.xDpi = p.yDpi = 0;

    if (p.width < 1 || p.height < 1) return kErrInvalidImageSize;
    if (p.width > uint32_t(kMaxImageDimension) || p.height > uint32_t(kMaxImageDimension))
        return kErrImageTooLarge;
    if (!TIFFIsCODECConfigured(p.compression)) return kErrUnsupportedCompression;

    const bool grey = p.photometric == PHOTOMETRIC_MINISWHITE || p.photometric == PHOTOMETRIC_MINISBLACK;
    const bool palette = p.photometric == PHOTOMETRIC_PALETTE;
    const bool strips = !p.tiled && (p.planar == PLANARCONFIG_CONTIG || p.spp == 1);
    p.layout = Layout::Rgba;
    if (strips && p.spp == 1 && (grey || palette)) {
        if (p.bps == 1) p.outBpp = 1;
        else if (p.bps == 2 || p.bps == 4) p.outBpp = 4;
        else if (p.bps == 8) p.outBpp = 8;
        else if (p.bps == 16 && grey) p.outBpp = 8;
        if (p.outBpp) p.layout = Layout::Direct;
    } else if (strips && p.spp >= 3 && (p.bps == 8 || p.bps == 16) &&
               (p.photometric == PHOTOMETRIC_RGB ||
                (p.photometric == PHOTOMETRIC_YCBCR && p.compression == COMPRESSION_JPEG && p.bps == 8))) {
        p.outBpp = 24;
        p.layout = Layout::Direct;
    }
    if (p.layout == Layout::Rgba) {
        char message[1024];
        if (!TIFFRGBAImageOK(tif, message)) return kErrUnsupportedCompression;
        p.outBpp = 24;
    }
    uint64_t bytes = bytesPerLineFor(p.width, p.outBpp) * p.height;
    if (p.layout == Layout::Rgba) bytes = uint64_t(p.width) * p.height * 4;
    if (bytes > kMaxImageBytes) return kErrImageTooLarge;
    // Uncompressed pixels must be in the file before memory is spent on them.
    if (p.compression == COMPRESSION_NONE && !p.tiled) {
        uint64_t raw = (uint64_t(p.width) * p.bps * p.spp + 7) / 8 * p.height;
        if (raw > fileSize) return kErrFileCorrupt;
    }
    return kSuccess;
}

int selectPage(TIFF* tif, int32_t page) {
    if (page < 1 || page > 65535) return kErrPageNotFound;
    if (!TIFFSetDirectory(tif, tdir_t(page - 1))) return kErrPageNotFound;
    return kSuccess;
}

// Adding a page walks the file's chain of directories to link the new one at
// its end; a chain that loops or leaves the file would keep that walk going for
// ever, so such a file is refused before it is edited.
bool directoryChainIsSound(Bytes f) {
    if (f.size() < 8 || (f[0] != 'I' && f[0] != 'M')) return false;
    const bool little = f[0] == 'I';
    auto read = [&](uint64_t at, int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t(f[size_t(at) + size_t(little ? i : n - 1 - i)]) << (8 * i);
        return v;
    };
    const uint64_t version = read(2, 2);
    const bool big = version == 43;
    if ((!big && version != 42) || (big && f.size() < 16)) return false;
    const int offsetSize = big ? 8 : 4, countSize = big ? 8 : 2;
    const uint64_t entrySize = big ? 20 : 12, size = f.size();
    uint64_t at = big ? read(8, 8) : read(4, 4);
    std::unordered_set<uint64_t> seen;
    while (at != 0) {
        if (seen.size() >= 65535 || !seen.insert(at).second) return false;
        if (at > size || size - at < uint64_t(countSize)) return false;
        const uint64_t count = read(at, countSize);
        if (count > size / entrySize) return false;
        const uint64_t next = at + uint64_t(countSize) + count * entrySize;
        if (next > size || size - next < uint64_t(offsetSize)) return false;
        at = read(next, offsetSize);
    }
    return true;
}

int countPages(TIFF* tif) {
    tdir_t n = TIFFNumberOfDirectories(tif);
    return int(std::clamp<tdir_t>(n, 1, 65535));
}

void setPalette(TIFF* tif, const TiffPage& p, ImageRecord& image) {
    const int inColors = 1 << std::min<int>(p.bps, 8);
    if (p.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) && r && g && b) {
            // Some writers store 8-bit values; the full range needs 16 bits.
            bool eightBit = true;
            for (int i = 0; i < inColors; ++i)
                if (r[i] > 255 || g[i] > 255 || b[i] > 255) eightBit = false;
            int shift = eightBit ? 0 : 8;
            for (int i = 0; i < inColors; ++i)
                image.palette[size_t(i)] = {uint8_t(b[i] >> shift), uint8_t(g[i] >> shift),
                                            uint8_t(r[i] >> shift), 0};
            return;
        }
    }
    const int levels = p.bps >= 8 ? 256 : inColors;
    for (int i = 0; i < levels; ++i) {
        int v = levels > 1 ? i * 255 / (levels - 1) : 0;
        if (p.photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
        image.palette[size_t(i)] = {uint8_t(v), uint8_t(v), uint8_t(v), 0};
    }
}

int decodeDirect(TIFF* tif, const TiffPage& p, ImageRecord& image, const ProgressRange& progress) {
    if (p.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    tmsize_t lineSize = TIFFScanlineSize(tif);
    if (lineSize <= 0) return kErrFileCorrupt;
    uint64_t expected = (uint64_t(p.width) * p.bps * (p.spp >= 3 ? p.spp : 1) + 7) / 8;
    if (uint64_t(lineSize) < expected) return kErrFileCorrupt;
    int rc = allocateImage(image, int32_t(p.width), int32_t(p.height), p.outBpp);
    if (rc != kSuccess) return rc;
    setPalette(tif, p, image);
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    const int32_t w = int32_t(p.width);
    for (uint32_t y = 0; y < p.height; ++y) {
        if (progressDue(y) && (rc = progress.step(y, p.height)) < 0) return rc;
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return kErrFileCorrupt;
        uint8_t* out = image.scanLine(int32_t(y));
        if (p.outBpp == 24 && p.bps == 8 && p.spp == 3) {
            const uint8_t* in = line.data();
            for (int32_t x = 0; x < w; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else if (p.outBpp == 24) {
            const size_t step = size_t(p.spp) * (p.bps / 8);
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* in = line.data() + size_t(x) * step;
                for (int c = 0; c < 3; ++c) {
                    uint8_t v;
                    if (p.bps == 16) {
                        uint16_t s;
                        std::memcpy(&s, in + c * 2, 2);
                        v = uint8_t(s >> 8);
                    } else {
                        v = in[c];
                    }
                    out[x * 3 + (2 - c)] = v;
                }
            }
        } else if (p.bps == 16) {
            for (int32_t x = 0; x < w; ++x) {
                uint16_t s;
                std::memcpy(&s, line.data() + size_t(x) * 2, 2);
                out[x] = uint8_t(s >> 8);
            }
        } else if (p.bps == 2) {
            for (int32_t x = 0; x < w; ++x)
                setIndex(out, x, 4, (line[size_t(x) / 4] >> (6 - 2 * (x & 3))) & 3);
        } else {
            std::copy_n(line.begin(), std::min<size_t>(line.size(), size_t(image.bytesPerLine)), out);
        }
    }
    return kSuccess;
}

int decodeRgba(TIFF* tif, const TiffPage& p, ImageRecord& image, const ProgressRange& progress) {
    std::vector<uint32_t> raster;
    try {
        raster.resize(size_t(p.width) * p.height);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    if (!TIFFReadRGBAImageOriented(tif, p.width, p.height, raster.data(), ORIENTATION_TOPLEFT, 0))
        return kErrFileCorrupt;
    int rc = allocateImage(image, int32_t(p.width), int32_t(p.height), 24);
    if (rc != kSuccess) return rc;
    for (uint32_t y = 0; y < p.height; ++y) {
        if (progressDue(y) && (rc = progress.step(y, p.height)) < 0) return rc;
        uint8_t* out = image.scanLine(int32_t(y));
        const uint32_t* in = raster.data() + size_t(y) * p.width;
        for (uint32_t x = 0; x < p.width; ++x) {
            out[x * 3] = uint8_t(TIFFGetB(in[x]));
            out[x * 3 + 1] = uint8_t(TIFFGetG(in[x]));
            out[x * 3 + 2] = uint8_t(TIFFGetR(in[x]));
        }
    }
    return kSuccess;
}

// ---- writing

struct WriteSetup {
    uint16_t compression = COMPRESSION_NONE;
    uint32_t t4Options = 0;
    bool fax = false;
    bool jpeg = false;
    bool predictor = false;
};

int setupFor(int32_t format, WriteSetup& s) {
    switch (format) {
    case kFormatTiff: break;
    case kFormatTiffLzw: s.compression = COMPRESSION_LZW, s.predictor = true; break;
    case kFormatTiffJpeg: s.compression = COMPRESSION_JPEG, s.jpeg = true; break;
    case kFormatTiffPackBits: s.compression = COMPRESSION_PACKBITS; break;
    case kFormatTiffCcittRle: s.compression = COMPRESSION_CCITTRLE, s.fax = true; break;
    case kFormatTiffG3: s.compression = COMPRESSION_CCITTFAX3, s.fax = true; break;
    case kFormatTiffG3_2d:
        s.compression = COMPRESSION_CCITTFAX3, s.fax = true, s.t4Options = GROUP3OPT_2DENCODING;
        break;
    case kFormatTiffG4: s.compression = COMPRESSION_CCITTFAX4, s.fax = true; break;
    default: return kErrUnsupportedFormat;
    }
    if (!TIFFIsCODECConfigured(s.compression)) return kErrUnsupportedCompression;
    return kSuccess;
}

bool isGreyRamp(const ImageRecord& image) {
    const int n = 1 << image.bitsPerPixel;
    for (int i = 0; i < n; ++i) {
        const PaletteEntry& e = image.palette[size_t(i)];
        int v = i * 255 / (n - 1);
        if (e.red != v || e.green != v || e.blue != v) return false;
    }
    return true;
}

int writePage(TIFF* tif, const ImageRecord& image, const WriteSetup& s, int32_t quality,
              int32_t page, const ProgressRange& progress) {
    const int bpp = image.bitsPerPixel;
    if (s.fax && bpp != 1) return kErrUnsupportedDepth;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return kErrUnsupportedDepth;
    const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
    const bool greyRamp = bpp <= 8 && bpp > 1 && isGreyRamp(image);
    if (s.jpeg && bpp == 8 && !greyRamp) return kErrUnsupportedDepth;
    if (s.jpeg && bpp == 4) return kErrUnsupportedDepth;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, page > 1 ? FILETYPE_PAGE : 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bpp == 24 ? 8 : bpp));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(bpp == 24 ? 3 : 1));
    bool invert = false;
    std::vector<uint16_t> map[3];
    if (bpp == 1) {
        // Fax convention: 1 is black.
        const PaletteEntry &a = image.palette[0], &b = image.palette[1];
        invert = luminance(a.red, a.green, a.blue) < luminance(b.red, b.green, b.blue);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        if (s.fax) TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        if (s.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, s.t4Options);
    } else if (bpp == 24) {
        if (s.jpeg) {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
    } else if (greyRamp) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        const size_t n = size_t(1) << bpp;
        for (auto& m : map) m.assign(n, 0);
        for (size_t i = 0; i < n && int(i) < image.colors; ++i) {
            map[0][i] = uint16_t(image.palette[i].red * 257);
            map[1][i] = uint16_t(image.palette[i].green * 257);
            map[2][i] = uint16_t(image.palette[i].blue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    if (s.predictor && (bpp == 24 || greyRamp) && bpp >= 8)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (s.jpeg) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpegQualityFor(quality));
        if (bpp == 24) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (image.xResolution > 0 && image.yResolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(image.xResolution));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(image.yResolution));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    const uint64_t lineBytes = (uint64_t(w) * uint64_t(bpp) + 7) / 8;
    uint32_t rows = h;  // fax pages are one strip
    if (!s.fax) {
        rows = uint32_t(std::clamp<uint64_t>(65536 / std::max<uint64_t>(lineBytes, 1), 1, h));
        if (s.jpeg) rows = std::max<uint32_t>(16, (rows + 15) / 16 * 16);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);

    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    int rc;
    for (uint32_t y = 0; y < h; ++y) {
        if (progressDue(y) && (rc = progress.step(y, h)) < 0) return rc;
        const uint8_t* row = image.scanLine(int32_t(y));
        if (bpp == 24) {
            uint8_t* dst = line.data();
            for (uint32_t x = 0; x < w; ++x, row += 3, dst += 3) {
                dst[0] = row[2];
                dst[1] = row[1];
                dst[2] = row[0];
            }
        } else if (invert) {
            for (size_t i = 0; i < line.size(); ++i) line[i] = uint8_t(~row[i]);
        } else {
            std::copy_n(row, line.size(), line.begin());
        }
        if (TIFFWriteScanline(tif, line.data(), y, 0) < 0) return kErrFileWrite;
    }
    if (!TIFFWriteDirectory(tif)) return kErrFileWrite;
    return kSuccess;
}

}  // namespace

int tiffInfo(Bytes file, FileInfo& info, int32_t page) {
    TiffStream stream(file);
    TiffHandle tif(stream.open("r"));
    if (!tif) return kErrFileCorrupt;
    info.format = kFormatTiff;
    info.pageCount = countPages(tif.get());
    int rc = selectPage(tif.get(), page);
    if (rc != kSuccess) return rc;
    TiffPage p;
    if ((rc = readPage(tif.get(), p, file.size())) != kSuccess) return rc;
    info.width = int32_t(p.width);
    info.height = int32_t(p.height);
    info.bitsPerPixel = p.outBpp;
    info.xResolution = p.xDpi;
    info.yResolution = p.yDpi;
    info.compression = p.compression;
    return kSuccess;
}

int tiffDecode(Bytes file, int32_t page, ImageRecord& image, const ProgressRange& progress) {
    TiffStream stream(file);
    TiffHandle tif(stream.open("r"));
    if (!tif) return kErrFileCorrupt;
    int rc = selectPage(tif.get(), page);
    if (rc != kSuccess) return rc;
    TiffPage p;
    if ((rc = readPage(tif.get(), p, file.size())) != kSuccess) return rc;
    try {
        rc = p.layout == Layout::Direct ? decodeDirect(tif.get(), p, image, progress)
                                        : decodeRgba(tif.get(), p, image, progress);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    if (rc != kSuccess) return rc;
    image.xResolution = p.xDpi;
    image.yResolution = p.yDpi;
    image.orientation = RowOrder::TopDown;
    return kSuccess;
}

int tiffEncode(const ImageRecord& image, int32_t format, int32_t quality, int32_t page,
               Bytes existing, std::vector<uint8_t>& out, const ProgressRange& progress) {
    if (!image.allocated()) return kErrNoImage;
    WriteSetup setup;
    int rc = setupFor(format, setup);
    if (rc != kSuccess) return rc;
    out.clear();
    try {
        const char* mode = "w";
        if (page > 1) {
            if (detectFormat(existing) != kFormatTiff) return kErrUnsupportedFormat;
            if (!directoryChainIsSound(existing)) return kErrFileCorrupt;
            TiffStream reader(existing);
            TiffHandle old(reader.open("r"));
            if (!old) return kErrFileCorrupt;
            const int count = countPages(old.get());
            old.reset();
            if (count < page - 1) return kErrPageNotFound;
            out.assign(existing.begin(), existing.end());
            if (count > page - 1) {
                // Later pages go: the image becomes the last page.
                TiffStream editor(out);
                TiffHandle tif(editor.open("r+"));
                if (!tif) return kErrFileCorrupt;
                for (int d = count; d >= page; --d)
                    if (!TIFFUnlinkDirectory(tif.get(), tdir_t(d))) return kErrFileCorrupt;
            }
            mode = "a";
        }
        // Room for an uncompressed page, so that the buffer does not move while it grows.
        if (!setup.fax) out.reserve(out.size() + size_t(image.bytesPerLine) * size_t(image.height) + 4096);
        TiffStream stream(out);
        TiffHandle tif(stream.open(mode));
        if (!tif) return kErrFileWrite;
        rc = writePage(tif.get(), image, setup, quality, page, progress);
        if (rc != kSuccess) return rc;
        tif.reset();
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kSuccess;
}

}  // namespace pelx::imaging::detail
