#pragma once
// The viewer's settings: section "Viewer" of the product ini file. A key
// that is missing is written with its default at once, so a person finds
// every setting in the file after the first start.

#include <string>

namespace pelx::viewer {

enum BlackWhiteView : int { kBwNormal = 0, kBwBlack = 1, kBwGray = 2 };

struct ViewerSettings {
    int blackWhiteView = kBwGray;
    bool pu = false;
    bool annotationToolsSticky = false;
    int paletteMode = 1;           // 1 "Auto", 0 "Fixed"
    int thumbnailOrientation = 1;  // 1 "Horizontal", 0 vertical
};

inline constexpr const char* kViewerSection = "Viewer";

// Reads the section of `iniPath`, writing every missing key's default.
ViewerSettings readViewerSettings(const std::string& iniPath);
// "B&W Views" alone (as exit does), then both it and "Palette" with a flush
// (as the application's end does).
void writeBlackWhiteView(const std::string& iniPath, int view);
void writeViewerSettings(const std::string& iniPath, const ViewerSettings& settings);

const char* blackWhiteViewName(int view);
int blackWhiteViewFromName(const std::string& name);

}  // namespace pelx::viewer
