#pragma once
// Where the help page of a topic lies: the "topics.txt" map of the help
// folder ("topic page[#anchor]" lines), else "<topic>.html", else the
// contents page.

#include <filesystem>
#include <optional>
#include <string>

#include "pelx/wintypes.h"

namespace pelx::quirl {

struct HelpPage {
    std::filesystem::path file;
    std::string anchor;    // without '#'
    bool ownPage = false;  // false: the contents page stands in
    std::string url() const;
};

std::optional<HelpPage> findHelpPage(const std::filesystem::path& helpDir, UINT topic);

// The help folder beside this module.
std::filesystem::path helpDirectory();

}  // namespace pelx::quirl
