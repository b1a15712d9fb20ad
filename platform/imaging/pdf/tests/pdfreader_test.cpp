// Opening PDFs as image pages: our own documents come back at their pages'
// resolutions and depths; other PDFs at 300 dpi.

#include "pelx/imaging/pdfreader.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>

#include <fstream>

#include "pdftools.h"
#include "pelx/imaging/fileformat.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/pdfwriter.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::imaging {
namespace {

namespace fs = std::filesystem;
using namespace pdftest;

class PdfReaderTest : public pelx::testing::IsolatedTest {};

// Takes three pages through writing, reading and saving as TIFF. The sources differ in depth, size
// and resolution, so a mix-up of pages would show.
TEST_F(PdfReaderTest, OwnDocumentComesBackPageByPageAndSavesAsTiff) {
    std::vector<ImageRecord> sources;
    sources.push_back(makeTextPage(1700, 1100, 1, 200));
    // Different resolutions on the two axes reveal any place that uses one for both or swaps them.
    sources.back().yResolution = 100;
    sources.push_back(makeTextPage(1275, 1650, 8, 150));
    sources.push_back(makePhotoPage(600, 400, 100));
    PdfWriter writer;
    for (const ImageRecord& s : sources)
        ASSERT_EQ(writer.addPage(s), kSuccess);
    const fs::path pdf = tempDir() / "doc.pdf", tiff = tempDir() / "doc.tif";
    ASSERT_EQ(writer.save(pdf), kSuccess);

    PdfReader reader;
    ASSERT_EQ(reader.open(pdf), kSuccess);
    ASSERT_EQ(reader.pageCount(), 3);
    // The depths of the sources in page order: reading must give back 1-bit and 8-bit pages as
    // such, not everything as 24-bit colour.
    const int expectedDepth[] = {1, 8, 24};
    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        const ImageRecord& src = sources[std::size_t(n - 1)];
        ImageRecord page;
        ASSERT_EQ(reader.loadPage(n, page), kSuccess);
        EXPECT_EQ(page.width, src.width);
        EXPECT_EQ(page.height, src.height);
        EXPECT_EQ(page.xResolution, src.xResolution);
        EXPECT_EQ(page.yResolution, src.yResolution);
        EXPECT_EQ(page.bitsPerPixel, expectedDepth[n - 1]);
        // Pixel for pixel: exact where the page was stored lossless.
        double mean = 0;
        const double share = differingShare(src, page, 0, &mean);
        // The two text pages must match exactly. The photo page may differ in single pixels and is
        // held only to the mean difference below.
        if (n < 3) {
            EXPECT_EQ(share, 0.0);
        }
        EXPECT_LT(mean, 3.0);
        SaveOptions options;
        // G4 codes 1-bit images only, so the deeper pages are saved with LZW.
        options.format = page.bitsPerPixel == 1 ? kFormatTiffG4 : kFormatTiffLzw;
        // Each pass saves to the same file under the next page number; the count of 3 after the
        // loop shows that the pages were added and did not replace each other.
        options.page = n;
        ASSERT_EQ(saveFile(tiff, page, options), kSuccess);
    }
    int32_t pages = 0;
    ASSERT_EQ(pageCount(tiff, pages), kSuccess);
    EXPECT_EQ(pages, 3);
    FileInfo info;
    ASSERT_EQ(fileInfo(tiff, info, 1), kSuccess);
    EXPECT_EQ(info.bitsPerPixel, 1);
    // The first page's uneven resolution must have survived both the PDF and the TIFF.
    EXPECT_EQ(info.yResolution, 100);
}

TEST_F(PdfReaderTest, OtherPdfOpensAt300Dpi) {
    const fs::path pdf = tempDir() / "letter.pdf";
    {
        // The inner block ends the painter and then the writer, which completes the file before it
        // is opened for reading.
        QPdfWriter out(QString::fromStdString(pdf.string()));
        out.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&out);
        p.drawText(QPointF(100, 200), QStringLiteral("Hello"));
        out.newPage();
        p.fillRect(QRectF(0, 0, 2000, 2000), QColor(200, 30, 30));
    }
    PdfReader reader;
    ASSERT_EQ(reader.open(pdf), kSuccess);
    ASSERT_EQ(reader.pageCount(), 2);
    ImageRecord page;
    ASSERT_EQ(reader.loadPage(2, page), kSuccess);
    EXPECT_EQ(page.xResolution, 300);
    // A4 is 210 by 297 mm, which at 300 dpi is 2480.3 by 3507.9 pixels; the tolerance of 1 allows
    // for rounding either way.
    EXPECT_NEAR(page.width, 2480, 1);
    EXPECT_NEAR(page.height, 3508, 1);
    EXPECT_EQ(page.bitsPerPixel, 24);
    int32_t pages = 0;
    EXPECT_EQ(pdfPageCount(pdf, pages), kSuccess);
    EXPECT_EQ(pages, 2);
}

TEST_F(PdfReaderTest, BadFilesAndPagesAreErrors) {
    PdfReader reader;
    EXPECT_EQ(reader.open(tempDir() / "none.pdf"), kErrFileNotFound);
    const fs::path text = tempDir() / "text.pdf", cut = tempDir() / "cut.pdf";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the reader opens it.
    std::ofstream(text) << "not a document";
    EXPECT_EQ(reader.open(text), kErrFileCorrupt);
    // Starts with a proper PDF header but breaks off inside the first object, so a check of the
    // header alone would not catch it.
    std::ofstream(cut) << "%PDF-1.4\n1 0 obj << /Type /Catalog";
    EXPECT_EQ(reader.open(cut), kErrFileCorrupt);
    ImageRecord page;
    // After failed opens there is no document, which is a different error from a page number out
    // of range.
    EXPECT_EQ(reader.loadPage(1, page), kErrNoImage);

    PdfWriter writer;
    ASSERT_EQ(writer.addPage(makeTextPage(100, 100, 1, 72)), kSuccess);
    const fs::path good = tempDir() / "good.pdf";
    ASSERT_EQ(writer.save(good), kSuccess);
    // The same reader must still open a good file after its earlier failures.
    ASSERT_EQ(reader.open(good), kSuccess);
    // Pages count from 1, so 0 and 2 lie just outside a document of one page.
    EXPECT_EQ(reader.loadPage(0, page), kErrPageNotFound);
    EXPECT_EQ(reader.loadPage(2, page), kErrPageNotFound);
    // None of the failed loads may leave an image behind in the record.
    EXPECT_FALSE(page.allocated());
}

}  // namespace
}  // namespace pelx::imaging
