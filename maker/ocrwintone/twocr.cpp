// The Chinese recognition library on Tesseract.

#include "twocr.h"

#include <memory>
#include <mutex>
#include <string>

#include "document.h"
#include "recognizer.h"

namespace {

// The one state behind the C functions, guarded by the mutex. A null recognizer means "not
// started".
struct Engine {
    std::mutex mutex;
    std::unique_ptr<pelx::ocrengine::TesseractRecognizer> recognizer;
    std::string language;
};

Engine& engine() {
    static Engine e;
    return e;
}

}  // namespace

// The language is checked before anything is changed, so a failed start leaves an earlier one in
// force; a successful one replaces the recognizer.
int TW_Start(int traditional, int /*traditionalOutput*/, int /*reserved1*/, int /*reserved2*/) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    const std::string language = traditional ? "chi_tra" : "chi_sim";
    if (!pelx::ocrengine::TesseractRecognizer::languageAvailable(language))
        return TW_ERR_NO_LANGUAGE;
    e.language = language;
    e.recognizer = std::make_unique<pelx::ocrengine::TesseractRecognizer>();
    return 0;
}

int TW_RecogFile(const char* image, const char* output, int mode) {
    Engine& e = engine();
    // Held through recognition and writing, so calls from several threads run one after another.
    std::lock_guard lock(e.mutex);
    if (!e.recognizer)
        return TW_ERR_NOT_STARTED;
    // The low byte is the operation and 0x100 the append flag: 0x106 & 0xFF is 6.
    if (!image || !*image || !output || !*output || (mode & 0xFF) != TW_MODE_RECOGNISE)
        return TW_ERR_ARGUMENT;
    const auto result = e.recognizer->recognize(image, e.language);
    if (!result.ok)
        return TW_ERR_RECOGNITION;
    const std::filesystem::path out(output);
    if (!pelx::ocrengine::writeDocument(out, pelx::ocrengine::formatForExtension(out), result.pages,
                                        (mode & TW_APPEND_PAGE) != 0, nullptr))
        return TW_ERR_WRITE;
    return 0;
}

int TW_End() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    // Ending twice does no harm; recognition then fails as not started until the next start.
    e.recognizer.reset();
    return 0;
}
