#pragma once
// The XDG autostart entry that starts the resident start program when the
// user logs in.

#include <filesystem>
#include <string>

namespace pelx::setup {

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
std::filesystem::path autostartDir();
// The entry's text for the start program in `programDir`.
std::string autostartEntry(const std::filesystem::path& programDir);
// Writes "pelstr03.desktop" unless it exists. *changed tells whether it was
// written; false with *error when it cannot be.
bool installAutostartEntry(const std::filesystem::path& programDir, bool* changed,
                           std::string* error);

}  // namespace pelx::setup
