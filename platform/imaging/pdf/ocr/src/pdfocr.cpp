/*
 * Turns page images into text layers: the pixels go to Tesseract as grey bytes, and the words it
 * finds come back with their boxes and travel with the page into a PdfWriter. makeApi sets up an
 * engine for a language, and recognizeWith runs one page through it and leaves it cleared, so the
 * same engine can take the next page. The one-page functions set up an engine for each call, while
 * the whole-file export shares one across its pages. Results are kit codes, and `error`, when
 * given, receives a sentence only for missing language data or a failed recognition.
 */
#include "pelx/imaging/pdfocr.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <mutex>
#include <new>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::imaging {
namespace {

struct ApiDeleter {
    void operator()(tesseract::TessBaseAPI* api) const {
        api->End();
        delete api;
    }
};
using Api = std::unique_ptr<tesseract::TessBaseAPI, ApiDeleter>;

Api makeApi(const std::string& language, std::string* error) {
    static std::once_flag quiet;
    // Leptonica's message level is set for the whole process, so it is set once, however many
    // engines follow.
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_WARNING); });
    Api api(new tesseract::TessBaseAPI);
    api->SetVariable("debug_file", "/dev/null");
    // Init comes before the page mode is set and before any image. On failure the empty Api tells
    // the caller, and the half-made engine is freed by its deleter.
    if (api->Init(nullptr, language.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        if (error)
            *error = "no recognition data for language \"" + language + "\"";
        return nullptr;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return api;
}

// 8-bit grey, top row first, rows packed: what Tesseract takes without
// guessing about palettes or which bit value is black.
std::vector<uint8_t> greyPixels(const ImageRecord& page) {
    std::vector<uint8_t> grey(std::size_t(page.width) * std::size_t(page.height));
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) {
            // The weights add up to 1000, so white stays 255 and black 0; pure red gives 255 * 299
            // / 1000 = 76.
            const uint32_t rgb = pixelRgb(page, x, y);
            grey[std::size_t(y) * std::size_t(page.width) + std::size_t(x)] = uint8_t(
                (((rgb >> 16) & 0xff) * 299 + ((rgb >> 8) & 0xff) * 587 + (rgb & 0xff) * 114) /
                1000);
        }
    return grey;
}

// One page through an engine already set up; it is cleared for the next.
int recognizeWith(tesseract::TessBaseAPI& engine, const ImageRecord& page,
                  std::vector<PdfTextWord>& words, std::string* error) {
    words.clear();
    if (!page.allocated())
        return kErrNoImage;
    // Declared outside the try block, so it runs on every way out from here, after the iterator is
    // gone: the iterator points into results that Clear frees.
    struct ClearAfter {
        tesseract::TessBaseAPI& engine;
        ~ClearAfter() { engine.Clear(); }
    } clear{engine};
    try {
        const std::vector<uint8_t> grey = greyPixels(page);
        // One byte a pixel, and as the rows are packed the line length equals the width.
        engine.SetImage(grey.data(), page.width, page.height, 1, page.width);
        engine.SetSourceResolution(page.xResolution > 0 ? page.xResolution : kPdfDefaultResolution);
        if (engine.Recognize(nullptr) != 0) {
            if (error)
                *error = "recognition failed";
            return kErrFailure;
        }
        std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
        if (!it)
            return kSuccess;  // nothing found
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            int left = 0, top = 0, right = 0, bottom = 0;
            // In a do-while loop `continue` still evaluates the condition, so a skipped word moves
            // on to the next one.
            if (!text || !*text.get() ||
                !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
                continue;
            // Tesseract gives the edges, a PdfTextWord the size: left 100 and right 160 become
            // width 60.
            words.push_back({text.get(), left, top, right - left, bottom - top});
        } while (it->Next(tesseract::RIL_WORD));
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace

int recognizeWords(const ImageRecord& page, const std::string& language,
                   std::vector<PdfTextWord>& words, std::string* error) {
    words.clear();
    // Checked before the engine is set up, which is the costly part.
    if (!page.allocated())
        return kErrNoImage;
    Api api = makeApi(language, error);
    if (!api)
        return kErrFailure;
    return recognizeWith(*api, page, words, error);
}

int addSearchablePage(PdfWriter& writer, const ImageRecord& page, const std::string& language,
                      std::string* error) {
    std::vector<PdfTextWord> words;
    if (int r = recognizeWords(page, language, words, error); r != kSuccess)
        return r;
    return writer.addPage(page, PdfCoding::Automatic, words);
}

int writeSearchablePdfFromFile(const std::filesystem::path& in, const std::filesystem::path& out,
                               const std::string& language, std::string* error) {
    int32_t pages = 0;
    if (int r = pageCount(in, pages); r != kSuccess)
        return r;
    // One engine for every page: setting one up takes a good part of a second.
    Api api = makeApi(language, error);
    if (!api)
        return kErrFailure;
    PdfWriter writer;
    for (int32_t n = 1; n <= pages; ++n) {
        ImageRecord image;
        LoadOptions options;
        options.page = n;
        // The page is decoded even when its coded bytes will be embedded, because recognition
        // needs pixels.
        if (int r = loadFile(in, image, options); r != kSuccess)
            return r;
        std::vector<PdfTextWord> words;
        if (int r = recognizeWith(*api, image, words, error); r != kSuccess)
            return r;
        CodedImage coded;
        // Whatever the reason coded bytes can't be had, the image already loaded is encoded
        // instead.
        int r = readCodedPage(in, n, coded);
        r = r == kSuccess ? writer.addCodedPage(std::move(coded), words)
                          : writer.addPage(image, PdfCoding::Automatic, words);
        if (r != kSuccess)
            return r;
    }
    // `out` is first touched here, so a failure on an earlier page leaves it as it was.
    return writer.save(out);
}

}  // namespace pelx::imaging
