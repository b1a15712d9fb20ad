// The viewer's documents: opening every kind, pages read on demand, saving
// in every type (files checked by other readers), annotation files and cover
// pages, the questions the document asks, closing.

#include <gtest/gtest.h>

#include <QColor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mainframe.h"
#include "pelann03.h"
#include "pelvwr/draw/drawobj.h"
#include "pelx/afx/prompts.h"
#include "pelx/config/firstrun.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/viewer/docrules.h"
#include "pelx/win/pump.h"
#include "viewrapp.h"
#include "viewrdoc.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;
using namespace pelx::viewer;

namespace {

// A page of the given size and depth with a diagonal band, so pages differ.
ImageRecord page(int w, int h, int bpp, int dpi = 200) {
    ImageRecord r;
    // Depth 8 is asked for with 0, which gives the grey page of one byte per pixel that the band
    // below is written to.
    allocateImage(r, w, h, bpp == 8 ? 0 : bpp);
    fillImage(r, 0xFFFFFF);
    ImageRecord band;
    // The band is centred on x = y * w / h and reaches 8 pixels to each side, cut off at the
    // page's edges. On a 400 x 500 page row 250 has its centre at x = 200 and is coloured from 192
    // to 207.
    for (int y = 0; y < h; ++y)
        for (int x = std::max(0, y * w / h - 8); x < std::min(w, y * w / h + 8); ++x) {
            // At 1 bit a set bit is white and the leftmost pixel is the highest bit: x = 10 clears
            // 0x20 in byte 1. In colour the bytes run blue, green, red, so the band is red with a
            // value of 200.
            uint8_t* row = r.scanLine(y);
            if (bpp == 1)
                row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
            else if (bpp == 8)
                row[x] = 40;
            else
                row[x * 3] = row[x * 3 + 1] = 0, row[x * 3 + 2] = 200;
        }
    r.xResolution = r.yResolution = dpi;
    return r;
}

// Files of several pages are built by calling this with page 1, 2, 3 in turn for the same path.
int writePage(const fs::path& file, const ImageRecord& image, int format, int pageNumber = 1) {
    SaveOptions o;
    o.format = format;
    o.page = pageNumber;
    return saveFile(file, image, o);
}

// A tool of the system (poppler, libtiff) run to its end: its output.
std::string run(const std::string& tool, const std::vector<std::string>& args) {
    return pelx::testing::runPeer("/usr/bin/" + tool, args);
}

// Runs of spaces as one (the tools align their columns).
std::string squeezed(const std::string& text) {
    // Only spaces are merged, line breaks stay. So "Pages:", a run of blanks and "3" can be
    // searched for as "Pages: 3" whatever the column width.
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

// Read as binary so that two states of a file can be compared byte for byte. A file that does not
// exist gives an empty string, as boxes() does before the first message box.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test has a product installed in its own root, a running application without a user, and a
// folder for its files. Message boxes are answered from a script and their texts written to a
// transcript; open() and threePages() supply the documents.
class DocumentTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = pelx::executablePath()->parent_path();
        // A failed assertion returns from SetUp at once and leaves app_ null, which TearDown
        // allows for.
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        // Questions that a test does not expect are answered with OK. This has to be in place
        // before the application starts.
        answer("default OK\n");
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());
        dir_ = tempDir() / "files";
        fs::create_directories(dir_);
        app_ = std::make_unique<CViewrApp>(std::vector<std::string>{"pelvwr03"});
        ASSERT_TRUE(app_->InitInstance());
        // The cover page tests save a template into this folder, so it must exist.
        fs::create_directories(app_->m_strCoverDir);
    }
    // The application leaves and is destroyed before the window session is reset and the base
    // class cleans up.
    void TearDown() override {
        if (app_)
            app_->ExitInstance();
        app_.reset();
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // Each call replaces the whole script, so an answer for one text also drops the default set in
    // SetUp.
    void answer(const std::string& script) {
        const fs::path file = tempDir() / "answers.txt";
        std::ofstream(file) << script;
        setEnv("PELX_MSGBOX_SCRIPT", file.string());
    }
    std::string boxes() { return bytesOf(tempDir() / "boxes.txt"); }
    // The document is returned even when opening failed, so that its state can be examined. The
    // result is in opened_ and holds until the next open, so it is checked right after the call.
    std::unique_ptr<CViewrDoc> open(const fs::path& file) {
        auto doc = std::make_unique<CViewrDoc>();
        opened_ = doc->OnOpenDocument(file.c_str());
        return doc;
    }
    // A TIFF of three pages: 1 bit, grey, colour (each its own size).
    fs::path threePages() {
        const fs::path f = dir_ / "three.tif";
        EXPECT_EQ(writePage(f, page(800, 1000, 1), kFormatTiffG4, 1), kSuccess);
        EXPECT_EQ(writePage(f, page(600, 700, 8), kFormatTiffLzw, 2), kSuccess);
        EXPECT_EQ(writePage(f, page(400, 500, 24), kFormatTiffLzw, 3), kSuccess);
        return f;
    }
    fs::path dir_;
    std::unique_ptr<CViewrApp> app_;
    bool opened_ = false;
};

