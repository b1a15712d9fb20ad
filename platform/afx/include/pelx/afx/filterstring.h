#pragma once
// File-dialog filter strings as the programs write them:
//   "Images (*.tif;*.bmp)|*.tif;*.bmp|All Files (*.*)|*.*||"
// pairs of description and ";"-separated patterns, ended by "||".

#include <string>
#include <vector>

struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;  // "*.tif", "*.*"
};

// Pairs in order. A trailing description without patterns gets "*"; empty
// pieces after the end marker are ignored.
std::vector<FileFilter> ParseFilterString(const std::string& filter);

// "Images (*.tif *.bmp)" for a Qt file dialog; "*.*" becomes "*".
std::string QtNameFilter(const FileFilter& f);

// The path with the default extension (without dot) added when the file name
// has none; an extension given by the chosen filter's first pattern wins
// over the default when it is a plain "*.ext".
std::string ApplyDefaultExtension(const std::string& path, const std::string& defExt,
                                  const FileFilter* chosen = nullptr);
