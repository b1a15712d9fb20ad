// Open files read on demand, pages added at the end of a file, and files
// written page by page in one pass.

#include <gtest/gtest.h>

#include <functional>

#include "pelx/testing/isolatedtest.h"
#include "testimages.h"

namespace pelx::imaging::test {
namespace {

namespace fs = std::filesystem;

// 64 x 64 pages (grey: 4 KiB each, uncompressed) whose bytes follow from the
// page number, so that any mix-up shows.
ImageRecord numberedPage(int32_t n, int bpp = 8) {
    ImageRecord page;
    allocateImage(page, 64, 64, bpp, bpp == 8 ? greyPalette(8).data() : nullptr,
                  bpp == 8 ? 256 : 0);
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.bytesPerLine; ++x)
            page.scanLine(y)[x] = uint8_t((n * 7 + y + x) % 251);
    page.scanLine(0)[0] = uint8_t(n >> 8);
    page.scanLine(0)[1] = uint8_t(n);
    return page;
}

class ImageFileTest : public pelx::testing::IsolatedTest {
protected:
    fs::path writeNumbered(const std::string& name, int32_t pages, int32_t format, int bpp = 8) {
        const fs::path file = tempDir() / name;
        ImageFileWriter writer(file);
        EXPECT_EQ(writer.begin({.format = format}), kSuccess);
        for (int32_t n = 1; n <= pages; ++n)
            EXPECT_EQ(writer.add(numberedPage(n, bpp)), kSuccess) << n;
        EXPECT_EQ(writer.commit(), kSuccess);
        return file;
    }
    std::vector<fs::path> filesInTempDir() {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(tempDir()))
            if (!entry.is_directory())
                files.push_back(entry.path().filename());
        return files;
    }
};

TEST_F(ImageFileTest, PageOneThousandReadsOnlyItsOwnStrips) {
    const fs::path file = writeNumbered("thousand.tif", 1000, kFormatTiff);
    ImageFile open;
    ASSERT_EQ(open.open(file), kSuccess);
    EXPECT_EQ(open.pageCount(), 1000);
    const uint64_t atOpen = open.bytesRead();
    ImageRecord page;
    ASSERT_EQ(open.load(page, {.page = 1000}), kSuccess);
    EXPECT_EQ(countDifferences(numberedPage(1000), page), 0);
    // The page's 4 KiB and its directory, not the 4 MB of the others.
    EXPECT_LT(open.bytesRead() - atOpen, 3u * 4096) << "of " << fs::file_size(file);
    // Pages are found again in any order from the same open file.
    ASSERT_EQ(open.load(page, {.page = 3}), kSuccess);
    EXPECT_EQ(countDifferences(numberedPage(3), page), 0);

    std::vector<FileInfo> pages;
    ASSERT_EQ(open.allPages(pages), kSuccess);
    ASSERT_EQ(pages.size(), 1000u);
    EXPECT_EQ(pages[999].page, 1000);
    EXPECT_EQ(pages[999].width, 64);
    EXPECT_EQ(pages[999].pageCount, 1000);
    // Facts of every page come from the directories alone, not the 4 MB of strips.
    EXPECT_LT(open.bytesRead(), fs::file_size(file) / 2);
}

// A page added to a file of N pages: the N pages' bytes stay where they
// were, only the link to the new page changes, and a stopped save changes
// nothing.
struct AppendCase {
    const char* name;
    int32_t format;
    int bpp;
    const char* file;
};

class AppendInPlace : public ImageFileTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendInPlace, WritesAfterTheEndAndLinksThePage) {
    const AppendCase c = GetParam();
    const fs::path file = writeNumbered(c.file, 3, c.format, c.bpp);
    const auto before = readBytes(file);
    ASSERT_EQ(saveFile(file, numberedPage(4, c.bpp), {.format = c.format, .page = 4}), kSuccess);
    const auto after = readBytes(file);
    ASSERT_GT(after.size(), before.size());
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    EXPECT_LE(changed, 4u) << "only the link to the new page is written over";
    ImageFile open;
    ASSERT_EQ(open.open(file), kSuccess);
    ASSERT_EQ(open.pageCount(), 4);
    for (int32_t n = 1; n <= 4; ++n) {
        ImageRecord page;
        ASSERT_EQ(open.load(page, {.page = n}), kSuccess);
        EXPECT_EQ(countDifferences(numberedPage(n, c.bpp), page), 0) << "page " << n;
    }

