/*
 * Takes whole recognitions through doOcr and looks at what they leave: the document, the files
 * opened, the message boxes and the scanned pages. The language given to install() decides the
 * engine: ENU uses the server program, CHS the library, KOR the program found through the "armi"
 * profile section. A test installs first, because the image and document folders come from
 * registry values, then prepares the engine and writes the pages. The open recorder has to be on
 * PATH before doOcr runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ocrfixture.h"
#include "pelx/atomicfile.h"
#include "pelx/atoms.h"
#include "pelx/dde.h"
#include "pelx/ocr/ocrhandoff.h"
#include "pelx/ocr/ocrtables.h"
#include "pelx/profile.h"
#include "pelx/registry.h"
#include "pelx/win/pump.h"
#include "testpage.h"

namespace {

using namespace pelx::ocr;
using namespace std::chrono_literals;
using pelx::ocr::testing::field;
namespace text = pelx::resid::pelsci03;
namespace fs = std::filesystem;

class EndToEndTest : public pelx::ocr::testing::OcrTest {
protected:
    std::string readAll(const fs::path& p) {
        std::string s;
        pelx::readWholeFile(p, &s);
        return s;
    }
    // Page n shows "2024" and 100 times n, so page 2 carries 200 and the recognised text tells
    // which pages arrived. A failed ASSERT_TRUE leaves this helper, not the calling test.
    void shortPages(int count) {
        for (int n = 1; n <= count; ++n)
            ASSERT_TRUE(
                pelx::ocrtest::renderShortPage(imageDir() / ("pelx" + std::to_string(n) + ".tif"),
                                               {"2024 " + std::to_string(100 * n)}));
    }
};

// The simulated device's sample letter when it is built, else our own.
std::string letterPage(const fs::path& bin, const fs::path& page) {
    const fs::path sample = bin / "samples" / "letter.png";
    std::string text;
    // Picture, text and conversion must all succeed, else our own letter is drawn. An empty result
    // tells the caller that no page could be made.
    if (fs::exists(sample) && pelx::readWholeFile(bin / "samples" / "letter.txt", &text) &&
        pelx::ocrtest::writeOcrPage(sample, page))
        return text;
    return pelx::ocrtest::renderLetterPage(page) ? pelx::ocrtest::letterText() : std::string();
}

TEST_F(EndToEndTest, LetterIsRecognisedByTheServerAndOpenedOnTheDesktop) {
    install("ENU");
    registerServer(bin() / "pelocrserver");  // as the first run does
    installOpenRecorder();
    const std::string letter = letterPage(bin(), imageDir() / "pelx1.tif");
    ASSERT_FALSE(letter.empty());
    ASSERT_TRUE(isOcrAvailable());

    std::string output;
    // A last page of 0 means a single page: the view lists pelx1.tif alone.
    ASSERT_EQ(doOcr(view(1, 0, "28"), 0, {}, &output), kOk);
    EXPECT_EQ(fs::path(output).parent_path(), documentDir());
    EXPECT_EQ(fs::path(output).extension(), ".rtf");
    const std::string text = pelx::ocrtest::documentText(output);
    EXPECT_GE(pelx::ocrtest::wordRecall(letter, text), 0.95) << text;
    EXPECT_EQ(openedDocuments(), std::vector<std::string>{output});
    // The text after << is evaluated when the check has failed, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes().empty()) << boxes().front();
    // "[ENDAPPLICATION]" ended the server.
    EXPECT_EQ(
        pelx::win::pumpUntil([] { return FindWindow(pelx::dde::kServerClass, nullptr) == 0; }, 20s),
        pelx::win::PumpResult::Done);
}

TEST_F(EndToEndTest, ChineseLibraryGetsEveryPageOfTheScan) {
    install("CHS");
    ASSERT_TRUE(pelx::registry::writeString(kWintoneKey, "Path", bin().string()));
    installOpenRecorder();
    shortPages(2);
    std::string output;
    ASSERT_EQ(doOcr(view(1, 2, "27"), 0, {}, &output), kOk);
    EXPECT_EQ(fs::path(output), documentDir() / "ocr1.txt");
    const std::string text = readAll(output);
    // A form feed stands between pages, so two pages give one. The second page is passed with mode
    // 6 | 0x100 = 262 and must not replace the first.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1) << "two pages: " << text;
    EXPECT_NE(text.find("100"), std::string::npos) << text;
    EXPECT_NE(text.find("200"), std::string::npos) << text;
    EXPECT_EQ(openedDocuments(), std::vector<std::string>{output});
}

TEST_F(EndToEndTest, KoreanProgramGetsEveryPageAndThePagesAreDeleted) {
    install("KOR");
    ASSERT_TRUE(WriteProfileString("armi", "ARMIDIR", bin().c_str()));
    installOpenRecorder();
    shortPages(2);
    std::string output;
    ASSERT_EQ(doOcr(view(1, 2, kWordName), 0, {}, &output), kOk);
    // This engine's document lies beside the pages in the image folder; the other two write to the
    // document folder.
    EXPECT_EQ(fs::path(output), imageDir() / "ocr1.rtf");
    const std::string text = pelx::ocrtest::documentText(output);
    EXPECT_NE(text.find("100"), std::string::npos) << text;
    EXPECT_NE(text.find("200"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(imageDir() / "pelx1.tif"));
    EXPECT_FALSE(fs::exists(imageDir() / "pelx2.tif"));
    for (const char* atom : {kArmiAtomOn, kArmiAtomSuccess, kArmiAtomFail})
        EXPECT_EQ(pelx::globalFindAtom(atom), 0) << atom;
    EXPECT_EQ(openedDocuments(), std::vector<std::string>{output});
}

TEST_F(EndToEndTest, KoreanProgramThatEndsWithoutAnswerFailsAndStillDeletesThePages) {
    install("KOR");
    const fs::path dir = tempDir() / "armi";
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before anything runs it. It ends without setting an answer atom.
    std::ofstream(dir / "img2txt.exe") << "#!/bin/sh\nexit 1\n";
    fs::permissions(dir / "img2txt.exe", fs::perms::owner_all);
    ASSERT_TRUE(WriteProfileString("armi", "ARMIDIR", dir.c_str()));
    shortPages(1);
    EXPECT_EQ(doOcr(view(1, 0), 0), kComponentFailed);
    EXPECT_FALSE(fs::exists(imageDir() / "pelx1.tif"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find(field("text", text::OcrFailed)), std::string::npos);
}

// Pages 1 and 3 are the client's; the 2 between them is another client's:
// it is neither recognised nor deleted.
TEST_F(EndToEndTest, KoreanProgramNeverGetsNorDeletesAnotherClientsPage) {
    install("KOR");
    const fs::path args = tempDir() / "armi-args.txt";
    const fs::path dir = tempDir() / "armi";
    fs::create_directories(dir);
    std::ofstream(dir / "img2txt.exe")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + args.string() + "\"\nexit 1\n";
    fs::permissions(dir / "img2txt.exe", fs::perms::owner_all);
    ASSERT_TRUE(WriteProfileString("armi", "ARMIDIR", dir.c_str()));
    shortPages(3);
    // The first and last page stay 1 and 3 while the file list skips 2, so code that counted from
    // first to last instead of using the list would be caught here.
    ScanClientView v = view(1, 3);
    v.pageFiles = {(imageDir() / "pelx1.tif").string(), (imageDir() / "pelx3.tif").string()};
    EXPECT_EQ(doOcr(v, 0), kComponentFailed);
    const std::string given = readAll(args);
    EXPECT_EQ(given.find("pelx2"), std::string::npos) << given;
    // This also shows that the program ran: with an empty argument file the check for pelx2 would
    // pass by itself.
    EXPECT_NE(given.find("pelx3"), std::string::npos) << given;
    EXPECT_TRUE(fs::exists(imageDir() / "pelx2.tif"));
    EXPECT_FALSE(fs::exists(imageDir() / "pelx1.tif"));
    EXPECT_FALSE(fs::exists(imageDir() / "pelx3.tif"));
    EXPECT_FALSE(fs::exists(imageDir() / "ocr1.txt"));
}

// A recognition that fails on its second page leaves neither the server
// nor the half-made document behind.
TEST_F(EndToEndTest, ServerFailingOnAPageEndsAndLeavesNoDocument) {
    install("ENU");
    registerServer(bin() / "pelocrserver");
    shortPages(1);
    // Page 1 is recognised first, so a document is already begun when this file fails to load as a
    // picture.
    std::ofstream(imageDir() / "pelx2.tif") << "not a picture";
    EXPECT_EQ(doOcr(view(1, 2, "28"), 0), kComponentFailed);
    EXPECT_EQ(
        pelx::win::pumpUntil([] { return FindWindow(pelx::dde::kServerClass, nullptr) == 0; }, 20s),
        pelx::win::PumpResult::Done);
    EXPECT_TRUE(fs::is_empty(documentDir())) << fs::directory_iterator(documentDir())->path();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("Text recognition failed: no text document was made."),
              std::string::npos)
        << boxes()[0];
}

}  // namespace
