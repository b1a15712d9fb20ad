// The copy job end to end against the simulated device: the test posts
// SWM_COPY as a requester, answers the copy dialog and reads the reply, the
// boxes, the copy task object and what the device printed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "copyboxes.h"
#include "copyjob.h"
#include "pdftools.h"
#include "pelx/vdi/devicecontrol.h"
#include "startfixture.h"
#include "startmessages.h"

namespace pelx::start::testing {
namespace {

namespace fs = std::filesystem;
namespace pdftest = pelx::imaging::pdftest;
using namespace std::chrono_literals;
using copy::CopyBox;
using copy::copyBoxCode;
using copy::copyJob;

// Eight uppercase digits after "0x", the form in which boxCodes() gives a code, so that the
// strings compare equal.
std::string hexCode(DWORD code) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", code);
    return b;
}
const std::string kErrorBox = hexCode(0xB00400CB);

// Works the next copy dialog from inside its loop: `copies` and `size`
// when given, then Copy (or Cancel).
void answerCopyDialog(int copies, int size, bool ok = true) {
    // The dialog runs its own modal loop, so its answer has to come from a timer that fires inside
    // that loop. Call this before the request is pumped. The timer deletes itself once it has
    // answered.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // Captures by value, because this function has returned long before the timer fires.
    QObject::connect(timer, &QTimer::timeout, [=] {
        // Another modal widget, or none, leaves the timer running, and it looks again 5 ms later.
        QWidget* d = QApplication::activeModalWidget();
        if (!d || d->objectName() != "CopyDialog")
            return;
        // Stopped before the click, so that it cannot fire again for the same dialog.
        timer->stop();
        timer->deleteLater();
        // 0 keeps the value that the dialog opened with.
        if (copies)
            d->findChild<QSpinBox*>("copies")->setValue(copies);
        if (size)
            d->findChild<QSpinBox*>("size")->setValue(size);
        d->findChild<QAbstractButton*>(ok ? "copy" : "cancel")->click();
    });
    timer->start();
}

// Runs the start window with the copy hooks and a requester window that collects the replies.
// Tests load the feeder, arm the dialog's answer and post the request, then pump messages until
// replies arrive or the job is idle.
class CopyJobTest : public StartTest {
protected:
    void SetUp() override {
        StartTest::SetUp();
        copy::installCopyHooks(startState().hooks);
        startWindow();
        ASSERT_TRUE(IsWindow(window()));
    }
    void TearDown() override {
        std::string error;
        // Clears what the test set on the device before the base fixture is taken down.
        device_.clearFaults(&error);
        StartTest::TearDown();
    }
    void post(UINT request = SWM_COPY) {
        // Posted and not sent, so the call returns at once and the copy dialog opens while a later
        // wait pumps messages. The word carries the requester and the long parameter the reply
        // message.
        ASSERT_TRUE(PostMessage(window(), request, requester(), kReply));
    }
    bool waitIdle(std::chrono::milliseconds limit = 30s) {
        return pumpUntil([] { return !copyJob().busy; }, limit);
    }
    LONG copyTaskObject() {
        // Starts at -1, so a read that writes nothing matches neither 0 (free) nor 1 (copying).
        LONG v = -1;
        WORD type = 0;
        DWORD length = 0;
        vdiDOXGetObjectValue(startState().deviceClient, VDI_OBJ_COPY_TASK, &v, sizeof v, &type,
                             &length);
        return v;
    }
    // The sheets the device printed, by name, and the copy it keeps in memory.
    std::vector<fs::path> printed() const { return find("output", "copy"); }
    std::vector<fs::path> stored() const { return find("copy", "page"); }
    std::vector<fs::path> find(const char* folder, const char* prefix) const {
        // Takes regular files whose direct parent folder is `folder` and whose name begins with
        // `prefix`, at any depth. They are sorted because the directory iterator gives no fixed
        // order.
        std::vector<fs::path> out;
        for (const auto& e : fs::recursive_directory_iterator(rootPath()))
            if (e.is_regular_file() && e.path().parent_path().filename() == folder &&
                e.path().filename().string().rfind(prefix, 0) == 0)
                out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    void expectFailedOnce(const char* what) {
        // The reply and the idle state are waited for separately, since the reply may come while
        // the job is still closing down.
        EXPECT_TRUE(waitForReplies(1)) << what;
        EXPECT_TRUE(waitIdle()) << what;
        settle(300ms);  // a late notice must not bring a second box or reply
        // Has to be an ASSERT, because the next line reads the first reply.
        ASSERT_EQ(replies().size(), 1u) << what;
        EXPECT_EQ(replies()[0].word, 0u) << what;
        EXPECT_EQ(boxCodes(), std::vector<std::string>{kErrorBox}) << what;
        EXPECT_EQ(copyTaskObject(), 0) << what;
        EXPECT_EQ(copyJob().upload, 0u);
        EXPECT_EQ(copyJob().download, 0u);
    }

    pelx::vdi::DeviceControl device_;
};

TEST_F(CopyJobTest, ACopyPrintsEveryPageAsManyTimesAsAskedAtTheChosenSize) {
    loadFeeder(2);
    answerCopyDialog(2, 50);
    post();
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].message, kReply);
    EXPECT_EQ(replies()[0].word, 1u) << "answered when the printing starts";
    // The reply comes between the two sessions: the upload has ended, the download still runs. A
    // requester that has its 1 cannot assume that the device is free.
    EXPECT_TRUE(copyJob().busy) << "the job lasts until the printing ends";
    EXPECT_EQ(copyTaskObject(), 1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(copyTaskObject(), 0);
    EXPECT_TRUE(boxCodes().empty());
    EXPECT_EQ(replies().size(), 1u);

    const auto pages = stored();
    const auto pdfs = printed();
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pdfs.size(), 1u) << "one PDF for the job";
    EXPECT_EQ(pdfs[0].extension(), ".pdf");
    // 2 pages times 2 copies make 4 PDF pages, while the device's memory holds each page once.
    ASSERT_EQ(pdftest::pdfPageCount(pdfs[0]), 4) << "two copies of two pages";
    const QImage page(QString::fromStdString(pages[0].string()));
    ASSERT_FALSE(page.isNull());
    const auto sheet = pdftest::pdfPageSizes(pdfs[0]).at(0);
    // 72 points to the inch give 0.24 points per pixel. A page 2480 pixels wide measures 595.2
    // points, and 297.6 at the 50 percent chosen above.
    const double pointsPerPixel = 72.0 / 300;  // copies are scanned at 300 dpi
    EXPECT_NEAR(sheet.width, page.width() * pointsPerPixel / 2, 1);
    EXPECT_NEAR(sheet.height, page.height() * pointsPerPixel / 2, 1);
    EXPECT_NE(device_.report().find("pages printed: 4"), std::string::npos) << device_.report();
}