TEST_F(DocumentTest, OpensEachKindWithOnlyPageOneRead) {
    const fs::path tif = threePages();
    const fs::path dcx = dir_ / "fax.dcx";
    ASSERT_EQ(writePage(dcx, page(1728, 400, 1), kFormatDcx, 1), kSuccess);
    ASSERT_EQ(writePage(dcx, page(1728, 300, 1), kFormatDcx, 2), kSuccess);
    const fs::path jpg = dir_ / "photo.jpg";
    ASSERT_EQ(writePage(jpg, page(300, 200, 24), kFormatJpeg), kSuccess);
    const fs::path gif = dir_ / "pic.gif";
    ASSERT_EQ(writePage(gif, page(64, 64, 8, 300), kFormatGif), kSuccess);
    const fs::path folder = dir_ / "received";
    fs::create_directories(folder);
    // Three files with widths 100, 120 and 140, so the width shows which file a page came from.
    // The two files of class 1 make one page of the document and class 2 makes the other, hence a
    // count of 2.
    ASSERT_EQ(writePage(folder / "CL1PG001.tif", page(100, 100, 1), kFormatTiffG4), kSuccess);
    ASSERT_EQ(writePage(folder / "CL1PG002.tif", page(120, 100, 1), kFormatTiffG4), kSuccess);
    ASSERT_EQ(writePage(folder / "CL2PG001.tif", page(140, 100, 1), kFormatTiffG4), kSuccess);
    struct Case {
        fs::path path;
        int pages, type, width;
    } cases[] = {
        {tif, 3, kTypeTiff, 800},
        {dcx, 2, kTypeMultiPcx, 1728},
        {jpg, 1, kTypeJpeg, 300},
        {gif, 1, kTypeGif, 64},
        {folder, 2, kTypeTiff, 100},                  // class 1 counts as one page
        {folder.string() + ".2", 2, kTypeTiff, 120},  // ".2": class-1 page 2 first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto doc = open(c.path);
        ASSERT_TRUE(opened_);
        EXPECT_EQ(doc->GetPageCount(), c.pages);
        EXPECT_EQ(doc->m_nType, c.type);
        EXPECT_EQ(doc->GetCurrentPage(), 1);
        ASSERT_NE(doc->CurrentImage(), nullptr);
        EXPECT_EQ(doc->CurrentImage()->width, c.width);
        // From page 2 on, no image may be in memory yet: the page count has to come from the file
        // without decoding the pages.
        for (int p = 2; p <= c.pages; ++p)
            EXPECT_EQ(doc->LoadedPageImage(p), nullptr) << "page " << p << " read early";
        // The expected diagonal is rounded to the nearest whole number: the 300 x 200 photo has
        // 360.56, which gives 361.
        const int diagonal = int(std::floor(
            std::hypot(double(doc->CurrentImage()->width), doc->CurrentImage()->height) + 0.5));
        EXPECT_EQ(doc->m_nDiagonal, diagonal);
    }
    auto pic = open(gif);
    // The page was written with 300, so the value is set on opening and not taken from what was
    // saved.
    EXPECT_EQ(pic->CurrentImage()->xResolution, 100);  // GIF pages: 100 dots per inch
    auto folderDoc = open(folder);
    EXPECT_EQ(folderDoc->GoToPage(2, 0), 2);
    EXPECT_EQ(folderDoc->CurrentImage()->width, 140);  // then class 2
}

TEST_F(DocumentTest, PagesAreReadWhenShownAndCopiedWithoutChangingThePage) {
    auto doc = open(threePages());
    ASSERT_TRUE(opened_);
    ImageRecord copy;
    // Copying a page reads it for the caller alone: neither the current page nor the set of loaded
    // pages changes.
    EXPECT_EQ(doc->PageImageCopy(3, copy), kSuccess);
    EXPECT_EQ(copy.width, 400);
    EXPECT_EQ(doc->GetCurrentPage(), 1);
    EXPECT_EQ(doc->LoadedPageImage(3), nullptr);
    // The second argument says where to count from: 0 is the start, 1 the current page and 2 the
    // end. The result is the page shown afterwards, so 1 step on from page 1 gives 2.
    EXPECT_EQ(doc->GoToPage(1, 1), 2);
    EXPECT_EQ(doc->CurrentImage()->bitsPerPixel, 8);
    EXPECT_EQ(doc->GoToPage(0, 2), 3);  // from the count
    EXPECT_EQ(doc->GoToPage(5, 0), 3);  // outside: unchanged
    // Page 3 is already shown, and the return value is 0, unlike that of GoToPage, which gives the
    // page number.
    EXPECT_EQ(doc->SelectPage(3), 0);
    // Modified flags: setting marks the current page, clearing clears all.
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(doc->PageEntry(3)->m_bModified);
    EXPECT_FALSE(doc->PageEntry(1)->m_bModified);
    // A changed page has its changes in memory alone, so freeing it must do nothing; reading it
    // again from the file would lose them.
    doc->FreePageImage(3);  // changed: kept
    EXPECT_NE(doc->LoadedPageImage(3), nullptr);
    doc->SetModifiedFlag(false);
    EXPECT_FALSE(doc->PageEntry(3)->m_bModified);
    // Page 2 is unchanged and can go. The next visit reads it from the file again, as its width of
    // 600 shows.
    doc->FreePageImage(2);
    EXPECT_EQ(doc->LoadedPageImage(2), nullptr);
    EXPECT_EQ(doc->GoToPage(2, 0), 2);
    EXPECT_EQ(doc->CurrentImage()->width, 600);
}

