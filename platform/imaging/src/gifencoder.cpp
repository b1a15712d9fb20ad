// GIF writing: one 8-bit image with a 256-entry global colour table,
// LZW-coded with variable code sizes up to 12 bits.

#include <array>
#include <memory>
#include <new>
#include <string_view>

#include "bytes.h"
#include "codecs.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::imaging::detail {
namespace {

// Packs codes into bytes lowest bit first and groups the bytes into sub-blocks, each preceded by
// its length. finish() must follow the last code, or the bits and bytes still held are lost.
class BitPacker {
public:
    explicit BitPacker(std::vector<uint8_t>& out) : out_(out) {}
    void put(uint32_t code, int bits) {
        // Fewer than 8 bits are pending between calls, so a 12-bit code fills at most 19 of the 32
        // bits. Code 256 in 9 bits on an empty accumulator writes byte 0 and leaves a single 1 bit
        // pending.
        acc_ |= code << count_;
        count_ += bits;
        while (count_ >= 8) {
            byte(uint8_t(acc_));
            acc_ >>= 8;
            count_ -= 8;
        }
    }
    void finish() {
        if (count_ > 0)
            byte(uint8_t(acc_));
        flushBlock();
        out_.push_back(0);  // block terminator
    }

private:
    void byte(uint8_t b) {
        block_[blockSize_++] = b;
        if (blockSize_ == 255)
            flushBlock();
    }
    void flushBlock() {
        // An empty block must not be written: a length of 0 would end the image data early.
        if (!blockSize_)
            return;
        out_.push_back(uint8_t(blockSize_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + blockSize_);
        blockSize_ = 0;
    }
    std::vector<uint8_t>& out_;
    std::array<uint8_t, 255> block_{};
    int blockSize_ = 0;
    uint32_t acc_ = 0;
    int count_ = 0;
};

// Open-addressed dictionary of (prefix code, next byte) -> code.
class Dictionary {
public:
    Dictionary() { clear(); }
    // Resetting the keys is enough, as a code is read only behind a matching key. Keys are never
    // negative, so -1 can mark a free slot.
    void clear() { keys_.fill(-1); }
    int find(int prefix, uint8_t k) const {
        int32_t key = (prefix << 8) | k;
        // Linear probing that wraps at the table's end. It stops because a free slot always
        // remains: codes 258 to 4095 make at most 3838 entries in 8192 slots.
        for (size_t i = hash(key);; i = (i + 1) & kMask) {
            if (keys_[i] == -1)
                return -1;
            if (keys_[i] == key)
                return codes_[i];
        }
    }
    void add(int prefix, uint8_t k, int code) {
        int32_t key = (prefix << 8) | k;
        size_t i = hash(key);
        while (keys_[i] != -1)
            i = (i + 1) & kMask;
        keys_[i] = key;
        codes_[i] = int16_t(code);
    }

private:
    static constexpr size_t kSize = 8192;  // twice the 4096 codes: short probe chains
    static constexpr size_t kMask = kSize - 1;
    // The shift leaves the top 13 bits of the product, which span 0 to 8191.
    static size_t hash(int32_t key) { return (uint32_t(key) * 2654435761u >> 19) & kMask; }
    std::array<int32_t, kSize> keys_;
    std::array<int16_t, kSize> codes_{};
};

}  // namespace

int gifEncode(const ImageRecord& image, std::vector<uint8_t>& out, const ProgressRange& progress) {
    if (!image.allocated())
        return kErrNoImage;
    if (image.bitsPerPixel != 8)
        return kErrUnsupportedDepth;
    if (image.width > 65535 || image.height > 65535)
        return kErrImageTooLarge;
    out.clear();
    try {
        ByteWriter w(out);
        for (char c : std::string_view("GIF89a"))
            w.u8(uint8_t(c));
        w.u16(uint16_t(image.width));
        w.u16(uint16_t(image.height));
        w.u8(0xF7);  // global colour table of 256 entries, 8 bits of colour resolution
        w.u8(0);     // background colour
        w.u8(0);     // square pixels
        for (size_t i = 0; i < 256; ++i) {
            // Indices beyond the image's own colours get a default entry, because the table always
            // has 256.
            const PaletteEntry e = int(i) < image.colors ? image.palette[i] : PaletteEntry{};
            w.u8(e.red);
            w.u8(e.green);
            w.u8(e.blue);
        }
        w.u8(0x2C);  // image descriptor
        w.u16(0);
        w.u16(0);
        w.u16(uint16_t(image.width));
        w.u16(uint16_t(image.height));
        w.u8(0);  // no local table, not interlaced

        constexpr int kMinCodeSize = 8;
        constexpr int kClear = 1 << kMinCodeSize, kEnd = kClear + 1;
        w.u8(kMinCodeSize);
        BitPacker bits(out);
        auto dictionary = std::make_unique<Dictionary>();
        int codeSize = kMinCodeSize + 1;
        int next = kEnd + 1;
        bits.put(kClear, codeSize);
        // The code of the string matched so far, or -1 before the first pixel. It carries over row
        // ends, since the pixels form one continuous stream.
        int prefix = -1;
        int rc;
        for (int32_t y = 0; y < image.height; ++y) {
            if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(image.height))) < 0)
                return rc;
            const uint8_t* row = image.scanLine(y);
            for (int32_t x = 0; x < image.width; ++x) {
                uint8_t k = row[x];
                if (prefix < 0) {
                    prefix = k;
                    continue;
                }
                int code = dictionary->find(prefix, k);
                if (code >= 0) {
                    prefix = code;
                    continue;
                }
                bits.put(uint32_t(prefix), codeSize);
                dictionary->add(prefix, k, next++);
                // A decoder adds each entry one code later than the encoder, so the width grows
                // one entry late to match. Adding code 511 keeps 9 bits; adding 512 makes next 513
                // and switches to 10.
                if (next > (1 << codeSize) && codeSize < 12)
                    ++codeSize;
                // Codes stop at 12 bits, so the table is full once 4095 is assigned. The clear
                // code goes out at the old width; after it coding restarts at 9 bits with 258 as
                // the first free code.
                if (next == 4096) {
                    bits.put(kClear, codeSize);
                    dictionary->clear();
                    codeSize = kMinCodeSize + 1;
                    next = kEnd + 1;
                }
                prefix = k;
            }
        }
        if (prefix >= 0)
            bits.put(uint32_t(prefix), codeSize);
        bits.put(kEnd, codeSize);
        bits.finish();
        out.push_back(0x3B);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kSuccess;
}

}  // namespace pelx::imaging::detail
