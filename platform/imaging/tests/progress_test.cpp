// The progress callback: called with rising percentages, a negative answer
// stops the operation, and a stopped save leaves no file behind.

#include <gtest/gtest.h>

#include "pelx/testing/isolatedtest.h"
#include "testimages.h"

namespace pelx::imaging::test {
namespace {

// Shares one large page among tests that install a progress callback. The callback is global and
// often captures a test's locals by reference, so it must be gone before the next test runs.
class Progress : public pelx::testing::IsolatedTest {
protected:
    void TearDown() override {
        // Removed before the base class cleans up, so nothing done there can call into a finished
        // test.
        setProgressCallback({});
        IsolatedTest::TearDown();
    }
    // Big enough that every operation reports several steps.
    ImageRecord page = makePattern(300, 400, 24);
};

TEST_F(Progress, ReportsRisingPercentages) {
    std::vector<int> seen;
    setProgressCallback([&](int percent) {
        seen.push_back(percent);
        return kSuccess;
    });
    ASSERT_EQ(saveFile(tempDir() / "p.tif", page, {.format = kFormatTiffLzw}), kSuccess);
    ASSERT_GT(seen.size(), 3u);
    // is_sorted accepts equal neighbours, so a percentage may be reported twice but may not fall.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0);
    EXPECT_LE(seen.back(), 100);
}

TEST_F(Progress, AbortStopsEachLongOperation) {
    const auto file = tempDir() / "keep.pcx";
    // Saved before the callback is installed, so this save cannot be stopped by it.
    ASSERT_EQ(saveFile(file, makePattern(10, 10, 8), {.format = kFormatPcx}), kSuccess);
    const auto before = readBytes(file);
    int calls = 0;
    // The first two reports go through; from the third on, any percentage above 0 aborts. An
    // operation therefore has to report at least three times to pass.
    setProgressCallback(
        [&](int percent) { return ++calls > 2 && percent > 0 ? kErrUserAbort : kSuccess; });

    struct {
        const char* what;
        std::function<int()> run;
    } operations[] = {
        {"save pcx", [&] { return saveFile(file, page, {.format = kFormatPcx}); }},
        {"save tiff", [&] { return saveFile(file, page, {.format = kFormatTiff}); }},
        {"save bmp", [&] { return saveFile(file, page, {.format = kFormatBmp}); }},
        {"save gif", [&] { return saveFile(file, page, {.format = kFormatGif}); }},
        {"resize",
         [&] {
             // Works on a copy, because page is used again by the operations that follow.
             ImageRecord c = page;
             return resizeImage(c, 150, 200, ResizeMethod::Resample);
         }},
        {"convert",
         [&] {
             ImageRecord c = page;
             return convertColors(c, 8, kConvertOptimizedPalette | kConvertDither);
         }},
    };
    for (const auto& op : operations) {
        // Without the reset, later operations would stop at their first report above 0 and would
        // no longer prove that they report repeatedly.
        calls = 0;
        EXPECT_EQ(op.run(), kErrUserAbort) << op.what;
    }
    // The old file is untouched and no temporary file is left beside it.
    EXPECT_EQ(readBytes(file), before);
    for (const auto& entry : std::filesystem::directory_iterator(tempDir()))
        EXPECT_TRUE(entry.path() == file || entry.is_directory()) << entry.path();

    const auto fresh = tempDir() / "fresh.bmp";
    calls = 0;
    // Here no earlier file exists, so the stopped save must leave nothing under the target name.
    EXPECT_EQ(saveFile(fresh, page, {.format = kFormatBmp}), kErrUserAbort);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(Progress, AbortedLoadLeavesNoImageAndConversionKeepsTheOriginal) {
    const auto file = tempDir() / "big.bmp";
    ASSERT_EQ(saveFile(file, page, {.format = kFormatBmp}), kSuccess);
    setProgressCallback([](int percent) { return percent >= 50 ? kErrUserAbort : kSuccess; });
    ImageRecord image;
    EXPECT_EQ(loadFile(file, image), kErrUserAbort);
    EXPECT_FALSE(image.allocated());
    ImageRecord copy = page;
    EXPECT_EQ(convertToGrey8(copy), kErrUserAbort);
    EXPECT_EQ(copy.bitsPerPixel, 24);
    // countDifferences compares colours only, which is why the depth is checked separately above.
    EXPECT_EQ(countDifferences(copy, page), 0);
}

TEST_F(Progress, FormatsDecodedInOneCallStopAtTheEnd) {
    // Qt decodes and encodes JPEG and PNG in one call: the kit still stops.
    const auto file = tempDir() / "p.jpg";
    ASSERT_EQ(saveFile(file, page, {.format = kFormatJpeg}), kSuccess);
    // Aborts only at exactly 100, so the test passes only if that last report is made and its
    // answer is still obeyed.
    setProgressCallback([](int percent) { return percent == 100 ? kErrUserAbort : kSuccess; });
    ImageRecord image;
    EXPECT_EQ(loadFile(file, image), kErrUserAbort);
    EXPECT_FALSE(image.allocated());
    EXPECT_EQ(saveFile(tempDir() / "q.png", page, {.format = kFormatPng}), kErrUserAbort);
    EXPECT_FALSE(std::filesystem::exists(tempDir() / "q.png"));
}

TEST_F(Progress, EmptyCallbackRemovesIt) {
    int calls = 0;
    // Counts the call and then asks to abort. Had the callback stayed installed, the save below
    // would fail.
    setProgressCallback([&](int) { return ++calls, kErrUserAbort; });
    EXPECT_TRUE(hasProgressCallback());
    setProgressCallback({});
    EXPECT_FALSE(hasProgressCallback());
    EXPECT_EQ(saveFile(tempDir() / "a.bmp", page, {.format = kFormatBmp}), kSuccess);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace pelx::imaging::test
