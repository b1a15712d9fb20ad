// Printing on the device's queue (a recording "lp" first on PATH) and the
// queue's defaults kept as the print system's lpoptions keeps them.

#include <gtest/gtest.h>

#include <fstream>

#include "pelx/prop/printjob.h"
#include "pelx/testing/isolatedtest.h"

namespace {

namespace fs = std::filesystem;
using namespace pelx::prop;

// Puts a recording program in place of lp, so that tests can check the exact arguments without a
// printer.
class PrintJob : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        bin_ = tempDir() / "bin";
        fs::create_directories(bin_);
        fs::create_symlink(PELX_ARGV_RECORDER, bin_ / "lp");
        // PATH holds this one folder and nothing else, so a real lp on the machine can't be picked
        // up.
        setEnv("PATH", bin_.string());
        setEnv("PELX_ARGV_RECORD", (tempDir() / "argv.txt").string());
    }
    // One line per argument. A missing file gives an empty list, which is how a test shows that lp
    // was never run.
    std::vector<std::string> recorded() const {
        std::ifstream in(tempDir() / "argv.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    fs::path file(const std::string& name) const {
        const fs::path p = tempDir() / name;
        std::ofstream(p) << "x";
        return p;
    }
    fs::path bin_;
};

TEST_F(PrintJob, TheFileGoesToTheChosenQueueAsOneArgument) {
    for (const char* name : {"report.pdf", "-page one;$(x).tif"}) {
        // Without this, the record of the first name could be taken for that of the second.
        fs::remove(tempDir() / "argv.txt");
        const fs::path f = file(name);
        EXPECT_EQ(printOnQueue("Pellora_910", f), 33u) << name;
        EXPECT_EQ(recorded(),
                  (std::vector<std::string>{"lp", "-d", "Pellora_910", "--", f.string()}));
    }
}

TEST_F(PrintJob, WhatCannotBePrintedIsToldApart) {
    EXPECT_EQ(printOnQueue("q", tempDir() / "missing.pdf"), 2u);
    EXPECT_EQ(printOnQueue("q", file("letter.docx")), 31u) << "no program here prints it";
    EXPECT_TRUE(recorded().empty());
    // The link must go first: opening bin_/"lp" for writing would otherwise follow it and
    // overwrite the recorder program itself.
    fs::remove(bin_ / "lp");
    std::ofstream(bin_ / "lp") << "#!/bin/sh\nexit 1\n";
    // A newly written file has no execute permission, and the script must run for its exit code 1
    // to become the result 0.
    fs::permissions(bin_ / "lp", fs::perms::owner_all);
    EXPECT_EQ(printOnQueue("q", file("a.pdf")), 0u) << "the queue refused the job";
}

TEST_F(PrintJob, QueueDefaultsKeepTheOtherQueuesAndOptions) {
    setEnv("HOME", tempDir().string());
    const fs::path lpoptions = userQueueDefaultsFile();
    EXPECT_EQ(lpoptions, tempDir() / ".cups" / "lpoptions");
    fs::create_directories(lpoptions.parent_path());
    std::ofstream(lpoptions) << "Default office sides=one-sided\nDest Pellora_910 media=a4 "
                                "print-quality=4\n";
    // media is replaced, sides is added and print-quality stays at 4, while the line for office is
    // left alone.
    ASSERT_TRUE(storeQueueDefaults(lpoptions, "Pellora_910",
                                   {{"media", "letter"}, {"sides", "two-sided-long-edge"}}));
    EXPECT_EQ(queueDefaults(lpoptions, "Pellora_910"),
              (std::map<std::string, std::string>{
                  {"media", "letter"}, {"print-quality", "4"}, {"sides", "two-sided-long-edge"}}));
    EXPECT_EQ(queueDefaults(lpoptions, "office"),
              (std::map<std::string, std::string>{{"sides", "one-sided"}}));
    // Both are refused for the space: the name and the value would each fall into two words when
    // the line is read again.
    EXPECT_FALSE(storeQueueDefaults(lpoptions, "a queue", {}));
    EXPECT_FALSE(storeQueueDefaults(lpoptions, "q", {{"media", "a4 x=y"}}));
}

}  // namespace
