// Reading the scanned page's BMP.

#include "bmpsource.h"

#include <cstring>

namespace pelx::twain {
namespace {

constexpr std::uint32_t kFileHeader = 14;
constexpr std::uint32_t kInfoHeader = 40;

// Owns the open file and closes it on destruction. Every read seeks first, so reads may come in
// any order.
class FileSource final : public ByteSource {
public:
    FileSource(std::FILE* f, std::uint64_t size) : file_(f), size_(size) {}
    ~FileSource() override { std::fclose(file_); }
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* out, std::size_t n) override {
        // Testing the offset first keeps size_ - offset from wrapping below zero; adding offset
        // and n instead could overflow. With size 100 and offset 90, n may be at most 10.
        if (offset > size_ || n > size_ - offset)
            return false;
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(out, 1, n, file_) == n;
    }

private:
    std::FILE* file_;
    std::uint64_t size_;
};

// Borrows the memory: the caller must keep it alive and unchanged for as long as the source is in
// use.
class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, std::uint64_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* out, std::size_t n) override {
        if (!data_ || offset > size_ || n > size_ - offset)
            return false;
        std::memcpy(out, data_ + offset, n);
        return true;
    }

private:
    const unsigned char* data_;
    std::uint64_t size_;
};

// Copies instead of casting because header fields may be misaligned, such as the 32-bit one at
// offset 2. The bytes are taken in host order, so the result is right on a little-endian machine.
template <typename T>
T le(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    if (fseeko(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return nullptr;
    }
    // The length is taken once, at opening, and later bounds checks use it. A file that shrinks
    // afterwards makes fread return fewer bytes, so read() returns false.
    const off_t size = ftello(f);
    if (size < 0) {
        std::fclose(f);
        return nullptr;
    }
    return std::make_unique<FileSource>(f, static_cast<std::uint64_t>(size));
}

std::unique_ptr<ByteSource> memorySource(const void* data, std::uint64_t size) {
    return std::make_unique<MemorySource>(data, size);
}

namespace {

// A packed bitmap (info header first) read as a file: a file header of its
// own in front of a copy.
class PackedDibSource final : public ByteSource {
public:
    // Takes over the assembled copy, so the device's memory is no longer needed once the source
    // exists.
    explicit PackedDibSource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, void* out, std::size_t n) override {
        if (offset > bytes_.size() || n > bytes_.size() - offset)
            return false;
        std::memcpy(out, bytes_.data() + offset, n);
        return true;
    }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> memoryBmpSource(const void* data) {
    if (!data)
        return nullptr;
    const auto* p = static_cast<const unsigned char*>(data);
    // The two forms cannot be confused: as the low half of a header size, "BM" is 19778, far above
    // the 4096 accepted below. No length comes with the pointer, so the caller must guarantee that
    // as many bytes are readable as the headers announce.
    if (p[0] == 'B' && p[1] == 'M')
        return memorySource(data, le<std::uint32_t>(p + 2));
    // The device hands a packed bitmap for some upload modes: its size
    // follows from its own header.
    const auto infoSize = le<std::uint32_t>(p);
    // A packed bitmap has no file header, so these offsets are 14 less than those in
    // readBmpLayout(): width at 4 here, at 18 there.
    const auto width = le<std::int32_t>(p + 4);
    const auto height = le<std::int32_t>(p + 8);
    const auto bits = le<std::uint16_t>(p + 14);
    const auto used = le<std::uint32_t>(p + 32);
    if (infoSize < kInfoHeader || infoSize > 4096 || width <= 0 || width > 1 << 20 || height == 0 ||
        height == INT32_MIN || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return nullptr;
    // Widened before the sign changes, so the negation is done in 64 bits. Negative heights mark
    // top-down rows and are kept as they are in the copy.
    const std::uint64_t rows = height < 0 ? -std::int64_t{height} : height;
    if (rows > 1u << 20)
        return nullptr;
    const std::uint32_t full = bits <= 8 ? 1u << bits : 0;
    // A colour count of 0, or one beyond what the depth allows, means the full palette: 256
    // entries at 8 bits, none at 24.
    const std::uint64_t colours = used && used <= full ? used : full;
    // Rows are padded to 32 bits: 101 pixels of 24 bits are 2424 bits, which round up to 76 words
    // or 304 bytes.
    const std::uint64_t stride = ((std::uint64_t{bits} * width + 31) / 32) * 4;
    const std::uint64_t dibSize = infoSize + colours * 4 + stride * rows;
    std::vector<unsigned char> bytes(kFileHeader + dibSize);
    bytes[0] = 'B';
    bytes[1] = 'M';
    const auto total = static_cast<std::uint32_t>(bytes.size());
    // With a 40-byte info header and 256 colours the rows start at 14 + 40 + 1024 = 1078. The
    // header fields not written here stay zero from the vector's initialisation.
    const auto offset = static_cast<std::uint32_t>(kFileHeader + infoSize + colours * 4);
    std::memcpy(bytes.data() + 2, &total, 4);
    std::memcpy(bytes.data() + 10, &offset, 4);
    std::memcpy(bytes.data() + kFileHeader, p, dibSize);
    return std::make_unique<PackedDibSource>(std::move(bytes));
}

std::uint64_t BmpLayout::rowOffset(std::uint32_t fromTop) const {
    // fromTop must be below rows(). In a bottom-up picture of 100 rows the top row is stored last,
    // at index 99.
    const std::uint32_t index = topDown() ? fromTop : rows() - 1 - fromTop;
    return bitsOffset + std::uint64_t{index} * stride();
}

std::optional<BmpLayout> readBmpLayout(ByteSource& source, std::string* error) {
    // error may be null when the caller only wants to know whether the layout is usable.
    auto bad = [&](const char* why) -> std::optional<BmpLayout> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    unsigned char h[kFileHeader + kInfoHeader];
    if (!source.read(0, h, sizeof h))
        return bad("shorter than its headers");
    if (h[0] != 'B' || h[1] != 'M')
        return bad("not a BMP");
    BmpLayout l;
    l.bitsOffset = le<std::uint32_t>(h + 10);
    l.infoSize = le<std::uint32_t>(h + 14);
    l.width = le<std::int32_t>(h + 18);
    l.height = le<std::int32_t>(h + 22);
    l.bitsPerPixel = le<std::uint16_t>(h + 28);
    const auto compression = le<std::uint32_t>(h + 30);
    l.xPelsPerMeter = le<std::int32_t>(h + 38);
    l.yPelsPerMeter = le<std::int32_t>(h + 42);
    const auto colorsUsed = le<std::uint32_t>(h + 46);
    if (l.infoSize < kInfoHeader || l.infoSize > 4096)
        return bad("unknown info header");
    if (compression != 0)
        return bad("compressed");
    if (l.bitsPerPixel != 1 && l.bitsPerPixel != 4 && l.bitsPerPixel != 8 && l.bitsPerPixel != 24)
        return bad("unsupported depth");
    // The INT32_MIN test has to stand before rows(), which negates the height in 32 bits and would
    // overflow on it.
    if (l.width <= 0 || l.width > 1 << 20 || l.height == 0 || l.height == INT32_MIN ||
        l.rows() > 1u << 20)
        return bad("bad size");
    // At 24 bits paletteEntries stays 0, even if the header gives a colour count.
    if (l.bitsPerPixel <= 8) {
        const std::uint32_t full = 1u << l.bitsPerPixel;
        l.paletteEntries = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
    }
    const std::uint64_t headers = kFileHeader + std::uint64_t{l.infoSize} + l.paletteEntries * 4ull;
    // A gap between palette and rows is allowed; only an overlap is refused.
    if (l.bitsOffset < headers)
        return bad("bits overlap the headers");
    // For 101 pixels of 1 bit, rowBytes is (101 + 7) / 8 = 13 and padding 3, a stride of 16.
    l.rowBytes = static_cast<std::uint32_t>((std::uint64_t{l.bitsPerPixel} * l.width + 7) / 8);
    l.padding = ((l.rowBytes + 3) & ~3u) - l.rowBytes;
    // Once this holds, every row lies inside the source. The sum is formed in 64 bits so that
    // large pictures cannot wrap it.
    if (std::uint64_t{l.bitsOffset} + std::uint64_t{l.stride()} * l.rows() > source.size())
        return bad("shorter than its rows");
    return l;
}

// Expects a layout that readBmpLayout() returned for this same source, since the sizes are not
// checked again.
std::vector<unsigned char> buildDib(ByteSource& source, const BmpLayout& l) {
    const std::uint64_t image = std::uint64_t{l.stride()} * l.rows();
    const std::uint64_t total = kInfoHeader + l.paletteEntries * 4ull + image;
    std::vector<unsigned char> dib;
    try {
        // A failed allocation is reported like a read error, by an empty result.
        dib.resize(total);
    } catch (...) {
        return {};
    }
    if (!source.read(kFileHeader, dib.data(), kInfoHeader))
        return {};
    // A plain info header whatever the file had: bottom-up, sized, uncompressed.
    const std::uint32_t infoSize = kInfoHeader;
    // The rows are written bottom-up below, so the height must be positive even when the source
    // was top-down.
    const auto height = static_cast<std::int32_t>(l.rows());
    const auto imageSize = static_cast<std::uint32_t>(image);
    std::memcpy(dib.data(), &infoSize, 4);
    std::memcpy(dib.data() + 8, &height, 4);
    std::memcpy(dib.data() + 20, &imageSize, 4);
    std::memcpy(dib.data() + 32, &l.paletteEntries, 4);
    unsigned char* p = dib.data() + kInfoHeader;
    // The palette follows the source's own info header but goes directly behind the 40 bytes
    // written here: with a 124-byte header it is read from offset 138 and stored at 40.
    if (l.paletteEntries &&
        !source.read(kFileHeader + l.infoSize, p, l.paletteEntries * std::size_t{4}))
        return {};
    p += l.paletteEntries * 4;
    // Bottom row first: row i of the DIB is row (rows - 1 - i) from the top.
    for (std::uint32_t i = 0; i < l.rows(); ++i)
        if (!source.read(l.rowOffset(l.rows() - 1 - i), p + std::uint64_t{i} * l.stride(),
                         l.stride()))
            return {};
    return dib;
}

}  // namespace pelx::twain
