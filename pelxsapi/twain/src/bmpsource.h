#pragma once
// A page as the scan delivers it to the data source: a Windows BMP, in a
// file or in memory (file header first). Its headers are checked against its
// length before any row is read.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelx::twain {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly n bytes at offset, or false.
    virtual bool read(std::uint64_t offset, void* out, std::size_t n) = 0;
};

std::unique_ptr<ByteSource> openFileSource(const std::string& path);
std::unique_ptr<ByteSource> memorySource(const void* data, std::uint64_t size);
// A BMP in memory: a file (its length the header's bfSize) or a packed
// bitmap (info header first), as the upload mode made it.
std::unique_ptr<ByteSource> memoryBmpSource(const void* data);

struct BmpLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows top-down
    std::uint16_t bitsPerPixel = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t infoSize = 0;        // the info header's own size
    std::uint32_t paletteEntries = 0;  // 4 bytes each, after the info header
    std::uint32_t bitsOffset = 0;
    std::uint32_t rowBytes = 0;  // L = (bits x width + 7) / 8
    std::uint32_t padding = 0;   // to a multiple of 4
    std::uint32_t rows() const { return height < 0 ? -height : height; }
    std::uint32_t stride() const { return rowBytes + padding; }
    bool topDown() const { return height < 0; }
    // Offset of a row counted from the top of the picture.
    std::uint64_t rowOffset(std::uint32_t fromTop) const;
};

// The layout, or an error text: uncompressed 1, 4, 8 or 24 bits per pixel,
// headers and rows inside the source.
std::optional<BmpLayout> readBmpLayout(ByteSource& source, std::string* error);

// A device-independent bitmap of the page: info header (height positive,
// image size set), palette, rows bottom-up. Empty on a read error.
std::vector<unsigned char> buildDib(ByteSource& source, const BmpLayout& layout);

}  // namespace pelx::twain
