// Where a profile-function file argument leads.

#include <optional>
#include <system_error>

#include "inidocument.h"
#include "pelx/profile.h"
#include "pelx/sessiondir.h"
#include "pelx/text.h"

namespace fs = std::filesystem;

namespace pelx::profile {
namespace {

// The product names its files in any case ("PELTEST.INI"); on a case-blind
// system they would all be found, so look case-blind here.
std::optional<fs::path> findCaseBlind(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    if (fs::is_regular_file(dir / name, ec))
        return dir / name;
    const std::string folded = toLowerAscii(name);
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (toLowerAscii(entry.path().filename().string()) == folded && entry.is_regular_file(ec))
            return entry.path();
    }
    return std::nullopt;
}

}  // namespace

fs::path userProfilePath() {
    return dataRoot() / "win.ini";
}

fs::path resolveIniPath(const std::string& file) {
    if (file.empty())
        return {};
    if (file.find('/') != std::string::npos)
        return fs::absolute(file);
    const fs::path root = dataRoot();
    for (const fs::path& dir : {root, userProfilePath().parent_path()})
        if (auto found = findCaseBlind(dir, file))
            return *found;
    return root / file;
}

}  // namespace pelx::profile
