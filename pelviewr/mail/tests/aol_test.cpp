// The AOL automation against a stand-in program of ours that makes the
// client's windows and tells each click it hears.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/viewer/mail/aolautomation.h"
#include "pelx/win/pump.h"

namespace {

namespace fs = std::filesystem;
using namespace pelx::viewer::mail;
using pelx::testing::PeerProcess;

class AolAutomation : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        installDir_ = tempDir() / "AOL";
        fs::create_directories(installDir_);
        fs::create_symlink(PELX_AOL_STANDIN, installDir_ / "aol.exe");
        options_.delayTime = std::chrono::milliseconds(2000);
        options_.pollInterval = std::chrono::milliseconds(20);
    }
    void TearDown() override {
        if (client_ && client_->started()) {
            client_->kill(9);
            client_->wait();
        }
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    fs::path program() const { return aolProgram(installDir_.string()); }

    // Starts the stand-in as the installation's program (or as `path`).
    HWND start(std::vector<std::string> args, const fs::path& path = {}) {
        client_ = std::make_unique<PeerProcess>((path.empty() ? program() : path).string(), args);
        const std::string ready = client_->readLine();
        EXPECT_EQ(ready.rfind("ready ", 0), 0u) << ready;
        // "ready 42" gives window 42: the number starts after the six characters of "ready ".
        // Anything else gives 0.
        return ready.rfind("ready ", 0) == 0 ? static_cast<HWND>(std::stoul(ready.substr(6))) : 0;
    }
    // Everything the stand-in heard, up to its last line about its window.
    std::vector<std::string> heard() {
        client_->writeLine("quit");
        std::vector<std::string> lines;
        for (std::string l = client_->readLine(); l != "<eof>" && l != "<timeout>";
             l = client_->readLine())
            lines.push_back(l);
        client_->wait();
        return lines;
    }

    fs::path installDir_;
    AolOptions options_;
    std::unique_ptr<PeerProcess> client_;
};

using Lines = std::vector<std::string>;

TEST_F(AolAutomation, EachVersionClicksItsOwnMailButton) {
    // The blanks check that the path reaches the file dialog in one piece.
    const std::string path = "/home/u/My Pictures/scan 1.jpg";
    struct Case {
        int kind;
        Lines heard;
    };
    // Version 3.0 has no tool bar click and no attachment list, so its sequence is shorter. In the
    // others only the tool bar position differs.
    const Case cases[] = {
        {2, {"compose", "compose attach", "open " + path}},
        {3, {"toolbar 2", "write attachments", "list attach", "open " + path, "list close"}},
        {4, {"toolbar 3", "write attachments", "list attach", "open " + path, "list close"}},
        {5, {"toolbar 4", "write attachments", "list attach", "open " + path, "list close"}},
    };
    for (const Case& c : cases) {
        // The client kind is one below the version: kind 2 starts version 3, kind 5 version 6.
        const HWND main = start({"--version", std::to_string(c.kind + 1)});
        ASSERT_EQ(findAolMainWindow(program()), main);
        EXPECT_EQ(runAolAutomation(main, c.kind, path, options_), AolStep::Done) << c.kind;
        Lines lines = heard();
        ASSERT_FALSE(lines.empty());
        lines.pop_back();  // the window's state
        EXPECT_EQ(lines, c.heard) << "client kind " << c.kind;
    }
}

