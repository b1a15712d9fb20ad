#pragma once
// The phone book: a small address book of fax numbers, kept per device in
// "phonebook-<device>.txt" under the data root, with a dialog to add, edit,
// remove and pick entries.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

#define PELABP03_API __attribute__((visibility("default")))

extern "C" {
// A phone-book client; 0 for an empty name.
PELABP03_API DWORD abpRegisterClient(const char* name);
PELABP03_API LONG abpUnregisterClient(DWORD client);
// The book of the device, modal over `owner`. 1 when closed with OK (the
// changes are then kept), 0 when cancelled, negative for a bad client.
PELABP03_API LONG abpPhonebookModalDialog(DWORD client, HWND owner, DWORD deviceId, DWORD flags);
}

namespace pelx::abp {

struct Entry {
    std::string name;
    std::string fax;
};

PELABP03_API std::filesystem::path bookPath(DWORD deviceId);
// Lines "name<TAB>number"; lines that are not entries are skipped.
PELABP03_API std::vector<Entry> loadBook(const std::filesystem::path& file);
// Written through a temporary file. Tabs and line ends in a field become
// blanks.
PELABP03_API bool saveBook(const std::filesystem::path& file, const std::vector<Entry>& entries);
// Digits, blanks and "+-()*#,", at least one digit.
PELABP03_API bool isFaxNumber(const std::string& number);

}  // namespace pelx::abp
