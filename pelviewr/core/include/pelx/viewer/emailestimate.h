#pragma once
// The e-mail bar's file size estimate: which format an item of its format
// list names, and the size of the page saved that way into a scratch file
// that nobody else can have made or be watching.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pelx::viewer {

struct EmailFormat {
    int type = 0;        // document type code; 0: no known format, no estimate
    int saveFormat = 0;  // the format the kit writes
    int bitsPerPixel = 24;
    int quality = 0;
};
EmailFormat emailFormatFor(const std::string& itemText);

// Saves through `save` into a new file of `folder` (created exclusively, with
// a name nobody can guess, mode 0600), reads its length and deletes it.
// Nothing when the scratch file cannot be made or the save fails (save
// answers the kit's result; 1 is success).
using PageSaver = std::function<int(const std::filesystem::path& file)>;
std::optional<uint64_t> estimateSavedSize(const std::filesystem::path& folder,
                                          const std::string& extension, const PageSaver& save);

}  // namespace pelx::viewer
