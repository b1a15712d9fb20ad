// The scan hand-off: the option dialog answered by the test, the stand-in
// viewer started as the viewer is, and the wait steps with their timers.

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <fstream>

#include "pelx/profile.h"

#include "handoff.h"
#include "startboxes.h"
#include "startfixture.h"

namespace pelx::start::testing {
namespace {

using namespace std::chrono_literals;

// Hidden dialogs are passed over, so a dialog that was closed but not yet deleted does not count
// as open.
QWidget* scanDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ScanDialog" && w->isVisible())
            return w;
    return nullptr;
}

// A failed assertion leaves only this helper, not the test that called it.
void press(const char* button) {
    QWidget* d = scanDialog();
    ASSERT_NE(d, nullptr);
    auto* b = d->findChild<QAbstractButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    // Clicks near the left edge, since a check box or radio button wider than its label need not
    // react in its middle. For a button 200 wide x is 8, for one 10 wide it is 5.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(8, b->width() / 2), b->height() / 2));
}

// Written in the form in which boxCodes() lists the boxes, so the two compare as text.
std::string hexCode(StartBox box) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", startBoxCode(box));
    return buf;
}

class HandoffTest : public StartTest {
protected:
    void SetUp() override {
        StartTest::SetUp();
        startWindow();
        loadFeeder(1);
    }
    // The call returns 1 as soon as the request is accepted. The dialog opens on its own
    // afterwards, and the outcome reaches the requester later as a kReply message.
    void requestScan() {
        ASSERT_EQ(SendMessage(window(), SWM_SCAN, requester(), kReply), 1);
        ASSERT_TRUE(pumpUntil([] { return scanDialog() != nullptr; }, 10s));
    }
};

TEST_F(HandoffTest, OkHandsTheChosenParametersToTheViewer) {
    requestScan();
    // The viewer is started while the dialog is still open, before anything is chosen.
    EXPECT_TRUE(waitForViewerLine("s started"));
    press("preset1");
    press("scan");
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].message, kReply);
    EXPECT_EQ(replies()[0].word, 1u);
    EXPECT_EQ(replies()[0].value, 1);
    // The black-and-white preset: 300 dpi, 1 bit, type 5, no compression.
    ASSERT_TRUE(waitForViewerLine("s data=1 size=40"));
    const std::string line = viewerLog().back();
    // The numbers run from the resolutions to the OCR flag in the order of the parameter
    // structure. The crop mode after them is not checked, and the scan mode comes last on the
    // line.
    EXPECT_NE(line.find("size=40 300 300 1 5 0 50 100 0 "), std::string::npos) << line;
    EXPECT_EQ(line.back(), '1') << "the preset's scan mode: " << line;
    // A finished hand-off must leave nothing behind, or the next scan would be refused as busy.
    EXPECT_FALSE(startState().handoff.busy);
    EXPECT_EQ(startState().handoff.scanClient, 0u);
    EXPECT_EQ(startState().handoff.timer, 0u);
}

TEST_F(HandoffTest, OkBeforeTheViewerCameWaitsForItWithTimer150) {
    // The late announcement makes sure that the button is pressed before the viewer is known,
    // which is what brings the timer into play.
    setEnv("PELX_FAKEVIEWER_DELAY_MS", "1500");
    requestScan();
    press("scan");
    ASSERT_TRUE(pumpUntil([] { return startState().handoff.timer == kDeliverTimer; }, 5s));
    EXPECT_TRUE(replies().empty()) << "the requester waits with the hand-off";
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 1u);
    EXPECT_EQ(replies()[0].value, 1);
    ASSERT_TRUE(waitForViewerLine("s data=1 size=40"));
    EXPECT_EQ(startState().handoff.timer, 0u);
}

TEST_F(HandoffTest, CancelBeforeTheViewerCameWaitsForItAndTellsItSo) {
    setEnv("PELX_FAKEVIEWER_DELAY_MS", "1500");
    requestScan();
    press("cancel");
    ASSERT_TRUE(pumpUntil([] { return startState().handoff.timer == kCancelTimer; }, 5s));
    ASSERT_TRUE(waitForReplies(1));
    // Word 1 with value 0 means cancelled; a request that failed answers with word 0.
    EXPECT_EQ(replies()[0].word, 1u);
    EXPECT_EQ(replies()[0].value, 0);
    // The viewer is told even about a cancel: a message without data means there is nothing to
    // scan.
    ASSERT_TRUE(waitForViewerLine("s data=0 size=0"));
    EXPECT_EQ(startState().handoff.timer, 0u);
}