TEST_F(DocumentTest, APageThatCannotBeReadLeavesThePreviousPage) {
    const fs::path folder = dir_ / "bad";
    fs::create_directories(folder);
    ASSERT_EQ(writePage(folder / "CL1PG001.tif", page(100, 100, 1), kFormatTiffG4), kSuccess);
    std::ofstream(folder / "CL2PG001.tif") << "II*\0 damaged";
    auto doc = open(folder);
    ASSERT_TRUE(opened_);
    // Folder pages are counted without being decoded, so the document opens and the bad file is
    // noticed when page 2 is to be shown.
    ASSERT_EQ(doc->GetPageCount(), 2);
    // GoToPage returns the page that stays on show, here still 1, and no half-read image is kept
    // for page 2.
    EXPECT_EQ(doc->GoToPage(2, 0), 1);
    EXPECT_EQ(doc->GetCurrentPage(), 1);
    EXPECT_EQ(doc->LoadedPageImage(2), nullptr);
}

TEST_F(DocumentTest, OpeningFailuresAreDeferredWithTheirContext) {
    // An annotation file whose base image is missing, one whose base image
    // climbs out of its folder, and a damaged image.
    CAnnFile ann;
    ann.SetBaseImage((dir_ / "gone.dcx").c_str());
    ASSERT_TRUE(ann.Write(0, (dir_ / "missing.ann").c_str()));
    // A readable image outside the folder. If planted.ann fails to open, the cause is therefore
    // the path leading out of the folder, not a bad image.
    ASSERT_EQ(writePage(tempDir() / "secret.tif", page(50, 50, 1), kFormatTiffG4), kSuccess);
    std::ofstream(dir_ / "planted.ann")
        << R"({"format":"pelx-annotations","version":1,"baseImage":"../secret.tif",)"
        << R"("description":"","records":[]})";
    std::ofstream(dir_ / "broken.tif") << "II*\0 not really";
    for (const char* name : {"missing.ann", "planted.ann", "broken.tif"}) {
        SCOPED_TRACE(name);
        // Set back for each file, so that an error left by the one before cannot satisfy the
        // checks below.
        app_->SetDeferredError(1, 0);
        auto doc = open(dir_ / name);
        EXPECT_FALSE(opened_);
        // Opening shows nothing itself: the code and the context are left in the application for
        // later.
        EXPECT_NE(app_->m_nDeferredCode, kSuccess);
        EXPECT_EQ(app_->m_nDeferredContext, kContextOpen);
        EXPECT_EQ(doc->CurrentImage(), nullptr);
    }
}

TEST_F(DocumentTest, SavedFilesAreReadByOtherReaders) {
    auto doc = open(threePages());
    ASSERT_TRUE(opened_);
    // TIFF: every page, the 1-bit page as G4.
    const fs::path tif = dir_ / "out.tif";
    // SaveAsFormat returns 1 for a save that worked and 0 for one that failed or was cancelled.
    ASSERT_EQ(doc->SaveAsFormat(tif.string(), extensionOffset(tif.string()), kTypeTiff), 1);
    const std::string info = run("tiffinfo", {tif.string()});
    // tiffinfo counts directories from 0, so three pages are directories 0 to 2 and a directory 3
    // would be one page too many.
    EXPECT_EQ(info.find("directory 3"), std::string::npos) << info;
    EXPECT_NE(info.find("directory 2"), std::string::npos) << info;
    EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
    EXPECT_NE(info.find("Image Width: 400 Image Length: 500"), std::string::npos) << info;
    // A save in a format of the document's own takes over the new path and clears the modified
    // state; the PDF export below does neither.
    EXPECT_EQ(doc->GetPathName(), tif.string());
    EXPECT_FALSE(doc->IsModified());
    // DCX keeps all pages (read back by the kit: no other reader knows DCX).
    const fs::path dcx = dir_ / "out.dcx";
    ASSERT_EQ(doc->SaveAsFormat(dcx.string(), extensionOffset(dcx.string()), kTypeMultiPcx), 1);
    int32_t pages = 0;
    EXPECT_EQ(pageCount(dcx, pages), kSuccess);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(doc->m_nType, kTypeMultiPcx);
    // PDF: three pages at their sizes, the 1-bit page as G4.
    const fs::path pdf = dir_ / "out.pdf";
    // Set on purpose, to show that the export leaves it standing.
    doc->SetModifiedFlag(true);
    ASSERT_EQ(doc->SaveAsFormat(pdf.string(), extensionOffset(pdf.string()), kTypePdf), 1);
    EXPECT_TRUE(doc->IsModified());  // an export saves nothing of the document's own
    EXPECT_EQ(doc->m_nType, kTypeMultiPcx);
    const std::string pdfInfo = squeezed(run("pdfinfo", {"-f", "1", "-l", "3", pdf.string()}));
    EXPECT_NE(pdfInfo.find("Pages: 3"), std::string::npos) << pdfInfo;
    // Page sizes follow from pixels and resolution: 800 pixels at 200 dots per inch are 4 inches
    // or 288 points, and 1000 pixels are 360. Page 3 with 400 x 500 gives 144 x 180 in the same
    // way.
    EXPECT_NE(pdfInfo.find("Page 1 size: 288 x 360 pts"), std::string::npos) << pdfInfo;
    EXPECT_NE(pdfInfo.find("Page 3 size: 144 x 180 pts"), std::string::npos) << pdfInfo;
    const std::string images = run("pdfimages", {"-list", pdf.string()});
    EXPECT_NE(images.find("ccitt"), std::string::npos) << images;
    EXPECT_EQ(doc->GetPathName(), dcx.string());  // an export: the document stays
    // Single-page formats, the page shown (the user agrees for the others).
    doc->GoToPage(3, 0);
    struct One {
        const char* name;
        int type;
        int bitsPerPixel;
    } ones[] = {{"out.gif", kTypeGif, 8},  // 24 bits reduced to 8
                {"out.bmp", kTypeBmp, 24},
                {"out.jpg", kTypeJpeg, 24}};
    // The question whether one page is enough gets the default OK from SetUp. Page 3 is put on
    // show before each save because that is the page these formats take.
    for (const One& o : ones) {
        SCOPED_TRACE(o.name);
        const fs::path f = dir_ / o.name;
        doc->GoToPage(3, 0);
        ASSERT_EQ(doc->SaveAsFormat(f.string(), extensionOffset(f.string()), o.type), 1);
        QImageReader reader(QString::fromStdString(f.string()));
        const QImage read = reader.read();
        ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(read.size(), QSize(400, 500));
        // Row 250 of this page has the middle of the band at x = 250 * 400 / 500 = 200, well
        // inside the red. The margin of 12 is needed for JPEG alone.
        const QColor band(read.pixel(200, 250));  // red, within JPEG's loss
        EXPECT_NEAR(band.red(), 200, 12);
        EXPECT_NEAR(band.green() + band.blue(), 0, 12);
        FileInfo info;
        ASSERT_EQ(fileInfo(f, info), kSuccess);
        // The colour page becomes 8 bits in the GIF and keeps its 24 in the other two.
        EXPECT_EQ(info.bitsPerPixel, o.bitsPerPixel);
        EXPECT_EQ(doc->GetPageCount(), 3);  // the document keeps its pages
    }
}

