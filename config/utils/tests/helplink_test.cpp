// Help topics through the help-link module of module key "Quirl", with a
// recording stand-in for the desktop's browser.

#include <gtest/gtest.h>

#include "pelx/config/regconfig.h"
#include "pelx/utils/helplink.h"
#include "pelx/win/pump.h"
#include "utilstest.h"

namespace {

using pelx::utils::testing::InstalledProductTest;

class HelpLinkTest : public InstalledProductTest {
protected:
    // The window session is reset before each test and again after it, so no window state passes
    // from one test to the next.
    void SetUp() override {
        InstalledProductTest::SetUp();
        pelx::win::resetSession();
        installRecorderAs("xdg-open");
    }
    void TearDown() override {
        pelx::win::resetSession();
        InstalledProductTest::TearDown();
    }
    std::string pageUrl(const char* page) const {
        return "file://" + (bin() / "help" / page).string();
    }
    // The first recorded argument is the program itself and the second the address. Any other
    // count gives "(nothing)", so a failed launch shows up as a plain mismatch and not as an
    // exception from at().
    std::string openedUrl() {
        const auto args = recordedArguments();
        return args && args->size() == 2 ? args->at(1) : std::string("(nothing)");
    }
    // Makes a child window when a parent is given and a top-level one otherwise. For a child, the
    // menu parameter of CreateWindowEx carries the control id, which the help lookup depends on.
    static HWND control(HWND parent, UINT id) {
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "HelpTestControl";
            // A class that is already registered counts as success too. If both calls fail the
            // flag stays false, and the next call tries again.
            registered = RegisterClass(&wc) != 0 || GetClassInfo(0, "HelpTestControl", &wc);
        }
        return CreateWindowEx(0, "HelpTestControl", "", parent ? WS_CHILD : 0, 0, 0, 10, 10, parent,
                              id, 0, nullptr);
    }
};

TEST_F(HelpLinkTest, ATopicOpensItsPageInTheBrowser) {
    EXPECT_EQ(QuirlHelpTopic(0, 1, 3010), 1);
    EXPECT_EQ(openedUrl(), pageUrl("copy.html#copies"));
    EXPECT_EQ(QuirlHelpTopic(0, 1, 1004), 1);
    EXPECT_EQ(openedUrl(), pageUrl("start.html"));
    EXPECT_EQ(QuirlHelpTopic(0, 1, 424242), 1) << "unknown topics open the contents";
    EXPECT_EQ(openedUrl(), pageUrl("index.html"));
}

TEST_F(HelpLinkTest, LinkTestTakesItsValuesInReverseOrder) {
    EXPECT_EQ(QuirlLinkTest(1, 3010), 1);
    // The link test reports an unknown topic as 0, whereas QuirlHelpTopic answers 1 for the same
    // number because it falls back to the contents page.
    EXPECT_EQ(QuirlLinkTest(1, 424242), 0);
    EXPECT_EQ(QuirlLinkTest(3010, 1), 0) << "topic 1 has no page";
}

TEST_F(HelpLinkTest, WithoutTheModuleNothingOpens) {
    ASSERT_GT(SetRegString(REGSEC_ENV, 0, "ProgramDir", (tempDir() / "nowhere").c_str()), 0);
    EXPECT_EQ(QuirlHelpTopic(0, 1, 3010), 0);
    EXPECT_EQ(QuirlLinkTest(1, 3010), 0);
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
}

TEST_F(HelpLinkTest, ControlsFindTheirTopicLabelsTakeTheNextControls) {
    const HWND dialog = control(0, 0);
    // The order of creation matters, because the lookup walks from a label to the controls made
    // after it.
    const HWND label1 = control(dialog, HELP_STATIC_ID);
    const HWND label2 = control(dialog, HELP_STATIC_ID);
    const HWND edit = control(dialog, 10770);
    const HWND lastLabel = control(dialog, HELP_STATIC_ID);
    ASSERT_TRUE(dialog && label1 && label2 && edit && lastLabel);
    // Pairs of control id and topic, closed by a 0 in the place of an id.
    const DWORD table[] = {10766, 3010, 10770, 3030, 0};

    // The request starts at label1. The next control, label2, is a label too and is passed over,
    // so the edit control's 10770 is found; the table turns it into topic 3030, whose page is
    // copy.html#size.
    HELPREQUEST request{sizeof(HELPREQUEST), HELP_CONTEXT_WINDOW, HELP_STATIC_ID, label1, 0, 0, 0};
    EXPECT_EQ(pelx::utils::helpControlId(request), 10770u);
    EXPECT_TRUE(QuirlHelpForControl(1, table, &request));
    EXPECT_EQ(openedUrl(), pageUrl("copy.html#size"));

    request.hItemHandle = lastLabel;
    EXPECT_FALSE(QuirlHelpForControl(1, table, &request)) << "no control after the label";
    request = {sizeof(HELPREQUEST), HELP_CONTEXT_WINDOW, 10771, edit, 0, 0, 0};
    EXPECT_FALSE(QuirlHelpForControl(1, table, &request)) << "not in the table";
    // 10766 is in the table, so only the menu context can be the reason for the refusal.
    request = {sizeof(HELPREQUEST), HELP_CONTEXT_MENU, 10766, edit, 0, 0, 0};
    EXPECT_FALSE(QuirlHelpForControl(1, table, &request)) << "menus are not served";
    EXPECT_FALSE(QuirlHelpForControl(1, nullptr, &request));
    // This holds only if openedUrl() took away the record of the first, successful request; a file
    // found here would then come from one of the refused ones.
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
    // Destroying the parent also destroys its child controls.
    DestroyWindow(dialog);
}

}  // namespace
