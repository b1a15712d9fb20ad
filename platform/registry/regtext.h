#pragma once
// The registry file's text: the classic "REGEDIT4" export layout.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Vantle\pelx]
//   @="default value"
//   "Name"="text"
//   "Count"=dword:0000000a
//   "Blob"=hex:01,02,ff
//   "Path"=hex(2):25,00,00
//   "List"=hex(7):61,00,00,00
//
// Quoted names and strings escape '\' and '"' with a backslash, and a line
// break as \n or \r so that any name fits on one line. Long hex lists are
// wrapped after a comma with a trailing '\' and indented continuation lines.
// The reader is tolerant: lines it does not understand are kept (with the key
// they were found under) and written back as they were.

#include <string>
#include <string_view>
#include <vector>

#include "regtree.h"

namespace pelx::registry {

struct Document {
    Key root;                           // HKEY_LOCAL_MACHINE
    std::vector<std::string> preamble;  // unread lines before the first key
    std::vector<std::string> foreign;   // sections of other trees, verbatim
    size_t unreadCount = 0;             // lines kept without being understood
};

Document parseRegistryText(std::string_view text);
std::string formatRegistryText(const Document& doc);

// "name"=data as one (possibly wrapped) entry of the file.
std::string formatValueEntry(std::string_view name, DWORD type, const std::vector<BYTE>& data);

// The quoted form of a name or string, and the parse of one at text[pos]
// (pos is left behind the closing quote); false when it is not closed.
std::string quote(std::string_view text);
bool unquote(std::string_view text, size_t* pos, std::string* out);

}  // namespace pelx::registry