    // Stopped at the last moment: the file is as it was, no byte longer.
    setProgressCallback([](int percent) { return percent >= 100 ? kErrUserAbort : kSuccess; });
    EXPECT_EQ(saveFile(file, numberedPage(5, c.bpp), {.format = c.format, .page = 5}),
              kErrUserAbort);
    setProgressCallback({});
    EXPECT_EQ(readBytes(file), after);
}

const AppendCase kAppendCases[] = {
    {"Tiff", kFormatTiff, 8, "pages.tif"},
    {"TiffG4", kFormatTiffG4, 1, "fax.tif"},
    {"Dcx", kFormatDcx, 1, "scan.dcx"},
};

INSTANTIATE_TEST_SUITE_P(Formats, AppendInPlace, ::testing::ValuesIn(kAppendCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageFileTest, BigEndianTiffGetsItsPageInItsOwnByteOrder) {
    if (!haveTool("tiffcp") || !haveTool("tiffinfo"))
        GTEST_SKIP() << "libtiff's tools are not installed";
    const fs::path ours = writeNumbered("little.tif", 2, kFormatTiffLzw);
    const fs::path file = tempDir() / "big.tif";
    int status = -1;
    runTool("tiffcp", {"-B", ours.string(), file.string()}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(readBytes(file)[0], 'M');
    ASSERT_EQ(saveFile(file, numberedPage(3), {.format = kFormatTiffLzw, .page = 3}), kSuccess);
    const std::string out = runTool("tiffinfo", {file.string()}, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    ImageRecord page;
    ASSERT_EQ(loadFile(file, page, {.page = 3}), kSuccess);
    EXPECT_EQ(countDifferences(numberedPage(3), page), 0);
}

TEST_F(ImageFileTest, WriterReplacesTheTargetOnlyOnCommit) {
    const fs::path file = tempDir() / "out.tif";
    writeBytes(file, {'o', 'l', 'd'});
    {
        ImageFileWriter writer(file);
        ASSERT_EQ(writer.begin({.format = kFormatTiffLzw}), kSuccess);
        ASSERT_EQ(writer.add(numberedPage(1)), kSuccess);
        ASSERT_EQ(writer.add(numberedPage(2)), kSuccess);
        EXPECT_EQ(readBytes(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }  // abandoned
    EXPECT_EQ(readBytes(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(filesInTempDir(), std::vector<fs::path>{"out.tif"});

    // A one-page format refuses a second page; a PCX grows into a DCX.
    ImageFileWriter jpeg(tempDir() / "one.jpg");
    ASSERT_EQ(jpeg.begin({.format = kFormatJpeg}), kSuccess);
    ASSERT_EQ(jpeg.add(numberedPage(1)), kSuccess);
    EXPECT_EQ(jpeg.add(numberedPage(2)), kErrSinglePageFormat);
    const fs::path pcx = writeNumbered("grows.pcx", 2, kFormatPcx);
    FileInfo info;
    ASSERT_EQ(fileInfo(pcx, info, 2), kSuccess);
    EXPECT_TRUE(info.multiPagePcx);
    const fs::path single = writeNumbered("single.pcx", 1, kFormatPcx);
    ASSERT_EQ(fileInfo(single, info), kSuccess);
    EXPECT_FALSE(info.multiPagePcx);

    // Appending continues after the target's pages.
    const fs::path tif = writeNumbered("more.tif", 2, kFormatTiff);
    ImageFileWriter more(tif);
    ASSERT_EQ(more.begin({.format = kFormatTiff}, true), kSuccess);
    EXPECT_EQ(more.pageCount(), 2);
    ASSERT_EQ(more.add(numberedPage(3)), kSuccess);
    ASSERT_EQ(more.commit(), kSuccess);
    ImageRecord third;
    ASSERT_EQ(loadFile(tif, third, {.page = 3}), kSuccess);
    EXPECT_EQ(countDifferences(numberedPage(3), third), 0);

    // Pages appended but not committed are taken back.
    const auto kept = readBytes(tif);
    {
        ImageFileWriter abandoned(tif);
        ASSERT_EQ(abandoned.begin({.format = kFormatTiff}, true), kSuccess);
        ASSERT_EQ(abandoned.add(numberedPage(4)), kSuccess);
        ASSERT_EQ(abandoned.add(numberedPage(5)), kSuccess);
    }
    EXPECT_EQ(readBytes(tif), kept);
}

}  // namespace
}  // namespace pelx::imaging::test
