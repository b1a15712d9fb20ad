#pragma once
// Text recognition of page images with Tesseract, for the OCR engine
// stand-ins (the recognition server, the Chinese library, the Korean
// program).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelx::ocrengine {

// One recognised page: paragraphs of lines, in reading order.
struct PageText {
    std::vector<std::vector<std::string>> paragraphs;
};

struct Recognition {
    bool ok = false;
    std::string error;
    std::vector<PageText> pages;  // a multi-page TIFF gives one per page
};

// What the engines need of a recogniser (a fake in tests).
class PageRecognizer {
public:
    virtual ~PageRecognizer() = default;
    // `language` is a Tesseract language ("eng", "chi_sim").
    virtual Recognition recognize(const std::filesystem::path& image,
                                  const std::string& language) = 0;
};

// The real one: keeps one Tesseract instance per language.
class TesseractRecognizer final : public PageRecognizer {
public:
    TesseractRecognizer();
    ~TesseractRecognizer() override;
    Recognition recognize(const std::filesystem::path& image, const std::string& language) override;

    // True when the language's data can be loaded.
    static bool languageAvailable(const std::string& language);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Splits Tesseract's plain text (lines, blank lines between paragraphs, a
// form feed at the page end) into paragraphs of lines.
PageText pageFromText(const std::string& text);

// The Tesseract language of the product's OCR language numbers ("1" English,
// "2" German, ... "55" Korean, "56" simplified and "57" traditional Chinese).
std::optional<std::string> tesseractLanguage(int languageNumber);

}  // namespace pelx::ocrengine
