#pragma once
// Global atoms shared by every process of the user's session: a reference
// counted table of names kept in the session directory under a lock.
//
// String atoms are numbered 0xC000..0xFFFF; names are compared without regard
// to ASCII case and hold 1 to 255 characters. A name "#n" (n from 1 to
// 0xBFFF) is the integer atom n and needs no table entry, as on Windows.
// 0 means failure everywhere.

#include <optional>
#include <string>
#include <string_view>

#include "pelx/wintypes.h"

namespace pelx {

// Adds a reference to the atom of `name`, creating it when new.
ATOM globalAddAtom(std::string_view name);

// The atom of `name`, or 0 when there is none.
ATOM globalFindAtom(std::string_view name);

// The name of `atom` as it was first added; empty when there is none.
std::optional<std::string> globalGetAtomName(ATOM atom);

// Drops one reference; the atom goes when none is left. Like Windows, 0 on
// success and `atom` itself when there is no such atom.
ATOM globalDeleteAtom(ATOM atom);

// Deletes the atom of `name` whatever its reference count. Returns the
// number of references dropped (0 when there was none).
int globalDeleteAtomAll(std::string_view name);

}  // namespace pelx
