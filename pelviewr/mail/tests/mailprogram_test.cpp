// The hand-off to the desktop's mail program, with a recording stand-in first
// on the path.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pelx/testing/isolatedtest.h"
#include "pelx/viewer/mail/mailprogram.h"

namespace {

namespace fs = std::filesystem;
using namespace pelx::viewer::mail;

// PATH is replaced, not extended, so the hand-off can find just the xdg-email that a test puts
// into bin_, or none. That is also why the sleeping script names /bin/sleep in full.
class MailProgram : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        bin_ = tempDir() / "bin";
        fs::create_directories(bin_);
        setEnv("PATH", bin_.string());
        record_ = tempDir() / "argv.txt";
        setEnv("PELX_ARGV_RECORD", record_.string());
    }
    void installRecorder() { fs::create_symlink(PELX_ARGV_RECORDER, bin_ / "xdg-email"); }
    // Not to be called while the recorder's link is in place: the stream would follow the symlink
    // and write into the recorder itself.
    void installScript(const std::string& body) {
        const auto p = bin_ / "xdg-email";
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    // One argument per line, so an argument holding a line break would come back as two. A missing
    // record gives an empty list.
    std::vector<std::string> recorded() const {
        std::ifstream in(record_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    fs::path bin_, record_;
};

TEST_F(MailProgram, TheFileIsOneArgumentNeverReadByAShell) {
    installRecorder();
    const fs::path file = tempDir() / "my scan $(touch pwned) 'x' \"y\"; ls.jpg";
    std::ofstream(file) << "x";
    EXPECT_EQ(handToMailProgram(file), HandOffResult::HandedOver);
    const auto argv = recorded();
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(fs::path(argv[0]).filename(), "xdg-email");
    EXPECT_EQ(argv[1], "--attach");
    EXPECT_EQ(argv[2], file.string());
    // A shell would run touch in its own current folder, so the test looks in both the working and
    // the temporary folder.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(tempDir() / "pwned"));
}

TEST_F(MailProgram, ARelativePathIsHandedOverInFull) {
    EXPECT_EQ(mailProgramArguments("scan.jpg").back(), (fs::current_path() / "scan.jpg").string());
}

TEST_F(MailProgram, FailuresAreToldApart) {
    EXPECT_EQ(handToMailProgram(tempDir() / "a.jpg"), HandOffResult::NoProgram);
    installScript("exit 3");  // xdg-email: no mail program configured
    EXPECT_EQ(handToMailProgram(tempDir() / "a.jpg"), HandOffResult::Failed);
    fs::remove(bin_ / "xdg-email");
    // A mail program that keeps running with the new mail has taken it.
    installScript("exec /bin/sleep 2");
    // The script sleeps for 2 s and the wait is 200 ms, so the program still runs when the wait
    // ends. That counts as taken, unlike the early exit with 3.
    EXPECT_EQ(handToMailProgram(tempDir() / "a.jpg", std::chrono::milliseconds(200)),
              HandOffResult::HandedOver);
}

}  // namespace