TEST_F(DocumentTest, AFaxPageGoesIntoThePdfAsItIsCoded) {
    const fs::path fax = dir_ / "fax.tif";
    ASSERT_EQ(writePage(fax, page(1728, 2200, 1), kFormatTiffG4), kSuccess);
    auto doc = open(fax);
    ASSERT_TRUE(opened_);
    const fs::path pdf = dir_ / "fax.pdf";
    // For scale, the page uncoded would be 1728 * 2200 / 8 = 475200 bytes.
    ASSERT_EQ(doc->SaveAsFormat(pdf.string(), extensionOffset(pdf.string()), kTypePdf), 1);
    // The G4 strip is copied: the PDF is the TIFF's size and some structure.
    EXPECT_LT(fs::file_size(pdf), fs::file_size(fax) + 2048);
    const std::string images = squeezed(run("pdfimages", {"-list", pdf.string()}));
    // After the size, pdfimages lists the colour space, one component, one bit per component and
    // the coding.
    EXPECT_NE(images.find("1728 2200 gray 1 1 ccitt"), std::string::npos) << images;
}

TEST_F(DocumentTest, APdfOpensAsPagesAndSavesAsTiff) {
    auto source = open(threePages());
    ASSERT_TRUE(opened_);
    // The PDF is made by the export itself, so the pages' sizes and depths are known when it is
    // opened again.
    const fs::path pdf = dir_ / "received.pdf";
    ASSERT_EQ(source->SaveAsFormat(pdf.string(), extensionOffset(pdf.string()), kTypePdf), 1);
    auto doc = open(pdf);
    ASSERT_TRUE(opened_);
    EXPECT_EQ(doc->GetPageCount(), 3);
    EXPECT_EQ(doc->m_nType, kTypePdf);
    // The page is 288 points wide, and the 200 dots per inch of its image bring back the 800
    // pixels.
    EXPECT_EQ(doc->CurrentImage()->width, 800);  // at the resolution of its image
    EXPECT_EQ(doc->CurrentImage()->bitsPerPixel, 1);
    EXPECT_EQ(doc->LoadedPageImage(2), nullptr);
    EXPECT_EQ(doc->GoToPage(3, 0), 3);
    EXPECT_EQ(doc->CurrentImage()->width, 400);
    const fs::path tif = dir_ / "received.tif";
    ASSERT_EQ(doc->SaveAsFormat(tif.string(), extensionOffset(tif.string()), kTypeTiff), 1);
    int32_t pages = 0;
    EXPECT_EQ(pageCount(tif, pages), kSuccess);
    EXPECT_EQ(pages, 3);
    const std::string info = run("tiffinfo", {tif.string()});
    EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
    // Saved as its own PDF again: a real save, not an export.
    auto again = open(pdf);
    again->SetModifiedFlag(true);
    ASSERT_TRUE(again->DoSave(pdf.c_str()));
    // For a document opened from a PDF that is its own format, so the save clears the modified
    // state, which the export in the test above must leave alone.
    EXPECT_FALSE(again->IsModified());
    EXPECT_NE(squeezed(run("pdfinfo", {pdf.string()})).find("Pages: 3"), std::string::npos);
}

TEST_F(DocumentTest, SeveralPagesInAOnePageFormatAskFirst) {
    auto doc = open(threePages());
    ASSERT_TRUE(opened_);
    doc->GoToPage(2, 0);
    const fs::path bmp = dir_ / "one.bmp";
    // Text 7640 is the question; Cancel makes the save return 0 before any file is created and
    // keeps the document's type.
    answer("text 7640 Cancel\n");
    EXPECT_EQ(doc->SaveAsFormat(bmp.string(), extensionOffset(bmp.string()), kTypeBmp), 0);
    EXPECT_FALSE(fs::exists(bmp));
    EXPECT_NE(boxes().find("only the page shown"), std::string::npos) << boxes();
    EXPECT_EQ(doc->m_nType, kTypeTiff);  // nothing changed
    const fs::path pcx = dir_ / "one.pcx";
    // The second script replaces the first, so the same question is now agreed to and page 2, 600
    // wide, is written.
    answer("text 7640 OK\n");
    EXPECT_EQ(doc->SaveAsFormat(pcx.string(), extensionOffset(pcx.string()), kTypePcx), 1);
    FileInfo info;
    ASSERT_EQ(fileInfo(pcx, info), kSuccess);
    EXPECT_EQ(info.width, 600);  // the page shown
}

