#pragma once
// Loading and editing ini files: reads go through a small parse cache, edits
// are read-modify-write under the file's lock and replace the file atomically.

#include <filesystem>
#include <functional>
#include <memory>

#include "inidocument.h"

namespace pelx::profile {

// The file as it is on disk now; a missing or unreadable file reads as empty.
// The cache trusts an entry only while the file's identity, size and times are
// unchanged and those times are old enough that a later write in the same
// clock tick cannot hide behind them.
std::shared_ptr<const IniDocument> loadIni(const std::filesystem::path& path);

// Runs `edit` on the current contents under the lock and writes the result
// back when it reports a change. An existing file that cannot be read is never
// rewritten (that would lose its lines). False when the file cannot be locked,
// read or written.
bool editIni(const std::filesystem::path& path, const std::function<bool(IniDocument&)>& edit);

// Drops every cached parse.
void flushIniCache();

}  // namespace pelx::profile
