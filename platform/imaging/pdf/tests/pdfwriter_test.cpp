// The PDF writer, checked from outside with the poppler command-line tools.

#include "pelx/imaging/pdfwriter.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

#include "pdftools.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileformat.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::imaging {
namespace {

using namespace pdftest;
namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An empty needle is found in any non-empty haystack, so the answer means something only once the
// read or save that produced the needle has succeeded.
bool contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// Fixture for the tests that need the command-line tools. A skip raised in SetUp keeps the test
// body from running, so the tests themselves need not ask again.
class PdfWriterTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        if (!havePdfTools())
            GTEST_SKIP() << "poppler-utils not installed";
    }
};

// A reader smooths images a little even at their own resolution, so the
// rendered page is compared loosely and the stored image exactly.
void expectShownLike(const ImageRecord& source, const fs::path& pdf, int page, int dpi,
                     const fs::path& workDir) {
    double mean = 0;
    // Rendering at the page's own resolution gives an image of the source's size, which the
    // comparison needs. If the sizes differ, mean stays 0 and it is the share of 1.0 that fails.
    // The limits allow 3% of the pixels to be off by more than 48 of 255 brightness levels, as
    // happens along smoothed letter edges.
    EXPECT_LT(differingShare(source, renderWithPdftoppm(pdf, page, dpi, workDir), 48, &mean), 0.03);
    EXPECT_LT(mean, 4.0);
}

// A fax page, a grey letter and a colour photo, each at its own resolution.
TEST_F(PdfWriterTest, ThreePagesKeepSizeDepthAndPixels) {
    // One input page with the coding the writer should choose for it when the caller names none.
    struct Source {
        ImageRecord image;
        PdfCoding expected;
        double maxStoredMean;  // 0: stored exactly
    };
    std::vector<Source> sources;
    sources.push_back({makeTextPage(1700, 1100, 1, 200), PdfCoding::G4, 0.0});
    sources.push_back({makeTextPage(1275, 1650, 8, 150), PdfCoding::Flate, 0.0});
    sources.push_back({makePhotoPage(600, 400, 100), PdfCoding::Jpeg, 3.0});
    // The 1100 rows now stand for 11 inches and the 1700 columns for 8.5, so the page must come
    // out as 612 by 792 points. A writer that used one resolution for both axes would fail the
    // height check.
    sources[0].image.yResolution = 100;  // fax normal mode: half the rows

    PdfWriter writer;
    for (const Source& s : sources)
        ASSERT_EQ(writer.addPage(s.image), kSuccess);
    const fs::path pdf = tempDir() / "three.pdf";
    ASSERT_EQ(writer.save(pdf), kSuccess);

    // Fatal checks, because the loop below indexes sizes by source page.
    ASSERT_EQ(pdfPageCount(pdf), 3);
    const std::vector<PdfPageSize> sizes = pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3u);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const ImageRecord& src = sources[i].image;
        const int page = int(i + 1);
        // The writer counts pages from 0, the command-line tools from 1.
        EXPECT_EQ(writer.pageCoding(int32_t(i)), sources[i].expected);
        EXPECT_NEAR(sizes[i].width, src.width * 72.0 / src.xResolution, 0.01);
        EXPECT_NEAR(sizes[i].height, src.height * 72.0 / src.yResolution, 0.01);
        double mean = 0;
        // Tolerance 0 counts every pixel whose brightness differs at all. Only the JPEG page may
        // differ, and it is held to a small mean instead.
        const double share =
            differingShare(src, extractWithPdfimages(pdf, page, tempDir()), 0, &mean);
        if (sources[i].maxStoredMean == 0) {
            EXPECT_EQ(share, 0.0);
        } else {
            EXPECT_LT(mean, sources[i].maxStoredMean);
        }
        if (src.xResolution == src.yResolution)  // pdftoppm renders square pixels
            expectShownLike(src, pdf, page, src.xResolution, tempDir());
    }
}