TEST_F(DocumentTest, AFailedSaveLeavesTheOldFileAndWritesNothing) {
    // Page 2 of the document cannot be read: nothing may be written.
    const fs::path folder = dir_ / "bad";
    fs::create_directories(folder);
    ASSERT_EQ(writePage(folder / "CL1PG001.tif", page(100, 100, 1), kFormatTiffG4), kSuccess);
    std::ofstream(folder / "CL2PG001.tif") << "II*\0 damaged";
    auto doc = open(folder);
    ASSERT_TRUE(opened_);
    const fs::path existing = dir_ / "kept.tif";
    ASSERT_EQ(writePage(existing, page(30, 30, 1), kFormatTiffG4), kSuccess);
    // The bytes are kept from before the save, because size or date could stay the same over a
    // damaged file.
    const std::string before = bytesOf(existing);
    // Page 1 could be written and page 2 cannot be read. The existing file must come through
    // whole, not end up holding page 1 alone.
    EXPECT_EQ(doc->SaveAsFormat(existing.string(), extensionOffset(existing.string()), kTypeTiff),
              0);
    EXPECT_EQ(bytesOf(existing), before);
    const fs::path fresh = dir_ / "fresh.tif";
    EXPECT_EQ(doc->SaveAsFormat(fresh.string(), extensionOffset(fresh.string()), kTypeTiff), 0);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(doc->IsModified());
    // Looks for leftovers: rfind with position 0 matches at the start of the name only, so this
    // refuses each file whose name begins with ".~".
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
    EXPECT_NE(boxes().find("at 405300"), std::string::npos) << boxes();
    // The framework's Save As with a dialog: the same file stays too.
    EXPECT_FALSE(doc->DoSave(existing.c_str()));
    EXPECT_EQ(bytesOf(existing), before);
}

TEST_F(DocumentTest, SaveResolutionResamplesThePage) {
    const fs::path f = dir_ / "fine.tif";
    ASSERT_EQ(writePage(f, page(2550, 3300, 1, 300), kFormatTiffG4), kSuccess);
    auto doc = open(f);
    ASSERT_TRUE(opened_);
    // The resolution asked for on saving. Going from 300 to 200 makes the width 2550 * 200 / 300 =
    // 1700 and the height 3300 * 200 / 300 = 2200, so the paper size stays the same.
    doc->m_nSaveDpi = 200;
    doc->SetModifiedFlag(true);
    const fs::path out = dir_ / "coarse.tif";
    ASSERT_TRUE(doc->DoSave(out.c_str()));
    FileInfo info;
    ASSERT_EQ(fileInfo(out, info), kSuccess);
    EXPECT_EQ(info.width, 1700);
    EXPECT_EQ(info.height, 2200);
    EXPECT_EQ(info.xResolution, 200);
    EXPECT_EQ(info.compression, 4);  // G4
}

TEST_F(DocumentTest, CoverPageSavedFaxWideWithItsObjectsAndPreview) {
    const fs::path cover = dir_ / "a4.cvr";
    ASSERT_EQ(writePage(dir_ / "a4.tif", page(2480, 3508, 1, 300), kFormatTiffG4), kSuccess);
    CAnnFile ann;
    ann.SetBaseImage((dir_ / "a4.tif").c_str());
    // The corner lies at the middle of the page, so after scaling it must be at the middle again:
    // 864 of 1728 and 1222 of 2444.
    const RECT box{1240, 1754, 1240 + 620, 1754 + 400};
    ann.AddDrawObject(ANN_DRAW_RECTANGLE, box);
    ASSERT_TRUE(ann.Write(0, cover.c_str()));
    auto doc = open(cover);
    ASSERT_TRUE(opened_);
    EXPECT_EQ(doc->m_nType, kTypeCoverPage);
    ASSERT_EQ(doc->PageEntry(1)->GetCount(), 1);
    // Taken as a copy, because saving moves the object itself to the new scale.
    const CRect before = doc->PageEntry(1)->GetAt(0)->m_position;
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(doc->OnSaveDocument(cover.c_str()));
    const CRect after = doc->PageEntry(1)->GetAt(0)->m_position;
    // Width goes from 2480 to 1728 and height by the same ratio, 3508 * 1728 / 2480 = 2444.
    // Objects must follow both or they would sit in the wrong place on the smaller page.
    EXPECT_EQ(after.left, before.left * 1728 / 2480);
    EXPECT_EQ(after.top, before.top * 2444 / 3508);
    FileInfo info;
    // The base image is rewritten under its own name, so the .cvr file can go on pointing to it.
    ASSERT_EQ(fileInfo(dir_ / "a4.tif", info), kSuccess);
    EXPECT_EQ(info.width, 1728);
    EXPECT_EQ(info.height, 2444);
    EXPECT_EQ(info.xResolution, 200);
    EXPECT_EQ(info.compression, 4);
    const QImage preview(QString::fromStdString((dir_ / "a4.bmp").string()));
    // The preview does not follow the page's shape: at a height of 132 this page would be 93 wide,
    // not 102.
    EXPECT_EQ(preview.size(), QSize(102, 132));
    // The record went back to the file with the scaled place.
    CAnnFile back;
    ASSERT_TRUE(back.Read(0, cover.c_str()));
    ASSERT_EQ(back.GetCount(), 1);
    POSITION pos = back.GetHeadPos();
    const CAnnObject* rec = back.GetNext(pos);
    // The place has been through whole-number scaling and the file's own record, so 2 units of
    // rounding are allowed.
    EXPECT_NEAR(rec->GetX(), 1240 * 1728 / 2480, 2);
    EXPECT_NEAR(rec->GetY(), 1754 * 2444 / 3508, 2);
    EXPECT_EQ(fs::path(back.GetBaseImage()), dir_ / "a4.tif");
}