TEST_F(HandoffTest, ASecondScanWhileBusyGetsTheBusyBoxAndZero) {
    requestScan();
    // Each refused request gets the return value 0 and a reply as well. The reply messages differ
    // so that they stay distinct from that of the first scan.
    EXPECT_EQ(SendMessage(window(), SWM_EMAIL_SCAN, requester(), kReply + 1), 0);
    EXPECT_EQ(SendMessage(window(), SWM_SCAN, requester(), kReply + 2), 0);
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_EQ(replies()[0].word, 0u);
    EXPECT_EQ(replies()[1].word, 0u);
    const auto codes = boxCodes();
    ASSERT_GE(codes.size(), 2u);
    // Counted from the end, so boxes shown earlier do not matter.
    EXPECT_EQ(codes[codes.size() - 1], hexCode(StartBox::ScanBusy));
    EXPECT_EQ(codes[codes.size() - 2], hexCode(StartBox::ScanBusy));
    press("cancel");
    // The third reply is that of the first scan, which the refusals left untouched.
    ASSERT_TRUE(waitForReplies(3, 30s));
}

TEST_F(HandoffTest, AViewerOfAnotherProgramIsNotTaken) {
    requestScan();
    // A window of the test process, not one of a program the start window
    // launched, cannot claim the parameters.
    EXPECT_EQ(SendMessage(window(), SWM_VIEWER_READY, localViewer(), 0), 0);
    EXPECT_NE(startState().handoff.viewer, localViewer());
    press("scan");
    ASSERT_TRUE(waitForViewerLine("s data=1 size=40"));
    // The parameters went to the launched viewer alone.
    EXPECT_TRUE(localCopyData().empty());
}

TEST_F(HandoffTest, AViewerThatComesWithNothingToScanIsToldSoAtOnce) {
    // Launched directly, without a scan request, so no hand-off is under way when the viewer
    // announces itself.
    ASSERT_TRUE(launchViewer(false));
    ASSERT_TRUE(waitForViewerLine("s data=0 size=0"));
    EXPECT_TRUE(replies().empty());
}

TEST_F(HandoffTest, AViewerThatCannotBeStartedEndsTheRequestWithZero) {
    setViewerProgram((tempDir() / "no-such-viewer").string());
    // The launch fails within the call, so the request ends before a dialog is opened.
    EXPECT_EQ(SendMessage(window(), SWM_SCAN, requester(), kReply), 0);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 0u);
    EXPECT_EQ(scanDialog(), nullptr);
    EXPECT_FALSE(startState().handoff.busy);
}

// Scan to e-mail: needs an e-mail program; the parameters come from the
// device ini and go to the viewer at once.
class EmailTest : public HandoffTest {
protected:
    // Puts a script that just succeeds first in PATH, so that no real mail program is opened, and
    // marks mail as available in the profile.
    void mailProgram() {
        const auto bin = tempDir() / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "xdg-email") << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
        setEnv("PATH", bin.string() + ":" + std::getenv("PATH"));
        ASSERT_TRUE(WriteProfileString("MAIL", "MAPI", "1"));
    }
};

TEST_F(EmailTest, WithoutAnEmailProgramTheRequestIsRefused) {
    setBoxScript("key EmailClientConfigured 2");
    ASSERT_TRUE(WriteProfileString("MAIL", "MAPI", "0"));
    EXPECT_EQ(SendMessage(window(), SWM_EMAIL_SCAN, requester(), kReply), 0);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 0u);
    ASSERT_FALSE(boxCodes().empty());
    EXPECT_EQ(boxCodes().back(), "0x900A0000");
    EXPECT_FALSE(startState().handoff.busy);
}

TEST_F(EmailTest, TheViewerGetsTheDeviceIniParameters) {
    mailProgram();
    setBoxScript("key EmailClientConfigured 2");
    char ini[260] = {};
    // The path is asked of the device client, so the test writes to the very file that the request
    // reads.
    ASSERT_GT(vdiGetDevIniFileName(startState().deviceClient, ini, sizeof ini), 0);
    ASSERT_TRUE(WritePrivateProfileString("ScanToEmail", "ImageType", "0", ini));
    ASSERT_TRUE(WritePrivateProfileString("ScanToEmail", "Resolution", "1", ini));
    // No button is pressed in this test: a scan to e-mail takes its parameters from the ini
    // without asking.
    EXPECT_EQ(SendMessage(window(), SWM_EMAIL_SCAN, requester(), kReply), 1);
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 1u);
    EXPECT_EQ(replies()[0].value, 1);
    ASSERT_TRUE(waitForViewerLine("e data=1 size=40"));
    // For one bit per pixel the resolution index is raised by two, so Resolution=1 becomes index
    // 3, which is 200 dpi.
    EXPECT_NE(viewerLog().back().find("size=40 200 200 1 5 4 50 100 0 1 0"), std::string::npos)
        << viewerLog().back();
}

TEST_F(EmailTest, AViewerThatCannotBeStartedEndsAtOnceWithZeroAndABox) {
    mailProgram();
    setBoxScript("key EmailClientConfigured 2");
    setViewerProgram((tempDir() / "no-such-viewer").string());
    EXPECT_EQ(SendMessage(window(), SWM_EMAIL_SCAN, requester(), kReply), 0);
    // The short limit tells a failed launch apart from a wait for a viewer that never comes.
    ASSERT_TRUE(waitForReplies(1, 2s)) << "answered at once, not after a wait";
    EXPECT_EQ(replies()[0].word, 0u);
    EXPECT_EQ(startState().handoff.timer, 0u);
    EXPECT_FALSE(startState().handoff.busy);
    ASSERT_FALSE(boxCodes().empty());
    EXPECT_EQ(boxCodes().back(), hexCode(StartBox::ViewerNotStarted));
}

