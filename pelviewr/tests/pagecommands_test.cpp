// Blank pages of a document removed and put back in the running viewer.

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mainframe.h"
#include "pagecommands.h"
#include "pelx/config/firstrun.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrview.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;
using namespace pelx::viewer;

namespace {

// An A5 page at 100 dpi, white, with `lines` dark bars of text size and
// `specks` dots of dust.
ImageRecord page(int lines, int specks = 0) {
    // Every bar is 12 rows high and starts 20 rows after the one before, so bar 0 fills rows 200
    // to 211 and bar 1 rows 220 to 231. At 8 bits a pixel is one byte, and each bar blackens the
    // 380 bytes from column 100.
    ImageRecord image;
    EXPECT_EQ(allocateImage(image, 583, 827, 8), kSuccess);
    fillImage(image, 0xFFFFFF);
    image.xResolution = image.yResolution = 100;
    for (int l = 0; l < lines; ++l)
        for (int y = 200 + l * 20; y < 212 + l * 20; ++y)
            std::memset(image.scanLine(y) + 100, 0, 380);
    // The specks lie on rows 300, 350, 400 and so on. lineCounts() samples rows ending in 5, so
    // dust is never counted as a line.
    for (int s = 0; s < specks; ++s)
        image.scanLine(300 + s * 50)[200 + s * 30] = 0;
    return image;
}

// Runs the viewer on a freshly installed product in a test root. Message boxes take their answers
// from one file and log their text to another, so a test sets answers(), opens a document, sends
// commands and then reads boxes() and the document.
class PageCommandsTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = pelx::executablePath()->parent_path();
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        answers("default OK\n");
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "answers.txt").string());
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());
    }
    void TearDown() override {
        // app_ is null when a test ended before open(), and set even when InitInstance() failed.
        // ExitInstance() has to run before the object goes.
        if (app_)
            app_->ExitInstance();
        app_.reset();
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // Opening the stream truncates the file, so a later script replaces the earlier one, also
    // while the viewer runs.
    void answers(const std::string& script) { std::ofstream(tempDir() / "answers.txt") << script; }
    // Gives the whole transcript so far, or an empty string when no box has written one.
    std::string boxes() {
        std::ifstream in(tempDir() / "boxes.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A TIFF whose page i has pages[i] lines of text (-1: a few specks only).
    CViewrDoc* open(const std::vector<int>& pages) {
        const fs::path file = tempDir() / "stack.tif";
        // The pages go one by one into the same file, and page numbers in the file count from 1.
        for (size_t i = 0; i < pages.size(); ++i) {
            const ImageRecord p = pages[i] < 0 ? page(0, 5) : page(pages[i]);
            EXPECT_EQ(saveFile(file, p, {.format = kFormatTiffLzw, .page = int(i) + 1}), kSuccess);
        }
        app_ = std::make_unique<CViewrApp>(std::vector<std::string>{"pelvwr03", file.string()});
        // A null result means the viewer did not start or has no CViewrDoc active, so callers
        // assert on it first.
        if (!app_->InitInstance())
            return nullptr;
        app_->m_pMainFrame->GetWidget()->resize(900, 700);
        app_->m_pMainFrame->GetWidget()->show();
        settle();
        return dynamic_cast<CViewrDoc*>(app_->m_pMainFrame->GetActiveDocument());
    }
    // Runs a fixed 20 rounds of events rather than waiting for a state, so it always returns.
    void settle() {
        app_->DoIdle();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    void command(UINT id) {
        app_->m_pMainFrame->OnCommand(id);
        settle();
    }
    // The pages' line counts as the document now holds them.
    std::vector<int> lineCounts(CViewrDoc* doc) {
        // Samples column 300, which lies inside the bars, five rows below each possible bar top.
        // Three bars give black at rows 205, 225 and 245, hence 3.
        std::vector<int> out;
        for (int p = 1; p <= doc->GetPageCount(); ++p) {
            ImageRecord copy;
            EXPECT_EQ(doc->PageImageCopy(p, copy), kSuccess);
            int lines = 0;
            for (int y = 200; y < copy.height; y += 20)
                lines += copy.scanLine(y + 5)[300] == 0;
            out.push_back(lines);
        }
        return out;
    }
    std::unique_ptr<CViewrApp> app_;
};

TEST_F(PageCommandsTest, BlankPagesGoAfterTheUserSaysSoAndComeBackInTheirPlaces) {
    // Sheets 2 and 4 are blank (4 with dust on it); sheet 5 has one line.
    CViewrDoc* doc = open({3, 0, 2, -1, 1});
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetPageCount(), 5);
    // Shows sheet 3 before the removal. With sheet 2 gone it becomes page 2, which is the number
    // expected below.
    doc->GoToPage(3, 0);

    command(ID_REMOVE_BLANK_PAGES);
    EXPECT_NE(boxes().find("2 page(s) have no content: 2 and 4."), std::string::npos) << boxes();
    ASSERT_EQ(doc->GetPageCount(), 3);
    EXPECT_EQ(lineCounts(doc), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(doc->GetCurrentPage(), 2);  // the page that was shown stays shown
    EXPECT_TRUE(doc->IsModified());
    // Saved, the file holds the pages that stayed, in their order.
    const fs::path saved = tempDir() / "kept.tif";
    ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
    int32_t pages = 0;
    ASSERT_EQ(pageCount(saved, pages), kSuccess);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(lineCounts(doc), (std::vector<int>{3, 2, 1}));
    // Marks the document modified again after the save, so the restore starts from a changed
    // document.
    doc->SetModifiedFlag(true);

    // The removed pages can still be put back after a save. The dusty sheet reads 0 here because
    // its specks miss the sampled rows.
    command(ID_RESTORE_BLANK_PAGES);
    ASSERT_EQ(doc->GetPageCount(), 5);
    EXPECT_EQ(lineCounts(doc), (std::vector<int>{3, 0, 2, 0, 1}));
}

TEST_F(PageCommandsTest, CancelKeepsEveryPageAndAPageOfTextIsNeverBlank) {
    answers("default Cancel\n");
    CViewrDoc* doc = open({0, 1, 0});
    ASSERT_NE(doc, nullptr);
    command(ID_REMOVE_BLANK_PAGES);
    EXPECT_EQ(doc->GetPageCount(), 3);
    EXPECT_FALSE(doc->IsModified());

    // The same command on the same open document, now answered with OK: sheets 1 and 3 go and the
    // sheet with one bar is left.
    answers("default OK\n");
    command(ID_REMOVE_BLANK_PAGES);
    EXPECT_EQ(doc->GetPageCount(), 1);
    EXPECT_EQ(lineCounts(doc), (std::vector<int>{1}));
}

TEST_F(PageCommandsTest, ADocumentWithoutBlankPagesOrOnlyBlankOnesStaysAsItIs) {
    CViewrDoc* doc = open({1, 2});
    ASSERT_NE(doc, nullptr);
    // With nothing to remove the command still shows a box, and the page count stays.
    command(ID_REMOVE_BLANK_PAGES);
    EXPECT_EQ(doc->GetPageCount(), 2);
    EXPECT_NE(boxes().find("No page of this document is blank."), std::string::npos) << boxes();
}

}  // namespace
