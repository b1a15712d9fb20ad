// Tesseract behind the engine stand-ins.

#include "recognizer.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <map>
#include <mutex>
#include <sstream>

#include "enginelog.h"

namespace pelx::ocrengine {
namespace {

// Tesseract assumes 70 dpi for an image without a resolution; scans are 300.
constexpr int kAssumedDpi = 300;

// Leptonica's destroy calls take the address of the handle so that they can null it; here that is
// the functor's own copy, which is enough for unique_ptr.
struct PixaDeleter {
    void operator()(PIXA* p) const { pixaDestroy(&p); }
};
struct PixDeleter {
    void operator()(PIX* p) const { pixDestroy(&p); }
};

// Returns a loaded instance, or null with *error set if the caller gave one. Init gets no data
// path, so Tesseract looks in its default place; a non-zero result means that the language could
// not be loaded.
std::unique_ptr<tesseract::TessBaseAPI> makeApi(const std::string& language, std::string* error) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_WARNING); });  // no page-count notes
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Quiet: the engine reports through its own results.
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(nullptr, language.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        if (error)
            *error = "no recognition data for language \"" + language + "\"";
        return nullptr;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return api;
}

// Judges by the file's leading bytes, not by its extension. A file that cannot be opened counts as
// not TIFF; recognize then tries pixRead, gets nothing and reports the image.
bool isTiff(const std::filesystem::path& image) {
    FILE* f = std::fopen(image.c_str(), "rb");
    if (!f)
        return false;
    l_int32 format = IFF_UNKNOWN;
    findFileFormatStream(f, &format);
    std::fclose(f);
    return format == IFF_TIFF || format == IFF_TIFF_G4 || format == IFF_TIFF_G3 ||
           format == IFF_TIFF_LZW || format == IFF_TIFF_ZIP || format == IFF_TIFF_PACKBITS ||
           format == IFF_TIFF_RLE || format == IFF_TIFF_JPEG;
}

}  // namespace

// Keeps the Tesseract type out of recognizer.h. No entry stays null after recognize returns, which
// the destructor relies on when it calls End through them.
struct TesseractRecognizer::Impl {
    std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> apis;
};

TesseractRecognizer::TesseractRecognizer() : impl_(std::make_unique<Impl>()) {}
TesseractRecognizer::~TesseractRecognizer() {
    for (auto& [lang, api] : impl_->apis)
        api->End();
}

// Loads the language and throws the instance away again, so the answer costs a full load and
// leaves nothing behind for recognize to reuse.
bool TesseractRecognizer::languageAvailable(const std::string& language) {
    auto api = makeApi(language, nullptr);
    if (!api)
        return false;
    api->End();
    return true;
}

Recognition TesseractRecognizer::recognize(const std::filesystem::path& image,
                                           const std::string& language) {
    Recognition result;
    auto& api = impl_->apis[language];
    if (!api)
        api = makeApi(language, &result.error);
    if (!api) {
        // The lookup above inserted a null entry for a new language, and it must not stay in the
        // map. api refers to that entry and is dead after this line; a later call tries to load
        // the language afresh.
        impl_->apis.erase(language);
        return result;
    }
    std::vector<std::unique_ptr<PIX, PixDeleter>> pages;
    if (isTiff(image)) {
        std::unique_ptr<PIXA, PixaDeleter> all(pixaReadMultipageTiff(image.c_str()));
        // L_CLONE takes a reference of its own to the picture, so the pages stay valid after the
        // array is destroyed at the end of this block.
        for (l_int32 i = 0; all && i < pixaGetCount(all.get()); ++i)
            pages.emplace_back(pixaGetPix(all.get(), i, L_CLONE));
    } else if (PIX* pix = pixRead(image.c_str())) {
        pages.emplace_back(pix);
    }
    if (pages.empty()) {
        result.error = "cannot read the page image " + image.string();
        return result;
    }
    for (auto& pix : pages) {
        api->SetImage(pix.get());
        // The resolution applies to the image just set, so this has to come after SetImage.
        if (pixGetXRes(pix.get()) <= 0)
            api->SetSourceResolution(kAssumedDpi);
        std::unique_ptr<char[]> text(api->GetUTF8Text());
        if (!text) {
            // Pages recognised before the failure stay in result.pages, but ok remains false.
            result.error = "recognition failed on " + image.string();
            api->Clear();
            return result;
        }
        result.pages.push_back(pageFromText(text.get()));
        // Drops the image and its results but keeps the language data loaded for the next page.
        api->Clear();
    }
    qCDebug(lcOcrEngine) << "recognised" << result.pages.size() << "page(s) of" << image.c_str()
                         << "in" << language.c_str();
    result.ok = true;
    return result;
}

// Trims the lines and lets an empty one end the paragraph. "a \nb\n\n\f" gives one paragraph {a,
// b}: the form feed line is empty after trimming and finds no open paragraph, so no empty one is
// added.
PageText pageFromText(const std::string& text) {
    PageText page;
    std::vector<std::string> paragraph;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\f' || line.back() == ' '))
            line.pop_back();
        std::size_t start = 0;
        while (start < line.size() && (line[start] == '\f' || line[start] == ' '))
            ++start;
        line.erase(0, start);
        if (line.empty()) {
            if (!paragraph.empty())
                page.paragraphs.push_back(std::move(paragraph));
            // A moved-from vector has no promised content; clearing it makes it a fresh paragraph.
            paragraph.clear();
            continue;
        }
        paragraph.push_back(line);
    }
    if (!paragraph.empty())
        page.paragraphs.push_back(std::move(paragraph));
    return page;
}

// A number outside the table, such as 6, gives no language, and "[LANGUAGE_OCR]" then fails.
std::optional<std::string> tesseractLanguage(int languageNumber) {
    switch (languageNumber) {
        case 1:
            return "eng";
        case 2:
            return "deu";
        case 3:
            return "fra";
        case 4:
            return "spa";
        case 5:
            return "ita";
        case 10:
            return "nld";
        case 11:
            return "por";
        case 55:
            return "kor";
        case 56:
            return "chi_sim";
        case 57:
            return "chi_tra";
        default:
            return std::nullopt;
    }
}

}  // namespace pelx::ocrengine