// Readers refuse pages under 3 or over 14400 points: such pages are laid out
// at a resolution that brings them inside, the same on both axes.
TEST_F(PdfWriterTest, PageSizesStayWhereReadersAcceptThem) {
    // A page in pixels with its resolution, and the size in points it should be given.
    struct Case {
        int32_t width, height, dpi;
        double widthPt, heightPt;
    };
    // 3000 pixels at 10 dpi would be 21600 points. Laid out at 15 dpi they are 14400, and the 20
    // rows become 20 * 72 / 15 = 96. The dot would be 0.24 points wide at 300 dpi, so it is laid
    // out at 24 dpi: 72 / 24 = 3 by 6 points.
    const Case cases[] = {{3000, 20, 10, 14400, 96},        // 300 in wide at 10 dpi
                          {1, 2, 300, 3, 6},                // a dot
                          {2480, 3508, 0, 595.2, 841.92}};  // no resolution: 300 dpi
    PdfWriter writer;
    for (const Case& c : cases) {
        // Drawn at 72 dpi because makeTextPage derives its line step from the resolution and
        // cannot work with the 0 of the last case. The case's own value is set afterwards.
        ImageRecord page = makeTextPage(c.width, c.height, 8, 72);
        page.xResolution = page.yResolution = c.dpi;
        ASSERT_EQ(writer.addPage(page, PdfCoding::Flate), kSuccess);
    }
    const fs::path pdf = tempDir() / "sizes.pdf";
    ASSERT_EQ(writer.save(pdf), kSuccess);
    const std::vector<PdfPageSize> sizes = pdfPageSizes(pdf);
    // Guards the indexing below: a page missing from the PDF would otherwise shift or overrun the
    // comparison.
    ASSERT_EQ(sizes.size(), std::size(cases));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(sizes[i].width, cases[i].widthPt, 0.01);
        EXPECT_NEAR(sizes[i].height, cases[i].heightPt, 0.01);
    }
}

TEST_F(PdfWriterTest, FaxPageIsAboutAsSmallAsItsG4Tiff) {
    // A4 at 300 dpi. Both files should hold much the same G4 data, so their sizes differ mainly by
    // what the containers add.
    const ImageRecord page = makeTextPage(2480, 3508, 1, 300);
    const fs::path tiff = tempDir() / "page.tif";
    ASSERT_EQ(saveFile(tiff, page, {.format = kFormatTiffG4}), kSuccess);
    PdfWriter writer;
    ASSERT_EQ(writer.addPage(page), kSuccess);
    const fs::path pdf = tempDir() / "page.pdf";
    ASSERT_EQ(writer.save(pdf), kSuccess);
    const double tiffSize = double(fs::file_size(tiff)), pdfSize = double(fs::file_size(pdf));
    // The upper limit leaves 5% and 2 KB for the PDF's own objects. The lower one catches a file
    // too small to hold the whole page.
    EXPECT_LT(pdfSize, tiffSize * 1.05 + 2048) << tiffSize << " vs " << pdfSize;
    EXPECT_GT(pdfSize, tiffSize * 0.9);
}

// A G4 TIFF page written by libtiff itself, one strip or several.
void writeG4Tiff(const fs::path& file, const ImageRecord& page, uint16_t photometric,
                 uint32_t rowsPerStrip, uint16_t fillOrder) {
    TIFF* t = TIFFOpen(file.c_str(), "w");
    // A fatal check leaves only this helper, not the test that called it, and it needs a function
    // returning void.
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // The page height here gives a single strip; a smaller number splits the page.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(t, TIFFTAG_FILLORDER, fillOrder);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(page.xResolution));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(page.yResolution));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Record index 0 is black; min-is-white wants 1 for black.
    std::vector<uint8_t> row((std::size_t(page.width) + 7) / 8);
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* src = page.scanLine(y);
        // The row is copied so that the record keeps its own pixels while the bits are inverted
        // for min-is-white. For the 1200-pixel page a row is (1200 + 7) / 8 = 150 full bytes, with
        // no padding bits.
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(~src[i]) : src[i];
        TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    // Closing writes out the last strip and the directory, so the file can be read only after
    // this.
    TIFFClose(t);
}

// One way to store the same page. passedThrough says whether readCodedPage should hand out the
// coded strip or refuse the page.
struct G4Case {
    const char* name;
    uint16_t photometric;
    uint32_t rowsPerStrip;
    uint16_t fillOrder;
    bool passedThrough;
};
// Takes the tool check from PdfWriterTest and adds the parameter.
class G4PassThroughTest : public PdfWriterTest, public ::testing::WithParamInterface<G4Case> {};

