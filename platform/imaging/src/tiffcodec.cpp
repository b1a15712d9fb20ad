// TIFF pages through libtiff. Simple layouts (1, 2, 4, 8, 16-bit grey or
// palette; 8 or 16-bit RGB in strips) are read row by row keeping their
// depth; everything else libtiff can decode goes through its RGBA reader.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include <unistd.h>

#include "bytes.h"
#include "codecs.h"
#include "formatregistry.h"
#include "pelx/imaging/kitresult.h"
#include "pixelops.h"
#include "tiffstream.h"

namespace pelx::imaging::detail {
namespace {

// Direct reads scanlines and unpacks the samples itself; Rgba has libtiff render the whole page
// into 32-bit pixels first, which costs four bytes a pixel on top of the image.
enum class Layout { Direct, Rgba };

// What readPage learns from one directory and the decoders rely on. outBpp is the depth of the
// decoded image, not of the file, so a 2-bit page has bps 2 and outBpp 4; 0 means that no direct
// layout has been found.
struct TiffPage {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    bool tiled = false;
    int32_t xDpi = 0, yDpi = 0;
    Layout layout = Layout::Direct;
    int outBpp = 0;
};

// Gives whole dots per inch, or 0 for unknown. Writing the test as !(value > 0) rejects NaN along
// with zero and negative values, and the upper bound keeps the result well inside int32_t. For
// example, 118.11 per centimetre gives about 299.9994, which rounds to 300.
int32_t toDpi(float value, uint16_t unit) {
    if (!(value > 0) || value > 1e6f)
        return 0;
    double dpi = unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
    return int32_t(dpi + 0.5);
}

// Fills p from the current directory and decides how the page will be decoded, before pixel memory
// is allocated. The decoders count on what is checked here: both dimensions are at least 1, the
// codec is present, outBpp is set and the pixel size is within kMaxImageBytes.
int readPage(TIFF* tif, TiffPage& p, uint64_t fileSize) {
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height))
        return kErrFileCorrupt;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    // This tag has no default in libtiff, so a missing one is inferred from the sample count:
    // three or more samples are taken as RGB, fewer as grey with 0 for white.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric))
        p.photometric = p.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    p.tiled = TIFFIsTiled(tif) != 0;
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr))
        p.xDpi = toDpi(xr, unit);
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr))
        p.yDpi = toDpi(yr, unit);
    // Without a unit the two values give only the pixel's aspect ratio, so they can't be kept as
    // dpi.
    if (unit == RESUNIT_NONE)
        p.xDpi = p.yDpi = 0;

    if (p.width < 1 || p.height < 1)
        return kErrInvalidImageSize;
    if (p.width > uint32_t(kMaxImageDimension) || p.height > uint32_t(kMaxImageDimension))
        return kErrImageTooLarge;
    if (!TIFFIsCODECConfigured(p.compression))
        return kErrUnsupportedCompression;

    const bool grey =
        p.photometric == PHOTOMETRIC_MINISWHITE || p.photometric == PHOTOMETRIC_MINISBLACK;
    const bool palette = p.photometric == PHOTOMETRIC_PALETTE;
    // Separate planes hold one colour per strip, which the scanline loop can't interleave. With
    // one sample per pixel the planar setting makes no difference.
    const bool strips = !p.tiled && (p.planar == PLANARCONFIG_CONTIG || p.spp == 1);
    p.layout = Layout::Rgba;
    if (strips && p.spp == 1 && (grey || palette)) {
        // 2-bit pixels go into a 4-bit image and 16-bit grey is cut to 8 bits. Other cases, such
        // as 3 bits or a 16-bit palette, leave outBpp at 0 and so stay with the RGBA reader.
        if (p.bps == 1)
            p.outBpp = 1;
        else if (p.bps == 2 || p.bps == 4)
            p.outBpp = 4;
        else if (p.bps == 8)
            p.outBpp = 8;
        else if (p.bps == 16 && grey)
            p.outBpp = 8;
        if (p.outBpp)
            p.layout = Layout::Direct;
    } else if (strips && p.spp >= 3 && (p.bps == 8 || p.bps == 16) &&
               (p.photometric == PHOTOMETRIC_RGB ||
                (p.photometric == PHOTOMETRIC_YCBCR && p.compression == COMPRESSION_JPEG &&
                 p.bps == 8))) {
        // Samples beyond the third, such as alpha, are accepted here and skipped by decodeDirect.
        // JPEG YCbCr qualifies because the codec can hand back RGB itself; other YCbCr stays with
        // the RGBA reader.
        p.outBpp = 24;
        p.layout = Layout::Direct;
    }
    if (p.layout == Layout::Rgba) {
        char message[1024];
        if (!TIFFRGBAImageOK(tif, message))
            return kErrUnsupportedCompression;
        p.outBpp = 24;
    }
    uint64_t bytes = bytesPerLineFor(p.width, p.outBpp) * p.height;
    // The raster has 4 bytes a pixel, more than the 24-bit image made from it, so it is the size
    // to limit: 10000 by 10000 pixels count as 400000000 bytes.
    if (p.layout == Layout::Rgba)
        bytes = uint64_t(p.width) * p.height * 4;
    if (bytes > kMaxImageBytes)
        return kErrImageTooLarge;
    // Uncompressed pixels must be in the file before memory is spent on them.
    if (p.compression == COMPRESSION_NONE && !p.tiled) {
        uint64_t raw = (uint64_t(p.width) * p.bps * p.spp + 7) / 8 * p.height;
        if (raw > fileSize)
            return kErrFileCorrupt;
    }
    return kSuccess;
}