TEST_F(DocumentTest, AnnotationFileGetsItsBaseImageBesideIt) {
    auto doc = open(threePages());
    ASSERT_TRUE(opened_);
    const fs::path ann = dir_ / "notes" / "three.ann";
    // The folder is made first, so that the annotation file and its base image can both be written
    // there.
    fs::create_directories(ann.parent_path());
    doc->GoToPage(3, 0);
    doc->AddObject(new CDrawRect(CRect(20, 30, 120, 90)));
    ASSERT_EQ(doc->SaveAsFormat(ann.string(), extensionOffset(ann.string()), kTypeAnnotation), 1);
    CAnnFile back;
    ASSERT_TRUE(back.Read(0, ann.c_str()));
    // The base image takes the annotation file's name with .dcx, since it has to hold all three
    // pages, and not the path of the TIFF the document came from.
    EXPECT_EQ(fs::path(back.GetBaseImage()), dir_ / "notes" / "three.dcx");
    int32_t pages = 0;
    EXPECT_EQ(pageCount(dir_ / "notes" / "three.dcx", pages), kSuccess);
    EXPECT_EQ(pages, 3);
    auto again = open(ann);
    ASSERT_TRUE(opened_);
    EXPECT_EQ(again->GetPageCount(), 3);
    EXPECT_EQ(again->m_nType, kTypeAnnotation);
    // The object came back on its own page, not burnt into the base image.
    EXPECT_EQ(again->PageObjects(1)->GetCount(), 0);
    ASSERT_EQ(again->PageObjects(3)->GetCount(), 1);
    EXPECT_EQ(again->PageObjects(3)->GetAt(0)->m_position, CRect(20, 30, 120, 90));
    ImageRecord base;
    ASSERT_EQ(again->PageImageCopy(3, base), kSuccess);
    // The point lies on the rectangle's upper edge (y = 30) and outside the page's band, which
    // covers x = 16 to 31 in that row. An object burnt in would show here as a difference from a
    // fresh page.
    EXPECT_EQ(pixelRgb(base, 60, 30), pixelRgb(page(400, 500, 24), 60, 30));
}

TEST_F(DocumentTest, CoverPageOutsideItsFolderMayMoveThere) {
    CViewrDoc doc;
    const std::string outside = (dir_ / "fax.cvr").string();
    const std::string inside = (fs::path(app_->m_strCoverDir) / "fax.cvr").string();
    struct Case {
        const char* answer;
        std::string path, expected;
    } cases[] = {{"Yes", outside, inside}, {"No", outside, outside}, {"Yes", inside, inside}};
    for (const Case& c : cases) {
        answer(std::string("text 7438 ") + c.answer + "\n");
        // CheckCoverFolder changes the path it is given, so each row works on a copy. It returns
        // true for either answer: No keeps the path and still lets the save go on.
        std::string path = c.path;
        EXPECT_TRUE(doc.CheckCoverFolder(path));
        EXPECT_EQ(path, c.expected) << c.answer;
    }
}

TEST_F(DocumentTest, NewDocumentsOfEachKind) {
    // The application's kind is read by OnNewDocument, so it is set before each new document.
    app_->m_nNewDocKind = kNewBlank;
    CViewrDoc blank;
    ASSERT_TRUE(blank.OnNewDocument());
    ASSERT_NE(blank.CurrentImage(), nullptr);
    EXPECT_EQ(blank.CurrentImage()->width, 864);
    EXPECT_EQ(blank.CurrentImage()->height, 1000);
    EXPECT_EQ(blank.CurrentImage()->bitsPerPixel, 24);
    EXPECT_EQ(pixelRgb(*blank.CurrentImage(), 10, 10), 0xFFFFFFu);
    EXPECT_EQ(blank.m_nType, kTypePcx);
    EXPECT_TRUE(blank.IsModified());
    // The square root of 864 * 864 + 1000 * 1000 is 1321.55, rounded to 1322.
    EXPECT_EQ(blank.m_nDiagonal, 1322);
    // Without a template yet: a blank fax-wide cover page.
    app_->m_nNewDocKind = kNewCoverTemplate;
    CViewrDoc cover;
    ASSERT_TRUE(cover.OnNewDocument());
    EXPECT_EQ(cover.m_nType, kTypeCoverPage);
    EXPECT_EQ(cover.CurrentImage()->width, 1728);
    EXPECT_EQ(fs::path(cover.GetPathName()), fs::path(app_->m_strCoverDir) / "template.cvr");
    // Saving creates the template, so the same kind of new document takes the other way below and
    // reads it.
    ASSERT_TRUE(cover.OnSaveDocument(cover.GetPathName().c_str()));
    CViewrDoc again;
    ASSERT_TRUE(again.OnNewDocument());  // now read from the template
    EXPECT_EQ(again.CurrentImage()->width, 1728);
    EXPECT_EQ(again.m_strImagePath, (fs::path(app_->m_strCoverDir) / "template.tif").string());
    // A copy of an image the view hands over.
    ImageRecord source = page(50, 40, 8);
    // A plain pointer to a local image: it has to be set before OnNewDocument and cleared before
    // the image goes out of scope.
    CViewrDoc::s_pCopySource = &source;
    app_->m_nNewDocKind = kNewCopy;
    CViewrDoc copy;
    ASSERT_TRUE(copy.OnNewDocument());
    CViewrDoc::s_pCopySource = nullptr;
    EXPECT_EQ(copy.CurrentImage()->width, 50);
    // The screen, with the main window out of the way.
    app_->m_nNewDocKind = kNewCapture;
    // The capture hides the main window for a moment, so its state is noted to check that it is
    // put back as it was.
    const bool shown = app_->m_pMainFrame->GetWidget()->isVisible();
    CViewrDoc shot;
    ASSERT_TRUE(shot.OnNewDocument());
    // Qt gives the screen in logical units; times the pixel ratio it is the real pixels that a
    // capture holds.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size() *
                         QGuiApplication::primaryScreen()->devicePixelRatio();
    EXPECT_EQ(QSize(shot.CurrentImage()->width, shot.CurrentImage()->height), screen);
    EXPECT_EQ(app_->m_pMainFrame->GetWidget()->isVisible(), shown);  // shown again
    app_->m_nNewDocKind = 0;
}

