// Hosts of the source beyond the test's own Qt application: the console
// client peltwain (it links no Qt and has no loop of ours) through the loader
// file that `pelsetup --twain` installed, with and without the source's own
// dialog; and the same scan through SANE's test backend.

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <QImage>
#include <fstream>

#include "pelx/vdi/devicecontrol.h"
#include "twainfixture.h"

namespace fs = std::filesystem;

namespace pelx::twain::testing {
namespace {

// Runs whole scans from hosts that differ from the fixture's usual setting. The console tests
// install the source into a temporary folder, start peltwain as a separate program against it, and
// judge the exit code, the output text and the image file written. The SANE test keeps the
// fixture's own session but selects another device before the session is opened. Sheets are loaded
// into the feeder before the scans that must deliver a page.
class ConsoleHostTest : public TwainTest {
protected:
    // `pelsetup --twain` into a folder of the test's; the loader then finds
    // the scan library by the path it wrote, not by the test's variable.
    fs::path install() {
        const fs::path folder = tempDir() / "installed";
        std::string out;
        EXPECT_EQ(run({"pelsetup", "--twain", "--twain-dir", folder.string()}, &out), 0) << out;
        return folder;
    }
    int peltwain(const fs::path& folder, std::vector<std::string> args, std::string* out,
                 std::vector<std::string> env = {}) {
        args.insert(args.begin(), "peltwain");
        env.push_back("PELX_TWAIN_DIR=" + folder.string());
        env.push_back("PELX_SCAN_LIBRARY=");
        return run(args, out, env);
    }
};

TEST_F(ConsoleHostTest, PelsetupInstallsARegularLoaderFile) {
    const fs::path folder = install();
    const fs::path ds = folder / "pelx" / "pelx.ds";
    // symlink_status does not follow links, so a symbolic link here fails the check even when it
    // points to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ds)));
    std::ifstream in(folder / "pelx" / "pelsci03.path");
    std::string library;
    std::getline(in, library);
    // The recorded path must already be resolved: canonical removes symbolic links and relative
    // parts from the expected side only.
    EXPECT_EQ(fs::path(library), fs::canonical(programDir() / "libpelsci03.so"));
    // A second run replaces the files in place.
    install();
    EXPECT_TRUE(fs::is_regular_file(ds));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder / "pelx"))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before the comparison. The
    // exact list also shows that the second install left no temporary or backup file behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"pelsci03.path", "pelx.ds"}));
}

TEST_F(ConsoleHostTest, PelsetupWithoutRootSaysWhatToDo) {
    // Changing to another user id takes root, so an ordinary user's run skips this test instead of
    // failing it.
    if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root to run pelsetup as another user";
    std::string out;
    const std::string pelsetup = (programDir() / "pelsetup").string();
    // As nobody, to the standard folder.
    const int rc = run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        pelsetup, "--twain"},
                       &out, {"PELX_TWAIN_DIR="});
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("needs root"), std::string::npos) << out;
    EXPECT_NE(out.find("sudo pelsetup --twain"), std::string::npos) << out;
}

TEST_F(ConsoleHostTest, PeltwainScansAPageThroughTheInstalledSource) {
    const fs::path folder = install();
    std::string out;
    ASSERT_EQ(peltwain(folder, {"list"}, &out), 0) << out;
    EXPECT_NE(out.find("Marivane Co."), std::string::npos) << out;

    loadFeeder(1);
    const fs::path tif = tempDir() / "page.tif";
    ASSERT_EQ(
        peltwain(folder, {"scan", "--resolution", "75", "--mode", "grey", tif.string()}, &out), 0)
        << out;
    TIFF* t = TIFFOpen(tif.c_str(), "r");
    ASSERT_NE(t, nullptr);
    uint32_t width = 0, height = 0;
    uint16_t bits = 0;
    float dpi = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &dpi);
    TIFFClose(t);
    // The sheet is 425 by 550 pixels at 50 dpi, which is 8.5 by 11 inches, or about 637 by 825
    // pixels at 75 dpi. The bounds leave some margin below that.
    EXPECT_GT(width, 500u);
    EXPECT_GT(height, 700u);
    EXPECT_EQ(bits, 8);
    EXPECT_FLOAT_EQ(dpi, 75);

    // Colour through memory strips, written as BMP.
    loadFeeder(1);
    const fs::path bmp = tempDir() / "page.bmp";
    ASSERT_EQ(peltwain(folder, {"scan", "--resolution", "75", "--memory", bmp.string()}, &out), 0)
        << out;
    const QImage page(QString::fromStdString(bmp.string()));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), static_cast<int>(width));
    // The sheet's red block (200, 60, 30 on a 50 dpi sheet) survives BGR -> RGB.
    const QRgb block = page.pixel(page.width() * 140 / 425, page.height() * 160 / 550);
    // Red exceeds blue by 170 on the sheet, and swapped channels would make that -170. A margin of
    // 60 tolerates colour shifts but not a swap.
    EXPECT_GT(qRed(block), qBlue(block) + 60) << qRed(block) << "," << qBlue(block);
}

