#pragma once
// Page files "pelx" N with the format's extension in the image directory:
// finding a free number, and deleting what a client's scan wrote.

#include <optional>
#include <string>

#include "pelx/scanformats.h"
#include "pelx/scanrecords.h"

namespace pelx::scan {

// "ImageDir" of the environment key, expanded; empty when missing or longer
// than its 260-character field.
std::string imageDirectory();

// The path of the smallest free "pelx" N "." ext (N = 1..999) in `dir`, each
// probe made and deleted at once; with *number set. Empty when every name is
// taken or the path would not fit the 260-character field.
std::optional<std::string> findFreeImageName(const std::string& dir, const std::string& extension,
                                             int* number);

// Deletes the files the client's current scan wrote (as recorded in this
// process), else the file at the record's image path.
void deleteClientImageFiles(HSCANCLIENT client, ScanClientRecord& record);

}  // namespace pelx::scan
