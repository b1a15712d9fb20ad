#pragma once
// The file layout of a language resource module, shared by the loader and
// the build's resource compiler.
//
//   header        24 bytes (ResFileHeader)
//   directory     entryCount * 20 bytes (ResDirEntry), sorted by type, id
//   names, data   anywhere after the header, referenced by offset
//
// All numbers little-endian. Strings are UTF-8 without a terminating zero.
// Menus are a run of ResMenuRecord, each followed by its text; a pop-up's
// items follow it up to its matching end record.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelx::res {

inline constexpr char kResMagic[8] = {'P', 'E', 'L', 'X', 'R', 'E', 'S', '\0'};
inline constexpr uint32_t kResVersion = 1;

#pragma pack(push, 1)
struct ResFileHeader {
    char magic[8];
    uint32_t version;
    char language[4];  // "ENU" and a zero
    uint32_t entryCount;
    uint32_t directoryOffset;
};
struct ResDirEntry {
    uint16_t type;
    uint16_t nameLength;  // 0: numbered resource
    uint32_t id;
    uint32_t nameOffset;
    uint32_t dataOffset;
    uint32_t dataSize;
};
struct ResMenuRecord {
    uint8_t kind;   // ResMenuKind
    uint8_t flags;  // ResMenuFlag bits
    uint16_t textLength;
    uint32_t id;
};
struct ResCursorHeader {
    uint16_t hotX;
    uint16_t hotY;
};
#pragma pack(pop)
static_assert(sizeof(ResFileHeader) == 24);
static_assert(sizeof(ResDirEntry) == 20);
static_assert(sizeof(ResMenuRecord) == 8);
static_assert(sizeof(ResCursorHeader) == 4);

enum ResMenuKind : uint8_t { kMenuCommand = 0, kMenuSeparator = 1, kMenuPopup = 2, kMenuEnd = 3 };
enum ResMenuFlag : uint8_t { kMenuGrayed = 1, kMenuChecked = 2 };
inline constexpr int kMenuDepthMax = 8;

// One resource as the compiler collects it.
struct ResItem {
    uint16_t type = 0;
    uint32_t id = 0;
    std::string name;  // non-empty: named resource (id 0)
    std::vector<uint8_t> data;
};

// Builds the bytes of a module file. Items of equal type and id (or name):
// the last one wins.
std::vector<uint8_t> buildResFile(std::vector<ResItem> items, std::string_view language);

// A validated view of a module file's bytes. Every entry lies within the
// file; parse() refuses anything else.
struct ResEntryView {
    uint16_t type;
    uint32_t id;
    std::string_view name;
    std::span<const uint8_t> data;
};
struct ResFileView {
    std::string language;
    std::vector<ResEntryView> entries;  // sorted by type, id
};
std::optional<ResFileView> parseResFile(std::span<const uint8_t> bytes,
                                        std::string* error = nullptr);

}  // namespace pelx::res