// However the G4 page is stored, the PDF shows the same pixels; a one-strip
// page keeps its coded bytes.
TEST_P(G4PassThroughTest, ShowsTheTiffPage) {
    const G4Case& c = GetParam();
    const ImageRecord page = makeTextPage(1200, 900, 1, 150);
    const fs::path tiff = tempDir() / "in.tif", pdf = tempDir() / "out.pdf";
    writeG4Tiff(tiff, page, c.photometric, c.rowsPerStrip, c.fillOrder);
    CodedImage coded;
    // Pages are counted from 1 here. A page in several strips is refused, since there is no single
    // coded block to hand out.
    const int r = readCodedPage(tiff, 1, coded);
    EXPECT_EQ(r, c.passedThrough ? kSuccess : kErrUnsupportedCompression);
    std::vector<uint8_t> strip = coded.bytes;
    // Has to succeed for the refused layout too: the page must then reach the PDF by another way
    // than its coded bytes.
    ASSERT_EQ(writePdfFromFile(tiff, pdf), kSuccess);
    if (c.passedThrough) {
        EXPECT_TRUE(contains(bytesOf(pdf), strip));
    }
    // Exact comparison with the page as drawn, not with the TIFF. It also catches swapped black
    // and white or a wrong bit order, which the byte search above cannot notice.
    EXPECT_EQ(differingShare(page, extractWithPdfimages(pdf, 1, tempDir()), 0), 0.0);
    expectShownLike(page, pdf, 1, 150, tempDir());
}

// GoogleTest finds this by its argument type and prints the case name in messages instead of raw
// bytes.
void PrintTo(const G4Case& c, std::ostream* os) {
    *os << c.name;
}

// 900 rows per strip is the height of the test page, so those cases have one strip; 64 rows make
// 15 strips, the last one short. The lambda turns the case names into test names, which must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, G4PassThroughTest,
    ::testing::Values(
        G4Case{"MinIsWhiteOneStrip", PHOTOMETRIC_MINISWHITE, 900, FILLORDER_MSB2LSB, true},
        G4Case{"MinIsBlackOneStrip", PHOTOMETRIC_MINISBLACK, 900, FILLORDER_MSB2LSB, true},
        G4Case{"LowBitFirstOneStrip", PHOTOMETRIC_MINISWHITE, 900, FILLORDER_LSB2MSB, true},
        G4Case{"MinIsWhiteStrips", PHOTOMETRIC_MINISWHITE, 64, FILLORDER_MSB2LSB, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A multi-page TIFF of mixed pages: the G4 ones pass through, the others are
// encoded, and every page keeps its place.
TEST_F(PdfWriterTest, MixedMultiPageTiffKeepsEveryPage) {
    const std::vector<ImageRecord> pages = {makeTextPage(800, 600, 1, 100),
                                            makeTextPage(700, 500, 8, 100),
                                            makeTextPage(900, 400, 1, 100)};
    // The middle page is LZW, which readCodedPage refuses, so it tests the change from copied to
    // encoded pages and back.
    const int32_t formats[] = {kFormatTiffG4, kFormatTiffLzw, kFormatTiffG4};
    const fs::path tiff = tempDir() / "mixed.tif", pdf = tempDir() / "mixed.pdf";
    // The three saves build up one TIFF, page after page, so they have to run in this order.
    for (int n = 1; n <= 3; ++n) {
        SaveOptions options;
        options.format = formats[n - 1];
        options.page = n;
        ASSERT_EQ(saveFile(tiff, pages[std::size_t(n - 1)], options), kSuccess);
    }
    ASSERT_EQ(writePdfFromFile(tiff, pdf), kSuccess);
    ASSERT_EQ(pdfPageCount(pdf), 3);
    // Kept for two uses: the search for the coded pages, and the check at the end that a stopped
    // run left the PDF unchanged.
    const std::vector<uint8_t> written = bytesOf(pdf);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        CodedImage coded;
        const int r = readCodedPage(tiff, n, coded);
        EXPECT_EQ(r, n == 2 ? kErrUnsupportedCompression : kSuccess);
        if (r == kSuccess) {
            EXPECT_TRUE(contains(written, coded.bytes));
        }
        // Each page has its own size, so a page in the wrong place fails here with a share of 1.0.
        EXPECT_EQ(
            differingShare(pages[std::size_t(n - 1)], extractWithPdfimages(pdf, n, tempDir()), 0),
            0.0);
    }
    CodedImage coded;
    // The file has three pages, so page 4 is the first one past the end.
    EXPECT_EQ(readCodedPage(tiff, 4, coded), kErrPageNotFound);

    // Progress after each page; stopping writes nothing and keeps the old file.
    std::vector<int> heard;
    // Writes to the path that already holds the good PDF. After the first page the callback hears
    // 100 / 3 = 33 and goes on; after the second it hears 66 and stops, so the third report never
    // comes. The callback's own code is what the caller gets back.
    ASSERT_EQ(writePdfFromFile(tiff, pdf,
                               [&](int percent) {
                                   heard.push_back(percent);
                                   return percent > 50 ? kErrUserAbort : kSuccess;
                               }),
              kErrUserAbort);
    EXPECT_EQ(heard, (std::vector<int>{33, 66}));
    EXPECT_EQ(bytesOf(pdf), written);
}

TEST_F(PdfWriterTest, JpegFileIsEmbeddedAsItIs) {
    const fs::path jpeg = tempDir() / "photo.jpg", pdf = tempDir() / "photo.pdf";
    const ImageRecord photo = makePhotoPage(640, 480, 96);
    ASSERT_EQ(saveFile(jpeg, photo, {.format = kFormatJpeg}), kSuccess);
    ASSERT_EQ(writePdfFromFile(jpeg, pdf), kSuccess);
    // The whole JPEG file, headers included, must appear in the PDF as one unbroken block.
    EXPECT_TRUE(contains(bytesOf(pdf), bytesOf(jpeg)));
    const std::vector<PdfPageSize> sizes = pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width, 640 * 72.0 / 96, 0.01);
    double mean = 0;
    // At 96 dpi the page renders to 640 by 480 again, the size of the photo it is compared with.
    differingShare(photo, renderWithPdftoppm(pdf, 1, 96, tempDir()), 48, &mean);
    EXPECT_LT(mean, 3.0);
}

