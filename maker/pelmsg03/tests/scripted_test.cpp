// Scripted mode through the exported calls: nothing opens, every box is in
// the transcript and the script answers.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pelmsg03.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/messagerecorder.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"
#include "testmodule.h"

namespace {

using namespace std::chrono_literals;

// Points scripted mode at two files in the test's own directory through the environment. The
// script file does not exist after SetUp; each test writes its own before the first call that
// needs it.
class ScriptedBoxes : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        script = tempDir() / "answers.txt";
        transcript = tempDir() / "boxes.log";
        setEnv("PELX_MSGBOX_SCRIPT", script.string());
        setEnv("PELX_MSGBOX_TRANSCRIPT", transcript.string());
        module = pelx::msg::testing::loadStringModule(
            tempDir() / "strings.res", {{8758, "The scan could not be finished."},
                                        {8762, "Scanner"},
                                        {8769, "Press Details to see why."},
                                        {8775, "What happened"},
                                        {10761, "A fax is being sent. Try again later."},
                                        {10762, "Fax"}});
        ASSERT_NE(module, 0u);
    }
    void TearDown() override {
        FreeResModule(module);
        // Drops a script set through the API, which would otherwise go on overriding the
        // environment in later tests.
        VantleMsgSetScript(nullptr, nullptr);
        IsolatedTest::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the whole script is on disk
    // before the next call reads it.
    void writeScript(const std::string& text) { std::ofstream(script) << text; }
    std::vector<std::string> transcriptLines() const {
        std::ifstream in(transcript);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    std::filesystem::path script, transcript;
    HINSTANCE module = 0;
};

TEST_F(ScriptedBoxes, AnswersCancelAndTheTranscriptNamesTheBox) {
    writeScript("code 0x80040064 Cancel\n");
    // The owner 77 is no real window; it only has to turn up in the transcript. Device 5 comes
    // before kind 2 in the call but after it in the line.
    EXPECT_EQ(VantleMessageBox(77, 0x80040064, 5, 2, module, MAKEINTRESOURCE(10761),
                               MAKEINTRESOURCE(10762), MB_OKCANCEL),
              IDCANCEL);
    EXPECT_EQ(VantleMessageBoxEx(77, 0xB00400CB, 5, 2, module, "Copy failed (0x1F2)",
                                 MAKEINTRESOURCE(4242), MB_OK, "\\product\\pelstart\\main", 1116),
              IDOK)
        << "no rule: OK";
    const auto lines = transcriptLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "box code=0x80040064 kind=2 owner=77 device=5 buttons=0x00000001"
              " text=10761:\"A fax is being sent. Try again later.\" caption=10762:\"Fax\""
              " answer=2(Cancel)");
    EXPECT_NE(lines[1].find("text=\"Copy failed (0x1F2)\" caption=4242:\"???\""), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[1].find("source=\"\\\\product\\\\pelstart\\\\main\" line=1116"),
              std::string::npos);
}

TEST_F(ScriptedBoxes, RecordBoxesTakeTokensAndAnswerInTurn) {
    // Three answers for four calls: when the list is used up, its last entry goes on answering,
    // which gives Retry, Retry, Cancel, Cancel.
    writeScript("text \"device is busy\" Retry Retry Cancel\ndefault No\n");
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    r.hwndOwner = 12;
    r.dwKind = MB_RETRYCANCEL;
    r.dwStyle = 0xA0020000;
    r.dwDeviceId = 9;
    r.hResModule = module;
    // The text field takes a number, so a plain string is first turned into a token that can stand
    // in its place.
    r.text = VantleMsgText("The device is busy.\nPlease wait.");
    r.caption = 8762;
    EXPECT_EQ(r.text, VantleMsgText("The device is busy.\nPlease wait."))
        << "same text, same token";
    std::vector<int> answers;
    for (int i = 0; i < 4; ++i)
        answers.push_back(VantleMessageBoxIndirectEx(&r, "\\pelxsapi\\scanapi", 412));
    EXPECT_EQ(answers, (std::vector<int>{IDRETRY, IDRETRY, IDCANCEL, IDCANCEL}));

    // Text 8758 does not contain "device is busy", so the script's default No applies. MB_OK has
    // no such button, and the box gives OK instead.
    r.text = 8758;
    r.dwKind = MB_OK;
    EXPECT_EQ(VantleMessageBoxIndirectEx(&r, nullptr, 0), IDOK)
        << "a box without a No button gives its default one";
    // A record with the wrong size is refused with 0 and leaves no line in the transcript: four
    // busy boxes and one OK box make the five lines counted below.
    r.cbSize = 72;
    EXPECT_EQ(VantleMessageBoxIndirectEx(&r, nullptr, 0), 0);
    EXPECT_EQ(transcriptLines().size(), 5u);
}

