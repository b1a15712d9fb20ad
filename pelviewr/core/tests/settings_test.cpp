/*
 * Checks the viewer's stored settings, the template resource ids of its run modes and the window
 * sizes worked out from the screen height. The settings tests put words into an ini file in a
 * temporary folder, let readViewerSettings turn them into fields, and read the file again to see
 * what was changed. Reading is not passive: it also writes the keys that are missing. The
 * remaining tests compare plain calculations with fixed numbers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/viewer/framesize.h"
#include "pelx/viewer/runmode.h"
#include "pelx/viewer/viewersettings.h"

using namespace pelx::viewer;

namespace {

class ViewerSettingsTest : public pelx::testing::IsolatedTest {
protected:
    std::string ini() const { return (tempDir() / "prodinfo.ini").string(); }
    std::string value(const char* key) {
        char buf[64] = {};
        GetPrivateProfileString(kViewerSection, key, "<none>", buf, sizeof buf, ini().c_str());
        return buf;
    }
};

TEST_F(ViewerSettingsTest, MissingKeysWrittenWithDefaults) {
    // An unrelated section is placed first, to show that adding the defaults leaves the rest of
    // the file alone.
    WritePrivateProfileString("Other", "Keep", "1", ini().c_str());
    const ViewerSettings s = readViewerSettings(ini());
    EXPECT_EQ(s.blackWhiteView, kBwGray);
    EXPECT_FALSE(s.pu);
    EXPECT_EQ(s.paletteMode, 1);
    EXPECT_EQ(s.thumbnailOrientation, 1);
    EXPECT_EQ(value("B&W Views"), "Gray");
    EXPECT_EQ(value("PU"), "FALSE");
    EXPECT_EQ(value("Annotation Tools Sticky"), "FALSE");
    EXPECT_EQ(value("Palette"), "Auto");
    EXPECT_EQ(value("Thumbnail Orientation"), "Horizontal");
    char keep[8] = {};
    GetPrivateProfileString("Other", "Keep", "", keep, sizeof keep, ini().c_str());
    EXPECT_STREQ(keep, "1");
}

TEST_F(ViewerSettingsTest, WordsOfEachKey) {
    // An unknown word and a missing key differ: the missing key gives Gray in the test above, this
    // word gives Black.
    WritePrivateProfileString(kViewerSection, "B&W Views", "Purple", ini().c_str());
    WritePrivateProfileString(kViewerSection, "PU", "true", ini().c_str());
    WritePrivateProfileString(kViewerSection, "Palette", "Fixed", ini().c_str());
    WritePrivateProfileString(kViewerSection, "Thumbnail Orientation", "Vertical", ini().c_str());
    const ViewerSettings s = readViewerSettings(ini());
    EXPECT_EQ(s.blackWhiteView, kBwBlack);  // an unknown word gives Black
    EXPECT_TRUE(s.pu);
    EXPECT_EQ(s.paletteMode, 0);
    EXPECT_EQ(s.thumbnailOrientation, 0);
    EXPECT_EQ(value("B&W Views"), "Purple");  // read, not rewritten
    EXPECT_EQ(blackWhiteViewFromName("Normal"), kBwNormal);
}

TEST_F(ViewerSettingsTest, WrittenBack) {
    // No file exists yet, so this read supplies the defaults, and the two changed fields then
    // differ from what it wrote.
    ViewerSettings s = readViewerSettings(ini());
    s.blackWhiteView = kBwNormal;
    s.paletteMode = 0;
    writeViewerSettings(ini(), s);
    EXPECT_EQ(value("B&W Views"), "Normal");
    EXPECT_EQ(value("Palette"), "Fixed");
    EXPECT_EQ(readViewerSettings(ini()).blackWhiteView, kBwNormal);
}

TEST(RunModes, TemplateResourceIds) {
    EXPECT_EQ(templateResourceId(kModeCoverEditor, false), 3533u);
    EXPECT_EQ(templateResourceId(kModeFaxPreview, true), 3527u);
    EXPECT_EQ(templateResourceId(kModeEmail, true), 3532u);
    EXPECT_EQ(templateResourceId(kModeViewer, true), 3531u);
    EXPECT_EQ(templateResourceId(kModeScanStart, false), 3401u);
    EXPECT_FALSE(makesThumbnailTemplate(kModeEmail));
}

struct SizeCase {
    int screen;
    FrameGeometry g;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << "screen height " << c.screen;
}
class FrameSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FrameSize, FromScreenHeight) {
    const FrameGeometry g = mainFrameGeometry(GetParam().screen);
    EXPECT_EQ(g.height, GetParam().g.height);
    EXPECT_EQ(g.width, GetParam().g.width);
    EXPECT_EQ(g.top, GetParam().g.top);
    EXPECT_EQ(g.left, GetParam().g.left);
}

// The fourth number is 95 % of the screen height at 480 and 600 and 90 % at 768 and 2160, rounded
// down (691.2 to 691). The first is three times the second in each row.
INSTANTIATE_TEST_SUITE_P(Table, FrameSize,
                         ::testing::Values(SizeCase{480, {27, 9, 633, 456}},
                                           SizeCase{600, {36, 12, 732, 570}},
                                           SizeCase{768, {90, 30, 805, 691}},
                                           SizeCase{2160, {258, 86, 1830, 1944}}));

TEST(FrameSize, ScanStartWindow) {
    const FrameGeometry g = scanStartSize(768);
    EXPECT_EQ(g.height, 384);
    EXPECT_EQ(g.width, 296);
}

}  // namespace
