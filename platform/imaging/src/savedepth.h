#pragma once
// The checks every save makes, and the image brought to the depth the file
// gets (a converted copy, or the image itself).

#include "formatregistry.h"
#include "pelx/imaging/fileio.h"

namespace pelx::imaging::detail {

struct PreparedSave {
    const FormatEntry* entry = nullptr;
    ImageRecord work;                  // the converted copy, when one was needed
    const ImageRecord* use = nullptr;  // what is written
    ProgressRange progress;            // the range left for writing
};

// The format number's checks alone (before any file is touched).
int checkSaveFormat(const SaveOptions& options);
int prepareSave(const ImageRecord& image, const SaveOptions& options, PreparedSave& prepared);

}  // namespace pelx::imaging::detail
