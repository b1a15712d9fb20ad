#pragma once
// One line per call in a plain log file under the data root's "fax" folder.

#include <filesystem>
#include <string>

namespace pelx::fax {

std::filesystem::path faxDir();
// Appends `line` and a newline to faxDir()/name; false when it cannot.
bool appendLine(const std::string& name, const std::string& line);

}  // namespace pelx::fax
