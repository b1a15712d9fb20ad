#pragma once
// Reads the plain-text resource tables of a language resource module.
//
//   # comment                      lines starting with '#' (and blank lines)
//   include OTHER.txt              another table, relative to this one
//   [strings]                      ID = text   (\n \t \\ \" escapes; "..." keeps spaces)
//   ID NAME = ...                  in any numbered section: the ID gets a name
//                                  for the code (a C++ identifier, once a table)
//   [menu ID]                      popup TEXT / command ID [+grayed] [+checked] TEXT /
//                                  separator / end
//   [bitmaps] [icons]              ID-or-NAME = image file (XPM, PNG, BMP)
//   [cursors]                      ID = image file HOTX HOTY
//   [data]                         ID-or-NAME = file (bytes as they are)
//
// Images are read with Qt; bitmaps become device-independent bitmaps, icons
// and cursors PNG.

#include <filesystem>
#include <string>
#include <vector>

#include "pelx/resmodule.h"
#include "resformat.h"

namespace pelx::res {

// A named ID, for the header of the code's names.
struct NamedId {
    std::string name;
    uint32_t id = 0;
    uint32_t type = 0;  // PELX_RT_*
};

struct TableResult {
    std::vector<ResItem> items;
    std::vector<NamedId> names;
    std::vector<std::filesystem::path> inputs;  // every file read (for build dependencies)
    std::vector<std::string> errors;            // "file:line: what"
};

void readTable(const std::filesystem::path& path, TableResult& result, int depth = 0);

// The text of a table value: quotes and escapes resolved.
std::string unescapeValue(std::string_view raw);

// A C++ header declaring the named IDs as constants in `ns`.
std::string namedIdHeader(const std::vector<NamedId>& names, const std::string& ns,
                          const std::string& source);
// The strings with IDs from `first` to `last` as lines "{ID, "text"},", for a
// table of built-in texts.
std::string stringTable(const std::vector<ResItem>& items, uint32_t first, uint32_t last,
                        const std::string& source);

}  // namespace pelx::res
