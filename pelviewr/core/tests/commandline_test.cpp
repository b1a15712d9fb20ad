/*
 * Checks how a viewer command line ends up in the fields of CViewrCommandLineInfo. Every test goes
 * through parse, which runs ParseViewerCommandLine on a fresh object. A table covers the run modes
 * one switch at a time, and the other tests combine switches to pin down order, waiting values and
 * what falls through to the framework.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelx/viewer/viewercommandline.h"

namespace {

CViewrCommandLineInfo parse(std::vector<std::string> args) {
    // The program name takes the first place, so that a test's own first word is not skipped as
    // such.
    args.insert(args.begin(), "pelvwr03");
    CViewrCommandLineInfo info;
    ParseViewerCommandLine(args, info);
    return info;
}

struct ModeCase {
    std::vector<std::string> args;
    int mode;
    bool temporary;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModeCase; failures then show the arguments instead of raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    for (const auto& a : c.args)
        *os << a << ' ';
}

class RunModeSwitch : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RunModeSwitch, FirstLetterAnyCaseEitherPrefix) {
    const auto info = parse(GetParam().args);
    EXPECT_EQ(info.m_nMode, GetParam().mode);
    EXPECT_EQ(info.m_bTemporary, GetParam().temporary);
}

// The empty list pins the default mode, 3. The -r case keeps that mode and changes only the
// temporary flag, while -v sets both.
INSTANTIATE_TEST_SUITE_P(
    Table, RunModeSwitch,
    ::testing::Values(ModeCase{{}, 3, false}, ModeCase{{"-s"}, 0, false},
                      ModeCase{{"-scan"}, 0, false}, ModeCase{{"/SCAN"}, 0, false},
                      ModeCase{{"-C"}, 1, false}, ModeCase{{"-v", "12"}, 2, true},
                      ModeCase{{"-w", "77"}, 4, false}, ModeCase{{"-e"}, 5, false},
                      ModeCase{{"-r", "a.tif"}, 3, true}));

TEST(ViewerCommandLine, StartProgramLine) {
    const auto info = parse({"-s", "-h", "1234", "-m", "3033"});
    EXPECT_EQ(info.m_nMode, 0);
    EXPECT_EQ(info.m_hNotifyWnd, 1234u);
    EXPECT_EQ(info.m_nNotifyMsg, 3033u);
    // A space here shows that both numbers were consumed and no switch is still waiting.
    EXPECT_EQ(info.m_cPending, ' ');
    EXPECT_TRUE(info.m_strFileName.empty());
}

TEST(ViewerCommandLine, ValuesOfEverySwitch) {
    // The -v switch selects mode 2 first and -w later replaces it with 4, yet the fax job number
    // from -v remains.
    const auto info = parse(
        {"-v", "42", "-t", "My fax", "-d", "200", "-f", "dcx", "-j", "-x", "-w", "9", "page.tif"});
    EXPECT_EQ(info.m_nFaxJob, 42);
    EXPECT_TRUE(info.m_bTitleGiven);
    EXPECT_EQ(info.m_strTitle, "My fax");
    EXPECT_EQ(info.m_nD, 200);
    EXPECT_EQ(info.m_strType, "dcx");
    EXPECT_TRUE(info.m_bJ);
    EXPECT_TRUE(info.m_bK);  // -j implies -k
    EXPECT_TRUE(info.m_bX);
    EXPECT_EQ(info.m_nMode, 4);  // the last mode switch wins
    EXPECT_EQ(info.m_nScanClient, 9u);
    EXPECT_EQ(info.m_strFileName, "page.tif");
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
}

TEST(ViewerCommandLine, FaxResultPathCutAt259) {
    // At 300 characters the path exceeds the limit, so the cut shows; the short path below must
    // come through unchanged.
    const std::string longPath(300, 'p');
    const auto info = parse({"-n", longPath});
    EXPECT_EQ(info.m_strFaxResultPath, longPath.substr(0, 259));
    EXPECT_EQ(parse({"-n", "/tmp/r.dcx"}).m_strFaxResultPath, "/tmp/r.dcx");
}

TEST(ViewerCommandLine, PrintWithAdditionalFilesInOrder) {
    // Each -a value is taken while its letter is pending and never reaches the framework, so the
    // file name stays "one.tif".
    const auto info = parse({"-p", "one.tif", "-a", "two.dcx", "-a", "three.bmp"});
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrint);
    EXPECT_EQ(info.m_strFileName, "one.tif");
    EXPECT_EQ(info.m_additionalFiles, (std::vector<std::string>{"two.dcx", "three.bmp"}));
}

TEST(ViewerCommandLine, UnknownSwitchesGoToTheFramework) {
    // The viewer has no switch starting with "p", so "pt" reaches the framework whole, along with
    // the four words after it.
    const auto pt = parse({"-pt", "a.tif", "Office", "drv", "port"});
    EXPECT_EQ(pt.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_EQ(pt.m_strPrinterName, "Office");
    // An unknown switch leaves no pending letter: the next word is the file.
    const auto q = parse({"-q", "b.tif"});
    EXPECT_EQ(q.m_nMode, 3);
    EXPECT_EQ(q.m_strFileName, "b.tif");
    // -b is accepted and its "value" is an ordinary argument.
    EXPECT_EQ(parse({"-b", "c.tif"}).m_strFileName, "c.tif");
    // A switch waiting for a value does not swallow the next switch.
    const auto z = parse({"-t", "-z"});
    // Switches are examined before waiting values, so -z takes effect and the title remains unset.
    EXPECT_TRUE(z.m_bZ);
    EXPECT_FALSE(z.m_bTitleGiven);
}

}  // namespace
