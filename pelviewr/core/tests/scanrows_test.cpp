// The page growing row by row during a scan, and the checks on what the
// start program hands over.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "pelx/imaging/kitresult.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/viewer/scanrows.h"

using namespace pelx::viewer;
using namespace pelx::imaging;

namespace {

// The expected rows are 12 times d and the step is 2.5 times d, rounded down: d = 287 gives 3444
// and 717.
struct GeometryCase {
    uint32_t width;
    int32_t d, initialRows, step;
};
// GoogleTest finds this overload by argument type and uses it in failure messages instead of a
// dump of the bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.width << " pixels";
}

class FirstRow : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(FirstRow, ResolutionHeightAndStep) {
    const auto c = GetParam();
    const FirstRowGeometry g = firstRowGeometry(c.width);
    EXPECT_EQ(g.d, c.d);
    EXPECT_EQ(g.initialRows, c.initialRows);
    EXPECT_EQ(g.growthStep, c.step);
}

INSTANTIATE_TEST_SUITE_P(Widths, FirstRow,
                         ::testing::Values(GeometryCase{1728, 200, 2400, 500},  // fax row
                                           GeometryCase{2480, 287, 3444, 717},  // A4 300 dpi
                                           GeometryCase{8, 1, 12, 2},           // narrow: d never 0
                                           GeometryCase{1, 1, 12, 2}, GeometryCase{0, 1, 12, 2}));

