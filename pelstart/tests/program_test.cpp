// pelstr03 as other programs start it: one instance, "-x", and the
// system-wide shutdown that also closes a running viewer.
#include <signal.h>

#include <fstream>

#include "configaccess.h"
#include "pelelo03.h"
#include "pelx/process.h"
#include "startfixture.h"

namespace pelx::start::testing {
namespace {

using namespace std::chrono_literals;

// Starts pelstr03 as a separate process. Its window is found by class and title, and its state
// shows only through messages, shared objects and exit codes.
class ProgramTest : public StartTest {
protected:
    void SetUp() override {
        StartTest::SetUp();
        setEnv("QT_QPA_PLATFORM", "offscreen");
        // The started programs inherit this script, so a message box in them is answered and
        // cannot block the test.
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "program.script").string());
        std::ofstream(tempDir() / "program.script") << "default OK\n";
    }
    void TearDown() override {
        // A test that fails midway leaves its programs running; they are ended here, or the next
        // test would find their window.
        for (pid_t pid : started_)
            if (pelx::isProcessRunning(pid)) {
                ::kill(pid, SIGKILL);
                pelx::waitForProcess(pid, 5s);
            }
        StartTest::TearDown();
    }
    pid_t start(std::vector<std::string> args = {}) {
        args.insert(args.begin(), (programDir() / "pelstr03").string());
        const auto r = pelx::spawnProcess(args);
        EXPECT_TRUE(r.started()) << r.message;
        started_.push_back(r.pid);
        return r.pid;
    }
    HWND runningWindow() { return FindWindow(kClassName, kWindowTitle); }
    bool waitForWindow() {
        return pumpUntil([&] { return runningWindow() != 0; }, 20s);
    }
    // Messages are pumped during the wait, so the windows of the test process stay responsive. The
    // last call then collects the exit status.
    pelx::ProcessExit finish(pid_t pid, std::chrono::milliseconds limit = 20s) {
        pelx::ProcessExit e;
        pumpUntil([&] { return !pelx::isProcessRunning(pid); }, limit);
        return pelx::waitForProcess(pid, 1s);
    }
    std::vector<pid_t> started_;
};

TEST_F(ProgramTest, ASecondStartEndsAtOnceAndLeavesTheFirstAlone) {
    const pid_t first = start();
    ASSERT_TRUE(waitForWindow());
    const HWND w = runningWindow();
    const auto second = finish(start(), 10s);
    EXPECT_EQ(second.status, pelx::ProcessExit::Status::Exited);
    EXPECT_EQ(second.code, 0);
    EXPECT_TRUE(pelx::isProcessRunning(first));
    EXPECT_EQ(runningWindow(), w);
    ULONG_PTR pong = 0;
    // An answer to the ping shows that the first program still handles messages, which its
    // unchanged window alone would not prove.
    EXPECT_TRUE(SendMessageTimeout(w, SWM_PING, 0, 0, SMTO_NORMAL, 5000, &pong));
    EXPECT_EQ(pong, 1u);
}

TEST_F(ProgramTest, ShutdownOptionEndsTheRunningProgram) {
    const pid_t first = start();
    ASSERT_TRUE(waitForWindow());
    // Given in upper case here and in lower case in the other tests; both must work.
    const auto x = finish(start({"-X"}));
    EXPECT_EQ(x.status, pelx::ProcessExit::Status::Exited);
    EXPECT_EQ(finish(first).code, 0);
    EXPECT_EQ(runningWindow(), 0u);
}

TEST_F(ProgramTest, ShutdownOptionDoesNotWaitForAKilledProgram) {
    const pid_t first = start();
    ASSERT_TRUE(waitForWindow());
    ::kill(first, SIGKILL);
    pelx::waitForProcess(first, 5s);
    // The permitted wait is far longer than the 20 seconds checked below, so passing means that
    // the dead program was noticed and the wait not sat out.
    setEnv("PELX_SHUTDOWN_WAIT_MS", "60000");
    const auto began = std::chrono::steady_clock::now();
    const auto x = finish(start({"-x"}), 30s);
    EXPECT_EQ(x.status, pelx::ProcessExit::Status::Exited);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 20s);
}

TEST_F(ProgramTest, ShutdownOptionGivesUpOnAHolderThatNeverLetsGo) {
    // This test process holds the object and never closes.
    const HOBJECT held = ObjRegisterObject("ShutdownRequest", defaultDeviceId());
    ASSERT_NE(held, 0u);
    // The holder stays, so the option can end only by running out of this time.
    setEnv("PELX_SHUTDOWN_WAIT_MS", "1500");
    const auto x = finish(start({"-x"}), 15s);
    EXPECT_EQ(x.status, pelx::ProcessExit::Status::Exited);
    WORD type = 0;
    LONG value = 0;
    ObjGetValue(held, &type, &value, sizeof value);
    // The request stays set after the option has given up, and the object keeps it while the test
    // holds it.
    EXPECT_EQ(value, 1);
    ObjUnregisterObject(held);
}

TEST_F(ProgramTest, ShutdownRequestClosesTheStartProgramAndARunningViewer) {
    const pid_t first = start();
    ASSERT_TRUE(waitForWindow());
    // Set after the start program was launched, so only the viewer inherits these. It stays open
    // until the shutdown and announces nothing to the made-up window 1.
    setEnv("PELX_FAKEVIEWER_STAY", "1");
    setEnv("PELX_FAKEVIEWER_SILENT", "1");
    const std::string args[] = {fakeViewerPath(), "-s", "-h", "1", "-m", "1"};
    const auto viewer = pelx::spawnProcess(args);
    ASSERT_TRUE(viewer.started());
    started_.push_back(viewer.pid);
    ASSERT_TRUE(waitForViewerLine("s started"));
    ASSERT_TRUE(PostMessage(runningWindow(), SWM_REQUEST_SHUTDOWN, 0, 0));
    EXPECT_EQ(finish(first).code, 0);
    EXPECT_EQ(finish(viewer.pid).code, 0);
    EXPECT_TRUE(waitForViewerLine("s shutdown"));
}

TEST_F(ProgramTest, StartWhileAShutdownIsUnderWayEndsQuietly) {
    const HOBJECT held = ObjRegisterObject("ShutdownRequest", defaultDeviceId());
    // The value 1 marks a shutdown under way. It is set before the program starts, which then has
    // to leave without an error.
    ObjSetValueInt(held, 1, 0);
    const auto e = finish(start(), 20s);
    EXPECT_EQ(e.status, pelx::ProcessExit::Status::Exited);
    EXPECT_EQ(e.code, 0);
    ObjUnregisterObject(held);
}

}  // namespace
}  // namespace pelx::start::testing
