// 24-bit PNG straight through libpng: rows go between the file and the
// image record's own rows (blue, green, red order by png_set_bgr), with no
// QImage copy or conversion in between. Other PNG layouts go through Qt.
//
// libpng reports errors by longjmp: the functions that call it keep only
// plain data in their frames.

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "bytes.h"
#include "codecs.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::imaging::detail {
namespace {

// Read cursor over the file in memory; pos never passes size, which the subtraction in readBytes
// relies on.
struct ReadState {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
    // Compared with what is left rather than as pos + n, which could wrap round for a huge n.
    if (n > s->size - s->pos)
        png_error(png, "truncated");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

void quiet(png_structp, png_const_charp) {}

// libpng requires its error handler not to return. The jump lands in the setjmp of whichever
// function is running, so each of them sets it before its first libpng call that can fail.
void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

struct WriteState {
    std::vector<uint8_t>* out;
    // Set when the output vector cannot grow, so that writeRows can tell lack of memory from other
    // libpng errors after the jump.
    bool failed;
};

void writeBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* s = static_cast<WriteState*>(png_get_io_ptr(png));
    try {
        s->out->insert(s->out->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        s->failed = true;
        png_error(png, "out of memory");
    }
}

// The output is a vector in memory, so there is nothing to flush.
void flushBytes(png_structp) {}

// Fills rows from the file; the image is allocated by the caller.
int readRows(png_structp png, png_infop info, ImageRecord& image, ReadState& state) {
    // An error in any call below comes back here with a nonzero value. The png structures are left
    // for the caller to destroy, on success and failure alike.
    if (setjmp(png_jmpbuf(png)))
        return kErrFileCorrupt;
    png_set_read_fn(png, &state, readBytes);
    png_read_info(png, info);
    png_set_bgr(png);
    // Must follow png_set_bgr, so that the transformation is in effect before the first row is
    // read.
    png_read_update_info(png, info);
    for (int32_t y = 0; y < image.height; ++y)
        png_read_row(png, image.scanLine(y), nullptr);
    // Reads on to the end of the PNG stream, so a file cut off after its last row still counts as
    // corrupt.
    png_read_end(png, nullptr);
    return kSuccess;
}

// The header alone: is this the layout the direct path takes?
int readHeader(png_structp png, png_infop info, ReadState& state, uint32_t& width,
               uint32_t& height) {
    if (setjmp(png_jmpbuf(png)))
        return kErrFileCorrupt;
    png_set_read_fn(png, &state, readBytes);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // Rows are copied with no conversion but the channel swap, so palette, grey, alpha, 16-bit,
    // interlaced and tRNS-transparent files are turned down.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ||
        png_get_valid(png, info, PNG_INFO_tRNS))
        return kErrUnsupportedFormat;
    return kSuccess;
}

int writeRows(png_structp png, png_infop info, const ImageRecord& image, WriteState& state) {
    if (setjmp(png_jmpbuf(png)))
        return state.failed ? kErrNoMemory : kErrFileWrite;
    png_set_write_fn(png, &state, writeBytes, flushBytes);
    png_set_IHDR(png, info, uint32_t(image.width), uint32_t(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // zlib level 6 with every filter tried per row, as Qt's writer did: the
    // same files as before.
    png_set_compression_level(png, 6);
    // The resolution is stored only when both axes are known; otherwise the file carries no pHYs
    // chunk.
    if (image.xResolution > 0 && image.yResolution > 0)
        png_set_pHYs(png, info, uint32_t(pixelsPerMetreFromDpi(image.xResolution)),
                     uint32_t(pixelsPerMetreFromDpi(image.yResolution)), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // The record's rows are blue first and PNG stores red first, so the swap must be set before
    // any row is written.
    png_set_bgr(png);
    for (int32_t y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.scanLine(y)));
    png_write_end(png, info);
    return kSuccess;
}

}  // namespace

// Reads the file twice, each time with a fresh libpng reader starting at byte 0. The first pass
// takes just the header, so that layout and size are checked before any pixel memory is allocated;
// the second decodes into the allocated rows. Corruption found in the first pass is reported as an
// unsupported format, but in the second it is returned as it is.
int pngDecodeDirect(Bytes file, ImageRecord& image) {
    uint32_t width = 0, height = 0;
    int rc;
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        // Covers both failures: info is also null when the reader itself could not be created.
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            return kErrNoMemory;
        }
        ReadState state{file.data(), file.size(), 0};
        rc = readHeader(png, info, state, width, height);
        png_destroy_read_struct(&png, &info, nullptr);
    }
    if (rc != kSuccess)
        return rc == kErrFileCorrupt ? kErrUnsupportedFormat : rc;  // Qt's reader decides
    if (width < 1 || height < 1)
        return kErrUnsupportedFormat;
    // The byte limit is judged at 32 bits per pixel although the record is allocated at 24, so it
    // is reached earlier than the real row size would suggest.
    if (width > uint32_t(kMaxImageDimension) || height > uint32_t(kMaxImageDimension) ||
        bytesPerLineFor(width, 32) * uint64_t(height) > kMaxImageBytes)
        return kErrImageTooLarge;
    if ((rc = allocateImage(image, int32_t(width), int32_t(height), 24)) != kSuccess)
        return rc;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return kErrNoMemory;
    }
    ReadState state{file.data(), file.size(), 0};
    rc = readRows(png, info, image, state);
    png_destroy_read_struct(&png, &info, nullptr);
    return rc;
}

int pngEncodeDirect(const ImageRecord& image, std::vector<uint8_t>& out) {
    if (image.bitsPerPixel != 24)
        return kErrUnsupportedDepth;
    // Earlier contents are dropped. After an error the vector may hold part of a file, so use it
    // only on kSuccess.
    out.clear();
    try {
        // A starting guess of an eighth of the raw size, to save regrowth: 3000-byte rows times
        // 1000 give 375000 + 4096 bytes. Larger output still grows the vector in writeBytes.
        out.reserve(size_t(image.bytesPerLine) * size_t(image.height) / 8 + 4096);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return kErrNoMemory;
    }
    WriteState state{&out, false};
    // writeRows returns normally even after a libpng error, so the structures are released on
    // either outcome.
    const int rc = writeRows(png, info, image, state);
    png_destroy_write_struct(&png, &info);
    return rc;
}

}  // namespace pelx::imaging::detail
