// Hot-spot commands: the program form's argument vector and that no shell
// ever reads it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "hotspotrunner.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::autoprompt {
namespace {

// Checks how a hot-spot command becomes a started program or a library call. The first test looks
// at the argument vector alone; the others run commands through a lookup function that turns a
// module key into a file path.
TEST(ProgramArguments, WindowAndMessageOptionsComeFirst) {
    HotSpotCommand c;
    c.kind = HotSpotCommand::Kind::Program;
    c.passWindow = true;
    c.windowOption = "-h";
    c.messageOption = "-m";
    c.arguments = "-s \"two words\"";
    // The numbers are glued to their options, 4242 to "-h" and 3029 to "-m". Quotes hold "two
    // words" together, and the blank in the path does not split it.
    EXPECT_EQ(programArguments("/opt/p v", c, 4242, 3029),
              (std::vector<std::string>{"/opt/p v", "-h4242", "-m3029", "-s", "two words"}));
    c.passWindow = false;
    c.arguments = "";
    EXPECT_EQ(programArguments("/opt/p", c, 1, 2), (std::vector<std::string>{"/opt/p"}));
}

class RunnerTest : public pelx::testing::IsolatedTest {};

TEST_F(RunnerTest, AProgramLineIsNeverReadByAShell) {
    // A shell would cut this name at the semicolon and create "pwned" in the current directory.
    const auto made = tempDir() / "a b;touch pwned";
    HotSpotCommand c;
    c.kind = HotSpotCommand::Kind::Program;
    c.moduleKey = "TOUCH";
    c.arguments = "\"" + made.string() + "\"";
    auto out = runHotSpotCommand(c, 1, 3029, [](const std::string& key) {
        return key == "TOUCH" ? std::string("/usr/bin/touch") : std::string();
    });
    EXPECT_NE(out.result, 0);
    EXPECT_FALSE(out.awaitsAnswer());
    // The program runs on its own, so its file is awaited for about two seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(made); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
}

TEST_F(RunnerTest, AKeyThatNamesNoFileRunsNothing) {
    HotSpotCommand c;
    c.moduleKey = "Unknown";
    c.function = "PROP_StartScan";
    // An empty path from the lookup means failure: result 0 and no module loaded.
    auto out = runHotSpotCommand(c, 1, 3029, [](const std::string&) { return std::string(); });
    EXPECT_EQ(out.result, 0);
    EXPECT_FALSE(out.module);
}

}  // namespace
}  // namespace pelx::autoprompt
