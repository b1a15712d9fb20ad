// pelobj run as the outside component would run it.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "pelelo03.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/messagerecorder.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace {

using namespace std::chrono_literals;
using pelx::testing::PeerProcess;
using pelx::testing::runPeer;

class PelObj : public pelx::testing::IsolatedTest {};

TEST_F(PelObj, SetFiresTheTrapOfARunningProgramAndGetReadsIt) {
    pelx::testing::MessageRecorder prompts("PelObjTestPrompt", 3028);
    const HWND prompt = prompts.createWindow();
    // Stays registered until the end of the test, so a value outlives the pelobj process that set
    // it and a later get can read it.
    HOBJECT trigger = ObjRegisterObject("UITrigger", 3);
    ASSERT_EQ(ObjSetTrapEventMsg(trigger, OBJ_TRAP_POST, prompt, 3028, 0), 0);

    int code = -1;
    EXPECT_EQ(runPeer("pelobj", {"set", "UITrigger", "1", "--device", "3"}, &code), "");
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(prompts.waitFor(1, 30s));
    // waitFor is asked for one message; this makes sure the single set did not post more.
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].lParam, 1);
    EXPECT_EQ(runPeer("pelobj", {"get", "UITrigger", "--device", "3"}, &code), "1");
    // The same name on another device is a separate object, which still reads 0.
    EXPECT_EQ(runPeer("pelobj", {"get", "UITrigger", "--device", "4"}), "0");
    EXPECT_EQ(runPeer("pelobj", {"set", "UITrigger", "one"}, &code).size(), 0u);
    EXPECT_EQ(code, 2) << "a value that is no number is refused";
    EXPECT_EQ(runPeer("pelobj", {"set", "UITrigger", "-1", "--device", "3"}, &code), "");
    EXPECT_EQ(code, 0) << "a negative value is a value, not an option";
    EXPECT_EQ(runPeer("pelobj", {"get", "UITrigger", "--device", "3"}), "-1");
    ObjUnregisterObject(trigger);
}

TEST_F(PelObj, WatchPrintsEachChangeUntilInterrupted) {
    HOBJECT adf = ObjRegisterObject("ADFState", 0);
    ObjSetValueInt(adf, 2, 0);
    PeerProcess watch("pelobj", {"watch", "ADFState", "--device", "0"});
    // Also synchronizes the two processes: pelobj sets its trap before it prints the first value,
    // so changes made after this line are reported.
    EXPECT_EQ(watch.readLine(), "2");
    // One reference is this test's own, the other the watcher's.
    EXPECT_EQ(ObjGetRefs(adf), 2) << "the watcher holds the object";
    // Two changes in quick succession must give two lines in order, not just the last value.
    ObjSetValueInt(adf, 3, 0);
    ObjSetValueInt(adf, 0, 0);
    EXPECT_EQ(watch.readLine(), "3");
    EXPECT_EQ(watch.readLine(), "0");
    // The signal ends the wait, and pelobj then unregisters the object and exits with 0, which
    // brings the count back to 1.
    watch.kill(SIGINT);
    EXPECT_EQ(watch.wait(), 0);
    EXPECT_EQ(ObjGetRefs(adf), 1);
}

}  // namespace
