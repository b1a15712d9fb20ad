/*
 * Packs a list of resources into the bytes of a module file, and checks such bytes and turns them
 * back into a view. Building writes a header, a directory and one block of names and data, with
 * offsets counted from the start of the file. Parsing tests those offsets against the file size
 * before handing out an entry. The names and data in the view point into the caller's bytes, which
 * must therefore outlive it.
 */
#include "resformat.h"

#include "pelx/text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace pelx::res {
namespace {

// Appends the record's memory image as it stands, so T must be a packed struct of plain fields,
// and the file gets the byte order of the host.
template <class T>
void appendRecord(std::vector<uint8_t>& out, const T& rec) {
    const auto* p = reinterpret_cast<const uint8_t*>(&rec);
    out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

std::vector<uint8_t> buildResFile(std::vector<ResItem> items, std::string_view language) {
    // Last definition wins; numbered resources sorted by (type, id), named ones after.
    std::map<std::tuple<uint16_t, bool, uint32_t, std::string>, ResItem> unique;
    for (auto& item : items) {
        const bool named = !item.name.empty();
        // The bool in the key puts numbered items before named ones within a type. Names are keyed
        // in lower case, so "Logo" and "LOGO" are one resource: the later one replaces the earlier
        // and keeps its own spelling.
        unique[{item.type, named, named ? 0u : item.id,
                named ? pelx::toLowerAscii(item.name) : std::string()}] = std::move(item);
    }
    ResFileHeader header{};
    std::memcpy(header.magic, kResMagic, sizeof header.magic);
    header.version = kResVersion;
    // At most three characters are copied, so the fourth byte stays the zero set by the
    // initializer.
    std::memcpy(header.language, language.data(), std::min<size_t>(language.size(), 3));
    header.entryCount = static_cast<uint32_t>(unique.size());
    header.directoryOffset = sizeof(ResFileHeader);

    std::vector<uint8_t> blob;  // names and data after the directory
    // Offsets need the final directory size before any entry is written: two entries give 24 + 2 *
    // 20 = 64.
    const uint32_t blobStart =
        static_cast<uint32_t>(sizeof(ResFileHeader) + unique.size() * sizeof(ResDirEntry));
    std::vector<ResDirEntry> dir;
    for (const auto& [key, item] : unique) {
        ResDirEntry e{};
        e.type = item.type;
        e.id = item.name.empty() ? item.id : 0;
        if (!item.name.empty()) {
            e.nameLength = static_cast<uint16_t>(std::min<size_t>(item.name.size(), 0xFFFF));
            e.nameOffset = blobStart + static_cast<uint32_t>(blob.size());
            blob.insert(blob.end(), item.name.begin(), item.name.begin() + e.nameLength);
        }
        // Data starts on a multiple of 4. blobStart is itself such a multiple, so padding the
        // block also aligns the file offset; a 5-byte name gets 3 zero bytes after it.
        while (blob.size() % 4)
            blob.push_back(0);
        e.dataOffset = blobStart + static_cast<uint32_t>(blob.size());
        e.dataSize = static_cast<uint32_t>(item.data.size());
        blob.insert(blob.end(), item.data.begin(), item.data.end());
        dir.push_back(e);
    }
    std::vector<uint8_t> out;
    appendRecord(out, header);
    for (const auto& e : dir)
        appendRecord(out, e);
    out.insert(out.end(), blob.begin(), blob.end());
    return out;
}

std::optional<ResFileView> parseResFile(std::span<const uint8_t> bytes, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<ResFileView> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (bytes.size() < sizeof(ResFileHeader))
        return fail("file too short");
    ResFileHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, kResMagic, sizeof header.magic) != 0)
        return fail("not a resource module");
    if (header.version != kResVersion)
        return fail("unknown resource module version");
    const uint64_t size = bytes.size();
    // Computed in 64 bits so that a huge entryCount can't wrap round, and tested before the
    // reserve below asks for memory by that count.
    const uint64_t dirEnd =
        uint64_t{header.directoryOffset} + uint64_t{header.entryCount} * sizeof(ResDirEntry);
    if (header.directoryOffset < sizeof(ResFileHeader) || dirEnd > size)
        return fail("directory outside the file");

    ResFileView view;
    view.language.assign(header.language, strnlen(header.language, sizeof header.language));
    view.entries.reserve(header.entryCount);
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        ResDirEntry e;
        std::memcpy(&e, bytes.data() + header.directoryOffset + uint64_t{i} * sizeof e, sizeof e);
        // In 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and pass.
        if (uint64_t{e.dataOffset} + e.dataSize > size)
            return fail("resource data outside the file");
        if (e.nameLength && uint64_t{e.nameOffset} + e.nameLength > size)
            return fail("resource name outside the file");
        ResEntryView v{e.type, e.id, {}, bytes.subspan(e.dataOffset, e.dataSize)};
        if (e.nameLength)
            v.name = std::string_view(reinterpret_cast<const char*>(bytes.data()) + e.nameOffset,
                                      e.nameLength);
        view.entries.push_back(v);
    }
    // The lookups search by halves and rely on this order, whatever order the file has. Named
    // entries written with id 0 move ahead of the numbered ones of their type.
    std::sort(view.entries.begin(), view.entries.end(),
              [](const ResEntryView& a, const ResEntryView& b) {
                  return std::tie(a.type, a.id) < std::tie(b.type, b.id);
              });
    return view;
}

}  // namespace pelx::res
