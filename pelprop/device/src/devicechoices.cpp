/*
 * Converts between device values and what the pages show, without touching a window or the device.
 * Most of it is plain lookup; the scan state is the exception, since changing its image type also
 * moves the resolution index, the compression and the crop setting.
 */
#include "pelx/device/devicechoices.h"

#include <algorithm>

namespace pelx::device {

// 34 gives button 2 (67), 0 or less gives button 0, and 101 falls through to button 2.
int volumeButton(int64_t deviceValue) {
    for (size_t i = 0; i < kVolumeLevels.size(); ++i)
        if (kVolumeLevels[i] >= deviceValue)
            return static_cast<int>(i);
    return 2;
}

LONG softwareEnableBits(LONG old, bool prompt, bool statusPopups, bool errorPopups) {
    // Bits other than these three are kept: 0x0B with only statusPopups set becomes 0x08, then
    // 0x0A.
    LONG v = old & ~(kEnablePrompt | kEnableStatusPopups | kEnableErrorPopups);
    if (prompt)
        v |= kEnablePrompt;
    if (statusPopups)
        v |= kEnableStatusPopups;
    if (errorPopups)
        v |= kEnableErrorPopups;
    return v;
}

const std::vector<OcrLanguage>& ocrLanguages() {
    // The list order of the page. Simplified Chinese is listed once.
    static const std::vector<OcrLanguage> table = {
        {3207, 41}, {3208, 42}, {3212, 46}, {3185, 12}, {3213, 47}, {3179, 6},  {3203, 36},
        {3200, 33}, {3227, 73}, {3209, 43}, {3222, 56}, {3223, 57}, {3214, 48}, {3193, 23},
        {3188, 18}, {3181, 8},  {3183, 10}, {3174, 1},  {3205, 38}, {3197, 29}, {3176, 3},
        {3215, 49}, {3175, 2},  {3187, 17}, {3230, 76}, {3189, 19}, {3186, 15}, {3217, 51},
        {3210, 44}, {3178, 5},  {3204, 37}, {3221, 55}, {3206, 39}, {3196, 28}, {3202, 35},
        {3228, 74}, {3218, 52}, {3182, 9},  {3216, 50}, {3190, 20}, {3184, 11}, {3191, 21},
        {3199, 32}, {3224, 70}, {3211, 45}, {3194, 24}, {3229, 75}, {3192, 22}, {3195, 25},
        {3177, 4},  {3219, 53}, {3180, 7},  {3220, 54}, {3198, 30}, {3201, 34}, {3225, 71},
    };
    return table;
}

bool languageWithoutHtml(int code) {
    return code == 55 || code == 56 || code == 57 || code == 37;
}

int ScanEmailState::resolutionCount() const {
    return imageType == kImageBlackWhite ? kResolutionCount - kBlackWhiteSkip : kResolutionCount;
}

void ScanEmailState::setImageType(int type) {
    const bool wasShort = imageType == kImageBlackWhite;
    const bool toShort = type == kImageBlackWhite;
    imageType = type;
    // Grey and colour share the full list, so moving between them changes nothing else.
    if (wasShort == toShort)
        return;
    if (toShort) {
        crop = false;
        // The short list lacks the first two entries: 200 dpi moves from index 3 to 1. 75 dpi is
        // first raised to 150 dpi, index 0, and so returns as index 2.
        resolution = std::max(resolution, kBlackWhiteSkip) - kBlackWhiteSkip;
        rememberedCompression = compression;
        compression = -1;
    } else {
        crop = true;
        resolution += kBlackWhiteSkip;
        // The remembered value is still -1 if the state began as black and white; 1 is used then.
        compression = rememberedCompression >= 0 ? rememberedCompression : 1;
    }
}

}  // namespace pelx::device
