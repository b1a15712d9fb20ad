/*
 * Saves one page to disk, choosing between two direct writers and the kit's saveFile. The direct
 * writers check the depth, open a StreamFile, feed it the record's rows and report success only
 * when its commit succeeds, so an early return leaves the file uncommitted. For JPEG, libjpeg is
 * given an error handler that jumps back into writeJpeg and a destination that passes blocks to
 * the StreamFile. A failed block write does not stop the compression; it is remembered in the
 * destination and decides the result at the end.
 */
#include "pagewriter.h"

// libjpeg's header needs size_t and FILE first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "pagefile.h"
#include "pelvdi03.h"
#include "pelx/imaging/fileformat.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "streamfile.h"

namespace pelx::vdi {

using namespace pelx::imaging;

namespace {

int32_t pixelsPerMetre(int dpi) {
    // An inch is 0.0254 m, so this is dpi * 10000 / 254 rounded to nearest: 300 dpi gives 11811.
    // The 64-bit product keeps large values from overflowing.
    return dpi > 0 ? static_cast<int32_t>((int64_t(dpi) * 10000 + 127) / 254) : 0;
}

// Bitmap fields are little-endian; shifting the bytes out gives that order on any host.
void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A Windows bitmap, bottom-up, the page's rows as they are (already padded to
// four bytes): the same file the imaging kit writes.
int writeBmp(const std::string& path, const ImageRecord& image) {
    const int bpp = image.bitsPerPixel;
    if (bpp != 1 && bpp != 8 && bpp != 24)
        return kErrUnsupportedDepth;
    const int entries = bpp <= 8 ? 1 << bpp : 0;
    // The file header, info header and colour table come before the bits: 62 bytes at 1 bit, 1078
    // at 8 bits, 54 at 24 bits.
    const uint32_t offBits = 14 + 40 + static_cast<uint32_t>(entries * 4);
    const uint64_t stride = bytesPerLineFor(image.width, bpp);
    // Rows are copied out without repadding, so the record's row length must equal the file's.
    if (stride != uint64_t(image.bytesPerLine))
        return kErrInvalidImageSize;
    const uint64_t bits = stride * uint64_t(image.height);
    // The header holds the file size in 32 bits, so anything larger is refused before the file is
    // opened.
    if (offBits + bits > 0xFFFFFFFFull)
        return kErrImageTooLarge;
    std::vector<uint8_t> h;
    h.reserve(offBits);
    h.push_back('B');
    h.push_back('M');
    put32(h, static_cast<uint32_t>(offBits + bits));
    put32(h, 0);
    put32(h, offBits);
    put32(h, 40);
    put32(h, static_cast<uint32_t>(image.width));
    // A positive height tells readers that the bottom row comes first, which is the order both
    // branches below write.
    put32(h, static_cast<uint32_t>(image.height));
    put16(h, 1);
    put16(h, static_cast<uint16_t>(bpp));
    put32(h, 0);  // no compression
    put32(h, static_cast<uint32_t>(bits));
    put32(h, static_cast<uint32_t>(pixelsPerMetre(image.xResolution)));
    put32(h, static_cast<uint32_t>(pixelsPerMetre(image.yResolution)));
    put32(h, 0);  // colours used: the full table
    put32(h, 0);
    for (int i = 0; i < entries; ++i) {
        // The table has its full length for the depth even when the image has fewer colours; the
        // rest is filled with default entries.
        const PaletteEntry e = i < image.colors ? image.palette[size_t(i)] : PaletteEntry{};
        h.insert(h.end(), {e.blue, e.green, e.red, 0});
    }
    StreamFile file(path);
    if (!file.open())
        return kErrFileCreate;
    if (!file.write(h))
        return kErrFileWrite;
    // Whole runs of rows where memory order already is the file's order.
    if (image.orientation == RowOrder::BottomUp) {
        if (!file.write(std::span(image.pixels.data(), size_t(bits))))
            return kErrFileWrite;
    } else {
        // Rows turned over through a buffer of about a megabyte: few writes.
        const int32_t perWrite = std::max<int32_t>(1, int32_t((1u << 20) / stride));
        std::vector<uint8_t> chunk(size_t(stride) * size_t(perWrite));
        for (int32_t y = image.height - 1; y >= 0;) {
            size_t used = 0;
            for (int32_t n = 0; n < perWrite && y >= 0; ++n, --y) {
                std::memcpy(chunk.data() + used, image.scanLine(y), size_t(stride));
                used += size_t(stride);
            }
            if (!file.write(std::span(chunk.data(), used)))
                return kErrFileWrite;
        }
    }
    return file.commit() ? kSuccess : kErrFileWrite;
}

// The manager must stay the first member, since onJpegError casts libjpeg's pointer to it back to
// the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so control leaves through the jump set up in
// writeJpeg.
void onJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// The destination hands libjpeg's output to the file in blocks.
struct JpegDestination {
    // First member for the same reason as in JpegError: the callbacks cast c->dest back to this
    // struct.
    jpeg_destination_mgr manager;
    StreamFile* file;
    std::array<uint8_t, 64 * 1024> buffer;
    // Turns false at the first failed write and stays so; later blocks are then skipped.
    bool ok;
};

void jpegInit(j_compress_ptr c) {
    auto* d = reinterpret_cast<JpegDestination*>(c->dest);
    d->manager.next_output_byte = d->buffer.data();
    d->manager.free_in_buffer = d->buffer.size();
}

// libjpeg calls this when the buffer is full, so the whole block is written whatever
// free_in_buffer says. TRUE lets compression go on even after a failed write; writeJpeg looks at
// ok afterwards.
boolean jpegEmpty(j_compress_ptr c) {
    auto* d = reinterpret_cast<JpegDestination*>(c->dest);
    d->ok = d->ok && d->file->write(d->buffer);
    jpegInit(c);
    return TRUE;
}

void jpegTerm(j_compress_ptr c) {
    auto* d = reinterpret_cast<JpegDestination*>(c->dest);
    // Only the filled part of the last block is written: with 60000 of 65536 bytes free, that is
    // 5536.
    const size_t used = d->buffer.size() - d->manager.free_in_buffer;
    d->ok = d->ok && d->file->write(std::span(d->buffer.data(), used));
}

// A baseline JFIF from the page's rows (grey, or blue-green-red as they lie).
int writeJpeg(const std::string& path, const ImageRecord& image, int kitQuality) {
    const int bpp = image.bitsPerPixel;
    if (bpp != 8 && bpp != 24)
        return kErrUnsupportedDepth;
    StreamFile file(path);
    if (!file.open())
        return kErrFileCreate;
    jpeg_compress_struct c{};
    JpegError error{};
    JpegDestination dest{};
    dest.file = &file;
    dest.ok = true;
    dest.manager.init_destination = jpegInit;
    dest.manager.empty_output_buffer = jpegEmpty;
    dest.manager.term_destination = jpegTerm;
    c.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    // Any libjpeg error below lands here, an unusable image size included, and is reported as a
    // write error. The file was opened before this point, so the jump skips no destructor of it.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&c);
        return kErrFileWrite;
    }
    jpeg_create_compress(&c);
    c.dest = &dest.manager;
    c.image_width = static_cast<JDIMENSION>(image.width);
    c.image_height = static_cast<JDIMENSION>(image.height);
    c.input_components = bpp == 8 ? 1 : 3;
    // The rows hold blue first, and this input order lets them be passed unconverted. It must be
    // set before jpeg_set_defaults, which picks the JPEG colour space from it.
    c.in_color_space = bpp == 8 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, jpegQualityFor(kitQuality), TRUE);
    c.density_unit = 1;  // dots per inch
    // The density fields have 16 bits, so the resolution is clamped. They are set after
    // jpeg_set_defaults, which would overwrite them.
    c.X_density = static_cast<UINT16>(std::max(0, std::min(65535, image.xResolution)));
    c.Y_density = static_cast<UINT16>(std::max(0, std::min(65535, image.yResolution)));
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.scanLine(static_cast<int32_t>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // This check has to follow jpeg_finish_compress, because that call writes the last block
    // through jpegTerm.
    if (!dest.ok)
        return kErrFileWrite;
    return file.commit() ? kSuccess : kErrFileWrite;
}

}  // namespace

int writePageFile(const PageFileSpec& spec, const ImageRecord& image, int page) {
    if (!image.allocated())
        return kErrNoImage;
    try {
        if (spec.format == VDI_FORMAT_BMP && page == 1)
            return writeBmp(spec.path, image);
        // A 1-bit page cannot go to writeJpeg, which takes 8 and 24 bits, so it falls through to
        // the kit, as do pages after the first.
        if (spec.format == VDI_FORMAT_JPEG && page == 1 && image.bitsPerPixel >= 8)
            return writeJpeg(spec.path, image, spec.compression);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    SaveOptions o;
    o.format = kitFormat(spec.format, image.bitsPerPixel);
    o.quality = spec.format == VDI_FORMAT_JPEG ? spec.compression : 0;
    o.page = page;
    return saveFile(spec.path, image, o);
}

}  // namespace pelx::vdi