TEST(ScanPage, OneBitFaxRowsGetWhiteBlackAndGrowByTheStep) {
    ImageRecord page;
    ScanTarget t{&page};
    std::vector<uint8_t> row(216, 0xF0);
    // 1728 pixels of one bit fill exactly 216 bytes.
    const ScanRow r{row.data(), 216, 1728, 1};
    // The row given here only sets up the page; it is not stored. That is why the 2401 appends
    // below end in a height of 2401.
    ASSERT_EQ(startScanPage(t, r, 200), kSuccess);
    EXPECT_EQ(page.height, 2400);
    EXPECT_EQ(page.bitsPerPixel, 1);
    // A fax row's 0 bits are white, the reverse of the palette order that a new 1-bit image starts
    // with.
    EXPECT_EQ(page.palette[0], (PaletteEntry{255, 255, 255, 0}));
    EXPECT_EQ(page.palette[1], (PaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(page.yResolution, 200);
    int grown = 0;
    // One append more than the 2400 initial rows, so the page must grow exactly once, to 2400 +
    // 500. The last row then lands in memory row 2400, the first of the added ones.
    for (int i = 0; i < 2401; ++i) {
        bool grew = false;
        ASSERT_EQ(appendScanRow(t, r, &grew), kSuccess);
        grown += grew;
    }
    EXPECT_EQ(grown, 1);
    EXPECT_EQ(page.height, 2900);
    EXPECT_EQ(page.memoryRow(2400)[0], 0xF0);
    ASSERT_EQ(finishScanPage(t), kSuccess);
    EXPECT_EQ(page.height, 2401);
}

TEST(ScanPage, StoppedAfter300RowsKeeps300) {
    ImageRecord page;
    ScanTarget t{&page};
    std::vector<uint8_t> row(216, 0xFF);
    const ScanRow r{row.data(), 216, 1728, 1};
    ASSERT_EQ(startScanPage(t, r, 200), kSuccess);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(appendScanRow(t, r), kSuccess);
    ASSERT_EQ(finishScanPage(t), kSuccess);
    EXPECT_EQ(page.height, 300);
    // At least, not exactly: finishing sets the height, and the buffer may stay larger than the
    // rows need.
    EXPECT_GE(page.pixels.size(), 300u * page.bytesPerLine);
    EXPECT_EQ(page.memoryRow(299)[0], 0xFF);
}

TEST(ScanPage, NarrowRowsGrowAndLongRowRecordsCopyOnlyTheStride) {
    ImageRecord page;
    ScanTarget t{&page};
    // A 4-pixel 8-bit row whose record claims far more bytes than it has room.
    std::vector<uint8_t> row(4096, 0x7F);
    // Four 8-bit pixels need 4 bytes while the record claims 4096. Copying by the claimed length
    // would run over the following rows and, near the end, past the buffer.
    const ScanRow r{row.data(), 4096, 4, 8};
    ASSERT_EQ(startScanPage(t, r, 100), kSuccess);
    EXPECT_EQ(page.bitsPerPixel, 8);
    // 40 rows go well past the 12 expected above for very narrow pages, so growth is exercised
    // repeatedly.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(appendScanRow(t, r), kSuccess);
    EXPECT_GE(page.height, 40);
    EXPECT_EQ(page.memoryRow(39)[3], 0x7F);
    // Padding beyond the row's bytes stays within the row.
    EXPECT_EQ(page.pixels.size() % page.bytesPerLine, 0u);
}

TEST(ScanParameters, OnlyFortyBytesUnderOneFromTheLauncher) {
    // Each refused case breaks one condition: the sender, the id, or a length one byte off either
    // way. In the last case the two windows are equal but zero, which must not count as a match.
    struct Case {
        uintptr_t sender, launcher, id;
        uint32_t bytes;
        bool accepted;
    } const cases[] = {
        {7, 7, 1, 40, true},  {8, 7, 1, 40, false}, {7, 7, 2, 40, false},
        {7, 7, 1, 39, false}, {7, 7, 1, 41, false}, {0, 0, 1, 40, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acceptScanParameters(c.sender, c.launcher, c.id, c.bytes), c.accepted)
            << c.sender << " " << c.launcher << " " << c.id << " " << c.bytes;
}

class BitmapHeader : public pelx::testing::IsolatedTest {
protected:
    // Fills in just the two signature letters and the height, stored low byte first at offset 22
    // as in a BMP header. The cast to unsigned makes the shifts of a negative height well defined.
    std::string write(const std::string& name, int32_t height, char b = 'B') {
        std::vector<char> h(62, 0);
        h[0] = b;
        h[1] = 'M';
        for (int i = 0; i < 4; ++i)
            h[22 + i] = char(uint32_t(height) >> (8 * i));
        const auto path = (tempDir() / name).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary).write(h.data(), std::streamsize(h.size()));
        return path;
    }
    // Reads the four bytes in the machine's own order, which agrees with write() on a
    // little-endian machine.
    static int32_t heightOnDisk(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        f.seekg(22);
        int32_t v = 0;
        f.read(reinterpret_cast<char*>(&v), 4);
        return v;
    }
};

// The return value is the height found before any change, so the call that rewrites the file still
// gives -300 and only the next one gives 300.
TEST_F(BitmapHeader, TopDownFileIsMadePositiveOnlyWhenWriting) {
    const auto p = write("top.bmp", -300);
    EXPECT_EQ(fixBitmapHeader(p, false), -300);
    EXPECT_EQ(heightOnDisk(p), -300);
    EXPECT_EQ(fixBitmapHeader(p, true), -300);
    EXPECT_EQ(heightOnDisk(p), 300);
    EXPECT_EQ(fixBitmapHeader(p, true), 300);
}

// A readable file with another signature gives 1; a missing file, or one too short to hold a
// height, gives 0.
TEST_F(BitmapHeader, OtherFilesAndMissingFiles) {
    EXPECT_EQ(fixBitmapHeader(write("x.tif", -5, 'I'), true), 1);
    EXPECT_EQ(fixBitmapHeader((tempDir() / "none.bmp").string(), true), 0);
    const auto shortFile = (tempDir() / "short.bmp").string();
    std::ofstream(shortFile) << "BM";
    EXPECT_EQ(fixBitmapHeader(shortFile, true), 0);
}

}  // namespace
