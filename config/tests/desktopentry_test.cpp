/*
 * Checks the text of the viewer's desktop entry and the rules for writing it to disk. One test
 * looks only at the generated text. The other two call the install functions with target
 * directories below the test's temporary directory and then look at what was left there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pelx/config/desktopentry.h"
#include "pelx/testing/isolatedtest.h"

namespace {

class DesktopEntry : public pelx::testing::IsolatedTest {};

// A missing file reads as an empty string, so it shows up as a failed comparison in the caller.
std::string read(const std::filesystem::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(DesktopEntry, OpensEveryFileTypeOfTheViewer) {
    const std::string e = pelx::config::viewerDesktopEntry("/opt/my pelx");
    EXPECT_NE(e.find("Exec=\"/opt/my pelx/pelvwr03\" %f\n"), std::string::npos) << e;
    for (const char* type :
         {"image/tiff", "image/x-dcx", "image/x-pcx", "image/bmp", "image/jpeg", "image/png",
          "image/gif", "application/x-pelx-annotation", "application/x-pelx-coverpage"})
        EXPECT_NE(e.find(std::string(type) + ";"), std::string::npos) << type;
    // Characters the desktop would take as its own are escaped.
    const std::string odd = pelx::config::viewerDesktopEntry("/opt/100%$x");
    // Without the C++ escapes the file holds 100%%\\$x: the percent sign is doubled and the dollar
    // sign gets two backslashes before it.
    EXPECT_NE(odd.find("Exec=\"/opt/100%%\\\\$x/pelvwr03\" %f"), std::string::npos) << odd;
}

TEST_F(DesktopEntry, WrittenOnceTheUsersCopyStays) {
    const auto home = tempDir() / "share";
    bool changed = false;
    std::string error;
    ASSERT_TRUE(pelx::config::installViewerDesktopEntry("/opt/pelx", home, &changed, &error));
    EXPECT_TRUE(changed);
    const auto entry = home / "applications" / "pelvwr03.desktop";
    EXPECT_EQ(read(entry), pelx::config::viewerDesktopEntry("/opt/pelx"));
    EXPECT_NE(read(home / "mime" / "packages" / "pelx-viewer.xml").find("*.cvr"),
              std::string::npos);
    // The temporary stream closes at the end of the statement, so the edited entry is on disk
    // before the next install.
    std::ofstream(entry) << "[Desktop Entry]\nName=Mine\n";
    // Even another program directory does not replace the entry: the call succeeds and reports no
    // change.
    ASSERT_TRUE(pelx::config::installViewerDesktopEntry("/other", home, &changed, &error));
    EXPECT_FALSE(changed);
    EXPECT_EQ(read(entry), "[Desktop Entry]\nName=Mine\n");
}

TEST_F(DesktopEntry, NotForAnInstallationIntoAnotherRoot) {
    // An entry written by mistake would land here, where the last check can see it.
    setEnv("XDG_DATA_HOME", (tempDir() / "xdg").string());
    ASSERT_TRUE(pelx::config::installViewerDesktopEntryForUser("/opt/pelx", nullptr));
    EXPECT_FALSE(std::filesystem::exists(tempDir() / "xdg"));  // PELX_ROOT is set here
}

}  // namespace
