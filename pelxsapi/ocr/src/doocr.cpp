// ScnDoOcr: the engine of the installation's language, and the one box of a
// failure.

#include "internal.h"
#include "ocrlog.h"
#include "pelx/config/regconfig.h"

namespace pelx::ocr {

// The path is cleared first, so a caller sees an empty string after any failure. The engine paths
// report failure by code alone, which is why the box is shown here, once for whichever engine ran.
SHORT doOcr(const ScanClientView& client, HWND owner, const OcrOptions& options,
            std::string* outputPath) {
    if (outputPath)
        outputPath->clear();
    SHORT result = kComponentFailed;
    if (IsChinese())
        result = detail::runWintone(client, options, outputPath);
    else if (IsKorean())
        result = detail::runArmi(client, options, outputPath);
    else
        result = detail::runReadiris(client, owner, options, outputPath);
    if (result == kComponentFailed)
        detail::showBox(owner, client.deviceId, client.resourceModule, detail::text::OcrFailed,
                        detail::text::OcrCaption, detail::kStyleOcrFailed, __LINE__);
    return result;
}

}  // namespace pelx::ocr