// The chain of a file's directories, walked over their counts and next
// offsets only (no tags, no pixels).
struct TiffChain {
    bool little = true;
    bool big = false;
    std::vector<uint64_t> directories;
    uint64_t lastNextAt = 4;  // where the last directory's next offset is written
    bool sound = false;       // ends in 0 inside the file without a loop
};

// Stops after `limit` directories (the chain is then not known to be sound).
int walkChain(const Source& source, TiffChain& chain, size_t limit = SIZE_MAX) {
    // A read error or a bad header gives an error code, but a damaged chain gives kSuccess with
    // sound still false and the directories found up to that point. Callers that only read can use
    // those; callers that edit must test sound as well.
    uint8_t header[16] = {};
    size_t got = 0;
    int rc = source.readAt(0, header, sizeof header, &got);
    if (rc != kSuccess)
        return rc;
    if (got < 8 || (header[0] != 'I' && header[0] != 'M') || header[1] != header[0])
        return kErrFileCorrupt;
    chain.little = header[0] == 'I';
    // Assembles an n-byte number in the file's byte order, whatever the machine's own: the bytes
    // 00 2A in an MM file give 0 * 256 + 42 = 42.
    auto value = [&](const uint8_t* p, int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t(p[chain.little ? i : n - 1 - i]) << (8 * i);
        return v;
    };
    const uint64_t version = value(header + 2, 2);
    // 42 marks a classic file and 43 a BigTIFF, which has wider counts, offsets and entries and a
    // 16-byte header instead of 8.
    chain.big = version == 43;
    if ((!chain.big && version != 42) || (chain.big && got < 16))
        return kErrFileCorrupt;
    const int offsetSize = chain.big ? 8 : 4, countSize = chain.big ? 8 : 2;
    const uint64_t entrySize = chain.big ? 20 : 12, size = source.size();
    chain.lastNextAt = chain.big ? 8 : 4;
    uint64_t at = value(header + chain.lastNextAt, offsetSize);
    std::unordered_set<uint64_t> seen;
    // One read per directory for the usual sizes: its count, entries and next
    // offset together.
    uint8_t block[512];
    while (at != 0) {
        // The limit counts as an early stop only if another directory follows. With limit 1, a
        // one-page file has a next offset of 0, so the loop ends by itself and the chain is marked
        // sound.
        if (chain.directories.size() >= limit)
            return kSuccess;
        // An offset met before means a loop. The cap on the number of directories also bounds the
        // walk, and it matches the page limit in countPages and append.
        if (seen.size() >= 65535 || !seen.insert(at).second)
            return kSuccess;
        // Compared by subtraction, because at comes from the file and at + countSize could wrap
        // round in a BigTIFF.
        if (at > size || size - at < uint64_t(countSize))
            return kSuccess;
        if ((rc = source.readAt(at, block, sizeof block, &got)) != kSuccess)
            return rc;
        if (got < size_t(countSize))
            return kSuccess;
        const uint64_t count = value(block, countSize);
        // Limiting the count to the entries the file could hold keeps count * entrySize below from
        // overflowing.
        if (count > size / entrySize)
            return kSuccess;
        const uint64_t next = at + uint64_t(countSize) + count * entrySize;
        if (next > size || size - next < uint64_t(offsetSize))
            return kSuccess;
        // The next-offset field, from the block read when it lies inside it;
        // a pointer past the block is never formed.
        uint8_t far[8];
        const uint8_t* field = far;
        // The block covers a classic directory of up to 42 entries (2 + 42 * 12 + 4 = 510 bytes);
        // a longer one needs a second read for its next offset.
        if (next - at + uint64_t(offsetSize) > got) {
            if ((rc = source.readAt(next, far, size_t(offsetSize), &got)) != kSuccess)
                return rc;
            if (got < size_t(offsetSize))
                return kSuccess;
        } else {
            field = block + (next - at);
        }
        // Recorded only once the next offset has been read, so a directory cut off by the end of
        // the file isn't listed and lastNextAt belongs to the last one that is.
        chain.directories.push_back(at);
        chain.lastNextAt = next;
        at = value(field, offsetSize);
    }
    chain.sound = true;
    return kSuccess;
}

// Adding a page walks the file's chain of directories to link the new one at
// its end; a chain that loops or leaves the file would keep that walk going for
// ever, so such a file is refused before it is edited.
bool directoryChainIsSound(Bytes f) {
    TiffChain chain;
    return walkChain(Source(f), chain) == kSuccess && chain.sound;
}

int countPages(TIFF* tif) {
    tdir_t n = TIFFNumberOfDirectories(tif);
    return int(std::clamp<tdir_t>(n, 1, 65535));
}

