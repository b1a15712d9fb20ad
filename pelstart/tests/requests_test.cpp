// The start window's requests and replies, with the window in the test
// process and the test playing the requester.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "configaccess.h"
#include "pelelo03.h"
#include "pelx/vdi/devicecontrol.h"
#include "startboxes.h"
#include "startfixture.h"
#include "startwindow.h"

namespace pelx::start::testing {
namespace {

using namespace std::chrono_literals;

class RequestTest : public StartTest {
protected:
    // The wait in startWindow also ends when the window has closed itself, so the check here turns
    // such a start into a failure before a test body runs.
    void SetUp() override {
        StartTest::SetUp();
        startWindow();
        ASSERT_TRUE(IsWindow(window()));
    }
    // A request carries the requester's window in wParam and the number of the message to answer
    // with in lParam. The answer lands in the fixture's requester window, where waitForReplies
    // counts it.
    void post(UINT request, UINT reply = kReply) {
        ASSERT_TRUE(PostMessage(window(), request, requester(), reply));
    }
};

TEST_F(RequestTest, InitialisationTakesTheDeviceAndStartsFaxControl) {
    EXPECT_EQ(SendMessage(window(), SWM_PING, 0, 0), 1);
    EXPECT_NE(startState().deviceClient, 0u);
    EXPECT_NE(startState().shutdownObject, 0u);
    EXPECT_NE(startState().connectObject, 0u);
    EXPECT_TRUE(startState().faxLoaded);
    EXPECT_TRUE(startState().faxStarted);
    EXPECT_EQ(faxLog("pelcas03.log"), std::vector<std::string>{"load 0"});
    // One line means that the library was initialised once. Later tests count on this first line
    // when they check the size of the log.
    ASSERT_EQ(faxLog().size(), 1u);
    EXPECT_EQ(faxLog()[0], "init 0 0 0 ok");
}

TEST_F(RequestTest, FaxFromTheFeederBecomesAFaxJob) {
    loadFeeder(1);
    post(SWM_FAX_ADF);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].message, kReply);
    EXPECT_EQ(replies()[0].word, 1u);
    // The reply is not taken as the end of the scan, so the log is polled until a line begins with
    // this text. rfind with position 0 matches at the start of the line only.
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& l : faxLog())
            if (l.rfind("scan-done 0 1 ", 0) == 0)
                return true;
        return false;
    }));
    EXPECT_NE(pelx::vdi::DeviceControl().report().find("fax queue: 1 job"), std::string::npos);
}

// Without loadFeeder the request from the test before gives word 0, while a quick note still gives
// 1.
TEST_F(RequestTest, FaxWithAnEmptyFeederIsAnsweredZero) {
    post(SWM_FAX_ADF);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 0u);
    post(SWM_FAX_QUICKNOTE);
    // Replies pile up over a test, so the second wait asks for two in all and the new one is at
    // index 1.
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_EQ(replies()[1].word, 1u);
    EXPECT_EQ(faxLog().back(), "quicknote " + std::to_string(requester()) + " 0");
}

TEST_F(RequestTest, CopyWithoutACopyJobIsRefused) {
    post(SWM_COPY);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 0u);
}

// Both timers are set before the request, because the box holds up the code below until it is
// closed. At 300 ms the second request goes in with kReply + 1 and is refused at once with 0. At
// 1200 ms the box is accepted, and only then does the first request get its 1. That is why the
// replies arrive in the reverse order of the requests.
TEST_F(RequestTest, ASecondAboutBoxIsRefusedWhileTheFirstIsOpen) {
    // The first box runs a nested loop: the second request arrives inside it.
    setEnv("PELX_MSGBOX_SCRIPT", "");
    QDialog* open = nullptr;
    QTimer::singleShot(300, [&] {
        open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        PostMessage(window(), SWM_ABOUT, requester(), kReply + 1);
    });
    QTimer::singleShot(1200, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->accept();
    });
    post(SWM_ABOUT);
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_NE(open, nullptr);
    EXPECT_EQ(replies()[0].message, kReply + 1);
    EXPECT_EQ(replies()[0].word, 0u);
    EXPECT_EQ(replies()[1].message, kReply);
    EXPECT_EQ(replies()[1].word, 1u);
}

