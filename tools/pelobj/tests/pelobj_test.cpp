// pelobj run as the outside component would run it.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "pelelo03.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace {

using namespace std::chrono_literals;
using pelx::testing::PeerProcess;
using pelx::testing::runPeer;

std::vector<LPARAM> gValues;
LRESULT trapProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 3028) {
        gValues.push_back(lParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class PelObj : public pelx::testing::IsolatedTest {};

TEST_F(PelObj, SetFiresTheTrapOfARunningProgramAndGetReadsIt) {
    WNDCLASS wc{};
    wc.lpfnWndProc = trapProc;
    wc.lpszClassName = "PelObjTestPrompt";
    RegisterClass(&wc);
    HWND prompt = CreateWindowEx(0, "PelObjTestPrompt", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    HOBJECT trigger = ObjRegisterObject("UITrigger", 3);
    ASSERT_EQ(ObjSetTrapEventMsg(trigger, OBJ_TRAP_POST, prompt, 3028, 0), 0);
    gValues.clear();

    int code = -1;
    EXPECT_EQ(runPeer("pelobj", {"set", "UITrigger", "1", "--device", "3"}, &code), "");
    EXPECT_EQ(code, 0);
    pelx::win::pumpUntil([] { return !gValues.empty(); }, 30s);
    EXPECT_EQ(gValues, std::vector<LPARAM>{1});
    EXPECT_EQ(runPeer("pelobj", {"get", "UITrigger", "--device", "3"}, &code), "1");
    EXPECT_EQ(runPeer("pelobj", {"get", "UITrigger", "--device", "4"}), "0");
    EXPECT_EQ(runPeer("pelobj", {"set", "UITrigger", "one"}, &code).size(), 0u);
    EXPECT_EQ(code, 2) << "a value that is no number is refused";
    ObjUnregisterObject(trigger);
    DestroyWindow(prompt);
}

TEST_F(PelObj, WatchPrintsEachChangeUntilInterrupted) {
    HOBJECT adf = ObjRegisterObject("ADFState", 0);
    ObjSetValueInt(adf, 2, 0);
    PeerProcess watch("pelobj", {"watch", "ADFState", "--device", "0"});
    EXPECT_EQ(watch.readLine(), "2");
    EXPECT_EQ(ObjGetRefs(adf), 2) << "the watcher holds the object";
    ObjSetValueInt(adf, 3, 0);
    ObjSetValueInt(adf, 0, 0);
    EXPECT_EQ(watch.readLine(), "3");
    EXPECT_EQ(watch.readLine(), "0");
    watch.kill(SIGINT);
    EXPECT_EQ(watch.wait(), 0);
    EXPECT_EQ(ObjGetRefs(adf), 1);
}

}  // namespace
