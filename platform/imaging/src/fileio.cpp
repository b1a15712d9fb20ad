// Loading and saving: format detection, page selection, depth choice and the
// atomic replacement of the target file.

#include "pelx/imaging/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "codecs.h"
#include "pelx/atomicfile.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/text.h"

namespace fs = std::filesystem;

namespace pelx::imaging {

using namespace detail;

namespace {

// 1 GiB, or 1073741824 bytes; a file of exactly this size is still read.
constexpr uint64_t kMaxFileBytes = 1024ull * 1024 * 1024;

// A whole file in memory, not zero-filled first: pages are big.
struct FileBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    std::span<const uint8_t> span() const { return {data.get(), size}; }
};

// Reads a regular file up to the size fstat reported, so bytes added during the read are left out.
// After the open, the branches set rc instead of returning, so that the one close at the end is
// always reached.
int readFile(const fs::path& path, FileBytes& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kErrFileNotFound : kErrFileRead;
    struct stat st {};
    int rc = kSuccess;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        rc = kErrFileRead;
    } else if (uint64_t(st.st_size) > kMaxFileBytes) {
        rc = kErrImageTooLarge;
    } else {
        const auto capacity = size_t(st.st_size);
        bytes.data.reset(new (std::nothrow) uint8_t[std::max<size_t>(capacity, 1)]);
        if (!bytes.data) rc = kErrNoMemory;
        size_t done = 0;
        while (rc == kSuccess && done < capacity) {
            // read may deliver less than asked, so the loop goes on until capacity is filled, the
            // file ends (0) or an error other than an interrupted call occurs.
            ssize_t n = ::read(fd, bytes.data.get() + done, capacity - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) rc = kErrFileRead;
            if (n <= 0) break;
            done += size_t(n);
        }
        bytes.size = done;  // a file that shrank meanwhile is read as it is now
    }
    ::close(fd);
    return rc;
}

// A path that stat cannot resolve goes straight on to the write, which is how a new file gets
// created.
int writeReplacing(const fs::path& path, const std::vector<uint8_t>& bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // Renaming would replace a read-only file: refuse as a plain write would.
        if (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0) return kErrFileCreate;
    }
    std::string error;
    // Cleared so that a value left by an earlier call is not taken for the reason of this failure;
    // a failure that leaves errno at 0 reports kErrFileCreate.
    errno = 0;
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (pelx::writeFileAtomically(path, view, &error)) return kSuccess;
    return (errno == ENOSPC || errno == EDQUOT || errno == EIO || errno == EFBIG) ? kErrFileWrite
                                                                                   : kErrFileCreate;
}

// Serves both prepareDepth and encode: a TIFF format number not listed here would fall through
// encode's default case and be refused as unsupported.
bool isTiffFormat(int32_t format) {
    switch (format) {
    case kFormatTiff:
    case kFormatTiffLzw:
    case kFormatTiffJpeg:
    case kFormatTiffPackBits:
    case kFormatTiffCcittRle:
    case kFormatTiffG3:
    case kFormatTiffG3_2d:
    case kFormatTiffG4: return true;
    default: return false;
    }
}

// TIFF with JPEG compression counts too, so its 8-bit images go through the same grey conversion.
bool isJpegFamily(int32_t format) {
    return format == kFormatJpeg || format == kFormatJpegProgressive || format == kFormatTiffJpeg;
}

// True when each palette index i holds the colour (i, i, i), so that pixel values serve as grey
// levels unchanged. All 256 entries are compared, whatever number of colours the image uses.
bool isGreyRamp8(const ImageRecord& image) {
    if (image.bitsPerPixel != 8) return false;
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = image.palette[size_t(i)];
        if (e.red != i || e.green != i || e.blue != i) return false;
    }
    return true;
}

