// The Chinese path: the recognition library of the engine's installation
// folder, called page by page into one document.

#include "internal.h"
#include "ocrlog.h"
#include "pelx/config/regconfig.h"
#include "pelx/fileservices.h"
#include "pelx/module.h"

namespace pelx::ocr::detail {
namespace {

// The library's calls. The third argument of TW_RecogFile is the
// recognition mode (6); with kAppendPage the page goes after those already in
// the output document.
using TwStartFn = int (*)(int traditional, int traditionalOutput, int reserved1, int reserved2);
using TwRecogFileFn = int (*)(const char* image, const char* output, int mode);
using TwEndFn = int (*)();
constexpr int kRecogMode = 6;
constexpr int kAppendPage = 0x100;

}  // namespace

SHORT runWintone(const ScanClientView& client, const OcrOptions& options, std::string* outputPath) {
    const std::string folder = wintoneFolder();
    if (folder.empty())
        return kComponentFailed;
    std::string error;
    const auto library = Module::load(joinPath(folder, kWintoneLibrary), &error);
    if (!library) {
        qCWarning(lcOcr) << error.c_str();
        return kComponentFailed;
    }
    const auto start = library->function<TwStartFn>("TW_Start", &error);
    const auto recognise = library->function<TwRecogFileFn>("TW_RecogFile", &error);
    const auto end = library->function<TwEndFn>("TW_End", &error);
    if (!start || !recognise || !end) {
        qCWarning(lcOcr) << error.c_str();
        return kComponentFailed;
    }

    // Every page of the scan, in short path form.
    std::vector<std::string> pages;
    for (const auto& page : scanPages(client.pageFiles, client.imageFilePath)) {
        const auto shortForm = shortPath(page);
        if (!shortForm)
            return kComponentFailed;
        pages.push_back(shortForm->string());
    }
    const std::string documentDir = environmentValue("DocumentDir");
    if (pages.empty() || documentDir.empty() || !makePath(documentDir))
        return kComponentFailed;
    const auto dir = shortPath(documentDir);
    const auto output =
        dir ? makeOutputName(*dir, outputExtension(Engine::Wintone, client.textFormat))
            : std::nullopt;
    if (!output)
        return kComponentFailed;

    const int traditional = IsCHT() ? 1 : 0;
    int result = start(traditional, traditional, 0, 0);
    for (std::size_t i = 0; result == 0 && i < pages.size(); ++i)
        result = recognise(pages[i].c_str(), output->c_str(), kRecogMode | (i ? kAppendPage : 0));
    end();
    if (result != 0) {
        // What a failed recognition wrote of the document goes.
        std::error_code ec;
        std::filesystem::remove(*output, ec);
        return kComponentFailed;
    }
    if (outputPath)
        *outputPath = output->string();
    if (options.openResult)
        openDocument(*output);
    return kOk;
}

}  // namespace pelx::ocr::detail
