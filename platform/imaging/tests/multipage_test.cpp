// Multi-page files: TIFF and DCX built page by page, pages read alone.

#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <iterator>

#include "pelx/testing/isolatedtest.h"
#include "testimages.h"

namespace pelx::imaging::test {
namespace {

// Builds multi-page TIFF and DCX files by saving one page after another to the same path, then
// reads counts, facts and single pages back. Page numbers start at 1. Saving an existing page
// replaces it and drops the ones after it, so pages have to be written in ascending order, and a
// number beyond the next free page is refused. Some tests also read or patch the raw bytes, to
// check the container's layout and to show that a refused save changes nothing.
class MultiPage : public pelx::testing::IsolatedTest {
protected:
    // Three different pages: sizes and depths differ so a mix-up shows.
    std::vector<ImageRecord> pages() {
        return {makePattern(40, 30, 1), makePattern(33, 21, 8), makePattern(50, 10, 24)};
    }
    // An ASSERT returns only from the function it stands in, which must be void: a failure here
    // ends writeAll, but the calling test goes on.
    void writeAll(const std::filesystem::path& file, int32_t format,
                  const std::vector<ImageRecord>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            SaveOptions o{.format = format, .page = int32_t(i + 1)};
            ASSERT_EQ(saveFile(file, list[i], o), kSuccess) << "page " << i + 1;
        }
    }
};

TEST_F(MultiPage, ThreePageTiffCountsThreeAndLoadsPageTwoAlone) {
    const auto file = tempDir() / "three.tif";
    auto list = pages();
    writeAll(file, kFormatTiff, list);
    int32_t count = 0;
    ASSERT_EQ(pageCount(file, count), kSuccess);
    EXPECT_EQ(count, 3);
    FileInfo info;
    ASSERT_EQ(fileInfo(file, info, 2), kSuccess);
    EXPECT_EQ(info.format, kFormatTiff);
    EXPECT_EQ(info.width, 33);
    EXPECT_EQ(info.bitsPerPixel, 8);
    ImageRecord second;
    ASSERT_EQ(loadFile(file, second, {.page = 2}), kSuccess);
    EXPECT_EQ(countDifferences(list[1], second), 0);
    ImageRecord none;
    // One past the last page: an error, and the record stays unallocated.
    EXPECT_EQ(loadFile(file, none, {.page = 4}), kErrPageNotFound);
    EXPECT_FALSE(none.allocated());
    // libtiff's own tool sees three directories.
    if (haveTool("tiffinfo")) {
        std::string out = runTool("tiffinfo", {file.string()});
        size_t dirs = 0;
        // The ++at steps past the start of the last match; without it find would return the same
        // place forever.
        for (size_t at = 0; (at = out.find("TIFF Directory at", at)) != std::string::npos; ++at)
            ++dirs;
        EXPECT_EQ(dirs, 3u) << out;
    }
}

TEST_F(MultiPage, SavingPageNReplacesItAndDropsLaterPages) {
    const auto file = tempDir() / "pages.tif";
    auto list = pages();
    // Page 2 starts out with different content from list[1], so the check below can tell the new
    // page from the old.
    writeAll(file, kFormatTiffLzw, {makePattern(20, 20, 24), makePattern(20, 20, 24), list[2]});
    // Save page 2 again: the document now has two pages.
    ASSERT_EQ(saveFile(file, list[1], {.format = kFormatTiffLzw, .page = 2}), kSuccess);
    int32_t count = 0;
    ASSERT_EQ(pageCount(file, count), kSuccess);
    EXPECT_EQ(count, 2);
    ImageRecord second;
    ASSERT_EQ(loadFile(file, second, {.page = 2}), kSuccess);
    EXPECT_EQ(countDifferences(list[1], second), 0);
    // A gap is refused and leaves the file as it was.
    const auto before = readBytes(file);
    // The file has two pages, so 3 would be the next allowed number and 5 leaves a gap.
    EXPECT_EQ(saveFile(file, list[0], {.format = kFormatTiff, .page = 5}), kErrPageNotFound);
    EXPECT_EQ(readBytes(file), before);
}

TEST_F(MultiPage, AddingToATiffWhoseDirectoriesLoopIsRefused) {
    // One page whose directory names itself as the next one: linking a new
    // page at the end of that chain would never finish.
    const auto file = tempDir() / "loop.tif";
    ASSERT_EQ(saveFile(file, makePattern(16, 8, 8), {.format = kFormatTiff, .page = 1}), kSuccess);
    std::string bytes;
    {
        // The block closes the stream before the same file is written again.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The memcpy calls below take numbers in the host's order, so they rely on a little-endian
    // file read on a little-endian machine.
    ASSERT_EQ(bytes.substr(0, 2), "II");
    uint32_t ifd = 0;
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory.
    std::memcpy(&ifd, bytes.data() + 4, 4);
    uint16_t entries = 0;
    std::memcpy(&entries, bytes.data() + ifd, 2);
    // A directory is a 2-byte count, 12 bytes per entry and then a 4-byte link to the next
    // directory. With 10 entries the link would be at ifd + 122. It is zero on a last page; here
    // it gets the directory's own offset.
    std::memcpy(bytes.data() + ifd + 2 + entries * 12, &ifd, 4);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before saveFile opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    EXPECT_EQ(saveFile(file, makePattern(16, 8, 1), {.format = kFormatTiffG4, .page = 2}),
              kErrFileCorrupt);
    std::string after;
    std::ifstream in(file, std::ios::binary);
    after.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(after, bytes) << "a refused save leaves the file as it was";
}

TEST_F(MultiPage, MixedTiffCompressionsInOneFile) {
    // A fax page (G4) after a colour page: each page keeps its own compression.
    const auto file = tempDir() / "mixed.tif";
    ImageRecord colour = makePattern(30, 30, 24), fax = makePattern(64, 40, 1);
    // No page number is given: this save creates the file and its first page.
    ASSERT_EQ(saveFile(file, colour, {.format = kFormatTiffLzw}), kSuccess);
    ASSERT_EQ(saveFile(file, fax, {.format = kFormatTiffG4, .page = 2}), kSuccess);
    FileInfo one, two;
    ASSERT_EQ(fileInfo(file, one, 1), kSuccess);
    ASSERT_EQ(fileInfo(file, two, 2), kSuccess);
    // The numbers are those of the TIFF compression tag: 5 is LZW, 4 is Group 4.
    EXPECT_EQ(one.compression, 5);
    EXPECT_EQ(two.compression, 4);
    ImageRecord back;
    ASSERT_EQ(loadFile(file, back, {.page = 2}), kSuccess);
    EXPECT_EQ(countDifferences(fax, back), 0);
}

TEST_F(MultiPage, DcxHoldsEveryPage) {
    const auto file = tempDir() / "scan.dcx";
    auto list = pages();
    // Saved as kFormatPcx throughout; the second page is what turns the file into a DCX.
    writeAll(file, kFormatPcx, list);
    FileInfo info;
    ASSERT_EQ(fileInfo(file, info, 3), kSuccess);
    EXPECT_EQ(info.format, kFormatPcx);  // the viewer makes type 103 from the page count
    EXPECT_TRUE(info.multiPagePcx);
    EXPECT_EQ(info.pageCount, 3);
    EXPECT_EQ(info.bitsPerPixel, 24);
    for (int32_t p = 1; p <= 3; ++p) {
        ImageRecord page;
        ASSERT_EQ(loadFile(file, page, {.page = p}), kSuccess);
        EXPECT_EQ(countDifferences(list[size_t(p - 1)], page), 0) << "page " << p;
    }
    // The container: magic, a 1024-entry offset table, pages in order.
    const auto bytes = readBytes(file);
    EXPECT_EQ(le32(bytes, 0), 987654321u);
    // The first page follows the magic and the table: 4 + 1024 * 4 = 4100.
    EXPECT_EQ(le32(bytes, 4), 4100u);
    EXPECT_GT(le32(bytes, 8), le32(bytes, 4));
    EXPECT_GT(le32(bytes, 12), le32(bytes, 8));
    // The fourth table entry: a zero offset ends the list after three pages.
    EXPECT_EQ(le32(bytes, 16), 0u);
    EXPECT_EQ(bytes[4100], 0x0A);  // the first page is a PCX
}

TEST_F(MultiPage, PcxBecomesDcxWhenASecondPageIsAdded) {
    const auto file = tempDir() / "page.pcx";
    auto list = pages();
    ASSERT_EQ(saveFile(file, list[0], {.format = kFormatPcx}), kSuccess);
    FileInfo info;
    ASSERT_EQ(fileInfo(file, info), kSuccess);
    EXPECT_FALSE(info.multiPagePcx);
    ASSERT_EQ(saveFile(file, list[1], {.format = kFormatPcx, .page = 2}), kSuccess);
    ASSERT_EQ(fileInfo(file, info, 2), kSuccess);
    EXPECT_TRUE(info.multiPagePcx);
    EXPECT_EQ(info.pageCount, 2);
    ImageRecord first;
    // The first page began as a bare PCX at offset 0 and now sits inside a container, so its
    // pixels are checked again.
    ASSERT_EQ(loadFile(file, first, {.page = 1}), kSuccess);
    EXPECT_EQ(countDifferences(list[0], first), 0);
}

TEST_F(MultiPage, AppendingToAnotherKindOfFileIsRefused) {
    const auto file = tempDir() / "page.bmp";
    ImageRecord page = makePattern(10, 10, 8);
    ASSERT_EQ(saveFile(file, page, {.format = kFormatBmp}), kSuccess);
    // The existing file is a BMP, which can take neither a TIFF page nor a PCX page, whatever the
    // number.
    EXPECT_EQ(saveFile(file, page, {.format = kFormatTiff, .page = 2}), kErrUnsupportedFormat);
    EXPECT_EQ(saveFile(file, page, {.format = kFormatPcx, .page = 2}), kErrUnsupportedFormat);
    // With no file there is no page 1, so page 2 counts as a gap and not as a wrong kind of file.
    EXPECT_EQ(saveFile(tempDir() / "missing.tif", page, {.format = kFormatTiff, .page = 2}),
              kErrPageNotFound);
}

}  // namespace
}  // namespace pelx::imaging::test
