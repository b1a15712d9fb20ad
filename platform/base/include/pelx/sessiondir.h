#pragma once
// Where a user's running programs meet (session directory) and where the
// product keeps its files (data root).

#include <filesystem>
#include <optional>
#include <string>

namespace pelx {

// The session directory: $PELX_SESSION_DIR, else $XDG_RUNTIME_DIR/pelx, else
// /tmp/pelx-<uid>. Created with mode 0700 when missing. A directory that is
// not ours, is a symbolic link or is open to others is refused: the result is
// empty and *error says why.
std::optional<std::filesystem::path> sessionDir(std::string* error = nullptr);

// A subdirectory of the session directory (created 0700), for one kind of
// shared thing (locks, sockets, shared areas).
std::optional<std::filesystem::path> sessionSubdir(const std::string& name,
                                                   std::string* error = nullptr);

// The data root: $PELX_ROOT, else $XDG_DATA_HOME/pelx, else
// ~/.local/share/pelx. Not created.
std::filesystem::path dataRoot();

// The data root, created (with its parents) when missing.
std::optional<std::filesystem::path> ensureDataRoot(std::string* error = nullptr);

}  // namespace pelx