TEST_F(CopyJobTest, CancelInTheDialogAnswersZeroAndLeavesTheDeviceFree) {
    loadFeeder(1);
    answerCopyDialog(0, 0, false);
    post();
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 0u);
    EXPECT_FALSE(copyJob().busy);
    EXPECT_EQ(copyTaskObject(), 0);
    EXPECT_TRUE(printed().empty());
}

TEST_F(CopyJobTest, ASecondRequestDuringACopyGetsTheBusyBoxAndZero) {
    // Slow pages keep the upload running long enough for the second request to meet a busy job.
    setPageTime(400);
    loadFeeder(2);
    answerCopyDialog(0, 0);
    post();
    ASSERT_TRUE(pumpUntil([] { return copyJob().upload != 0; }));
    // A reply message of its own tells the answer to this request from the answer to the first.
    ASSERT_TRUE(PostMessage(window(), SWM_COPY, requester(), kReply + 1));
    // Looks for the message itself and not for a number of replies, since the order of the two is
    // only checked afterwards.
    ASSERT_TRUE(pumpUntil([&] {
        for (const Reply& r : replies())
            if (r.message == kReply + 1)
                return true;
        return false;
    }));
    EXPECT_EQ(boxCodes(), std::vector<std::string>{hexCode(copyBoxCode(CopyBox::JobBusy))});
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(replies().size(), 2u);
    // The refusal is answered at once, so it overtakes the reply of the copy that is still
    // uploading.
    EXPECT_EQ(replies()[0].word, 0u) << "the refused one";
    EXPECT_EQ(replies()[1].message, kReply);
    EXPECT_EQ(replies()[1].word, 1u);
}