// A request naming a system message as its reply is not served: the start
// window would otherwise close or quit another program's window for anyone.
struct RefusedCase {
    const char* name;
    UINT request;
    UINT reply;
};
// GoogleTest finds this function by argument type and prints the case by its name in messages, not
// as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedReply : public RequestTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedReply, IsNeitherServedNorPosted) {
    const RefusedCase& c = GetParam();
    // With a sheet loaded, a fax request cannot be turned down merely for want of paper, so the 0
    // must come from the reply number.
    loadFeeder(1);
    // SendMessage returns after the window has handled the request, so the result is known here.
    // The wait that follows gives a wrongly posted message time to arrive.
    EXPECT_EQ(SendMessage(window(), c.request, requester(), c.reply), 0);
    settle(300ms);
    // The requester records only messages from WM_USER up, so an empty reply list would not reveal
    // a WM_CLOSE. That one would show by the requester's window being gone.
    EXPECT_TRUE(IsWindow(requester()));
    EXPECT_TRUE(replies().empty());
    EXPECT_FALSE(startState().handoff.busy);
    EXPECT_EQ(faxLog().size(), 1u) << "only the init line";
}

// The last argument makes the case name part of the test name, so names must be unique and hold
// only letters, digits and underscores. 0x10000 is one past 0xFFFF, the top of the range of
// message numbers.
INSTANTIATE_TEST_SUITE_P(Table, RefusedReply,
                         ::testing::Values(RefusedCase{"FaxClose", SWM_FAX_ADF, WM_CLOSE},
                                           RefusedCase{"QuickNoteQuit", SWM_FAX_QUICKNOTE, WM_QUIT},
                                           RefusedCase{"QuickNoteNone", SWM_FAX_QUICKNOTE, 0},
                                           RefusedCase{"ScanDestroy", SWM_SCAN, WM_DESTROY},
                                           RefusedCase{"CopyEndSession", SWM_COPY, WM_ENDSESSION},
                                           RefusedCase{"EmailTooLarge", SWM_EMAIL_SCAN, 0x10000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestTest, DeviceConnectionStopsAndStartsFaxControl) {
    ASSERT_TRUE(pelx::vdi::DeviceControl().setConnected(false, nullptr));
    // Each change is waited for before the next is made, or the two could overlap and the stop
    // might not be seen.
    ASSERT_TRUE(pumpUntil([&] { return !startState().faxStarted; }));
    ASSERT_TRUE(pelx::vdi::DeviceControl().setConnected(true, nullptr));
    ASSERT_TRUE(pumpUntil([&] { return startState().faxStarted; }));
    const auto log = faxLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "term");
    EXPECT_EQ(log[2], "init 0 0 0 ok");
}

TEST_F(RequestTest, ShutdownRequestEndsTheWindowOnceAndReleasesEverything) {
    // The handle is copied because window() reads the start state, which the shutdown may change
    // while the test still needs the old value.
    const HWND w = window();
    PostMessage(w, SWM_REQUEST_SHUTDOWN, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(w); }));
    dropQuit();
    PostMessage(w, SWM_QUIT, 0, 0);  // a late second quit finds nothing to do
    settle(100ms);
    EXPECT_EQ(startState().deviceClient, 0u);
    EXPECT_EQ(startState().shutdownObject, 0u);
    EXPECT_FALSE(startState().faxStarted);
    EXPECT_EQ(faxLog().back(), "term");
    EXPECT_EQ(faxLog("pelcas03.log").back(), "unload 0");
}

// Built on StartTest, not RequestTest, whose SetUp would start the window before the test could
// register the shutdown object.
class ShutdownUnderWay : public StartTest {};