// Only what every reader decodes is passed through; the rest is decoded by
// the kit (or refused) and never copied into the PDF as it is.
struct JpegCase {
    // A JPEG variant and the result readCodedPage should give for it. frameMarker replaces the
    // marker byte that names the frame type.
    const char* name;
    int32_t format;
    uint8_t frameMarker;  // 0: keep the file's
    int expected;
};
void PrintTo(const JpegCase& c, std::ostream* os) {
    *os << c.name;
}
class JpegVariantTest : public PdfWriterTest, public ::testing::WithParamInterface<JpegCase> {};

TEST_P(JpegVariantTest, PassedThroughOnlyWhenReadersDecodeIt) {
    const JpegCase& c = GetParam();
    const fs::path jpeg = tempDir() / "in.jpg";
    ASSERT_EQ(saveFile(jpeg, makePhotoPage(320, 240, 72), {.format = c.format}), kSuccess);
    std::vector<uint8_t> bytes = bytesOf(jpeg);
    if (c.frameMarker) {
        // Starts behind the two-byte start-of-image marker and changes the first baseline or
        // progressive frame marker it meets. Nothing but that byte changes, so the result depends
        // on the frame type the file declares, not on its coded data.
        for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
            if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
                bytes[i + 1] = c.frameMarker;
                break;
            }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is read below.
        std::ofstream(jpeg, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    CodedImage coded;
    EXPECT_EQ(readCodedPage(jpeg, 1, coded), c.expected);
    // A refused file must not leave bytes behind that a caller could embed by mistake.
    EXPECT_EQ(coded.bytes.empty(), c.expected != kSuccess);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, JpegVariantTest,
    ::testing::Values(JpegCase{"Baseline", kFormatJpeg, 0, kSuccess},
                      JpegCase{"Progressive", kFormatJpegProgressive, 0, kSuccess},
                      JpegCase{"Arithmetic", kFormatJpeg, 0xC9, kErrUnsupportedCompression},
                      JpegCase{"Lossless", kFormatJpeg, 0xC3, kErrUnsupportedCompression}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfWriterTest, DamagedInputWritesNothing) {
    const fs::path bad = tempDir() / "bad.jpg", out = tempDir() / "out.pdf";
    // A JPEG that breaks off in its first segment: enough to be recognised by its start, too
    // little to be decoded.
    std::ofstream(bad, std::ios::binary) << "\xFF\xD8\xFF\xE0\x00\x10JFIF";
    CodedImage coded;
    EXPECT_EQ(readCodedPage(bad, 1, coded), kErrFileCorrupt);
    // Error codes are negative; which one comes back is left open here. What matters is that no
    // output file appears.
    EXPECT_LT(writePdfFromFile(bad, out), 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(readCodedPage(tempDir() / "none.tif", 1, coded), kErrFileNotFound);
}

TEST_F(PdfWriterTest, PaletteAndRgbPagesStayLossless) {
    for (int bpp : {4, 8, 16, 32}) {
        SCOPED_TRACE(bpp);
        // Made anew each round because convertColors changes the record in place.
        ImageRecord page = makePhotoPage(300, 200, 72);
        ASSERT_EQ(convertColors(page, bpp, 0), kSuccess);
        PdfWriter writer;
        // Depths up to 8 test the automatic choice. The deeper ones ask for Flate by name, since a
        // colour photo left to the writer can be stored as JPEG, as the first test shows, and
        // would not compare exactly.
        ASSERT_EQ(writer.addPage(page, bpp <= 8 ? PdfCoding::Automatic : PdfCoding::Flate),
                  kSuccess);
        EXPECT_EQ(writer.pageCoding(0), PdfCoding::Flate);
        const fs::path pdf = tempDir() / "p.pdf";
        ASSERT_EQ(writer.save(pdf), kSuccess);
        EXPECT_EQ(differingShare(page, extractWithPdfimages(pdf, 1, tempDir()), 0), 0.0);
    }
}

TEST_F(PdfWriterTest, FailedSaveLeavesNothingBehind) {
    PdfWriter writer;
    const fs::path existing = tempDir() / "old.pdf";
    std::ofstream(existing) << "old";
    // The missing pages must be noticed before the file is opened for writing, or the three bytes
    // of the old one would be lost.
    EXPECT_EQ(writer.save(existing), kErrNoImage);  // no pages
    EXPECT_EQ(fs::file_size(existing), 3u);
    ASSERT_EQ(writer.addPage(makeTextPage(100, 100, 1, 72)), kSuccess);
    // Now there is a page, so the failure comes from the path: its directory does not exist, and
    // save must not create it.
    EXPECT_EQ(writer.save(tempDir() / "missing" / "x.pdf"), kErrFileCreate);
    EXPECT_FALSE(fs::exists(tempDir() / "missing"));
    ImageRecord empty;
    EXPECT_EQ(writer.addPage(empty), kErrNoImage);
    // The refused page is not counted; the one added before it stays.
    EXPECT_EQ(writer.pageCount(), 1);
}

TEST_F(PdfWriterTest, TextLayerIsExtractedButNotShown) {
    const ImageRecord page = makeTextPage(850, 1100, 1, 100);
    // Each word has its text in UTF-8, then left, top, width and height in image pixels.
    // Parentheses and backslashes have a meaning of their own inside PDF strings and must be
    // escaped. Words with the same top form a line: "Invoice" ends at 280 and "(paid)" starts at
    // 300, so the reader puts a space between them.
    const std::vector<PdfTextWord> words = {
        {"Invoice", 100, 100, 180, 30},
        {"(paid)", 300, 100, 150, 30},
        {"back\\slash", 100, 200, 250, 30},
        {"caf\xC3\xA9", 365, 200, 100, 30},
        {"\xE4\xB8\xAD\xE6\x96\x87", 100, 300, 80, 40},
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", 190, 300, 120, 40}};
    PdfWriter writer;
    ASSERT_EQ(writer.addPage(page, PdfCoding::Automatic, words), kSuccess);
    const fs::path pdf = tempDir() / "text.pdf";
    ASSERT_EQ(writer.save(pdf), kSuccess);
    // The dash sends the text to standard output, which is what runTool returns.
    const std::string text = runTool("pdftotext", {pdf.string(), "-"});
    EXPECT_NE(text.find("Invoice (paid)"), std::string::npos) << text;
    EXPECT_NE(text.find("back\\slash caf\xC3\xA9"), std::string::npos) << text;
    // Chinese and Korean, as the product's OCR languages give them.
    EXPECT_NE(text.find("\xE4\xB8\xAD\xE6\x96\x87 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"),
              std::string::npos)
        << text;
    // Each word lies where the image shows it: a reader selects it there.
    const std::string boxes = runTool("pdftotext", {"-bbox", pdf.string(), "-"});
    std::smatch m;
    // Captures the left, top and right edge of the box in that order; the bottom edge is matched
    // but not kept.
    ASSERT_TRUE(std::regex_search(boxes, m,
                                  std::regex("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                             "xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">Invoice<")))
        << boxes;
    EXPECT_NEAR(std::stod(m[1]), 100 * 0.72, 0.5);  // 100 dpi: 0.72 pt a pixel
    // The right edge is left plus width, 100 + 180 = 280 pixels or 201.6 points, so the invisible
    // text must be stretched to the width of the word in the image.
    EXPECT_NEAR(std::stod(m[3]), 280 * 0.72, 0.5);
    EXPECT_NEAR(std::stod(m[2]), 100 * 0.72, 2.0);  // the reader's own ascent

    // Invisible: the page looks exactly as without the words.
    PdfWriter plain;
    ASSERT_EQ(plain.addPage(page), kSuccess);
    const fs::path plainPdf = tempDir() / "plain.pdf";
    ASSERT_EQ(plain.save(plainPdf), kSuccess);
    // Both renders use the same file name in the same directory. Each is loaded before its call
    // returns, so neither disturbs the other.
    EXPECT_EQ(differingShare(renderWithPdftoppm(plainPdf, 1, 100, tempDir()),
                             renderWithPdftoppm(pdf, 1, 100, tempDir()), 0),
              0.0);
}

}  // namespace
}  // namespace pelx::imaging
