#pragma once
// A product installed into the test's data root, scripted message boxes, and
// a window that plays the scan window's part for the "open" answer.

#include <filesystem>
#include <string>
#include <vector>

#include "pelx/ocr/ocrhandoff.h"
#include "pelx/resid/pelsci03.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::ocr::testing {

namespace text = pelx::resid::pelsci03;

// How a transcript line shows a text field given by number: "text=8764:".
inline std::string field(const char* name, DWORD id) {
    return std::string(name) + "=" + std::to_string(id) + ":";
}

class OcrTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs the product with this language ("ENU", "DEU", "CHS", "KOR").
    void install(const std::string& language);
    // The first run registers the recognition engines it ships; this takes
    // them away again, for tests that start from an installation without any.
    void forgetEngines();

    std::filesystem::path bin() const;
    std::filesystem::path productIni() const;
    std::filesystem::path imageDir() const;
    std::filesystem::path documentDir() const;

    // The view of a client whose scan wrote pages first..last ("pelx" N
    // ".tif" in the image directory).
    ScanClientView view(LONG first, LONG last, const std::string& format = "28");

    // The boxes shown so far, one transcript line each.
    std::vector<std::string> boxes() const;

    // Registers `program` as the recognition server's "App Paths" entry, as
    // the first run does.
    void registerServer(const std::filesystem::path& program);

    // A folder put first on PATH holding an "xdg-open" that records its
    // arguments; and what it recorded (waits up to 20 s; empty when nothing).
    void installOpenRecorder();
    std::vector<std::string> openedDocuments();

    // An executable shell script in the test folder.
    std::filesystem::path writeScript(const std::string& name, const std::string& body);

    LONG resultFlag = 0;
    LONG resultValue = 0;
    HWND scanWindow = 0;

private:
    std::filesystem::path transcript_;
};

}  // namespace pelx::ocr::testing