TEST_F(CopyJobTest, ABusyDeviceOffersRetryAndCancelStops) {
    loadFeeder(1);
    std::string error;
    ASSERT_TRUE(device_.faultBusy(60, &error)) << error;
    // The box script answers the retry box with Cancel; Retry would ask the device again.
    setBoxScript("code " + hexCode(copyBoxCode(CopyBox::DeviceBusyRetry)) + " Cancel\n");
    answerCopyDialog(0, 0);
    post();
    ASSERT_TRUE(waitForReplies(1)) << ::testing::PrintToString(boxes());
    EXPECT_EQ(replies()[0].word, 0u);
    EXPECT_EQ(boxCodes(), std::vector<std::string>{hexCode(copyBoxCode(CopyBox::DeviceBusyRetry))});
    // 5 is the Win32 value MB_RETRYCANCEL, so the box offers just those two buttons.
    EXPECT_NE(boxes()[0].find("buttons=0x00000005"), std::string::npos) << boxes()[0];
    EXPECT_FALSE(copyJob().busy);
    EXPECT_EQ(copyTaskObject(), 0);
}

TEST_F(CopyJobTest, AnUploadErrorGivesOneBoxAndZeroAndTheNextCopyIsTaken) {
    loadFeeder(1);
    std::string error;
    ASSERT_TRUE(device_.faultUploadError(VDI_E_NO_PAPER, &error)) << error;
    answerCopyDialog(0, 0);
    post();
    expectFailedOnce("upload error");
    // 0xF882 is the low half of the status, -1918 as a signed number, which lies in the first
    // range of showsErrorBox().
    EXPECT_NE(boxField(boxes()[0]).find("(0xF882)"), std::string::npos) << boxes()[0];

    ASSERT_TRUE(device_.clearFaults(&error)) << error;
    loadFeeder(1);
    answerCopyDialog(0, 0);
    post();
    // Replies add up over the whole test, so the second copy's answer is number two, at index 1.
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_EQ(replies()[1].word, 1u);
    EXPECT_TRUE(waitIdle());
}

TEST_F(CopyJobTest, AFailedCopyWhoseRequesterIsGoneStillEndsTheJob) {
    // A second requester that the test can destroy while the fixture's own window lives on to make
    // the next request.
    const HWND gone =
        CreateWindowEx(0, "StartTestRequester", "gone", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(gone, 0u);
    // Leaves time to destroy the requester after the upload began and before the fault ends it.
    setPageTime(400);
    loadFeeder(1);
    std::string error;
    ASSERT_TRUE(device_.faultUploadError(VDI_E_FEEDER_JAM, &error)) << error;
    answerCopyDialog(0, 0);
    ASSERT_TRUE(PostMessage(window(), SWM_COPY, gone, kReply));
    ASSERT_TRUE(pumpUntil([] { return copyJob().upload != 0; }));
    DestroyWindow(gone);
    // No reply can reach the destroyed window, so the end of the job is the only thing to wait
    // for.
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(boxCodes(), std::vector<std::string>{kErrorBox});
    EXPECT_EQ(copyTaskObject(), 0);

    ASSERT_TRUE(device_.clearFaults(&error)) << error;
    loadFeeder(1);
    answerCopyDialog(0, 0);
    post();
    // The first reply to arrive at all, as the failed copy was answered to a window that was gone.
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 1u) << "the next copy is taken";
    EXPECT_TRUE(waitIdle());
}

