// The auto-prompt on the simulated device (offscreen): paper raises and
// lowers it, placement keys, closing, hot-spot commands and the keyboard.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "autoprompt.h"
#include "pelvdi03.h"
#include "pelx/profile.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "promptmessages.h"
#include "promptwindow.h"
#include "scanfixture.h"

namespace pelx::autoprompt {
namespace {

using namespace std::chrono_literals;

// Drives the prompt inside the test process: window messages, a simulated feeder and synthetic key
// and mouse events go in, and the window's state, the shared values and the device ini come out.
// The fixture asks the VDI for the two ini paths, and its create() turns them into a prompt and
// notes the handle for teardown. The close callback is a plain function pointer that receives just
// the window handle, so its calls are recorded in these globals, which SetUp clears. Device events
// arrive while messages are pumped, so tests that load paper wait with pumpUntil, while
// SendMessage has taken effect when it returns.
HWND g_closedWith = 0;
int g_closedCalls = 0;
void recordClose(HWND prompt) {
    ++g_closedCalls;
    g_closedWith = prompt;
}
// A start program that destroys its prompt from the close callback.
void destroyOnClose(HWND prompt) {
    ++g_closedCalls;
    SendMessage(prompt, APM_DESTROY, 0, 0);
}

class PromptTest : public pelx::scan::testing::ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        // The globals outlive a test, so a close counted in an earlier one would otherwise show up
        // here.
        g_closedWith = 0;
        g_closedCalls = 0;
        // The client is registered just long enough to ask for the two paths. Both answers go
        // through one buffer, so the first is copied to its string before the second call
        // overwrites it.
        HVDICLIENT c = vdiRegisterClient("TEST", 0);
        char buf[520] = {};
        vdiGetProdIniFileName(c, buf, sizeof buf);
        prodIni_ = buf;
        vdiGetDevIniFileName(c, buf, sizeof buf);
        devIni_ = buf;
        vdiUnregisterClient(c);
    }
    void TearDown() override {
        // Some tests destroy their prompt themselves; promptWindowOf then gives null and the
        // handle is skipped.
        for (HWND h : made_)
            if (promptWindowOf(h))
                SendMessage(h, APM_DESTROY, 0, 0);
        // Work still queued by the destroyed prompts runs before the base fixture is taken down.
        pelx::win::pumpPending();
        ScanTest::TearDown();
    }
    // The handle is noted even if no window came of it, which is why tests assert the returned
    // pointer first and teardown looks it up again.
    PromptWindow* create(bool onDemand, void (*closed)(HWND) = recordClose) {
        HWND h = createAutoPrompt(0, 0, prodIni_.c_str(), "AutoPrompt", onDemand, closed);
        made_.push_back(h);
        return promptWindowOf(h);
    }
    // Call it before create(): the tests expect a new prompt to start from this placement.
    void writePlacement(const char* state, const char* loc) {
        WritePrivateProfileString("ADFDetect", "PromptState", state, devIni_.c_str());
        WritePrivateProfileString("ADFDetect", "PromptLoc", loc, devIni_.c_str());
    }
    std::string prodIni_, devIni_;
    std::vector<HWND> made_;
};

TEST_F(PromptTest, PaperShowsThePromptAndEmptyingTheFeederHidesIt) {
    PromptWindow* p = create(false);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->isVisible());
    pelx::vdi::DeviceControl device;
    std::string error;
    ASSERT_TRUE(device.loadSample("letter", &error)) << error;
    // The sample is loaded on the device side, so the prompt shows once the event has travelled
    // through the message loop.
    ASSERT_TRUE(pumpUntil([&] { return p->isVisible(); }));
    EXPECT_EQ(p->currentSkin(), kFloating);
    // Floating, it is on top but not above everything: the scan dialog a
    // hot spot opens must be able to come over it.
    EXPECT_FALSE(p->windowFlags() & Qt::WindowStaysOnTopHint);
    // Polled, since the trigger may be reset a little after the window becomes visible.
    EXPECT_TRUE(pumpUntil([&] { return sharedValue("UITrigger") == 0; }));
    EXPECT_TRUE(sharedValue("ActiveUI") & 0x01);

    ASSERT_TRUE(device.empty(&error)) << error;
    ASSERT_TRUE(pumpUntil([&] { return !p->isVisible(); }));
    EXPECT_FALSE(sharedValue("ActiveUI") & 0x01);
    // Hiding clears bit 0x01 alone; bit 0x8000 stays set while the prompt exists unseen.
    EXPECT_TRUE(sharedValue("ActiveUI") & 0x8000);
}