// The image at the depth the file gets.
int prepareDepth(const ImageRecord& image, int32_t format, int depth, ImageRecord& work,
                 const ImageRecord*& use) {
    // `use` ends up pointing at the caller's image, when that can be encoded as it is, or at
    // `work`. Conversion runs on a copy because the source is const, so `work` must outlive `use`.
    use = &image;
    int target = depth;
    // TIFF gets 24 bits in place of 16 or 32: a 32-bit image saved at depth 32 has target 24 and
    // is converted.
    if (isTiffFormat(format) && (depth == 16 || depth == 32)) target = 24;
    const bool greyJpeg = isJpegFamily(format) && target == 8;
    // Equal depth is not enough for 8-bit JPEG: a coloured palette, or a grey one in another
    // order, still has to be converted.
    if (target == image.bitsPerPixel && !(greyJpeg && !isGreyRamp8(image))) return kSuccess;
    int rc = copyImage(work, image);
    if (rc != kSuccess) return rc;
    if (greyJpeg)
        rc = convertToGrey8(work);
    else if (target > 8)
        rc = convertColors(work, target, kConvertTrueColour);
    else
        rc = convertColors(work, target, kConvertOptimizedPalette);
    if (rc != kSuccess) return rc;
    use = &work;
    return kSuccess;
}

// Encodes the image as one PCX page, then hands that page out bare or wraps it in a DCX after the
// pages kept from `existing`. The entries of `pages` are views into `existing` and `page`, so both
// must stay alive until dcxBuild has run.
int encodePcxFamily(const ImageRecord& image, const SaveOptions& options, bool dcxByName,
                    std::span<const uint8_t> existing, std::vector<uint8_t>& out,
                    const ProgressRange& progress) {
    std::vector<uint8_t> page;
    int rc = pcxEncode(image, page, progress);
    if (rc != kSuccess) return rc;
    // A bare PCX needs the PCX format number, page 1 and a name without .dcx; otherwise a
    // container is built, even for a single page.
    const bool dcx = options.format != kFormatPcx || options.page > 1 || dcxByName;
    if (!dcx) {
        out = std::move(page);
        return kSuccess;
    }
    std::vector<Bytes> pages;
    if (options.page > 1) {
        const int32_t kind = detectFormat(existing);
        if (kind == kFormatDcx) {
            if ((rc = dcxPages(existing, pages)) != kSuccess) return rc;
        } else if (kind == kFormatPcx) {
            // A bare PCX counts as a document of one page, so adding page 2 turns it into a DCX.
            pages.push_back(existing);
        } else {
            return kErrUnsupportedFormat;
        }
        // The page may be at most one past the last: with 3 pages, page 4 is added and page 5
        // fails. Saving page 2 keeps page 1 only, so the old pages 2 and 3 are dropped.
        if (pages.size() < size_t(options.page - 1)) return kErrPageNotFound;
        pages.resize(size_t(options.page - 1));
    }
    pages.push_back(page);
    return dcxBuild(pages, out);
}

// Checks the request, brings the image to the file's depth and passes it to the codec.
// std::bad_alloc may leave this function; both callers turn it into kErrNoMemory.
int encode(const ImageRecord& image, const SaveOptions& options, bool dcxByName,
           std::span<const uint8_t> existing, std::vector<uint8_t>& out) {
    if (!image.allocated()) return kErrNoImage;
    const FileFormatInfo* info = fileFormatInfo(options.format);
    if (!info || info->depths.empty()) return kErrUnsupportedFormat;
    if (options.page < 1) return kErrInvalidParameter;
    if (options.page > 1 && !info->multiPage) return kErrSinglePageFormat;
    int depth = options.bitsPerPixel;
    if (depth == 0) {
        // Depth 0 leaves the choice to the format and the image's own depth; an explicit depth
        // must be in the format's list.
        depth = chooseSaveDepth(options.format, image.bitsPerPixel);
    } else if (std::find(info->depths.begin(), info->depths.end(), depth) == info->depths.end()) {
        return kErrUnsupportedDepth;
    }
    ImageRecord work;
    const ImageRecord* use = nullptr;
    const bool converts = depth != image.bitsPerPixel;
    const ProgressRange total;
    int rc = prepareDepth(image, options.format, depth, work, use);
    if (rc != kSuccess) return rc;
    // With a depth change the encoder reports from 30 to 100, as the conversion is already done by
    // then.
    const ProgressRange progress = converts ? total.sub(30, 100) : total;

    switch (options.format) {
    case kFormatPcx:
    case kFormatDcx:
    case kFormatMultiPagePcx:
        return encodePcxFamily(*use, options, dcxByName, existing, out, progress);
    case kFormatGif: return gifEncode(*use, out, progress);
    case kFormatBmp: return bmpEncode(*use, BmpVariant::Windows, options.bmpTopDown, out, progress);
    case kFormatBmpOs2: return bmpEncode(*use, BmpVariant::Os2, false, out, progress);
    case kFormatBmpRle8: return bmpEncode(*use, BmpVariant::Rle8, false, out, progress);
    case kFormatJpeg:
    case kFormatJpegProgressive:
    case kFormatPng: return qtEncode(*use, options.format, options.quality, out);
    default:
        if (isTiffFormat(options.format))
            return tiffEncode(*use, options.format, options.quality, options.page, existing, out,
                              progress);
        return kErrUnsupportedFormat;
    }
}