TEST_F(CopyJobTest, TheDeviceGoingAwayWhileTheDialogIsOpenEndsTheJobOnce) {
    loadFeeder(1);
    // Not answerCopyDialog(), because here the device has to disappear while the dialog is still
    // open.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || d->objectName() != "CopyDialog")
            return;
        timer->stop();
        timer->deleteLater();
        std::string error;
        EXPECT_TRUE(device_.setConnected(false, &error)) << error;
        // Pumps inside the dialog's own loop, so the job is aborted before the dialog returns.
        // Only then does the click on Copy come, and the step that waited in the dialog must
        // notice that its job has ended and start no upload.
        EXPECT_TRUE(pumpUntil([] { return !copyJob().busy; }, 10s));
        d->findChild<QAbstractButton*>("copy")->click();  // too late
    });
    timer->start();
    post();
    ASSERT_TRUE(waitForReplies(1));
    // Gives a wrongly started copy or a second reply time to show up before the counts are
    // checked.
    settle(500ms);
    ASSERT_EQ(replies().size(), 1u);
    EXPECT_EQ(replies()[0].word, 0u);
    EXPECT_FALSE(copyJob().busy);
    EXPECT_EQ(copyJob().upload, 0u) << "no copy starts for a job that was ended";
    EXPECT_TRUE(boxCodes().empty()) << "nothing was running yet";
    EXPECT_EQ(copyTaskObject(), 0);
}

TEST_F(CopyJobTest, ALostConnectionDuringTheCopyGivesOneBoxAndZero) {
    setPageTime(500);
    loadFeeder(2);
    answerCopyDialog(0, 0);
    post();
    ASSERT_TRUE(pumpUntil([] { return copyJob().upload != 0; }));
    // Two pages at 500 each outlast this pause, so the connection is lost in the middle of the
    // upload.
    settle(100ms);
    std::string error;
    ASSERT_TRUE(device_.faultLoseConnection(&error)) << error;
    expectFailedOnce("lost connection");
}

TEST_F(CopyJobTest, AnUploadStoppedEarlyGoesOnToPrintAndEndsWithThePrinting) {
    setPageTime(300);
    loadFeeder(1);
    std::string error;
    // The one error status that isNormalEnd() accepts, so the job goes on to the download instead
    // of failing with a box.
    ASSERT_TRUE(device_.faultUploadError(VDI_E_SHORT_PAGE, &error)) << error;
    answerCopyDialog(0, 0);
    post();
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 1u) << "answered like a normal end";
    EXPECT_TRUE(copyJob().busy) << "the job waits for the printing";
    // The download session is open by the time the reply arrives, and its end is what clears the
    // job.
    EXPECT_NE(copyJob().download, 0u);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(copyJob().download, 0u);
    EXPECT_EQ(copyTaskObject(), 0) << "the printing's end let the device go";
    EXPECT_EQ(replies().size(), 1u);
    // The stop is no failure: the device keeps the part of the page it read
    // and prints it.
    EXPECT_TRUE(boxCodes().empty());
    const auto pdfs = printed();
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(pdftest::pdfPageCount(pdfs[0]), 1);
}

TEST_F(CopyJobTest, TheProgramEndingDuringACopyAnswersZeroWithoutABox) {
    setPageTime(800);
    loadFeeder(2);
    answerCopyDialog(0, 0);
    post();
    ASSERT_TRUE(pumpUntil([] { return copyJob().upload != 0; }));
    // Destroying the start window is how the program ends here; the job has to stop its upload and
    // still answer 0.
    DestroyWindow(window());
    // Comes before the next wait, so that no WM_QUIT is left over for its message loop.
    dropQuit();
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replies()[0].word, 0u);
    EXPECT_FALSE(copyJob().busy);
    EXPECT_EQ(copyJob().upload, 0u);
    EXPECT_TRUE(boxCodes().empty());
    // Longer than the page time of 800, so a page still on its way would have come out by now.
    settle(1000ms);
    EXPECT_TRUE(printed().empty());
}

}  // namespace
}  // namespace pelx::start::testing