TEST_F(ConsoleHostTest, SourceBringsItsOwnApplicationForItsDialog) {
    const fs::path folder = install();
    std::string out;
    loadFeeder(1);
    const fs::path bmp = tempDir() / "ui.bmp";
    // The answer variable replaces the user, and the offscreen platform lets Qt show the dialog
    // without a display. The answer has to stay first, because the cancel run below replaces
    // element 0.
    const std::vector<std::string> env{"PELX_TWAIN_DIALOG_ANSWER=ok", "QT_QPA_PLATFORM=offscreen",
                                       "PELX_SCREENSHOT_DIR=" + tempDir().string()};
    ASSERT_EQ(peltwain(folder, {"scan", "--ui", bmp.string()}, &out, env), 0) << out;
    EXPECT_FALSE(QImage(QString::fromStdString(bmp.string())).isNull());
    EXPECT_TRUE(fs::exists(tempDir() / "twain-dialog.png"));

    std::vector<std::string> cancel = env;
    cancel[0] = "PELX_TWAIN_DIALOG_ANSWER=cancel";
    // Cancelling has its own exit code, 3, so a script can tell it from a successful scan.
    EXPECT_EQ(peltwain(folder, {"scan", "--ui", bmp.string()}, &out, cancel), 3) << out;
    EXPECT_NE(out.find("cancelled"), std::string::npos) << out;
}

class SaneTwainTest : public TwainTest {
protected:
    // SANE reads its configuration on initialisation, so both files and SANE_CONFIG_DIR must be in
    // place before useDevice. A failed assertion here keeps the test body from running.
    void SetUp() override {
        TwainTest::SetUp();
        const fs::path config = tempDir() / "sane.d";
        fs::create_directories(config);
        // Naming only the test backend keeps the result independent of scanners attached to the
        // machine.
        std::ofstream(config / "dll.conf") << "test\n";
        // The sizes are in millimetres and make the bed about 8.5 by 14 inches, enough for a legal
        // page.
        std::ofstream(config / "test.conf") << "geometry_max_x 216\ngeometry_max_y 356\n";
        setEnv("SANE_CONFIG_DIR", config.string());
        std::string error;
        ASSERT_TRUE(pelx::vdi::useDevice("sane:test", &error)) << error;
    }
};

TEST_F(SaneTwainTest, GreyPageThroughTheTestBackend) {
    auto& s = open();
    set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY);
    set(ICAP_XRESOLUTION, TWTY_FIX32, twainapp::fix32Bits(75));
    ASSERT_EQ(s.enable(false), MSG_XFERREADY);
    const auto pages = s.transferMemory(keepPages());
    // Stops before pages[0] is read when the transfer delivered nothing.
    ASSERT_FALSE(pages.empty());
    const twainapp::Page& p = pages[0];
    ASSERT_EQ(p.rc, TWRC_XFERDONE) << "condition " << p.condition;
    EXPECT_EQ(p.info.BitsPerPixel, 8);
    EXPECT_EQ(p.info.XResolution.Whole, 75);
    EXPECT_GT(p.info.ImageWidth, 100);
    ASSERT_EQ(keptPages().size(), 1u);
    EXPECT_EQ(comparePage(keptPages()[0], p), "");
}

}  // namespace
}  // namespace pelx::twain::testing
