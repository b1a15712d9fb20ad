/*
 * Feeds argument lists to ParseCommandLine and checks two things from a single run: the parameters
 * handed to the handler, and the shell command, file and printer that come out. Recording logs a
 * parameter and then passes it to the base class, which does the interpreting. The table covers
 * whole command lines, while the last test asks directly what counts as a switch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelx/afx/commandline.h"

namespace {

// Records what reaches the handler, and keeps the base's shell logic.
class Recording : public CCommandLineInfo {
public:
    void ParseParam(const char* param, bool flag, bool last) override {
        // A plus marks a switch and a full stop marks the last argument, so "-p a.tif" is logged
        // as "+p,a.tif.".
        seen += (flag ? "+" : "") + std::string(param) + (last ? "." : ",");
        CCommandLineInfo::ParseParam(param, flag, last);
    }
    std::string seen;
};

struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string seen;
    CCommandLineInfo::ShellCommand shell;
    std::string file;
    std::string printer;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, Parses) {
    const Case& c = GetParam();
    // The program's name takes the first slot and is not reported: the "nothing" case expects an
    // empty log.
    std::vector<std::string> argv{"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Recording info;
    ParseCommandLine(argv, info);
    EXPECT_EQ(info.seen, c.seen);
    EXPECT_EQ(info.m_nShellCommand, c.shell);
    EXPECT_EQ(info.m_strFileName, c.file);
    EXPECT_EQ(info.m_strPrinterName, c.printer);
}

using S = CCommandLineInfo;
// The first plain argument becomes the file: in "switchValues" that is 123, and the later 3033
// does not replace it. After -pt the second plain argument is the printer.
INSTANTIATE_TEST_SUITE_P(
    All, CommandLineTable,
    ::testing::Values(
        Case{"nothing", {}, "", S::FileNew, "", ""},
        Case{"file", {"a.tif"}, "a.tif.", S::FileOpen, "a.tif", ""},
        Case{"absolutePath", {"/tmp/x/a.tif"}, "/tmp/x/a.tif.", S::FileOpen, "/tmp/x/a.tif", ""},
        Case{"slashSwitch", {"/x", "a.tif"}, "+x,a.tif.", S::FileOpen, "a.tif", ""},
        Case{"switchValues",
             {"-s", "-h", "123", "-m", "3033"},
             "+s,+h,123,+m,3033.",
             S::FileOpen,
             "123",
             ""},
        Case{"unknownSwitch", {"-zz"}, "+zz.", S::FileNew, "", ""},
        Case{"print", {"-p", "a.tif"}, "+p,a.tif.", S::FilePrint, "a.tif", ""},
        Case{"printTo",
             {"-pt", "a.tif", "Office", "drv", "port"},
             "+pt,a.tif,Office,drv,port.",
             S::FilePrintTo,
             "a.tif",
             "Office"},
        Case{"printUpperCase", {"/P", "a.tif"}, "+P,a.tif.", S::FilePrint, "a.tif", ""},
        Case{"nologo", {"-nologo"}, "+nologo.", S::FileNew, "", ""}),
    [](const auto& info) { return info.param.name; });

// The answer depends on the file system: /tmp exists, while /pt is expected not to.
TEST(CommandLine, SlashBeforeAnExistingNameIsAPath) {
    EXPECT_FALSE(IsCommandLineSwitch("/tmp"));
    EXPECT_FALSE(IsCommandLineSwitch("/"));
    EXPECT_TRUE(IsCommandLineSwitch("/pt"));
    EXPECT_TRUE(IsCommandLineSwitch("-x"));
    EXPECT_FALSE(IsCommandLineSwitch("-"));
}

}  // namespace
