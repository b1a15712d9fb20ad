// The desktop's mail programs from a private XDG tree: which entries count,
// which one is the default, and choosing another default.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pelx/testing/isolatedtest.h"
#include "pelx/utils/desktopmail.h"

namespace {

namespace fs = std::filesystem;
using pelx::utils::desktopMailClients;
using pelx::utils::setDefaultDesktopMailClient;

// Gives each test its own XDG directories under the temporary directory, with config and home for
// the user and etcxdg and share for the system. The helpers write desktop entries and association
// lists there.
class DesktopMail : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        // All four variables are redirected, because a single one left alone would let mail
        // programs installed on the machine into the results.
        setEnv("XDG_CONFIG_HOME", (tempDir() / "config").string());
        setEnv("XDG_CONFIG_DIRS", (tempDir() / "etcxdg").string());
        setEnv("XDG_DATA_HOME", (tempDir() / "home").string());
        setEnv("XDG_DATA_DIRS", (tempDir() / "share").string());
        program_ = tempDir() / "bin/mailer";
        fs::create_directories(program_.parent_path());
        std::ofstream(program_) << "#!/bin/sh\n";
        // Entries need a program that exists, so a small script is made executable and used unless
        // a test names another.
        fs::permissions(program_, fs::perms::owner_all);
    }
    // The extra text is appended unchanged to the entry's group, so it has to consist of whole
    // lines. The name is the part of the id before its first dot.
    void entry(const fs::path& dataDir, const std::string& id, const std::string& extra,
               const std::string& exec = {}) {
        const fs::path f = tempDir() / dataDir / "applications" / id;
        fs::create_directories(f.parent_path());
        std::ofstream(f) << "[Desktop Entry]\nType=Application\nName=" << id.substr(0, id.find('.'))
                         << "\nExec=" << (exec.empty() ? program_.string() : exec) << " %u\n"
                         << extra;
    }
    void write(const fs::path& rel, const std::string& text) {
        fs::create_directories((tempDir() / rel).parent_path());
        std::ofstream(tempDir() / rel) << text;
    }
    // Joins the list into one string, with a star after the default and a blank after each entry,
    // so that one comparison checks members, order and default together.
    std::string ids() {
        std::string s;
        for (const auto& c : desktopMailClients())
            s += c.desktopId + (c.isDefault ? "*" : "") + " ";
        return s;
    }
    fs::path program_;
};

constexpr const char* kMail = "MimeType=text/plain;x-scheme-handler/mailto;\n";

TEST_F(DesktopMail, EntriesThatHandleMailtoWithTheDefaultFirst) {
    entry("share", "zmail.desktop", kMail);
    entry("share", "amail.desktop", kMail);
    entry("share", "editor.desktop", "MimeType=text/plain;\n");
    entry("share", "hidden.desktop", std::string(kMail) + "NoDisplay=true\n");
    entry("share", "gone.desktop", kMail, "/nonexistent/mailer");
    // The user's own copy of an entry wins over the system's.
    entry("home", "amail.desktop", "MimeType=text/plain;\n");
    // editor does not handle mailto, hidden asks not to be displayed, and the program of gone does
    // not exist. No list names a default yet, so zmail has no star.
    EXPECT_EQ(ids(), "zmail.desktop ");

    write("config/mimeapps.list",
          "[Default Applications]\nx-scheme-handler/mailto=gone.desktop;zmail.desktop;\n"
          "[Added Associations]\nx-scheme-handler/mailto=editor.desktop;\n");
    // gone comes first in the list but is unusable, so the default passes to zmail. editor now
    // counts through the added association, although its own entry lacks the mailto type.
    EXPECT_EQ(ids(), "zmail.desktop* editor.desktop ");

    write("etcxdg/mimeapps.list",
          "[Removed Associations]\nx-scheme-handler/mailto=editor.desktop;\n");
    EXPECT_EQ(ids(), "zmail.desktop* ");
}

TEST_F(DesktopMail, ChoosingADefaultKeepsTheUsersOtherAssociations) {
    entry("share", "amail.desktop", kMail);
    entry("share", "zmail.desktop", kMail);
    write("config/mimeapps.list",
          "[Default "
          "Applications]\ntext/html=browser.desktop;\nx-scheme-handler/mailto=amail.desktop;\n\n"
          "[Added Associations]\nimage/png=viewer.desktop;\n");
    ASSERT_TRUE(setDefaultDesktopMailClient("zmail.desktop"));
    // The former default stays in the list as an ordinary client, behind the new one.
    EXPECT_EQ(ids(), "zmail.desktop* amail.desktop ");
    std::ifstream in(tempDir() / "config/mimeapps.list");
    std::stringstream text;
    text << in.rdbuf();
    // Compares the whole file: just the value on the mailto line may differ, while the other
    // groups, their keys and the blank line stay.
    EXPECT_EQ(
        text.str(),
        "[Default "
        "Applications]\ntext/html=browser.desktop;\nx-scheme-handler/mailto=zmail.desktop;\n\n"
        "[Added Associations]\nimage/png=viewer.desktop;\n");

    std::string error;
    // This test has no entry of that id, so the choice is refused and the reason is returned
    // through the second argument.
    EXPECT_FALSE(setDefaultDesktopMailClient("editor.desktop", &error));
    EXPECT_NE(error.find("not a mail program"), std::string::npos);
}

// No mimeapps.list is written beforehand, so the call has to create it with the one group and key
// it needs.
TEST_F(DesktopMail, AFirstChoiceMakesTheUsersFile) {
    entry("share", "amail.desktop", kMail);
    ASSERT_TRUE(setDefaultDesktopMailClient("amail.desktop"));
    EXPECT_EQ(ids(), "amail.desktop* ");
    std::ifstream in(tempDir() / "config/mimeapps.list");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[Default Applications]\nx-scheme-handler/mailto=amail.desktop;\n");
}

}  // namespace