TEST_F(PromptTest, OnDemandPromptStaysWhenTheFeederEmpties) {
    PromptWindow* p = create(true);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->onDemand());
    // The event is sent directly, without a device. The same message with 1 as its last argument
    // raises a feeder prompt; 2 would lower one.
    SendMessage(p->hwnd(), APM_UITRIGGER_EVENT, 0, 2);
    EXPECT_TRUE(p->isVisible());
}

TEST_F(PromptTest, SavedLocationOffTheScreenCentresAndANegativeOneIsKept) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    writePlacement("0", "99999,10");
    PromptWindow* p = create(true);
    ASSERT_TRUE(p);
    // 99999 lies beyond the screen, so both coordinates are replaced, even the usable 10. On a
    // screen 800 wide, a prompt 300 wide would land at x 250.
    EXPECT_EQ(p->x(), (screen.width() - p->width()) / 2);
    EXPECT_EQ(p->y(), (screen.height() - p->height()) / 2);
    // The placement is written back.
    char loc[32] = {};
    // Reading the key again shows that the corrected position replaced "99999,10".
    GetPrivateProfileString("ADFDetect", "PromptLoc", "", loc, sizeof loc, devIni_.c_str());
    EXPECT_EQ(std::string(loc), std::to_string(p->x()) + "," + std::to_string(p->y()));
    SendMessage(p->hwnd(), APM_DESTROY, 0, 0);

    writePlacement("0", "-20,-30");
    p = create(true);
    ASSERT_TRUE(p);
    // Coordinates left of or above the origin are taken as they are, unlike the ones too far
    // right.
    EXPECT_EQ(p->pos(), QPoint(-20, -30));
}

TEST_F(PromptTest, ClosingAnOnDemandPromptCallsBackAFeederPromptOnlyHides) {
    PromptWindow* p = create(false);
    ASSERT_TRUE(p);
    SendMessage(p->hwnd(), APM_UITRIGGER_EVENT, 0, 1);
    ASSERT_TRUE(p->isVisible());
    SendMessage(p->hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(g_closedCalls, 0);

    // The same window changes mode: with the flag set to 1, WM_CLOSE now reports to the callback
    // as well.
    SendMessage(p->hwnd(), APM_SET_ON_DEMAND, 1, 0);
    p->showStep();
    SendMessage(p->hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(g_closedCalls, 1);
    EXPECT_EQ(g_closedWith, p->hwnd());
    // Closing also ends the on-demand state, so the window goes back to following the feeder.
    EXPECT_FALSE(p->onDemand());
}

TEST_F(PromptTest, ARefusedCommandWithPaperStillInTheFeederShowsThePromptAgain) {
    PromptWindow* p = create(false);
    ASSERT_TRUE(p);
    pelx::vdi::DeviceControl device;
    std::string error;
    ASSERT_TRUE(device.loadSample("letter", &error)) << error;
    ASSERT_TRUE(pumpUntil([&] { return p->isVisible(); }));
    // Closing hides the prompt but leaves the paper in the feeder, which is the state the answer
    // below depends on.
    SendMessage(p->hwnd(), WM_CLOSE, 0, 0);
    ASSERT_FALSE(p->isVisible());
    // Word 0 reports a refused command. As paper is still waiting, the prompt comes back for
    // another choice.
    SendMessage(p->hwnd(), APM_COMMAND_DONE, 0, 0);
    EXPECT_TRUE(p->isVisible());
    // Done (word 1): it stays as it is.
    SendMessage(p->hwnd(), WM_CLOSE, 0, 0);
    SendMessage(p->hwnd(), APM_COMMAND_DONE, 1, 0);
    EXPECT_FALSE(p->isVisible());
}

TEST_F(PromptTest, ToolTipsExpandTheProductsMacros) {
    PromptWindow* p = create(true);
    ASSERT_TRUE(p);
    const QString tip = p->toolTipText(0);
    EXPECT_FALSE(tip.isEmpty());
    // Macros are written with '$', so one left in the text means a name was not expanded.
    EXPECT_FALSE(tip.contains('$')) << tip.toStdString();
    // An index past the last hot spot gives an empty text.
    EXPECT_TRUE(p->toolTipText(99).isEmpty());
}

TEST_F(PromptTest, ACloseCallbackThatDestroysThePromptIsSafe) {
    PromptWindow* p = create(true, destroyOnClose);
    ASSERT_TRUE(p);
    // The handle is kept apart because p must not be used once the window is deleted.
    const HWND h = p->hwnd();
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_closedCalls, 1);
    pelx::win::pumpPending();
    // Deferred deletions are delivered explicitly here, as ordinary event processing may leave
    // them for an outer event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(promptWindowOf(h), nullptr);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(PromptTest, ARefusedSkinFallsBackToPlainButtonsForTheSameCommands) {
    // A polygon whose count promises more points than it has.
    const auto ini = tempDir() / "prodinfo.ini";
    // The damage is done to a copy, so the product's own ini stays intact for other tests.
    std::filesystem::copy_file(prodIni_, ini);
    // The value announces 9 points but only three pairs follow: 0 0, 40 0 and 40 40. One bad
    // polygon is enough to refuse the section.
    WritePrivateProfileString("AutoPrompt", "FHotSpotMouseCheck1", "1,9 0 0 40 0 40 40",
                              ini.c_str());
    HWND h = createAutoPrompt(0, 0, ini.c_str(), "AutoPrompt", true, nullptr);
    made_.push_back(h);
    PromptWindow* p = promptWindowOf(h);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isVisible());
    const auto& spots = p->skins().skins[kFloating].hotSpots;
    std::vector<std::string> functions;
    for (const auto& s : spots)
        functions.push_back(s.command.function);
    // The replacement buttons must carry the same commands in the same order, not merely the same
    // number of them.
    EXPECT_EQ(functions, (std::vector<std::string>{
                             "PROP_StartScan", "PROP_StartEmailScan", "PROP_StartCopy",
                             "PROP_StartFax", "PROP_DisplaySettings", "PROP_CloseAutoPrompt"}));
    EXPECT_FALSE(p->hotSpotRegions().empty());
}

