#pragma once
// The choices of the device settings and scan-to-e-mail pages without a
// window: how device values map to the controls and back. A choice is kept
// as its code (volume level, language, format), never as a list position.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::device {

// Sounds: the volume buttons' device values, lowest first.
constexpr std::array<int, 4> kVolumeLevels = {0, 33, 67, 100};
// The button for a device volume: the first level not below it; above the
// top, the standard button.
int volumeButton(int64_t deviceValue);

// "SoftwareEnable" bits and the software switches they carry.
constexpr LONG kEnablePrompt = 0x01, kEnableStatusPopups = 0x02, kEnableErrorPopups = 0x04;
LONG softwareEnableBits(LONG old, bool prompt, bool statusPopups, bool errorPopups);

// OCR languages: the string of each list row and its language code.
struct OcrLanguage {
    UINT stringId;
    int code;
};
const std::vector<OcrLanguage>& ocrLanguages();
// Languages whose engine gives no HTML output.
bool languageWithoutHtml(int code);

// OCR output formats as the scan library numbers them.
constexpr int kWpRtf = 0, kWpText = 1, kWpHtml = 2, kWpOther = 3;

// Scan to e-mail: image types and resolutions as the "ScanToEmail" keys
// hold them.
constexpr int kImageBlackWhite = 0, kImageGrey = 1, kImageColour = 2;
constexpr int kResolutionCount = 5;  // 75, 100, 150, 200, 300 dpi
constexpr int kBlackWhiteSkip = 2;   // black and white starts at 150 dpi

struct ScanEmailState {
    int imageType = kImageColour;
    int resolution = 2;   // index in the list as shown
    int compression = 1;  // -1 for black and white
    int rememberedCompression = -1;
    bool crop = true;
    int brightness = 2;

    // The number of resolutions the list shows for the image type.
    int resolutionCount() const;
    // Switches the image type, moving the resolution and compression with it.
    void setImageType(int type);
};

}  // namespace pelx::device