int decode(std::span<const uint8_t> bytes, int32_t page, ImageRecord& image) {
    const ProgressRange progress;
    const int32_t format = detectFormat(bytes);
    // Single-page formats are settled here: page 0 is a bad parameter, page 2 is missing. TIFF,
    // DCX and GIF pass, since their pages are checked further on. An unrecognised file asked for
    // page 2 therefore reports the missing page, not the format.
    if (format != kFormatTiff && format != kFormatDcx && format != kFormatGif && page != 1)
        return page < 1 ? kErrInvalidParameter : kErrPageNotFound;
    switch (format) {
    case kFormatBmp: return bmpDecode(bytes, image, progress);
    case kFormatPcx: return pcxDecode(bytes, image, progress);
    case kFormatDcx: {
        std::vector<Bytes> pages;
        int rc = dcxPages(bytes, pages);
        if (rc != kSuccess) return rc;
        if (page < 1 || size_t(page) > pages.size()) return kErrPageNotFound;
        return pcxDecode(pages[size_t(page - 1)], image, progress);
    }
    case kFormatTiff: return tiffDecode(bytes, page, image, progress);
    case kFormatJpeg:
    case kFormatPng:
    case kFormatGif: return qtDecode(bytes, format, page, image);
    default: return kErrUnsupportedFormat;
    }
}

}  // namespace