// Gives the pixel values their colours: the file's colour map, or a grey ramp, which also serves
// when a palette page has no usable map. For 2 bits the ramp is i * 255 / 3, that is 0, 85, 170
// and 255, and it is reversed when 0 means white.
void setPalette(TIFF* tif, const TiffPage& p, ImageRecord& image) {
    const int inColors = 1 << std::min<int>(p.bps, 8);
    if (p.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) && r && g && b) {
            // Some writers store 8-bit values; the full range needs 16 bits.
            bool eightBit = true;
            for (int i = 0; i < inColors; ++i)
                if (r[i] > 255 || g[i] > 255 || b[i] > 255)
                    eightBit = false;
            // The map is judged as a whole: a single value above 255 makes it 16-bit, and then
            // 65535 >> 8 gives 255.
            int shift = eightBit ? 0 : 8;
            for (int i = 0; i < inColors; ++i)
                image.palette[size_t(i)] = {uint8_t(b[i] >> shift), uint8_t(g[i] >> shift),
                                            uint8_t(r[i] >> shift), 0};
            return;
        }
    }
    // 16-bit grey is reduced to its high byte when decoded, so it needs the same 256 levels as an
    // 8-bit page.
    const int levels = p.bps >= 8 ? 256 : inColors;
    for (int i = 0; i < levels; ++i) {
        int v = levels > 1 ? i * 255 / (levels - 1) : 0;
        if (p.photometric == PHOTOMETRIC_MINISWHITE)
            v = 255 - v;
        image.palette[size_t(i)] = {uint8_t(v), uint8_t(v), uint8_t(v), 0};
    }
}