TEST_F(DocumentTest, FilesAddedAsPagesKeepTheirOwnSource) {
    const fs::path one = dir_ / "one.tif";
    ASSERT_EQ(writePage(one, page(300, 300, 1), kFormatTiffG4), kSuccess);
    auto doc = open(one);
    ASSERT_TRUE(opened_);
    doc->AddFilesAsPages(threePages().c_str());
    std::ofstream(dir_ / "broken.tif") << "II*\0 not really";
    doc->AddFilesAsPages((dir_ / "broken.tif").c_str());
    // One page of its own and three from the added TIFF. The broken file adds none and brings up a
    // message, and the page on show does not change.
    EXPECT_EQ(doc->GetPageCount(), 4);
    EXPECT_NE(boxes().find("at 400300"), std::string::npos) << boxes();
    EXPECT_EQ(doc->GetCurrentPage(), 1);
    // Dropping the image forces a new read. Page 3 of the document is page 2 of three.tif, so the
    // entry has to remember both its file and its number there.
    doc->FreePageImage(3);
    ImageRecord copy;
    ASSERT_EQ(doc->PageImageCopy(3, copy), kSuccess);
    EXPECT_EQ(copy.width, 600);  // page 2 of the added file, read again from it
    const fs::path all = dir_ / "all.tif";
    ASSERT_TRUE(doc->DoSave(all.c_str()));
    int32_t pages = 0;
    EXPECT_EQ(pageCount(all, pages), kSuccess);
    EXPECT_EQ(pages, 4);
}

TEST_F(DocumentTest, ClosingDeletesOnRequestAndHandsOverTheFaxPreview) {
    const fs::path printed = dir_ / "printed.tif";
    ASSERT_EQ(writePage(printed, page(100, 100, 1), kFormatTiffG4), kSuccess);
    {
        auto doc = open(printed);
        ASSERT_TRUE(opened_);
        doc->m_bDeleteOnClose = true;
        // A leftover backup image, as it might be there when the user closes; closing has to clear
        // the pointer too.
        doc->m_pBackupImage = new ImageRecord(page(10, 10, 1));
        doc->OnCloseDocument();
        EXPECT_EQ(doc->m_pBackupImage, nullptr);
    }
    EXPECT_FALSE(fs::exists(printed));
    const fs::path fax = threePages();
    // The application's flag is set before opening and the document's after it. The source path
    // checked below is thus noted while the file is opened.
    app_->m_bFaxPreview = true;
    auto doc = open(fax);
    ASSERT_TRUE(opened_);
    doc->m_bFaxPreview = true;
    EXPECT_EQ(doc->m_strFaxSourcePath, fax.string());
    EXPECT_TRUE(doc->SaveModified());  // no question
    doc->OnCloseDocument();
    // Closing passes the path and the page count to the application, which outlives the document.
    EXPECT_EQ(app_->m_strFaxResultPath, fax.string());
    EXPECT_EQ(app_->m_nFaxResultPages, 3);
    app_->m_bFaxPreview = false;
}

TEST_F(DocumentTest, ObjectsBelongToTheCurrentPage) {
    auto doc = open(threePages());
    ASSERT_TRUE(opened_);
    doc->GoToPage(2, 0);
    // Placed clear of the band, which covers x = 9 to 24 in row 20 of this page, so the pixel
    // checks below see the rectangle alone.
    auto* obj = new CDrawRect(CRect(300, 10, 360, 40));
    doc->AddObject(obj);
    EXPECT_EQ(obj->m_pDocument, doc.get());
    EXPECT_EQ(doc->PageObjects(2)->GetCount(), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->PageEntry(2)->m_bModified);
    // The point is inside the rectangle, not on its outline, and still hits it. A point with no
    // object gives null.
    EXPECT_EQ(doc->ObjectAt(CPoint(320, 20), nullptr), obj);
    EXPECT_EQ(doc->ObjectAt(CPoint(200, 200), nullptr), nullptr);
    // Burnt into the saved page, not into the document's objects of others.
    const fs::path out = dir_ / "burnt.tif";
    ASSERT_TRUE(doc->DoSave(out.c_str()));
    ImageRecord back;
    LoadOptions o;
    o.page = 2;
    ASSERT_EQ(loadFile(out, back, o), kSuccess);
    // In row 20, x = 300 is the left edge and is drawn, while x = 330 is inside and stays white:
    // the rectangle is burnt in as an outline, not filled.
    EXPECT_NE(pixelRgb(back, 300, 20), 0xFFFFFFu);
    EXPECT_EQ(pixelRgb(back, 330, 20), 0xFFFFFFu);
    EXPECT_EQ(doc->PageObjects(2)->GetCount(), 0);  // burnt in: the list is empty
}