// `info` is reset first and may be partly filled on failure, so its fields count only after
// kSuccess.
int infoFromMemory(std::span<const uint8_t> bytes, FileInfo& info, int32_t page) {
    info = FileInfo{};
    info.fileSize = bytes.size();
    info.page = page;
    const int32_t format = detectFormat(bytes);
    int rc;
    try {
        switch (format) {
        case kFormatBmp:
        case kFormatPcx:
            if (page != 1) return kErrPageNotFound;
            rc = format == kFormatBmp ? bmpInfo(bytes, info) : pcxInfo(bytes, info);
            info.pageCount = 1;
            break;
        case kFormatDcx: {
            std::vector<Bytes> pages;
            if ((rc = dcxPages(bytes, pages)) != kSuccess) return rc;
            if (page < 1 || size_t(page) > pages.size()) return kErrPageNotFound;
            rc = pcxInfo(pages[size_t(page - 1)], info);
            // pcxInfo sees the bytes of one page and cannot know how many the container holds, so
            // the count comes from the DCX page list.
            info.pageCount = int32_t(pages.size());
            info.multiPagePcx = true;
            break;
        }
        case kFormatTiff: rc = tiffInfo(bytes, info, page); break;
        case kFormatJpeg:
        case kFormatPng:
        case kFormatGif: rc = qtInfo(bytes, format, info, page); break;
        default: return kErrUnsupportedFormat;
        }
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return rc;
}

int fileInfo(const fs::path& file, FileInfo& info, int32_t page) {
    FileBytes bytes;
    int rc = readFile(file, bytes);
    if (rc != kSuccess) {
        info = FileInfo{};
        return rc;
    }
    return infoFromMemory(bytes.span(), info, page);
}

int pageCount(const fs::path& file, int32_t& pages) {
    FileInfo info;
    // Asking for page 1 is enough to learn the count; on failure the output is 0 rather than what
    // a partly filled FileInfo holds.
    int rc = fileInfo(file, info, 1);
    pages = rc == kSuccess ? info.pageCount : 0;
    return rc;
}

// Frees `image` first and decodes into a local record, so a failure or a cancelled load leaves the
// caller with a freed image, never a partial one.
int loadFromMemory(std::span<const uint8_t> bytes, ImageRecord& image, const LoadOptions& options) {
    freeImage(image);
    ImageRecord record;
    int rc;
    const ProgressRange progress;
    try {
        rc = progress.begin();
        if (rc == kSuccess) rc = decode(bytes, options.page, record);
        // A requested depth of 0 keeps what the decoder produced. Depths above 8 go to true
        // colour, the others to an optimized palette.
        if (rc == kSuccess && options.bitsPerPixel && options.bitsPerPixel != record.bitsPerPixel)
            rc = convertColors(record, options.bitsPerPixel,
                               options.bitsPerPixel > 8 ? kConvertTrueColour : kConvertOptimizedPalette);
        // Decoders that run in one call (Qt's) can only be stopped here.
        if (rc == kSuccess) rc = progress.end();
    } catch (const std::bad_alloc&) {
        rc = kErrNoMemory;
    }
    if (rc != kSuccess) return rc;
    // Each axis falls back on its own default when the file gave no usable resolution.
    if (record.xResolution <= 0) record.xResolution = options.defaultXResolution;
    if (record.yResolution <= 0) record.yResolution = options.defaultYResolution;
    image = std::move(record);
    return kSuccess;
}

int loadFile(const fs::path& file, ImageRecord& image, const LoadOptions& options) {
    FileBytes bytes;
    int rc = readFile(file, bytes);
    if (rc != kSuccess) {
        // loadFromMemory is not reached, so the old image is freed here to match the outcome of a
        // failed decode.
        freeImage(image);
        return rc;
    }
    return loadFromMemory(bytes.span(), image, options);
}

int saveToMemory(std::vector<uint8_t>& bytes, const ImageRecord& image, const SaveOptions& options) {
    // There is no earlier document to take pages from, so only page 1 is accepted.
    if (options.page != 1) return kErrInvalidParameter;
    try {
        return encode(image, options, false, {}, bytes);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

// The new contents are built whole in memory and the target is touched only by writeReplacing at
// the end, so a failed encode or a cancelled save leaves the old file as it was.
int saveFile(const fs::path& file, const ImageRecord& image, const SaveOptions& options) {
    try {
        const FileFormatInfo* info = fileFormatInfo(options.format);
        // encode checks these again; doing it first avoids reading an existing file, up to 1 GiB,
        // for a request that cannot succeed.
        if (!info || info->depths.empty()) return kErrUnsupportedFormat;
        if (options.page < 1) return kErrInvalidParameter;
        if (options.page > 1 && !info->multiPage) return kErrSinglePageFormat;
        FileBytes existing;
        if (options.page > 1) {
            int rc = readFile(file, existing);
            // Without a file there is no page 1 for a later page to follow, so a missing file is
            // reported as a missing page.
            if (rc != kSuccess) return rc == kErrFileNotFound ? kErrPageNotFound : rc;
        }
        // Lower-cased so that .DCX asks for a container just as .dcx does.
        const std::string ext = pelx::toLowerAscii(file.extension().string());
        std::vector<uint8_t> bytes;
        const ProgressRange progress;
        int rc = progress.begin();
        if (rc == kSuccess) rc = encode(image, options, ext == ".dcx", existing.span(), bytes);
        if (rc == kSuccess) rc = progress.end();  // the last chance to stop before the file changes
        if (rc != kSuccess) return rc;
        return writeReplacing(file, bytes);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

// As with a load, `image` is freed up front and filled only on success.
int fromPackedDib(std::span<const uint8_t> dib, ImageRecord& image) {
    freeImage(image);
    ImageRecord record;
    int rc;
    try {
        rc = dibDecode(dib, record, ProgressRange());
    } catch (const std::bad_alloc&) {
        rc = kErrNoMemory;
    }
    if (rc == kSuccess) image = std::move(record);
    return rc;
}

int toPackedDib(const ImageRecord& image, std::vector<uint8_t>& dib) {
    try {
        return dibEncode(image, dib);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
