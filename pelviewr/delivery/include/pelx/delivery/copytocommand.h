#pragma once
// The copy-to command: the page as a bitmap file in the viewer's data
// folder, then the copy-to dialog over it.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "pelx/imaging/imagerecord.h"

namespace pelx::delivery {

inline constexpr uint64_t kCopyToFileLimit = 16u * 1024u * 1024u;

// Writes the page to dataDir + the file name of the copy-to file, at the
// page's own depth. 1 with the path, a kit code when the save failed, -1
// when the file is 16 MiB or more or its size cannot be read.
int WriteCopyToFile(const pelx::imaging::ImageRecord& page, const std::string& dataDir,
                    std::string& path);

// The whole command. `report(code, context)` is the viewer's error
// reporter. Nothing happens without a desktop to copy to.
void RunCopyTo(const pelx::imaging::ImageRecord& page, const std::string& dataDir,
               const std::string& iniPath, QWidget* parent,
               const std::function<void(int code, int context)>& report,
               const std::function<void(unsigned helpContext)>& help = {});

}  // namespace pelx::delivery
