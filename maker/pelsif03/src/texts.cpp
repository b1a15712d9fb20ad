#include "texts.h"

#include <atomic>
#include <optional>
#include <string>

namespace pelx::sif {
namespace {

std::atomic<HINSTANCE> gModule{0};

const char* builtIn(UINT id) {
    switch (id) {
        case IDS_TITLE:
            return "Scan";
        case IDS_HEADING:
            return "What are you scanning?";
        case IDS_PRESET0:
            return "&Colour picture";
        case IDS_PRESET0_ABOUT:
            return "Photos, drawings and coloured pages, for the screen and e-mail.";
        case IDS_PRESET1:
            return "&Black and white document";
        case IDS_PRESET1_ABOUT:
            return "Letters, forms and other text: sharp, small files, ready to fax.";
        case IDS_PRESET2:
            return "&Grey picture";
        case IDS_PRESET2_ABOUT:
            return "Black and white photos and newspaper pages.";
        case IDS_CUSTOM:
            return "C&ustom";
        case IDS_CUSTOM_ABOUT:
            return "Choose every setting yourself.";
        case IDS_CONTRAST:
            return "Con&trast:";
        case IDS_CONTRAST0:
            return "Lowest";
        case IDS_CONTRAST0 + 1:
            return "Low";
        case IDS_CONTRAST0 + 2:
            return "Normal";
        case IDS_CONTRAST0 + 3:
            return "High";
        case IDS_CONTRAST0 + 4:
            return "Highest";
        case IDS_COLOR:
            return "C&olour:";
        case IDS_COLOR_BW:
            return "Black and white";
        case IDS_COLOR_GREY:
            return "Grey";
        case IDS_COLOR_COLOR:
            return "Colour";
        case IDS_RESOLUTION:
            return "&Resolution:";
        case IDS_DPI:
            return "%1 dpi";
        case IDS_DPI_ENLARGED:
            return "%1 dpi (enlarged)";
        case IDS_COMPRESSION:
            return "Com&pression:";
        case IDS_COMPRESS_HIGH:
            return "High (smallest file)";
        case IDS_COMPRESS_MEDIUM:
            return "Medium";
        case IDS_COMPRESS_LOW:
            return "Low (best quality)";
        case IDS_COMPRESS_NONE:
            return "None";
        case IDS_CROP:
            return "Crop and stra&ighten:";
        case IDS_CROP_BOTH:
            return "Crop and straighten";
        case IDS_CROP_ONLY:
            return "Crop only";
        case IDS_CROP_NONE:
            return "Neither: keep the whole page";
        case IDS_OCR:
            return "Scan for te&xt recognition";
        case IDS_SCAN_BUTTON:
            return "&Scan";
        case IDS_CANCEL_BUTTON:
            return "Cancel";
        case IDS_DONT_SHOW:
            return "&Don't show this again";
        case IDS_HINT_ENLARGED:
            return "Resolutions marked \"enlarged\" are finer than the scanner reads: the page is "
                   "scanned at the scanner's own resolution and enlarged. The file grows, the "
                   "detail does not.";
        case IDS_HINT_OCR:
            return "Text recognition works best on clean text scanned at 300 dpi. After the scan "
                   "the recognised text opens in your word processor.";
        case IDS_HINT_300:
            return "300 dpi gives sharp text for printing and text recognition. For the screen "
                   "and e-mail, 150 dpi is enough and makes files four times smaller.";
        case IDS_HINT_600:
            return "600 dpi pages are large and take longer to scan. Use it for small originals "
                   "or fine detail you want to enlarge.";
        case IDS_HINT_1200:
            return "1200 dpi makes very large files: a full colour page needs about 400 MB. Use "
                   "it only for small originals such as stamps or slides.";
        case IDS_HINT_CAPTION:
            return "Did you know?";
        case IDS_HINT_CLOSE:
            return "Close this hint";
        case IDS_COMPRESS_BW:
            return "Black and white pages are stored without loss.";
        case IDS_PRESET_USES:
            return "Scans with:";
        default:
            return "";
    }
}

}  // namespace

QString text(UINT id) {
    if (const HINSTANCE m = gModule.load()) {
        if (std::optional<std::string> s = pelx::res::loadString(m, id); s && !s->empty())
            return QString::fromStdString(*s);
    }
    return QString::fromUtf8(builtIn(id));
}

void setTextModule(HINSTANCE module) {
    gModule.store(module);
}

}  // namespace pelx::sif
