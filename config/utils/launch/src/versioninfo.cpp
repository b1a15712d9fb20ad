// Version strings from the resource section of Windows program files, read
// with every offset and length checked against the file's bytes.

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pelx/atomicfile.h"
#include "pelx/utils/fileservices.h"

namespace pelx::utils {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Reads a little-endian number, or nothing when it would pass the end. The position is compared
// first so that the subtraction cannot wrap: with 10 bytes, position 7 leaves 3, fewer than the 4
// needed.
std::optional<std::uint32_t> u32(Bytes b, std::uint64_t at) {
    if (at > b.size() || b.size() - at < 4)
        return std::nullopt;
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::optional<std::uint16_t> u16(Bytes b, std::uint64_t at) {
    if (at > b.size() || b.size() - at < 2)
        return std::nullopt;
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

struct Section {
    std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

// The resource type number of version information (RT_VERSION).
constexpr std::uint32_t kVersionType = 16;
// Bounds both the entries looked at in one directory and the children walked under one node,
// whatever counts the file claims.
constexpr int kMaxEntries = 4096;

// The resource section from its directory on, and that directory's address
// (data entries hold addresses, not offsets).
struct ResourceArea {
    Bytes bytes;
    std::uint32_t rva = 0;
};

// Follows the headers of a program file to its resources: the DOS header gives the place of the PE
// header, whose data directory gives the address of the resources, and the section table turns
// that address into a file offset.
std::optional<ResourceArea> resourceSection(Bytes image) {
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z')
        return std::nullopt;
    const auto peAt = u32(image, 0x3C);
    if (!peAt || !u32(image, *peAt) || *u32(image, *peAt) != 0x00004550)
        return std::nullopt;
    // The COFF header follows the four signature bytes and is 20 bytes long. It holds the number
    // of sections at 2 and the size of the optional header at 16.
    const std::uint64_t coff = *peAt + 4ull;
    const auto sections = u16(image, coff + 2);
    const auto optSize = u16(image, coff + 16);
    if (!sections || !optSize)
        return std::nullopt;
    const std::uint64_t opt = coff + 20;
    const auto magic = u16(image, opt);
    if (!magic)
        return std::nullopt;
    std::uint64_t dirs;
    // The data directories begin at 96 in a 32-bit optional header (0x10B) and at 112 in a 64-bit
    // one (0x20B), whose address fields are wider. Their count is the four bytes just before them.
    if (*magic == 0x10B)
        dirs = 96;
    else if (*magic == 0x20B)
        dirs = 112;
    else
        return std::nullopt;
    const auto count = u32(image, opt + dirs - 4);
    // Resources are the third directory. With eight bytes each, three of them must fit: a 32-bit
    // header needs at least 96 + 24 = 120 bytes.
    if (!count || *count < 3 || dirs + 3 * 8 > *optSize)
        return std::nullopt;
    const auto rva = u32(image, opt + dirs + 16);
    const auto size = u32(image, opt + dirs + 20);
    if (!rva || !size || *rva == 0)
        return std::nullopt;

    const std::uint64_t table = opt + *optSize;
    for (std::uint32_t i = 0; i < *sections && i < 96; ++i) {
        const std::uint64_t s = table + 40ull * i;
        const auto va = u32(image, s + 12), vsize = u32(image, s + 8), raw = u32(image, s + 16),
                   rawAt = u32(image, s + 20);
        if (!va || !vsize || !raw || !rawAt)
            return std::nullopt;
        // The two sizes can differ through padding or zero fill, so the larger one decides whether
        // the address belongs to this section.
        const std::uint64_t extent = std::max(*vsize, *raw);
        if (*rva < *va || *rva >= *va + extent)
            continue;
        // For example, address 0x5010 in a section at 0x5000 whose data starts at file offset
        // 0x1200 is found at 0x1210.
        const std::uint64_t start = *rawAt + (*rva - *va);
        if (start >= image.size())
            return std::nullopt;
        const std::uint64_t avail =
            std::min<std::uint64_t>(image.size() - start, *rawAt + std::uint64_t{*raw} - start);
        return ResourceArea{image.subspan(start, static_cast<std::size_t>(avail)), *rva};
    }
    return std::nullopt;
}

// Offset of the first entry of a directory level with the given id (or any
// entry when id is 0), with its subdirectory flag.
std::optional<std::uint32_t> directoryEntry(Bytes res, std::uint32_t dirAt, std::uint32_t id,
                                            bool wantDirectory) {
    const auto named = u16(res, dirAt + 12ull), ids = u16(res, dirAt + 14ull);
    if (!named || !ids)
        return std::nullopt;
    // A 16-byte directory header is followed by eight-byte entries, named ones first and numbered
    // ones after them, so one loop covers both.
    const int total = std::min(*named + *ids, kMaxEntries);
    for (int i = 0; i < total; ++i) {
        const std::uint64_t e = dirAt + 16ull + 8ull * i;
        const auto name = u32(res, e), target = u32(res, e + 4);
        if (!name || !target)
            return std::nullopt;
        // A set top bit means the field points to a name instead of holding a number, so such an
        // entry cannot match an ID.
        if (id != 0 && ((*name & 0x80000000u) || *name != id))
            continue;
        // The top bit of the target tells a subdirectory from a data entry. Without it the rest is
        // an offset from the start of the resource section, the same base that dirAt uses.
        if (((*target & 0x80000000u) != 0) != wantDirectory)
            continue;
        return *target & 0x7FFFFFFFu;
    }
    return std::nullopt;
}

// One node of the version tree: length, value length, type, key, then the
// value and the children, each aligned to four bytes.
struct Block {
    std::uint64_t begin = 0, end = 0;
    std::uint16_t valueLength = 0, type = 0;
    std::u16string key;
    std::uint64_t value = 0, children = 0;
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::uint64_t align4(std::uint64_t v) {
    return (v + 3) & ~std::uint64_t{3};
}

// Reads the node at a position counted from the start of the version data, which is also what the
// alignment is counted from. The limit is the parent's end, so a child reaching beyond its parent
// is refused. So is a length below 6, which could not even hold the three header fields.
std::optional<Block> readBlock(Bytes b, std::uint64_t at, std::uint64_t limit) {
    const auto length = u16(b, at), valueLength = u16(b, at + 2), type = u16(b, at + 4);
    if (!length || !valueLength || !type || *length < 6 || at + *length > limit)
        return std::nullopt;
    Block blk;
    blk.begin = at;
    blk.end = at + *length;
    blk.valueLength = *valueLength;
    blk.type = *type;
    std::uint64_t p = at + 6;
    while (true) {
        const auto c = u16(b, p);
        // The key's closing zero must lie inside the node; a key that runs past its end makes the
        // whole node invalid.
        if (!c || p + 2 > blk.end)
            return std::nullopt;
        p += 2;
        if (*c == 0)
            break;
        blk.key.push_back(static_cast<char16_t>(*c));
    }
    blk.value = align4(p);
    // Text values (type 1) give their length in characters, others in bytes: 5 means 10 bytes of
    // text but 5 of binary data.
    const std::uint64_t valueBytes = blk.type == 1 ? 2ull * blk.valueLength : blk.valueLength;
    // Held to the node's end, so a node without children gets an empty range and forEachChild does
    // nothing for it.
    blk.children = std::min(align4(blk.value + valueBytes), blk.end);
    if (blk.value > blk.end)
        blk.value = blk.end;
    return blk;
}

// Calls fn for each child in file order until it returns false. A child that cannot be read ends
// the walk at this level without an error, as the place of the next one is then unknown.
template <class F>
void forEachChild(Bytes b, const Block& parent, F&& fn) {
    std::uint64_t p = parent.children;
    for (int guard = 0; p + 6 <= parent.end && guard < kMaxEntries; ++guard) {
        const auto child = readBlock(b, p, parent.end);
        if (!child)
            return;
        if (!fn(*child))
            return;
        // A node is at least 6 bytes long, so each step moves forward.
        p = align4(child->end);
    }
}

// Case is ignored because files may write the hexadecimal table key either way, "040904B0" or
// "040904b0".
bool keyIs(const std::u16string& key, const char* text) {
    return QString::fromStdU16String(key).compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Descends the three resource levels (type, name, language), taking the first entry of the last
// two, then walks the version tree twice: once for the table key and once for the string in that
// table.
std::optional<std::string> versionStringFromImage(Bytes image, const std::string& name) {
    const auto area = resourceSection(image);
    if (!area)
        return std::nullopt;
    const Bytes* res = &area->bytes;
    const auto typeDir = directoryEntry(*res, 0, kVersionType, true);
    if (!typeDir)
        return std::nullopt;
    const auto nameDir = directoryEntry(*res, *typeDir, 0, true);
    if (!nameDir)
        return std::nullopt;
    const auto dataEntry = directoryEntry(*res, *nameDir, 0, false);
    if (!dataEntry)
        return std::nullopt;
    const auto dataRva = u32(*res, *dataEntry), dataSize = u32(*res, *dataEntry + 4ull);
    const std::uint32_t base = area->rva;
    if (!dataRva || !dataSize || *dataRva < base)
        return std::nullopt;
    // Data entries hold addresses, so the section's own is taken off: 0x5120 in an area at 0x5000
    // is offset 0x120.
    const std::uint64_t dataAt = *dataRva - base;
    if (dataAt > res->size() || res->size() - dataAt < *dataSize)
        return std::nullopt;
    const Bytes info = res->subspan(static_cast<std::size_t>(dataAt), *dataSize);

    const auto root = readBlock(info, 0, info.size());
    if (!root || !keyIs(root->key, "VS_VERSION_INFO"))
        return std::nullopt;

    std::optional<std::string> table;
    forEachChild(info, *root, [&](const Block& child) {
        if (!keyIs(child.key, "VarFileInfo"))
            return true;
        forEachChild(info, child, [&](const Block& var) {
            if (!keyIs(var.key, "Translation") || var.valueLength < 4)
                return true;
            const auto lang = u16(info, var.value), codePage = u16(info, var.value + 2);
            if (lang && codePage) {
                char key[16];
                // Language 0x0409 with code page 0x04B0 gives "040904B0", the key of the string
                // table to look for.
                std::snprintf(key, sizeof key, "%04X%04X", *lang, *codePage);
                table = key;
            }
            // Stops at the first translation entry, so further languages are not tried when the
            // string is missing from this table.
            return false;
        });
        return false;
    });
    if (!table)
        return std::nullopt;

    std::optional<std::string> result;
    forEachChild(info, *root, [&](const Block& child) {
        if (!keyIs(child.key, "StringFileInfo"))
            return true;
        forEachChild(info, child, [&](const Block& strings) {
            if (!keyIs(strings.key, table->c_str()))
                return true;
            forEachChild(info, strings, [&](const Block& entry) {
                if (!keyIs(entry.key, name.c_str()))
                    return true;
                std::u16string text;
                // Reads up to a zero or the entry's end and does not use the stated value length,
                // so text without a closing zero is still taken whole.
                for (std::uint64_t p = entry.value; p + 2 <= entry.end; p += 2) {
                    const auto c = u16(info, p);
                    if (!c || *c == 0)
                        break;
                    text.push_back(static_cast<char16_t>(*c));
                }
                result = QString::fromStdU16String(text).toStdString();
                return false;
            });
            return false;
        });
        // Goes on to a further block only while nothing was found. An empty string counts as found
        // and is returned as such, unlike a missing one.
        return !result;
    });
    return result;
}

std::optional<std::string> fileVersionString(const std::filesystem::path& file,
                                             const std::string& name) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The whole file is read into memory, so anything above 512 MiB is turned away first.
    if (ec || size > (std::uintmax_t{512} << 20))
        return std::nullopt;
    std::string bytes;
    if (!pelx::readWholeFile(file, &bytes))
        return std::nullopt;
    return versionStringFromImage(
        Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), name);
}

}  // namespace pelx::utils