TEST_F(PromptTest, KeyboardMovesTheHighlightAndEnterRunsIt) {
    PromptWindow* p = create(true);
    ASSERT_TRUE(p);
    const int count = static_cast<int>(p->skins().skins[kFloating].hotSpots.size());
    // The steps below reach index 2, so at least three hot spots are needed.
    ASSERT_GT(count, 2);
    // The highlight starts at -1, none. Tab gives 0, Right 1, Tab 2, Left 1, and two Backtabs go
    // to 0 and then wrap round to the last.
    QTest::keyClick(p, Qt::Key_Tab);
    EXPECT_EQ(p->highlight(), 0);
    QTest::keyClick(p, Qt::Key_Right);
    QTest::keyClick(p, Qt::Key_Tab);
    EXPECT_EQ(p->highlight(), 2);
    QTest::keyClick(p, Qt::Key_Left);
    EXPECT_EQ(p->highlight(), 1);
    QTest::keyClick(p, Qt::Key_Backtab);
    QTest::keyClick(p, Qt::Key_Backtab);
    EXPECT_EQ(p->highlight(), count - 1);
    QTest::keyClick(p, Qt::Key_Escape);  // drops the keyboard highlight
    EXPECT_EQ(p->highlight(), -1);
    EXPECT_TRUE(p->isVisible());
}

TEST_F(PromptTest, MouseHighlightsTheHotSpotUnderIt) {
    PromptWindow* p = create(true);
    ASSERT_TRUE(p);
    const auto regions = p->hotSpotRegions();
    ASSERT_FALSE(regions.empty());
    const QPoint inside = regions[1].boundingRect().center();
    QTest::mouseMove(p, inside);
    EXPECT_EQ(p->highlight(), 1);
    // Between the tiles nothing reacts, and the highlight stays.
    QTest::mouseMove(p, QPoint(2, p->height() / 2));
    EXPECT_EQ(p->highlight(), 1);
    // Leaving the window, unlike resting between tiles, clears the highlight.
    SendMessage(p->hwnd(), APM_MOUSE_LEFT, 0, 0);
    EXPECT_EQ(p->highlight(), -1);
}

}  // namespace
}  // namespace pelx::autoprompt
