// The Korean recognition program:
//
//   img2txt IMAGE... OUTPUT
//
// recognises the page images, in order, into one document (format by the
// output's extension: ".rtf", ".htm", ".hwp" a word-processor file, else
// plain text) and says how it went with the session's global atoms:
// "ARMI_HSREAD_ON" while it reads, then "ARMI_HSREAD_SUCCESS" or
// "ARMI_HSREAD_FAIL". Exit code 0 on success, 1 on failure, 2 for bad usage.

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "document.h"
#include "pelx/atoms.h"
#include "recognizer.h"

namespace {

int finish(bool success) {
    pelx::globalAddAtom(success ? "ARMI_HSREAD_SUCCESS" : "ARMI_HSREAD_FAIL");
    pelx::globalDeleteAtomAll("ARMI_HSREAD_ON");
    return success ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: img2txt IMAGE... OUTPUT\n");
        return 2;
    }
    pelx::globalAddAtom("ARMI_HSREAD_ON");
    const std::filesystem::path output = argv[argc - 1];
    pelx::ocrengine::TesseractRecognizer recognizer;
    std::vector<pelx::ocrengine::PageText> pages;
    for (int i = 1; i < argc - 1; ++i) {
        auto r = recognizer.recognize(argv[i], "kor");
        if (!r.ok) {
            std::fprintf(stderr, "img2txt: %s\n", r.error.c_str());
            return finish(false);
        }
        for (auto& page : r.pages)
            pages.push_back(std::move(page));
    }
    std::string error;
    if (!pelx::ocrengine::writeDocument(output, pelx::ocrengine::formatForExtension(output), pages,
                                        false, &error)) {
        std::fprintf(stderr, "img2txt: cannot write %s: %s\n", output.c_str(), error.c_str());
        return finish(false);
    }
    return finish(true);
}
