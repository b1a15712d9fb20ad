#pragma once
// Loading, saving and inspecting image files. The format of a file is found
// from its contents, never from its name. A file is read where a reader asks
// (a TIFF page's directory and strips, a DCX page), never trusted beyond its
// end, so a damaged file gives a kit error, never a crash, and sizes from
// headers are checked (in 64 bits) before anything is allocated. ImageFile
// (imagefile.h) keeps a file open for several pages.
//
// Saves go to a temporary file beside the target that is renamed over it
// only when complete: a failed or aborted save leaves the old file (or none)
// as it was. A page saved right after the last page of a TIFF or DCX file is
// added at its end instead: its bytes are written and flushed first, then
// linked, so the file's pages stay readable whatever happens, and a failed or
// aborted save cuts the file back to what it was.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "pelx/imaging/fileformat.h"
#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging {

struct FileInfo {
    int32_t format = kFormatUnknown;  // PCX and DCX both answer kFormatPcx
    int32_t pageCount = 0;
    int32_t page = 1;  // the page the fields below describe
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  // what loadFile gives for the page
    int32_t xResolution = 0;   // 0 when the file gives none
    int32_t yResolution = 0;
    int32_t compression = 0;  // TIFF compression tag value; 0 for other formats
    uint64_t fileSize = 0;
    bool multiPagePcx = false;  // the file is a DCX
};

struct LoadOptions {
    int32_t page = 1;                // 1-based
    int32_t bitsPerPixel = 0;        // 0 keeps the file's depth, else converted after loading
    int32_t defaultXResolution = 0;  // used when the file gives no resolution
    int32_t defaultYResolution = 0;
};

struct SaveOptions {
    int32_t format = kFormatTiff;
    int32_t bitsPerPixel = 0;  // 0: chooseSaveDepth(format, image depth); otherwise it
                               // must be one of the format's depths
    int32_t quality = 0;       // the kit's quality factor (see jpegQualityFor)
    // Page 1 writes a new file. Page N > 1 keeps pages 1..N-1 of the existing
    // file, writes the image as page N and drops any later pages, so saving
    // every page of a document in order gives exactly that document.
    int32_t page = 1;
    bool bmpTopDown = false;  // Windows bitmap with negative height (rows top-down)
};

// File information without decoding the pixels.
int fileInfo(const std::filesystem::path& file, FileInfo& info, int32_t page = 1);
// Number of pages (at least 1) into pages.
int pageCount(const std::filesystem::path& file, int32_t& pages);
// Loads one page into image (freed first). The result is top-down.
int loadFile(const std::filesystem::path& file, ImageRecord& image, const LoadOptions& = {});
int saveFile(const std::filesystem::path& file, const ImageRecord& image, const SaveOptions&);

// The same on bytes in memory (a packed file); saveToMemory writes page 1.
int infoFromMemory(std::span<const uint8_t> bytes, FileInfo& info, int32_t page = 1);
int loadFromMemory(std::span<const uint8_t> bytes, ImageRecord& image, const LoadOptions& = {});
int saveToMemory(std::vector<uint8_t>& bytes, const ImageRecord& image, const SaveOptions&);

// A packed device-independent bitmap (info header, colour table, bits; no file
// header), as scanned pages arrive in memory and as the rotation engine works.
int fromPackedDib(std::span<const uint8_t> dib, ImageRecord& image);
// A bitmap as programs and resources hold it: a BMP file (14-byte file header
// first) or a packed bitmap. *tableColours: the entries of its colour table
// (0 above 8 bits per pixel).
int fromBitmap(std::span<const uint8_t> bytes, ImageRecord& image, int32_t* tableColours = nullptr);
int toPackedDib(const ImageRecord& image, std::vector<uint8_t>& dib);

// Format of a file's first bytes: kFormatDcx for a DCX, kFormatFpx and
// kFormatPhotoCd for files the kit recognises but cannot read, kFormatUnknown
// when not recognised.
int32_t detectFormat(std::span<const uint8_t> head);

}  // namespace pelx::imaging