// The wait steps on their own: a hand-off set up by hand, a viewer window of
// the test process, and a short wait limit.
class WaitSteps : public StartTest {
protected:
    void SetUp() override {
        StartTest::SetUp();
        startWindow();
        // In milliseconds, short enough for the timeout tests to reach it quickly.
        startState().waitLimit = 300;
        ScanHandoff& h = startState().handoff;
        // No viewer is launched here, so the steps find none until a test sets handoff.viewer
        // itself.
        h.busy = true;
        h.requester = requester();
        h.replyMessage = kReply;
    }
};

TEST_F(WaitSteps, ADeliveryThatTimesOutAnswersZeroWithTheTimeoutBox) {
    // With no viewer known the first step only starts the timer; the later ones run from it until
    // the limit is reached.
    deliverStep();
    EXPECT_EQ(startState().handoff.timer, kDeliverTimer);
    ASSERT_TRUE(waitForReplies(1, 5s));
    EXPECT_EQ(replies()[0].word, 0u) << "nothing was handed over";
    EXPECT_EQ(replies()[0].value, 0);
    EXPECT_EQ(startState().handoff.timer, 0u);
    ASSERT_FALSE(boxCodes().empty());
    EXPECT_EQ(boxCodes().back(), hexCode(StartBox::ViewerTimeout));
}

TEST_F(WaitSteps, ACancelThatTimesOutAnswersOneWithoutABox) {
    cancelStep();
    EXPECT_EQ(startState().handoff.timer, kCancelTimer);
    ASSERT_TRUE(waitForReplies(1, 5s));
    // The cancel counts as done even if no viewer came to hear of it, hence word 1 and no box,
    // unlike a delivery that times out.
    EXPECT_EQ(replies()[0].word, 1u);
    EXPECT_EQ(replies()[0].value, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(WaitSteps, ACancelWhileDeliveryWaitsSwitchesTimers) {
    // The long limit keeps the timeout from ending the wait before the viewer is set.
    startState().waitLimit = kWaitLimit;
    deliverStep();
    cancelStep();
    EXPECT_EQ(startState().handoff.timer, kCancelTimer);
    // The step run by the timer finds the viewer here. Only the cancel arrives, so the delivery
    // that waited before it has been dropped.
    startState().handoff.viewer = localViewer();
    ASSERT_TRUE(waitForReplies(1, 5s));
    EXPECT_EQ(localCopyData(), std::vector<std::string>{"data=0 size=0"});
}

TEST_F(WaitSteps, DeliveryKillsTheTimerThatRunsWhicheverItIs) {
    startState().waitLimit = kWaitLimit;
    cancelStep();  // timer 151 runs
    startState().handoff.viewer = localViewer();
    // The viewer is known by now, so this hands over at once and must stop the timer that the
    // cancel started.
    deliverStep();
    EXPECT_EQ(startState().handoff.timer, 0u);
    // KillTimer fails for a timer that does not exist, which proves that it was stopped and not
    // just forgotten in the state.
    EXPECT_FALSE(KillTimer(window(), kCancelTimer)) << "timer 151 was left running";
    // Time for a leftover timer to send a second message, which the next check would show.
    settle(500ms);
    EXPECT_EQ(localCopyData(), std::vector<std::string>{"data=1 size=40"});
    ASSERT_EQ(replies().size(), 1u);
    EXPECT_EQ(replies()[0].word, 1u);
    EXPECT_EQ(replies()[0].value, 1);
}

TEST_F(WaitSteps, CancelAndDeliverWithNoHandoffDoNothing) {
    startState().handoff.busy = false;
    // A viewer is at hand, so only the missing hand-off can keep the two messages from sending it
    // something.
    startState().handoff.viewer = localViewer();
    EXPECT_EQ(SendMessage(window(), SWM_SCAN_CANCEL, 0, 0), 0);
    EXPECT_EQ(SendMessage(window(), SWM_SCAN_DELIVER, 0, 0), 0);
    settle(300ms);
    EXPECT_TRUE(localCopyData().empty());
    EXPECT_TRUE(replies().empty());
    EXPECT_EQ(startState().handoff.timer, 0u);
}

TEST_F(WaitSteps, TheEndOfTheWindowAnswersAWaitingRequesterZero) {
    deliverStep();
    // The wait cannot go on without the window that owns its timer, so the requester has to be
    // answered as the window ends.
    DestroyWindow(window());
    dropQuit();
    ASSERT_TRUE(waitForReplies(1, 2s));
    EXPECT_EQ(replies()[0].word, 0u);
    EXPECT_FALSE(startState().handoff.busy);
}

}  // namespace
}  // namespace pelx::start::testing
