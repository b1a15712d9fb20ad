// The first run's autostart entry for the start program (pelsetup).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "autostart.h"
#include "pelx/module.h"
#include "pelx/process.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::setup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the real pelsetup in a process of its own. It inherits the environment set here, so the
// entry is written below the temporary directory and not in the user's own configuration.
class AutostartTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        // The user's own data root, in a private home.
        setEnv("PELX_ROOT", "");
        setEnv("XDG_DATA_HOME", (tempDir() / "data").string());
        setEnv("XDG_CONFIG_HOME", (tempDir() / "config").string());
    }
    // Returns the exit code, or -1 when the program did not exit by itself within 60 seconds, so
    // that a crash or a hang never compares equal to 0.
    int pelsetup(std::vector<std::string> args) {
        args.insert(args.begin(), (bin() / "pelsetup").string());
        args.push_back("--quiet");
        const auto r = pelx::spawnProcess(args);
        EXPECT_TRUE(r.started()) << r.message;
        const auto e = pelx::waitForProcess(r.pid, 60s);
        return e.status == pelx::ProcessExit::Status::Exited ? e.code : -1;
    }
    static fs::path bin() { return pelx::executablePath()->parent_path(); }
    fs::path entry() const { return tempDir() / "config" / "autostart" / "pelstr03.desktop"; }
    std::string entryText() const {
        std::ifstream in(entry());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(AutostartTest, TheFirstRunStartsTheStartProgramAtLogin) {
    ASSERT_EQ(pelsetup({}), 0);
    ASSERT_TRUE(fs::exists(entry()));
    const std::string text = entryText();
    EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    EXPECT_NE(text.find("Exec=\"" + (bin() / "pelstr03").string() + "\"\n"), std::string::npos)
        << text;
    // A second run keeps what is there, also an entry the user changed.
    std::ofstream(entry(), std::ios::app) << "Hidden=true\n";
    // The line added by hand would be lost if this run wrote the entry anew.
    ASSERT_EQ(pelsetup({}), 0);
    EXPECT_NE(entryText().find("Hidden=true"), std::string::npos);
}

TEST_F(AutostartTest, IsLeftOutWhenAskedAndForAnotherDataRoot) {
    ASSERT_EQ(pelsetup({"--no-autostart"}), 0);
    EXPECT_FALSE(fs::exists(entry()));
    // The run before left no entry, so one found after this run could only come from this run.
    ASSERT_EQ(pelsetup({"--root", (tempDir() / "elsewhere").string()}), 0);
    EXPECT_FALSE(fs::exists(entry()));
}

TEST(AutostartEntry, QuotesTheProgramPath) {
    const std::string text = autostartEntry("/opt/my \"apps\"/$x/50%");
    // Two layers of escaping show here. Inside the quoted argument a quote or dollar sign gets a
    // backslash, and the desktop file's string rules double that backslash, so the file holds two
    // before each. A percent sign would begin a field code and is doubled instead: 50% becomes
    // 50%%.
    EXPECT_NE(text.find("Exec=\"/opt/my \\\\\"apps\\\\\"/\\\\$x/50%%/pelstr03\"\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace pelx::setup
