#pragma once
#include <filesystem>
#include <string>

namespace pelx::utils {

// "*\\name" or "*/name": the name in the system directory; anything else as
// it is.
std::string withSystemDirectory(const std::string& program, const std::filesystem::path& systemDir);

}  // namespace pelx::utils
