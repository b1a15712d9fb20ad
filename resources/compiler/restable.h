#pragma once
// Reads the plain-text resource tables of a language resource module.
//
//   # comment                      lines starting with '#' (and blank lines)
//   include OTHER.txt              another table, relative to this one
//   [strings]                      ID = text   (\n \t \\ \" escapes; "..." keeps spaces)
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

struct TableResult {
    std::vector<ResItem> items;
    std::vector<std::filesystem::path> inputs;  // every file read (for build dependencies)
    std::vector<std::string> errors;            // "file:line: what"
};

void readTable(const std::filesystem::path& path, TableResult& result, int depth = 0);

// The text of a table value: quotes and escapes resolved.
std::string unescapeValue(std::string_view raw);

}  // namespace pelx::res