// Each case leaves out one window and expects both the step reported and the clicks made up to
// there, which proves that nothing is sent after the gap.
TEST_F(AolAutomation, AMissingWindowEndsSilentlyAtItsStep) {
    struct Case {
        int version;
        const char* missing;
        AolStep step;
        Lines heard;
    };
    // "Attach" leaves out the file dialog and not the button, so the click on the button is still
    // heard and the step is NoFileDialog. Without "Open" the dialog is there, but it hears no
    // command and so reports no path.
    const Case cases[] = {
        {4, "MDIClient", AolStep::NoMdiClient, {}},
        {5, "Toolbar", AolStep::NoToolbar, {}},
        {4, "Write Mail", AolStep::NoMailWindow, {"toolbar 2"}},
        {6, "Attachments", AolStep::NoAttachmentList, {"toolbar 4", "write attachments"}},
        {4, "Attach", AolStep::NoFileDialog, {"toolbar 2", "write attachments", "list attach"}},
        {3, "Compose Mail", AolStep::NoMailWindow, {"compose"}},
        {3, "Attach", AolStep::NoFileDialog, {"compose", "compose attach"}},
        {3, "Open", AolStep::NoOpenButton, {"compose", "compose attach"}},
    };
    options_.delayTime = std::chrono::milliseconds(100);
    for (const Case& c : cases) {
        const HWND main = start({"--version", std::to_string(c.version), "--without", c.missing});
        EXPECT_EQ(runAolAutomation(main, c.version - 1, "/tmp/a.jpg", options_), c.step)
            << c.version << " without " << c.missing;
        Lines lines = heard();
        ASSERT_FALSE(lines.empty());
        lines.pop_back();
        EXPECT_EQ(lines, c.heard) << c.version << " without " << c.missing;
    }
}

TEST_F(AolAutomation, ASignedOnClientIsStillGivenTheFullDelay) {
    const HWND main = start({"--version", "4", "--signed-on"});
    // With no start window to find, the poll has to run the full 500 ms before the clicks begin,
    // and the run must still end in Done.
    options_.delayTime = std::chrono::milliseconds(500);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(runAolAutomation(main, 3, "/tmp/a.jpg", options_), AolStep::Done);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, options_.delayTime);
}

TEST_F(AolAutomation, AWindowOfAnotherProgramIsNotTrustedWithThePath) {
    // The same window names, from a program that is not the installation's.
    fs::remove(installDir_ / "aol.exe");
    fs::copy_file("/bin/true", installDir_ / "aol.exe");
    const HWND impostor = start({"--version", "4"}, PELX_AOL_STANDIN);
    ASSERT_NE(impostor, 0u);
    EXPECT_FALSE(windowRunsProgram(impostor, program()));
    EXPECT_EQ(findAolMainWindow(program()), 0u);
    fs::path launched;
    // The launcher starts nothing and returns 0, which bringUpAol must pass on; it only records
    // which program it was asked for.
    const HWND got = bringUpAol(program(), [&](const fs::path& p) {
        launched = p;
        return HWND(0);
    });
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(launched, program()) << "the real client is started instead";
    const Lines lines = heard();
    // The single line is the window state written on "quit"; any command received would have added
    // another.
    EXPECT_EQ(lines.size(), 1u) << "the impostor heard nothing";
}

TEST_F(AolAutomation, ARunningClientIsBroughtUpAndNotStartedAgain) {
    const HWND main = start({"--version", "5", "--minimised"});
    bool launched = false;
    EXPECT_EQ(bringUpAol(program(),
                         [&](const fs::path&) {
                             launched = true;
                             return HWND(0);
                         }),
              main);
    EXPECT_FALSE(launched);
    // The window began minimised, so "iconic 0" shows that it was restored. The state line being
    // alone shows that bringing it up sent no command.
    EXPECT_EQ(heard(), Lines{"visible 1 iconic 0"});
}

TEST_F(AolAutomation, TheLauncherWaitsForTheStartedClient) {
    // The stand-in started as the installation's program, by the launcher.
    const HWND main = launchAolAndWait(program(), std::chrono::seconds(10));
    // The ten seconds are only an upper limit, as the wait ends when the window is found.
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(windowRunsProgram(main, program()));
    // This process was not started through the fixture, so TearDown does not know it. Closing its
    // main window makes it quit.
    PostMessage(main, WM_CLOSE, 0, 0);
}

}  // namespace
