// Starting programs by module key, end to end: the product installed into
// the test's root, "Winexec" entries naming a recording program.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "pelx/process.h"
#include "pelx/utils/modulelaunch.h"
#include "utilstest.h"

namespace {

using pelx::utils::testing::InstalledProductTest;

class LaunchTest : public InstalledProductTest {};

TEST_F(LaunchTest, RunModuleStartsTheProgramWithItsArgumentsAsGiven) {
    setIni("Winexec", "RECORDER", recorder().string());
    // As with WinExec, a result above 31 means the program was started. The quoted part holds a
    // blank, a semicolon and a command substitution, which would be split or run if a shell ever
    // saw the line.
    EXPECT_GT(RunModule("RECORDER", "-h 1234 \"/tmp/a b;c $(x)\"", 1), 31u);
    const auto args = recordedArguments();
    ASSERT_TRUE(args);
    EXPECT_EQ(*args,
              (std::vector<std::string>{recorder().string(), "-h", "1234", "/tmp/a b;c $(x)"}));
}

TEST_F(LaunchTest, MacrosInTheEntryAreExpanded) {
    setIni("Winexec", "RECORDER", "$ProgramDir$/utils_argv_recorder");
    EXPECT_GT(RunModule("RECORDER", "", 1), 31u);
    const auto args = recordedArguments();
    ASSERT_TRUE(args);
    // The macro must expand to the folder that holds the recorder, otherwise the recorded program
    // path would differ.
    EXPECT_EQ(args->at(0), recorder().string());
}

TEST_F(LaunchTest, TheDebuggerGetsTheProgramAsItsArgument) {
    // This program does not exist, so the start can succeed only if the debugger is the process
    // being launched and the path is merely its argument.
    setIni("Winexec", "TARGET", "/opt/nowhere/program");
    // The debug switch is set per module key, while "Debugger" in the same section names the one
    // program used for the keys switched on.
    setIni("Debug Winexec", "TARGET", "1");
    setIni("Debug Winexec", "Debugger", recorder().string());
    EXPECT_GT(RunModule("TARGET", "-x", 1), 31u);
    const auto args = recordedArguments();
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (std::vector<std::string>{recorder().string(), "/opt/nowhere/program", "-x"}));
}

TEST_F(LaunchTest, NoCommandLineGivesThreeAndStartsNothing) {
    setIni("Winexec", "RECORDER", recorder().string());
    EXPECT_EQ(RunModule("NOSUCHKEY", "", 1), 3u);
    EXPECT_EQ(RunModule(nullptr, "", 1), 3u);
    // The key itself is valid here; the 600 characters of arguments alone make the command line
    // too long.
    EXPECT_EQ(RunModule("RECORDER", std::string(600, 'a').c_str(), 1), 3u);
    // The path has 301 characters, over the limit of 259 for a program.
    setIni("Winexec", "LONG", "/" + std::string(300, 'p'));
    EXPECT_EQ(RunModule("LONG", "", 1), 3u);
    EXPECT_FALSE(CreateModuleProcess("NOSUCHKEY", ""));
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
}

TEST_F(LaunchTest, CreateModuleProcessHandsBackTheChild) {
    setIni("Winexec", "RECORDER", recorder().string());
    pid_t pid = 0;
    ASSERT_TRUE(CreateModuleProcess("RECORDER", "one two", nullptr, &pid));
    ASSERT_GT(pid, 0);
    // The child must have ended before its record is read, or the file could be missing or half
    // written. The 20 seconds keep a hanging child from blocking the test run.
    const auto exit = pelx::waitForProcess(pid, std::chrono::seconds(20));
    EXPECT_EQ(exit.status, pelx::ProcessExit::Status::Exited);
    EXPECT_EQ(exit.code, 0);
    // The program path plus "one" and "two" makes three.
    EXPECT_EQ(recordedArguments()->size(), 3u);
}

TEST_F(LaunchTest, ShellOpenIniEntryOpensWithTheDesktop) {
    installRecorderAs("xdg-open");
    // Success is 0 here, unlike RunModule, where it is a value above 31.
    EXPECT_EQ(ShellOpenIniEntry("WebPages", "Home"), 0);
    const auto args = recordedArguments();
    ASSERT_TRUE(args);
    ASSERT_EQ(args->size(), 2u);
    EXPECT_EQ(args->at(1), "https://www.example.com/pellora");
}

TEST_F(LaunchTest, LoadModuleLibraryLoadsTheNamedLibrary) {
    // The entry names a shared library instead of a program; the same "Winexec" section serves
    // both. Finding an exported symbol below shows that the library was really loaded.
    setIni("Winexec", "HELP", (bin() / "libpeltap03.so").string());
    const auto module = LoadModuleLibrary("HELP");
    ASSERT_TRUE(module);
    EXPECT_NE(module->symbol("QUIRLLinkEx"), nullptr);
    EXPECT_FALSE(LoadModuleLibrary("NOSUCHKEY"));
}

}  // namespace