int decodeDirect(TIFF* tif, const TiffPage& p, ImageRecord& image, const ProgressRange& progress) {
    // Must come before TIFFScanlineSize: it makes the JPEG codec deliver interleaved RGB rows,
    // which changes the row size libtiff reports.
    if (p.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    tmsize_t lineSize = TIFFScanlineSize(tif);
    if (lineSize <= 0)
        return kErrFileCorrupt;
    // The loops below index the row by width and samples, so a shorter row would be read past its
    // end. A 10-pixel 1-bit row needs (10 + 7) / 8 = 2 bytes.
    uint64_t expected = (uint64_t(p.width) * p.bps * (p.spp >= 3 ? p.spp : 1) + 7) / 8;
    if (uint64_t(lineSize) < expected)
        return kErrFileCorrupt;
    int rc = allocateImage(image, int32_t(p.width), int32_t(p.height), p.outBpp);
    if (rc != kSuccess)
        return rc;
    setPalette(tif, p, image);
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    const int32_t w = int32_t(p.width);
    for (uint32_t y = 0; y < p.height; ++y) {
        if (progressDue(y) && (rc = progress.step(y, p.height)) < 0)
            return rc;
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return kErrFileCorrupt;
        uint8_t* out = image.scanLine(int32_t(y));
        // The image stores blue, green, red, so the outer samples are swapped; plain 8-bit RGB has
        // its own loop without the per-sample tests.
        if (p.outBpp == 24 && p.bps == 8 && p.spp == 3) {
            const uint8_t* in = line.data();
            for (int32_t x = 0; x < w; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else if (p.outBpp == 24) {
            // Stepping by the whole pixel skips extra samples: 16-bit RGBA has 4 * 2 = 8 bytes a
            // pixel, of which the first 6 are used.
            const size_t step = size_t(p.spp) * (p.bps / 8);
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* in = line.data() + size_t(x) * step;
                for (int c = 0; c < 3; ++c) {
                    uint8_t v;
                    if (p.bps == 16) {
                        uint16_t s;
                        // libtiff returns 16-bit samples in the machine's byte order, so the shift
                        // keeps the high byte whatever order the file used. memcpy avoids a
                        // misaligned read.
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
            // Four pixels share a byte, the leftmost in the top bits: pixel 5 is in byte 1 at
            // shift 6 - 2 * 1 = 4.
            for (int32_t x = 0; x < w; ++x)
                setIndex(out, x, 4, (line[size_t(x) / 4] >> (6 - 2 * (x & 3))) & 3);
        } else {
            // 1, 4 and 8-bit rows already have the image's packing. The smaller of the two row
            // sizes bounds the copy, so neither buffer is overrun.
            std::copy_n(line.begin(), std::min<size_t>(line.size(), size_t(image.bytesPerLine)),
                        out);
        }
    }
    return kSuccess;
}

// Leaves the colour conversion to libtiff, then copies the result and drops alpha. The raster is
// requested with its origin at the top left, so that its row y is the image's row y.
int decodeRgba(TIFF* tif, const TiffPage& p, ImageRecord& image, const ProgressRange& progress) {
    std::vector<uint32_t> raster;
    try {
        raster.resize(size_t(p.width) * p.height);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    // The final 0 tells libtiff not to stop at the first decoding error, so a damaged page can
    // still give part of its picture.
    if (!TIFFReadRGBAImageOriented(tif, p.width, p.height, raster.data(), ORIENTATION_TOPLEFT, 0))
        return kErrFileCorrupt;
    int rc = allocateImage(image, int32_t(p.width), int32_t(p.height), 24);
    if (rc != kSuccess)
        return rc;
    for (uint32_t y = 0; y < p.height; ++y) {
        if (progressDue(y) && (rc = progress.step(y, p.height)) < 0)
            return rc;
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

// Turns a save format into libtiff settings. Because the codec is checked here too, tiffEncode and
// append can refuse a format before they produce anything.
int setupFor(int32_t format, WriteSetup& s) {
    switch (format) {
        case kFormatTiff:
            break;
        case kFormatTiffLzw:
            s.compression = COMPRESSION_LZW, s.predictor = true;
            break;
        case kFormatTiffJpeg:
            s.compression = COMPRESSION_JPEG, s.jpeg = true;
            break;
        case kFormatTiffPackBits:
            s.compression = COMPRESSION_PACKBITS;
            break;
        case kFormatTiffCcittRle:
            s.compression = COMPRESSION_CCITTRLE, s.fax = true;
            break;
        case kFormatTiffG3:
            s.compression = COMPRESSION_CCITTFAX3, s.fax = true;
            break;
        case kFormatTiffG3_2d:
            s.compression = COMPRESSION_CCITTFAX3, s.fax = true, s.t4Options = GROUP3OPT_2DENCODING;
            break;
        case kFormatTiffG4:
            s.compression = COMPRESSION_CCITTFAX4, s.fax = true;
            break;
        default:
            return kErrUnsupportedFormat;
    }
    if (!TIFFIsCODECConfigured(s.compression))
        return kErrUnsupportedCompression;
    return kSuccess;
}

// Tells whether the palette is an even ramp from black to white, so that the indexes can be stored
// as grey without a colour map. With 4 bits the step is 255 / 15 = 17. Call it for paletted depths
// only, since it reads 2^bitsPerPixel entries.
bool isGreyRamp(const ImageRecord& image) {
    const int n = 1 << image.bitsPerPixel;
    for (int i = 0; i < n; ++i) {
        const PaletteEntry& e = image.palette[size_t(i)];
        int v = i * 255 / (n - 1);
        if (e.red != v || e.green != v || e.blue != v)
            return false;
    }
    return true;
}

// Writes one image as one directory on a handle open for writing; tiffEncode and TiffAppender
// share it. The caller keeps the handle and must close or discard it after a failure too, since an
// error or a stop returns from the middle of the page.
int writePage(TIFF* tif, const ImageRecord& image, const WriteSetup& s, int32_t quality,
              int32_t page, const ProgressRange& progress) {
    const int bpp = image.bitsPerPixel;
    if (s.fax && bpp != 1)
        return kErrUnsupportedDepth;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
        return kErrUnsupportedDepth;
    const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
    const bool greyRamp = bpp <= 8 && bpp > 1 && isGreyRamp(image);
    // JPEG compresses grey levels, not palette indexes, so an 8-bit image must have a grey ramp.
    // prepareDepth sees to that in the saves it prepares.
    if (s.jpeg && bpp == 8 && !greyRamp)
        return kErrUnsupportedDepth;
    if (s.jpeg && bpp == 4)
        return kErrUnsupportedDepth;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, page > 1 ? FILETYPE_PAGE : 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Has to be set before the fax, predictor and JPEG tags below, because libtiff accepts a
    // codec's own tags only once that codec is chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bpp == 24 ? 8 : bpp));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(bpp == 24 ? 3 : 1));
    bool invert = false;
    std::vector<uint16_t> map[3];
    if (bpp == 1) {
        // Fax convention: 1 is black.
        const PaletteEntry &a = image.palette[0], &b = image.palette[1];
        // The page is tagged as 0 for white, so the bits are flipped when colour 0 is the darker
        // one: with black at 0 and white at 1, a white pixel's 1 is written as 0. Only the
        // relative brightness survives; the two colours themselves aren't stored.
        invert = luminance(a.red, a.green, a.blue) < luminance(b.red, b.green, b.blue);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        if (s.fax)
            TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        if (s.compression == COMPRESSION_CCITTFAX3)
            TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, s.t4Options);
    } else if (bpp == 24) {
        if (s.jpeg) {
            // The file holds YCbCr although the rows are passed as RGB; JPEGCOLORMODE_RGB below
            // makes the codec convert them.
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
    } else if (greyRamp) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        const size_t n = size_t(1) << bpp;
        for (auto& m : map)
            m.assign(n, 0);
        // libtiff reads 2^bpp values from each array, so entries past image.colors stay 0. The
        // factor 257 spreads 0..255 evenly over the 16-bit range: 255 * 257 = 65535.
        for (size_t i = 0; i < n && int(i) < image.colors; ++i) {
            map[0][i] = uint16_t(image.palette[i].red * 257);
            map[1][i] = uint16_t(image.palette[i].green * 257);
            map[2][i] = uint16_t(image.palette[i].blue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    // Differences between neighbours help with grey and RGB samples but not with palette indexes,
    // and libtiff's horizontal predictor doesn't take 4-bit samples.
    if (s.predictor && (bpp == 24 || greyRamp) && bpp >= 8)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (s.jpeg) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpegQualityFor(quality));
        if (bpp == 24)
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (image.xResolution > 0 && image.yResolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(image.xResolution));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(image.yResolution));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // The packed size, without padding an image row may have: 5 pixels of 4 bits take (20 + 7) / 8
    // = 3 bytes.
    const uint64_t lineBytes = (uint64_t(w) * uint64_t(bpp) + 7) / 8;
    uint32_t rows = h;  // fax pages are one strip
    if (!s.fax) {
        // Strips aim at 64 KB. A 1000-pixel RGB row has 3000 bytes, so 65536 / 3000 gives 21 rows;
        // JPEG rounds that up to 32, because its strips must hold whole blocks of rows.
        rows = uint32_t(std::clamp<uint64_t>(65536 / std::max<uint64_t>(lineBytes, 1), 1, h));
        if (s.jpeg)
            rows = std::max<uint32_t>(16, (rows + 15) / 16 * 16);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);

    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    int rc;
    for (uint32_t y = 0; y < h; ++y) {
        if (progressDue(y) && (rc = progress.step(y, h)) < 0)
            return rc;
        const uint8_t* row = image.scanLine(int32_t(y));
        if (bpp == 24) {
            uint8_t* dst = line.data();
            for (uint32_t x = 0; x < w; ++x, row += 3, dst += 3) {
                dst[0] = row[2];
                dst[1] = row[1];
                dst[2] = row[0];
            }
        } else if (invert) {
            // This flips the unused bits at the end of the row as well, which does no harm because
            // the width tells readers where the row ends.
            for (size_t i = 0; i < line.size(); ++i)
                line[i] = uint8_t(~row[i]);
        } else {
            std::copy_n(row, line.size(), line.begin());
        }
        if (TIFFWriteScanline(tif, line.data(), y, 0) < 0)
            return kErrFileWrite;
    }
    // Flushes the last strip and writes the directory with the strip offsets, so the page is
    // complete only when this succeeds.
    if (!TIFFWriteDirectory(tif))
        return kErrFileWrite;
    return kSuccess;
}

}  // namespace

namespace {

// An open TIFF file: its directories found once, a page read by going to its
// directory and reading only its strips.
class TiffSource : public PageSource {
public:
    explicit TiffSource(const Source& source) : source_(source), stream_(source) {}

    // Only the first directory is found at opening; the others when a page
    // beyond it or the page count is asked for, so that page 1 of a long file
    // is read as quickly as that of a short one.
    int open() {
        int rc = walkChain(source_, chain_, 1);
        if (rc != kSuccess)
            return rc;
        if (chain_.directories.empty())
            return kErrFileCorrupt;
        // If one step reached the end of the chain, the file has a single page and findAll has
        // nothing left to do.
        complete_ = chain_.sound;
        tif_.reset(stream_.open("rh"));  // the header only: directories are read when asked for
        return tif_ ? kSuccess : kErrFileCorrupt;
    }
    int32_t pageCount() const override {
        findAll();
        return int32_t(chain_.directories.size());
    }
    // Answers from the directories already found when it can, so asking about page 1 doesn't walk
    // a long chain.
    bool hasPage(int32_t page) const override {
        if (page >= 1 && size_t(page) <= chain_.directories.size())
            return true;
        return page >= 1 && page <= pageCount();
    }

    // The format is filled in even if the page can't be read. pageCount is left to the caller,
    // because finding it walks the whole chain.
    int info(int32_t page, FileInfo& info) override {
        TiffPage p;
        int rc = select(page, p);
        info.format = kFormatTiff;
        if (rc != kSuccess)
            return rc;
        info.width = int32_t(p.width);
        info.height = int32_t(p.height);
        info.bitsPerPixel = p.outBpp;
        info.xResolution = p.xDpi;
        info.yResolution = p.yDpi;
        info.compression = p.compression;
        return kSuccess;
    }

    int load(int32_t page, ImageRecord& image, const ProgressRange& progress) override {
        TiffPage p;
        int rc = select(page, p);
        if (rc != kSuccess)
            return rc;
        try {
            rc = p.layout == Layout::Direct ? decodeDirect(tif_.get(), p, image, progress)
                                            : decodeRgba(tif_.get(), p, image, progress);
        } catch (const std::bad_alloc&) {
            return kErrNoMemory;
        }
        if (rc != kSuccess)
            return rc;
        image.xResolution = p.xDpi;
        image.yResolution = p.yDpi;
        image.orientation = RowOrder::TopDown;
        return kSuccess;
    }

private:
    // Reads the page's directory afresh (a decode changes the directory's state).
    int select(int32_t page, TiffPage& p) {
        if (page < 1 || size_t(page) > chain_.directories.size())
            findAll();
        if (page < 1 || size_t(page) > chain_.directories.size())
            return kErrPageNotFound;
        // Going straight to the stored offset spares libtiff a walk from the first directory. If
        // that fails, page 1 means a corrupt file, while a later page is reported as not found.
        if (!TIFFSetSubDirectory(tif_.get(), chain_.directories[size_t(page - 1)]))
            return page == 1 ? kErrFileCorrupt : kErrPageNotFound;
        return readPage(tif_.get(), p, source_.size());
    }

    // The whole chain, once (a damaged chain keeps the directories found).
    void findAll() const {
        if (complete_)
            return;
        // Walks into a separate chain and takes it over only if it is at least as long, so
        // directories already found aren't lost. complete_ is set even after a failed walk, so
        // that it isn't repeated on each call.
        TiffChain all;
        if (walkChain(source_, all) == kSuccess &&
            all.directories.size() >= chain_.directories.size())
            chain_ = std::move(all);
        complete_ = true;
    }

    // Held by reference, so the source must outlive this object.
    const Source& source_;
    TiffStream stream_;
    // Declared after stream_ so that it is destroyed first: the handle closes while the stream it
    // uses still exists.
    TiffHandle tif_;
    mutable TiffChain chain_;
    mutable bool complete_ = false;
};

int openTiff(const Source& source, std::unique_ptr<PageSource>& pages) {
    auto tiff = std::make_unique<TiffSource>(source);
    int rc = tiff->open();
    if (rc == kSuccess)
        pages = std::move(tiff);
    return rc;
}

}  // namespace

int tiffInfo(Bytes file, FileInfo& info, int32_t page) {
    // Declared before pages, which refers to it and so must be destroyed first.
    Source source(file);
    std::unique_ptr<PageSource> pages;
    int rc = openTiff(source, pages);
    if (rc != kSuccess)
        return rc;
    info.format = kFormatTiff;
    info.pageCount = pages->pageCount();
    if (page < 1 || page > info.pageCount)
        return kErrPageNotFound;
    return pages->info(page, info);
}

int tiffDecode(Bytes file, int32_t page, ImageRecord& image, const ProgressRange& progress) {
    Source source(file);
    std::unique_ptr<PageSource> pages;
    int rc = openTiff(source, pages);
    if (rc != kSuccess)
        return rc;
    if (page < 1 || page > pages->pageCount())
        return kErrPageNotFound;
    return pages->load(page, image, progress);
}

// Builds the complete file in out. Page 1 starts a new file; a page N above 1 copies existing,
// which must have at least N - 1 pages, drops page N and those after it, and adds the image as the
// last page. After an error out may hold a partial file and must not be used.
int tiffEncode(const ImageRecord& image, int32_t format, int32_t quality, int32_t page,
               Bytes existing, std::vector<uint8_t>& out, const ProgressRange& progress) {
    if (!image.allocated())
        return kErrNoImage;
    WriteSetup setup;
    int rc = setupFor(format, setup);
    if (rc != kSuccess)
        return rc;
    out.clear();
    try {
        const char* mode = "w";
        if (page > 1) {
            if (detectFormat(existing) != kFormatTiff)
                return kErrUnsupportedFormat;
            if (!directoryChainIsSound(existing))
                return kErrFileCorrupt;
            TiffStream reader(existing);
            TiffHandle old(reader.open("r"));
            if (!old)
                return kErrFileCorrupt;
            const int count = countPages(old.get());
            old.reset();
            if (count < page - 1)
                return kErrPageNotFound;
            out.assign(existing.begin(), existing.end());
            if (count > page - 1) {
                // Later pages go: the image becomes the last page.
                TiffStream editor(out);
                // Closed at the end of this block, before the same buffer is opened again for
                // appending.
                TiffHandle tif(editor.open("r+"));
                if (!tif)
                    return kErrFileCorrupt;
                // Goes from the last page down so that the numbers of those still to be removed
                // don't shift: with 5 pages and page 3, it unlinks 5, 4 and 3. Only the links are
                // cut; the old pages' bytes stay in the buffer.
                for (int d = count; d >= page; --d)
                    if (!TIFFUnlinkDirectory(tif.get(), tdir_t(d)))
                        return kErrFileCorrupt;
            }
            mode = "a";
        }
        // Room for an uncompressed page, so that the buffer does not move while it grows.
        if (!setup.fax)
            out.reserve(out.size() + size_t(image.bytesPerLine) * size_t(image.height) + 4096);
        TiffStream stream(out);
        TiffHandle tif(stream.open(mode));
        if (!tif)
            return kErrFileWrite;
        rc = writePage(tif.get(), image, setup, quality, page, progress);
        if (rc != kSuccess)
            return rc;
        // Closing lets libtiff put what it still holds into out, so it comes before the return and
        // inside the try.
        tif.reset();
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kSuccess;
}

namespace {

// libtiff writing one page as if after the end of an existing file of `base`
// bytes: the page's strips and directory land in `tail` at their final
// offsets; the header libtiff writes (and its first-directory offset, which
// is where the new directory is) goes to `header`.
class TailStream {
public:
    // base must be at least the size of the header libtiff writes, since anything written below it
    // is taken for the header.
    explicit TailStream(uint64_t base) : base_(base) {}
    TIFF* open(const char* mode) {
        // libtiff keeps the address of this object, so it must neither move nor go away before the
        // handle is closed.
        return TiffStream::openClient("append", mode, thandle_t(this), readProc, writeProc,
                                      seekProc, sizeProc);
    }
    std::vector<uint8_t> tail;
    uint8_t header[16] = {};

private:
    static tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
        auto* s = static_cast<TailStream*>(h);
        // The existing file's bytes aren't held here, so a read below base gives 0, as at the end
        // of a file.
        if (n <= 0 || s->pos_ < s->base_ || s->pos_ >= s->base_ + s->tail.size())
            return 0;
        const size_t from = size_t(s->pos_ - s->base_);
        const size_t count = std::min(size_t(n), s->tail.size() - from);
        std::memcpy(buf, s->tail.data() + from, count);
        s->pos_ += count;
        return tmsize_t(count);
    }
    static tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n) {
        auto* s = static_cast<TailStream*>(h);
        if (n < 0)
            return -1;
        const auto* bytes = static_cast<const uint8_t*>(buf);
        const uint64_t end = s->pos_ + uint64_t(n);
        if (s->pos_ < s->base_) {
            if (end > sizeof s->header)
                return -1;  // only the header lies before the tail
            std::memcpy(s->header + s->pos_, bytes, size_t(n));
        } else {
            if (end - s->base_ > kMaxImageBytes * 2)
                return -1;
            // libtiff is C code, so an exception must not pass through it; running out of memory
            // becomes a failed write instead.
            try {
                const size_t from = size_t(s->pos_ - s->base_);
                // A write beyond the end leaves a gap, which resize fills with zeros.
                if (from + size_t(n) > s->tail.size())
                    s->tail.resize(from + size_t(n));
                std::memcpy(s->tail.data() + from, bytes, size_t(n));
            } catch (const std::bad_alloc&) {
                return -1;
            }
        }
        s->pos_ = end;
        return n;
    }
    static toff_t seekProc(thandle_t h, toff_t off, int whence) {
        auto* s = static_cast<TailStream*>(h);
        const uint64_t end = s->base_ + s->tail.size();
        // The end includes the existing file, which is why libtiff, seeking there for its first
        // strip, starts at base. off is unsigned, so a backward move works by wrapping round.
        s->pos_ = (whence == SEEK_CUR ? s->pos_ : whence == SEEK_END ? end : 0) + off;
        return s->pos_;
    }
    static toff_t sizeProc(thandle_t h) {
        auto* s = static_cast<TailStream*>(h);
        return s->base_ + s->tail.size();
    }
    uint64_t base_;
    // An offset in the whole file, as libtiff sees it; the index into tail is pos_ - base_.
    uint64_t pos_ = 0;
};

// Reads n bytes with the lowest first when little is set: 10 27 in hex gives 16 + 39 * 256 =
// 10000.
uint64_t readValue(const uint8_t* p, int n, bool little) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint64_t(p[little ? i : n - 1 - i]) << (8 * i);
    return v;
}

// The reverse of readValue; bits that don't fit in n bytes are dropped.
void putValue(uint8_t* p, int n, bool little, uint64_t v) {
    for (int i = 0; i < n; ++i)
        p[little ? i : n - 1 - i] = uint8_t(v >> (8 * i));
}

// A new page after the last: its strips and directory after the file's end,
// then the previous last directory's next offset pointed at it (as tiffcp -a).
class TiffAppender : public PageAppender {
public:
    // The chain must be sound and not empty, and file must outlive the appender. lastNextAt_ moves
    // on with each page, while firstNextAt_ and firstSize_ keep the state at opening.
    TiffAppender(FileHandle& file, bool sync, const TiffChain& chain)
        : file_(file),
          sync_(sync),
          little_(chain.little),
          big_(chain.big),
          lastNextAt_(chain.lastNextAt),
          pages_(int32_t(chain.directories.size())),
          firstNextAt_(chain.lastNextAt),
          firstSize_(file.size()) {}

    // Clears the original end link first and cuts the file afterwards, with a sync in between if
    // asked for. In the opposite order an interruption could leave the chain pointing past the end
    // of the file.
    int rollback() override {
        const uint8_t none[8] = {};
        int rc = writeAt(file_.fd(), firstNextAt_, std::span(none, big_ ? 8 : 4));
        if (rc == kSuccess && sync_ && ::fdatasync(file_.fd()) != 0)
            rc = kErrFileWrite;
        if (rc == kSuccess && ::ftruncate(file_.fd(), off_t(firstSize_)) != 0)
            rc = kErrFileWrite;
        if (rc == kSuccess) {
            file_.setSize(firstSize_);
            lastNextAt_ = firstNextAt_;
        }
        return rc;
    }
    int32_t pageCount() const override { return pages_; }

    // Encodes the page fully in memory, then writes data first and link last. The file isn't
    // touched until progress.end() succeeds, so an encoding error or a stop before that leaves it
    // as it was.
    int append(const ImageRecord& image, const SaveRequest& request,
               const ProgressRange& progress) override {
        WriteSetup setup;
        int rc = setupFor(request.format, setup);
        if (rc != kSuccess)
            return rc;
        if (pages_ >= 65535)
            return kErrInvalidParameter;
        const uint64_t oldSize = file_.size();
        // Rounds up to an even offset: 1001 becomes 1002 and needs one pad byte, while 1000 stays.
        const uint64_t base = (oldSize + 1) & ~uint64_t(1);  // directories start on a word
        TailStream stream(base);
        // The new directory joins the existing chain, so it needs the file's byte order and offset
        // size; a big-endian BigTIFF gives the mode wb8.
        std::string mode = std::string("w") + (little_ ? "l" : "b") + (big_ ? "8" : "");
        TIFF* tif = stream.open(mode.c_str());
        if (!tif)
            return kErrFileWrite;
        try {
            rc = writePage(tif, image, setup, request.quality, pages_ + 1, progress);
        } catch (const std::bad_alloc&) {
            rc = kErrNoMemory;
        }
        if (rc != kSuccess) {
            TIFFCleanup(tif);  // nothing more is written
            return rc;
        }
        TIFFClose(tif);
        if ((rc = progress.end()) != kSuccess)
            return rc;  // the last chance to stop before the file changes
        const int offsetSize = big_ ? 8 : 4, countSize = big_ ? 8 : 2;
        // To libtiff this is the first directory of a new file, so it put the offset in the
        // header. The offset already counts from the start of the real file.
        const uint64_t directory = readValue(stream.header + (big_ ? 8 : 4), offsetSize, little_);
        if (directory < base || directory - base + uint64_t(countSize) > stream.tail.size())
            return kErrFileWrite;
        const uint64_t count =
            readValue(stream.tail.data() + (directory - base), countSize, little_);
        // The next offset follows the count and the entries: a classic directory at 5000 with 14
        // entries has it at 5000 + 2 + 14 * 12 = 5170. The following append writes its link there.
        const uint64_t nextAt = directory + uint64_t(countSize) + count * (big_ ? 20 : 12);
        if (nextAt - base + uint64_t(offsetSize) > stream.tail.size())
            return kErrFileWrite;

        uint8_t link[8];
        putValue(link, offsetSize, little_, directory);
        const uint8_t pad[1] = {0};
        rc = base > oldSize ? writeAt(file_.fd(), oldSize, pad) : kSuccess;
        if (rc == kSuccess)
            rc = writeAt(file_.fd(), base, stream.tail);
        // The page has to reach the disk before the link that makes it reachable; otherwise a
        // crash could leave the chain pointing at data that was not written.
        if (rc == kSuccess && sync_ && ::fdatasync(file_.fd()) != 0)
            rc = kErrFileWrite;
        if (rc == kSuccess)
            rc = writeAt(file_.fd(), lastNextAt_, std::span(link, size_t(offsetSize)));
        if (rc == kSuccess && sync_ && ::fdatasync(file_.fd()) != 0)
            rc = kErrFileWrite;
        if (rc != kSuccess) {
            // Zero restores the link, as the chain ended there before. The results are ignored
            // because the first error is the one to report.
            const uint8_t none[8] = {};
            (void)writeAt(file_.fd(), lastNextAt_, std::span(none, size_t(offsetSize)));
            (void)::ftruncate(file_.fd(), off_t(oldSize));
            return rc;
        }
        // Updated only after success, so that after a failure these still describe the old file.
        file_.setSize(base + stream.tail.size());
        lastNextAt_ = nextAt;
        ++pages_;
        return kSuccess;
    }

private:
    FileHandle& file_;
    bool sync_;
    bool little_, big_;
    uint64_t lastNextAt_;
    int32_t pages_;
    uint64_t firstNextAt_, firstSize_;  // as the file was: for rollback()
};

int openTiffAppender(FileHandle& file, AppendMode mode, std::unique_ptr<PageAppender>& appender) {
    uint8_t head[4] = {};
    size_t got = 0;
    // Testing the first four bytes separately reports another kind of file as unsupported instead
    // of corrupt.
    int rc = file.readAt(0, head, sizeof head, &got);
    if (rc != kSuccess)
        return rc;
    if (!kTiffEntry.recognise(Bytes(head, got)))
        return kErrUnsupportedFormat;
    TiffChain chain;
    rc = walkChain(Source(file), chain);
    if (rc != kSuccess)
        return rc;
    // lastNextAt is the true end of the chain only if the chain is sound; linking a page anywhere
    // else could cut off existing pages.
    if (!chain.sound || chain.directories.empty())
        return kErrFileCorrupt;
    appender = std::make_unique<TiffAppender>(file, mode.sync, chain);
    return kSuccess;
}

// Keep in step with setupFor: a format listed here without a case there would be refused when it
// is encoded.
constexpr int32_t kTiffSaves[] = {kFormatTiff,         kFormatTiffLzw,      kFormatTiffJpeg,
                                  kFormatTiffPackBits, kFormatTiffCcittRle, kFormatTiffG3,
                                  kFormatTiffG3_2d,    kFormatTiffG4};

int encodeEntry(const ImageRecord& image, const SaveRequest& r, std::vector<uint8_t>& out,
                const ProgressRange& progress) {
    return tiffEncode(image, r.format, r.quality, r.page, r.existing, out, progress);
}

}  // namespace

const FormatEntry kTiffEntry{
    kFormatTiff,
    true,
    [](Bytes h) {
        // The length is given because the signatures contain a zero byte. The star and the plus
        // are 42 and 43, the two versions walkChain accepts, each in both byte orders.
        return hasMagic(h, "II*\0", 4) || hasMagic(h, "MM\0*", 4) || hasMagic(h, "II+\0", 4) ||
               hasMagic(h, "MM\0+", 4);
    },
    openTiff,
    kTiffSaves,
    encodeEntry,
    openTiffAppender,
};

}  // namespace pelx::imaging::detail
