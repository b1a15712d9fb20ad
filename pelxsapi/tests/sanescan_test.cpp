// The same scan as on the simulated device, through SANE's "test" backend.

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>

#include "pelx/vdi/devicecontrol.h"
#include "scanfixture.h"

namespace fs = std::filesystem;

namespace pelx::scan::testing {
namespace {

// Reuses the whole fixture and changes only the device. The base SetUp has to run first because it
// prepares the temporary folder, and the configuration must be in place before useDevice brings up
// SANE, which looks for it through SANE_CONFIG_DIR.
class SaneScanTest : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        // Only the test backend, with room for a whole letter page.
        const fs::path config = tempDir() / "sane.d";
        fs::create_directories(config);
        // Each temporary stream closes at the end of its statement, so the files are complete on
        // disk before SANE reads them.
        std::ofstream(config / "dll.conf") << "test\n";
        std::ofstream(config / "test.conf") << "geometry_max_x 216\ngeometry_max_y 356\n";
        setEnv("SANE_CONFIG_DIR", config.string());
        std::string error;
        ASSERT_TRUE(pelx::vdi::useDevice("sane:test", &error)) << error;
    }
};

TEST_F(SaneScanTest, GreyPageArrivesAsAFile) {
    const HSCANCLIENT client = registerClient();
    ASSERT_NE(client, 0u);
    setParameters(client, 75, 8);
    ASSERT_EQ(startScan(client), SCN_OK);
    // Waiting for an error as well ends a failed scan at once; the count check below then reports
    // it.
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) + count(SCN_NOTIFY_ERROR) > 0; },
                          std::chrono::seconds(60)));
    ASSERT_EQ(count(SCN_NOTIFY_DONE), 1);
    EXPECT_EQ(notifications().back().value, 0);
    char path[300];
    ASSERT_EQ(ScnGetImageFileName(client, path, sizeof path), SCN_OK);
    EXPECT_EQ(fs::path(path).extension(), ".bmp");
    const QImage page(QString::fromUtf8(path));
    ASSERT_FALSE(page.isNull()) << path;
    EXPECT_TRUE(page.isGrayscale());
    // 75 dpi is about 2952.8 dots per metre, and QImage holds whole numbers, hence the tolerance.
    EXPECT_NEAR(page.dotsPerMeterX(), 75 / 0.0254, 2);
    EXPECT_GT(page.width(), 100);
    EXPECT_GT(page.height(), 100);
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace pelx::scan::testing
