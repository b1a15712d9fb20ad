/*
 * Walks a borrowed byte span with a cursor and appends to a borrowed vector, low byte first in
 * both directions. Reads share one remaining-bytes check, and a failed read parks the cursor at
 * the end, so the reads that follow fail too unless a seek moves it back. The failed mark is never
 * cleared, which lets a parser read a whole header and test it once. Two helpers convert
 * resolution units.
 */
#pragma once
// Bounded little-endian reading and writing of file bytes. Reads past the
// end give 0 and mark the reader as failed, so parsers check ok() once.

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace pelx::imaging::detail {

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes, size_t pos = 0)
        : bytes_(bytes), pos_(pos) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t size() const { return bytes_.size(); }
    // seek() can leave pos_ beyond the end, where a plain subtraction would wrap round to a huge
    // count.
    size_t remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
    bool has(size_t n) const { return n <= remaining(); }

    void seek(size_t pos) {
        // Seeking exactly to the end is allowed; only a later read fails there.
        if (pos > bytes_.size())
            ok_ = false;
        pos_ = pos;
    }
    // The sum is formed only when n fits, so it cannot wrap. Otherwise size + 1 is a position that
    // seek() rejects.
    void skip(size_t n) { seek(has(n) ? pos_ + n : bytes_.size() + 1); }

    uint8_t u8() {
        if (!has(1))
            return fail<uint8_t>();
        return bytes_[pos_++];
    }
    uint16_t u16() {
        if (!has(2))
            return fail<uint16_t>();
        uint16_t v = uint16_t(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t u32() {
        if (!has(4))
            return fail<uint32_t>();
        // Each byte is widened before its shift, because a promoted int shifted left by 24 could
        // reach the sign bit.
        uint32_t v = uint32_t(bytes_[pos_]) | (uint32_t(bytes_[pos_ + 1]) << 8) |
                     (uint32_t(bytes_[pos_ + 2]) << 16) | (uint32_t(bytes_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    int16_t s16() { return int16_t(u16()); }
    int32_t s32() { return int32_t(u32()); }
    // n bytes from here (empty and failed when fewer remain).
    std::span<const uint8_t> take(size_t n) {
        if (!has(n))
            return fail<std::span<const uint8_t>>();
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

private:
    template <typename T>
    T fail() {
        ok_ = false;
        pos_ = bytes_.size();
        return T{};
    }
    std::span<const uint8_t> bytes_;
    size_t pos_;
    bool ok_ = true;
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        out_.push_back(uint8_t(v));
        out_.push_back(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(uint8_t(v >> (8 * i)));
    }
    void s32(int32_t v) { u32(uint32_t(v)); }
    void bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    size_t size() const { return out_.size(); }
    // Overwrites a 32-bit value already written.
    void patch32(size_t at, uint32_t v) {
        // The four bytes must already be there, as indexing does not grow the vector.
        for (int i = 0; i < 4; ++i)
            out_[at + size_t(i)] = uint8_t(v >> (8 * i));
    }

private:
    // Owned by the caller and must outlive the writer.
    std::vector<uint8_t>& out_;
};

// The bytes at `at` are `magic` (n bytes).
inline bool hasMagic(std::span<const uint8_t> head, const char* magic, size_t n, size_t at = 0) {
    return head.size() >= at + n && std::memcmp(head.data() + at, magic, n) == 0;
}

// Dots per inch from pixels per metre and back, rounded.
inline int32_t dpiFromPixelsPerMetre(int64_t ppm) {
    if (ppm <= 0 || ppm > 100000000)
        return 0;
    // An inch is 0.0254 m, so dpi is ppm * 254 / 10000, and half the divisor is added to round.
    // 2835 gives 725090 / 10000 = 72.
    return int32_t((ppm * 254 + 5000) / 10000);
}
inline int32_t pixelsPerMetreFromDpi(int64_t dpi) {
    if (dpi <= 0)
        return 0;
    // 72 dpi gives 720127 / 254 = 2835, which converts back to 72.
    return int32_t((dpi * 10000 + 127) / 254);
}

}  // namespace pelx::imaging::detail