TEST_F(ScriptedBoxes, StatusDialogPressesTheScriptedButton) {
    // Button 12 is the value of VMSG_NOTIFY_BUTTON2, which the owner receives as wParam.
    writeScript("status 8758 button 12\n");
    pelx::testing::MessageRecorder notices("ScriptedStatusOwner", 0x40E);
    HWND scanWindow = notices.createWindow();
    ASSERT_NE(scanWindow, 0u);

    VANTLEMSGREQUEST r = pelx::msg::testing::uploadErrorRequest(module, scanWindow);
    // Even in scripted mode the caller gets a handle that IsWindow() accepts, so the later calls
    // on the dialog work as they would with a visible one.
    HWND dialog = VantleStatusDialogIndirectEx(&r, "\\pelxsapi\\scanapi", 300);
    ASSERT_NE(dialog, 0u);
    EXPECT_TRUE(IsWindow(dialog));
    notices.waitFor(1, 30s);
    ASSERT_EQ(notices.messages().size(), 1u);
    EXPECT_EQ(notices.messages()[0].wParam, VMSG_NOTIFY_BUTTON2);
    EXPECT_EQ(notices.messages()[0].lParam, static_cast<LPARAM>(dialog));

    EXPECT_TRUE(VantleStatusDialogSetMessage(dialog, "Still waiting: 20"));
    EXPECT_TRUE(VantleStatusDialogEnableButtons(dialog, TRUE));
    EXPECT_TRUE(VantleStatusDialogDestroy(dialog));
    EXPECT_FALSE(IsWindow(dialog));
    // The handle is dead after the first destroy, so further calls report failure instead of
    // acting on it.
    EXPECT_FALSE(VantleStatusDialogDestroy(dialog));
    EXPECT_FALSE(VantleStatusDialogSetMessage(dialog, "gone"));

    const auto lines = transcriptLines();
    // Opening, the scripted press, the new text and the destroy make four lines. Enabling the
    // buttons and the two failed calls write none.
    ASSERT_EQ(lines.size(), 4u);
    // rfind() with position 0 can match only at the start, so comparing with 0 tests for a prefix.
    EXPECT_EQ(lines[0].rfind("status-open code=0xB1022760 kind=13", 0), 0u) << lines[0];
    EXPECT_NE(
        lines[0].find("extra=8775:\"What happened\" extra=8769:\"Press Details to see why.\""),
        std::string::npos);
    EXPECT_EQ(lines[1].rfind("status-press", 0), 0u);
    EXPECT_NE(lines[2].find("text=\"Still waiting: 20\""), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind("status-destroy", 0), 0u);
}

TEST_F(ScriptedBoxes, HintsAnswerByKeyAndStaySilentOnceSwitchedOff) {
    writeScript("key EmailClientConfigured OK\n");
    EXPECT_EQ(DidYouKnowDialog(module, 10761, 0, 2, "EmailClientConfigured", nullptr), IDOK);
    // This script has no default line, and an unmatched hint does not fall back to OK as a message
    // box does.
    EXPECT_EQ(DidYouKnowDialog(module, 10761, 0, 2, "CopyQuality", nullptr), IDCANCEL)
        << "a hint without a rule is closed";

    const auto ini = rootPath() / "device.ini";
    // A hint already switched off is settled before the script is asked: the rule says OK, but the
    // call gives IDCANCEL. The transcript still gets a line, marked shown=no.
    std::ofstream(ini) << "[DidYouKnow]\nEmailClientConfigured=1\n";
    EXPECT_EQ(DidYouKnowDialog(module, 10761, 0, 2, "EmailClientConfigured", ini.c_str()),
              IDCANCEL);
    const auto lines = transcriptLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("hint key=\"EmailClientConfigured\"", 0), 0u) << lines[0];
    EXPECT_NE(lines[2].find("shown=no"), std::string::npos);
}

TEST_F(ScriptedBoxes, ApiScriptOverridesTheEnvironment) {
    writeScript("default Cancel\n");
    const auto other = tempDir() / "other.txt";
    std::ofstream(other) << "default Retry\n";
    // With no transcript named, the lines go to the script's path with ".transcript" added, here
    // other.txt.transcript.
    ASSERT_TRUE(VantleMsgSetScript(other.c_str(), nullptr));
    // The ordinary MessageBox call is answered by the script as well. It has no message code, so
    // its "plain" line shows zero.
    EXPECT_EQ(MessageBox(0, "Could not open ini file.", "AutoPrompt not started", MB_RETRYCANCEL),
              IDRETRY);
    std::ifstream in(other.string() + ".transcript");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.rfind("plain code=0x00000000", 0), 0u) << line;
    // Two nulls remove the API's script, and the one from the environment is in force again, so
    // the same buttons now give Cancel.
    VantleMsgSetScript(nullptr, nullptr);
    EXPECT_EQ(MessageBox(0, "again", "x", MB_RETRYCANCEL), IDCANCEL);
}

}  // namespace