TEST_F(ShutdownUnderWay, EndsTheStartQuietlyAndReleasesTheClientOnce) {
    const HOBJECT held = ObjRegisterObject("ShutdownRequest", defaultDeviceId());
    ASSERT_NE(held, 0u);
    // The value has to be 1 before the window starts, so that its initialisation meets a shutdown
    // already under way. The test keeps its own hold on the object until the checks are done.
    ObjSetValueInt(held, 1, 0);
    startWindow();
    ASSERT_TRUE(pumpUntil([] { return !IsWindow(startState().window); }));
    dropQuit();
    EXPECT_EQ(startState().deviceClient, 0u);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(faxLog().empty()) << "fax control never started";
    ObjUnregisterObject(held);
}

// Auto-prompt control, with a plain window standing in for the prompt.
class PromptTest : public StartTest {
protected:
    void SetUp() override {
        StartTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == APM_DESTROY) {
                DestroyWindow(h);
                return 1;
            }
            return DefWindowProc(h, m, w, l);
        };
        wc.lpszClassName = "StartTestPrompt";
        RegisterClass(&wc);
        // The hook holds a pointer to this fixture. StartTest::TearDown clears the hooks, so the
        // pointer does not outlive the test.
        startState().hooks.createAutoPrompt = [this](const AutoPromptRequest& r) {
            created_.push_back(r.showOnDemand);
            return CreateWindowEx(0, "StartTestPrompt", "prompt", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        };
    }
    // The base goes first because it ends the start window, and UnregisterClass fails while a
    // window of the class exists.
    void TearDown() override {
        StartTest::TearDown();
        UnregisterClass("StartTestPrompt", 0);
    }
    // The start window runs in this thread and sees the change only while messages are pumped,
    // hence the wait before the object is released.
    void softwareEnable(LONG value) {
        const HOBJECT o = ObjRegisterObject("SoftwareEnable", defaultDeviceId());
        ObjSetValueInt(o, value, 0);
        settle(200ms);
        ObjUnregisterObject(o);
    }
    std::vector<bool> created_;
};

TEST_F(PromptTest, SoftwareEnableOffTakesDownAFeederPromptButKeepsOneShownOnDemand) {
    startWindow();
    ASSERT_EQ(created_, std::vector<bool>{false});  // prompting is on in the device ini
    // Kept in a local, since the state's own handle is 0 once the prompt is gone.
    const HWND feederPrompt = startState().autoPrompt;
    softwareEnable(0);
    EXPECT_FALSE(IsWindow(feederPrompt));
    EXPECT_EQ(startState().autoPrompt, 0u);

    PostMessage(window(), SWM_SHOW_PROMPT, 0, 0);
    ASSERT_TRUE(pumpUntil([] { return startState().autoPrompt != 0; }));
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(created_, (std::vector<bool>{false, true}));
    softwareEnable(0);
    EXPECT_TRUE(IsWindow(startState().autoPrompt));
    softwareEnable(1);
    EXPECT_EQ(created_.size(), 2u) << "one prompt exists already";
}

TEST_F(PromptTest, ThePromptIsMinimizedClosedAndShownOnRequest) {
    startWindow();
    const HWND prompt = startState().autoPrompt;
    ASSERT_NE(prompt, 0u);
    ShowWindow(prompt, SW_SHOWNORMAL);
    PostMessage(window(), SWM_MINIMIZE_PROMPT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return IsIconic(prompt) != 0; }, 5s));
    PostMessage(window(), SWM_SHOW_PROMPT, 0, 0);
    // The window exists already, so the flag is what shows that the request was handled. The
    // unchanged handle and a single entry in created_ then prove that no second prompt was made.
    ASSERT_TRUE(pumpUntil([] { return startState().promptOnDemand; }, 5s));
    EXPECT_EQ(startState().autoPrompt, prompt) << "the prompt that exists is shown";
    PostMessage(window(), SWM_CLOSE_PROMPT, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(prompt); }, 5s));
    EXPECT_EQ(created_.size(), 1u);
}

}  // namespace
}  // namespace pelx::start::testing