// The Save As dialog as the user sees it: the filter offered first, our PDF
// entry after the list's own, and the index chosen giving the type.
TEST_F(DocumentTest, SaveAsDialogOffersPdfAfterTheListsEntries) {
    auto doc = open(threePages());
    ASSERT_TRUE(opened_);
    // What the dialog offered the last time it came up, overwritten by each dialog.
    struct Seen {
        QStringList filters;
        QString proposed, directory;
    } seen;
    std::string pick;  // the filter chosen: its text starts so
    fs::path chosen;
    // The hook runs in place of the modal dialog and plays the user. It holds pick and chosen by
    // reference, so setting them before a save is enough; a dialog that is not a file dialog is
    // turned down.
    pelx::afx::SetModalHook([&](QDialog& dialog) {
        auto* d = qobject_cast<QFileDialog*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        seen.filters = d->nameFilters();
        seen.proposed = d->selectedNameFilter();
        seen.directory = d->directory().absolutePath();
        // Pictures of the dialog are made when this variable is set and have no part in the
        // checks.
        if (const char* shots = std::getenv("PELX_SHOTS_DIR")) {
            d->resize(720, 440);
            for (int ratio : {1, 2}) {
                // Twice the pixels with a pixel ratio of 2 draws the dialog at the same size but
                // finer. The number of filters goes into the file name and keeps the short and the
                // long list apart.
                QImage image(d->size() * ratio, QImage::Format_ARGB32);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                d->render(&image);
                image.save(QString::fromStdString(std::string(shots) + "/doc-saveas-" +
                                                  std::to_string(seen.filters.size()) + "-" +
                                                  (ratio == 1 ? "100" : "200") + ".png"));
            }
        }
        // Filters are found by how their text starts, so the test does not depend on the patterns
        // behind it.
        for (const QString& f : seen.filters)
            if (f.startsWith(QString::fromStdString(pick)))
                d->selectNameFilter(f);
        d->selectFile(QString::fromStdString(chosen.string()));
        return int(QDialog::Accepted);
    });
    // Three pages: TIFF (proposed), DCX, then PDF.
    pick = "PDF";
    // No extension is given here; the check for letter.pdf shows that the chosen filter supplies
    // it.
    chosen = dir_ / "letter";
    ASSERT_EQ(doc->ViewSaveAs(), 1);
    ASSERT_EQ(seen.filters.size(), 3);
    EXPECT_TRUE(seen.filters[0].startsWith("TIFF")) << seen.filters[0].toStdString();
    EXPECT_TRUE(seen.filters[2].startsWith("PDF")) << seen.filters[2].toStdString();
    EXPECT_EQ(seen.proposed, seen.filters[0]);
    // The dialog starts in the folder of the document, not in the working folder.
    EXPECT_EQ(fs::path(seen.directory.toStdString()), dir_);
    EXPECT_NE(squeezed(run("pdfinfo", {(dir_ / "letter.pdf").string()})).find("Pages: 3"),
              std::string::npos);
    // DCX by its index.
    pick = "Multi-page PCX";
    chosen = dir_ / "letter.dcx";
    ASSERT_EQ(doc->ViewSaveAs(), 1);
    // DCX is a format of the document's own, so type and path change, which the PDF before it did
    // not do.
    EXPECT_EQ(doc->m_nType, kTypeMultiPcx);
    EXPECT_EQ(doc->GetPathName(), chosen.string());
    // The framework's Save As of a one-page document: the list, its "all"
    // entries, then PDF; a scanned document is proposed as a bitmap.
    auto one = std::make_unique<CViewrDoc>();
    const fs::path single = dir_ / "single.tif";
    ASSERT_EQ(writePage(single, page(200, 100, 24), kFormatTiffLzw), kSuccess);
    ASSERT_TRUE(one->OnOpenDocument(single.c_str()));
    // The scanned mark has to win over the type set next: the proposal is the bitmap entry
    // although the type says JPEG.
    one->m_bScanned = true;
    one->m_nType = kTypeJpeg;
    pick = "PDF";
    chosen = dir_ / "single.pdf";
    // A null path makes DoSave ask with the dialog; with a path it saves straight away.
    ASSERT_TRUE(one->DoSave(nullptr));
    // A one-page document has eleven entries against three before. PDF is still the last, at index
    // 10.
    ASSERT_EQ(seen.filters.size(), 11);
    EXPECT_TRUE(seen.filters[2].startsWith("Bitmap")) << seen.filters[2].toStdString();
    EXPECT_EQ(seen.proposed, seen.filters[2]);
    EXPECT_TRUE(seen.filters[10].startsWith("PDF")) << seen.filters[10].toStdString();
    EXPECT_TRUE(fs::exists(chosen));
    // The hook refers to local variables of this test, so it is taken out before they go.
    pelx::afx::SetModalHook({});
}

}  // namespace
