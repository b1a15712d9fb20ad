// The dialogs' choices and result handles, without a window.

#include <gtest/gtest.h>

#include <tuple>

#include "choices.h"
#include "results.h"

// gtest finds PrintTo through the namespace of its argument, so this one stands outside pelx::sif
// and the next one inside it.
void PrintTo(const ScanUISettings& s, std::ostream* os) {
    *os << "stored {" << s.nContrast << ", " << s.nColor << ", " << s.nResolution << ", "
        << s.nCompression << ", " << s.nCrop << "}";
}

namespace pelx::sif {

void PrintTo(const PictureSettings& p, std::ostream* os) {
    *os << "{" << p.contrast << ", " << p.color << ", " << p.resolution << ", " << p.compression
        << ", " << p.crop << "}";
}

namespace {

// The fields not named here stay 0, so the mode is the first preset and no hint is switched off.
ScanUISettings stored(int contrast, int color, int res, int compression, int crop) {
    ScanUISettings s{};
    s.nContrast = contrast;
    s.nColor = color;
    s.nResolution = res;
    s.nCompression = compression;
    s.nCrop = crop;
    return s;
}

// What the caller stored -> what the custom page shows and returns.
class CustomValues : public ::testing::TestWithParam<std::tuple<ScanUISettings, PictureSettings>> {
};

// Checks the conversion alone and then the whole way through ScanChoice. The mode must be set to
// custom first: the stored mode is 0, and a preset would return its own values.
TEST_P(CustomValues, OutOfRangeIndexesFallBackToTheDefaults) {
    const auto& [in, want] = GetParam();
    EXPECT_EQ(customFrom(in), want);
    ScanChoice c(in, DialogKind::Scan, true, false);
    c.setMode(kModeCustom);
    const ScanUISettings r = c.result();
    EXPECT_EQ(r.nContrast, want.contrast);
    EXPECT_EQ(r.nColor, want.color);
    EXPECT_EQ(r.nResolution, want.resolution);
    EXPECT_EQ(r.nCompression, want.compression);
    EXPECT_EQ(r.nCrop, want.crop);
}

// The first two rows hold values that are in range, among them the highest contrast 4, resolution
// 6 and compression 2. The last two go one step past each end and must all come back as 2, 2, 2,
// 1, 2. Compression is tested with -2 at the low end because -1 is a valid value.
INSTANTIATE_TEST_SUITE_P(
    Table, CustomValues,
    ::testing::Values(std::make_tuple(stored(0, 0, 0, 0, 0), PictureSettings{0, 0, 0, 0, 0}),
                      std::make_tuple(stored(4, 1, 6, 2, 1), PictureSettings{4, 1, 6, 2, 1}),
                      // A stored "none" compression is kept as it came.
                      std::make_tuple(stored(2, 2, 2, -1, 2), PictureSettings{2, 2, 2, -1, 2}),
                      std::make_tuple(stored(5, 3, 7, 3, 3), PictureSettings{2, 2, 2, 1, 2}),
                      std::make_tuple(stored(-1, -1, -1, -2, -1), PictureSettings{2, 2, 2, 1, 2})));

// The second argument says whether the device has 600 dpi of its own. Index 5 is 600 dpi, so it is
// enlarged only without that; index 6 is 1200 dpi and enlarged on both.
TEST(Choices, EnlargedResolutionsDependOnTheNativeResolution) {
    for (int i = 0; i <= 4; ++i) {
        EXPECT_FALSE(isEnlarged(i, false)) << i;
        EXPECT_FALSE(isEnlarged(i, true)) << i;
    }
    EXPECT_TRUE(isEnlarged(5, false));
    EXPECT_FALSE(isEnlarged(5, true));
    EXPECT_TRUE(isEnlarged(6, false));
    EXPECT_TRUE(isEnlarged(6, true));
}

// The custom values start at resolution 6 and colour 1, and must still be there after every preset
// has been chosen in turn.
TEST(Choices, APresetReturnsItsOwnValuesAndKeepsTheCustomOnesAside) {
    const ScanUISettings in = stored(4, 1, 6, 2, 1);
    ScanChoice c(in, DialogKind::Scan, true, false);
    for (int mode = 0; mode < kPresetCount; ++mode) {
        c.setMode(mode);
        const ScanUISettings r = c.result();
        const PictureSettings p = presetSettings(mode);
        EXPECT_EQ(r.nMode, mode);
        EXPECT_EQ(PictureSettings({r.nContrast, r.nColor, r.nResolution, r.nCompression, r.nCrop}),
                  p);
        EXPECT_LE(p.resolution, 4) << "presets never enlarge";
    }
    c.setMode(kModeCustom);
    EXPECT_EQ(c.result().nResolution, 6);
    EXPECT_EQ(c.result().nColor, 1);
}

// Two separate reasons turn it off: the caller says it is not available, or the dialog is a TWAIN
// one, even with the flag set. In both cases setOcr(true) has no effect on the result.
TEST(Choices, TextRecognitionOnlyWhenAvailableInTheScanDialog) {
    ScanUISettings in{};
    in.nOcrScan = 1;
    EXPECT_EQ(ScanChoice(in, DialogKind::Scan, true, false).result().nOcrScan, 1);
    ScanChoice without(in, DialogKind::Scan, false, false);
    without.setOcr(true);
    EXPECT_EQ(without.result().nOcrScan, 0);
    ScanChoice twain(in, DialogKind::Twain, true, false);
    twain.setOcr(true);
    EXPECT_EQ(twain.result().nOcrScan, 0);
}

// One ScanChoice goes through all the steps, and it remembers which hints have been up, so the
// order of the steps matters.
TEST(Hints, EachShowsOnceWhileItsChoiceHoldsAndFeedsItsField) {
    ScanChoice c(stored(2, 2, 2, 1, 2), DialogKind::Scan, true, false);
    EXPECT_TRUE(c.visibleHints().empty());
    c.setMode(kModeCustom);
    PictureSettings v = c.custom();
    v.resolution = 6;  // 1200 dpi on a 300 dpi device: enlarged, and large
    c.setCustom(v);
    EXPECT_EQ(c.visibleHints(), (std::vector<Hint>{Hint::Enlarged, Hint::Dpi1200}));
    // Switching off does not take down a hint that is showing, while closing does. That is why the
    // 1200 dpi hint is the one left.
    c.setHintOff(Hint::Dpi1200, true);
    c.closeHint(Hint::Enlarged);
    EXPECT_EQ(c.visibleHints(), std::vector<Hint>{Hint::Dpi1200});
    // At 150 dpi neither hint's condition holds any more, so the one still open goes as well.
    v.resolution = 2;
    c.setCustom(v);
    EXPECT_TRUE(c.visibleHints().empty());
    v.resolution = 6;  // again: both were shown already
    c.setCustom(v);
    EXPECT_TRUE(c.visibleHints().empty());
    // Index 4 is 300 dpi, which has a hint of its own that has not been up yet.
    v.resolution = 4;
    c.setCustom(v);
    EXPECT_EQ(c.visibleHints(), std::vector<Hint>{Hint::Dpi300});
    c.setOcr(true);
    EXPECT_EQ(c.visibleHints(), std::vector<Hint>{Hint::Ocr})
        << "the newest hint replaces the older";
    const ScanUISettings r = c.result();
    EXPECT_EQ(r.nNo1200DYK, 1);
    EXPECT_EQ(r.nNoEnlgDYK, 0) << "closing a hint does not switch it off";
    EXPECT_EQ(r.nNo300DYK, 0);
}

// Index 5 on a 300 dpi device would bring up both the enlargement and the 600 dpi hint. Custom is
// the mode from the start, so the empty list comes from the switches and not from a preset.
TEST(Hints, SwitchedOffOnesNeverShowAndStayOff) {
    ScanUISettings in = stored(2, 2, 5, 1, 2);
    in.nNoEnlgDYK = 1;
    in.nNo600DYK = 1;
    in.nMode = kModeCustom;
    ScanChoice c(in, DialogKind::Scan, true, false);
    EXPECT_TRUE(c.visibleHints().empty());
    EXPECT_EQ(c.result().nNoEnlgDYK, 1);
    EXPECT_EQ(c.result().nNo600DYK, 1);
}

// The two switches come in as 1 and go out as 0: a TWAIN dialog clears the fields of hints it does
// not have instead of passing them on.
TEST(Hints, TheTwainDialogsHaveNoTextRecognitionOr300DpiHint) {
    ScanUISettings in = stored(2, 2, 4, 1, 2);
    in.nNo300DYK = 1;
    in.nNoOcrDYK = 1;
    in.nMode = kModeCustom;
    ScanChoice c(in, DialogKind::Twain, false, true);
    EXPECT_TRUE(c.visibleHints().empty());
    EXPECT_EQ(c.result().nNo300DYK, 0);
    EXPECT_EQ(c.result().nNoOcrDYK, 0);
    PictureSettings v = c.custom();
    v.resolution = 5;  // 600 dpi on a 600 dpi device: large but not enlarged
    c.setCustom(v);
    EXPECT_EQ(c.visibleHints(), std::vector<Hint>{Hint::Dpi600});
}

TEST(Results, AHandleIsReadOnceByTheReaderOfItsKind) {
    ScanUISettings s{};
    s.nResolution = 5;
    const LPARAM h = storeResult(DialogKind::Twain, s);
    ASSERT_NE(h, 0);
    // Asking with the wrong kind comes first on purpose: it must not use up the entry, which the
    // next call still reads.
    EXPECT_FALSE(takeResult(h, DialogKind::Scan)) << "a TWAIN result is not a scan result";
    const auto got = takeResult(h, DialogKind::Twain);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->nResolution, 5);
    EXPECT_FALSE(takeResult(h, DialogKind::Twain)) << "stale";
    // In turn: zero, a negative number, a number not given out yet, and one too large for 32 bits.
    for (LPARAM bad : {LPARAM{0}, LPARAM{-1}, h + 1000, LPARAM{1} << 40})
        EXPECT_FALSE(takeResult(bad, DialogKind::Twain)) << bad;
}

// With this one and the loop, 101 results are stored and 64 kept, so the first is gone well before
// the end. Entries left by other tests share the table and could only push it out sooner.
TEST(Results, UnreadResultsAreBoundedOldestFirst) {
    const LPARAM first = storeResult(DialogKind::Scan, {});
    LPARAM last = 0;
    for (int i = 0; i < 100; ++i)
        last = storeResult(DialogKind::Scan, {});
    EXPECT_FALSE(takeResult(first, DialogKind::Scan));
    EXPECT_TRUE(takeResult(last, DialogKind::Scan));
}

}  // namespace
}  // namespace pelx::sif
