#pragma once
// A plain skin of labelled buttons for the standard commands, drawn here,
// for when the product's skin cannot be used: the user still gets a prompt.

#include <filesystem>
#include <optional>

#include "skindef.h"

namespace pelx::autoprompt {

// Draws the images into `dir` (1x and 2x) and returns the skin naming them.
std::optional<SkinSet> makeFallbackSkin(const std::filesystem::path& dir);

}  // namespace pelx::autoprompt
