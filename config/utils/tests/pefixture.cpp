/*
 * Builds a minimal Windows program file in memory so that version lookups can be tested without a
 * real one. Small helpers append little-endian numbers and nest the blocks of a version tree, each
 * of which gets its length written in once its children are known. versionInfo makes the tree, and
 * programImage wraps it in resource directories, headers and one section. Offsets are worked out
 * by hand, so a change in the size of any piece means adjusting the ones that point past it.
 */
#include "pefixture.h"

#include <QString>
#include <string>

namespace pelx::utils::testing {

namespace {

// n little-endian bytes of v (zeros past its eight).
void put(Bytes& b, std::uint64_t v, int n) {
    // Shifting a 64-bit value by 64 or more is undefined, so bytes past the eighth are written as
    // zeros directly. This lets put(b, 0, 12) serve as filler.
    for (int i = 0; i < n; ++i)
        b.push_back(i < 8 ? static_cast<std::uint8_t>(v >> (8 * i)) : 0);
}
void pad4(Bytes& b) {
    // Aligns relative to the start of this vector. That also holds inside the parent, because
    // children are inserted at multiples of 4.
    while (b.size() % 4)
        b.push_back(0);
}
Bytes utf16z(const char* text) {
    Bytes out;
    for (char16_t c : QString::fromUtf8(text).toStdU16String())
        put(out, c, 2);
    put(out, 0, 2);
    return out;
}

// A node of the version tree: length, value length, type, key, value, children.
Bytes block(const char* key, const Bytes& value, std::uint16_t valueLength, std::uint16_t type,
            const std::vector<Bytes>& children = {}) {
    Bytes b;
    // Room for the length, which is filled in at the end when the size is known.
    put(b, 0, 2);
    put(b, valueLength, 2);
    put(b, type, 2);
    const Bytes k = utf16z(key);
    b.insert(b.end(), k.begin(), k.end());
    pad4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& c : children) {
        // Padding goes before each child and not after the last, so the block's length has no
        // trailing filler.
        pad4(b);
        b.insert(b.end(), c.begin(), c.end());
    }
    putAt(b, 0, b.size(), 2);
    return b;
}
Bytes text(const char* key, const char* value) {
    const Bytes v = utf16z(value);
    // For text the value length counts UTF-16 units with the terminator, not bytes: "9.99" gives
    // 5.
    return block(key, v, static_cast<std::uint16_t>(v.size() / 2), 1);
}

}  // namespace

// Overwrites bytes that must already exist; unlike put it never grows the vector, and n may be at
// most 8.
void putAt(Bytes& b, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes versionInfo(std::uint16_t lang, std::uint16_t codePage, const char* fileVersion) {
    Bytes fixed;
    put(fixed, 0xFEEF04BD, 4);
    // All fields after the signature stay zero, so the version can only be read from the string
    // tables.
    fixed.resize(52, 0);
    Bytes translation;
    put(translation, lang, 2);
    put(translation, codePage, 2);
    const Bytes german = block("040704B0", {}, 0, 1, {text("FileVersion", "9.99")});
    const Bytes english = block("040904B0", {}, 0, 1,
                                {text("CompanyName", "Someone"), text("FileVersion", fileVersion)});
    return block("VS_VERSION_INFO", fixed, 52, 0,
                 {block("StringFileInfo", {}, 0, 1, {german, english}),
                  block("VarFileInfo", {}, 0, 1, {block("Translation", translation, 4, 0)})});
}

// A Windows program file holding only a resource section with that tree.
Bytes programImage(const Bytes& info) {
    constexpr std::uint32_t kRva = 0x1000, kRaw = 0x200;
    Bytes res;
    auto directory = [&](std::uint32_t id, std::uint32_t target) {
        put(res, 0, 12);
        put(res, 0, 2);  // named entries
        put(res, 1, 2);  // id entries
        put(res, id, 4);
        put(res, target, 4);
    };
    // Each directory takes 24 bytes, a 16-byte header and one 8-byte entry, so the three levels
    // start at 0, 24 and 48. The high bit marks a target that is another directory. The last one
    // points to the data entry at 72, whose 16 bytes put the tree at 88.
    directory(16, 0x80000000u | 24);
    directory(1, 0x80000000u | 48);
    directory(0x409, 72);
    // The data entry wants an address in the loaded image, not an offset in the section, hence the
    // added kRva.
    put(res, kRva + 88, 4);
    put(res, info.size(), 4);
    put(res, 0, 8);
    res.insert(res.end(), info.begin(), info.end());

    Bytes b(64, 0);
    b[0] = 'M';
    b[1] = 'Z';
    putAt(b, 0x3C, 64, 4);
    put(b, 0x00004550, 4);
    put(b, 0x14C, 2);  // machine
    put(b, 1, 2);      // sections
    put(b, 0, 12);
    put(b, 224, 2);  // optional header size
    put(b, 0x102, 2);
    const std::size_t opt = b.size();
    b.resize(opt + 224, 0);
    putAt(b, opt, 0x10B, 2);
    putAt(b, opt + 92, 16, 4);
    // Entry 2 of the data directories is the resource table; at 8 bytes per entry it lies 16 bytes
    // past their start.
    putAt(b, opt + 96 + 16, kRva, 4);
    putAt(b, opt + 96 + 20, res.size(), 4);
    const char name[8] = ".rsrc";
    b.insert(b.end(), name, name + 8);
    put(b, res.size(), 4);
    put(b, kRva, 4);
    put(b, res.size(), 4);
    put(b, kRaw, 4);
    put(b, 0, 16);
    // The headers end at 64 + 24 + 224 + 40 = 352 bytes; zeros fill the gap up to 512, where the
    // section header says the data begins.
    b.resize(kRaw, 0);
    b.insert(b.end(), res.begin(), res.end());
    return b;
}

}  // namespace pelx::utils::testing
