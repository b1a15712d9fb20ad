// Shared objects between this test and pelelo03_peer.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pelelo03.h"
#include "pelx/sharedobjects.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/messagerecorder.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace {

using namespace std::chrono_literals;
using pelx::testing::PeerProcess;

using pelx::testing::MessageRecorder;
using pelx::testing::RecordedMessage;

class SharedObjects : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        notices_ = std::make_unique<MessageRecorder>("ObjTestWindow");
    }
    void TearDown() override {
        notices_.reset();
        IsolatedTest::TearDown();
    }
    // A window whose messages (0x400 and up) land in notices().
    HWND window() { return notices_->createWindow(); }
    const std::vector<RecordedMessage>& notices() const { return notices_->messages(); }
    static std::string ask(PeerProcess& peer, const std::string& line) {
        peer.writeLine(line);
        return peer.readLine();
    }
    static std::string handleOf(const std::string& answer) {
        return answer.rfind("handle ", 0) == 0 ? answer.substr(7) : "0";
    }
    static LONG valueOf(HOBJECT h) {
        LONG v = -12345;
        WORD type = 0;
        EXPECT_EQ(ObjGetValue(h, &type, &v, sizeof v), 4);
        EXPECT_EQ(type, OBJ_TYPE_INT);
        return v;
    }
    std::unique_ptr<MessageRecorder> notices_;
};

TEST_F(SharedObjects, SameNameAndDeviceGiveTheSameValueInEveryProcess) {
    HOBJECT trigger = ObjRegisterObject("UITrigger", 7);
    ASSERT_NE(trigger, 0u);
    EXPECT_EQ(valueOf(trigger), 0) << "a new object starts at 0";
    ASSERT_EQ(ObjSetValueInt(trigger, 5, 0), 0);

    PeerProcess peer("pelelo03_peer", {});
    const std::string same = handleOf(ask(peer, "reg UITrigger 7"));
    const std::string otherDevice = handleOf(ask(peer, "reg UITrigger 8"));
    const std::string otherName = handleOf(ask(peer, "reg uitrigger 7"));
    EXPECT_EQ(ask(peer, "get " + same), "value 5");
    EXPECT_EQ(ask(peer, "get " + otherDevice), "value 0");
    EXPECT_EQ(ask(peer, "get " + otherName), "value 0");
    EXPECT_EQ(ask(peer, "set " + same + " 9"), "ok");
    EXPECT_EQ(valueOf(trigger), 9);

    EXPECT_EQ(ObjGetValue(std::stoul(same), nullptr, nullptr, 0), OBJ_ERR_HANDLE)
        << "a handle of another process";
    EXPECT_EQ(ask(peer, "get " + std::to_string(trigger)), "error -1");
    EXPECT_EQ(ObjUnregisterObject(trigger), 0);
}

TEST_F(SharedObjects, ASetInOneProcessFiresEveryTrapInAnother) {
    HOBJECT prompt = ObjRegisterObject("UITrigger", 0);
    HOBJECT frame = ObjRegisterObject("UITrigger", 0);
    const HWND promptWindow = window(), frameWindow = window();
    ASSERT_EQ(ObjSetTrapEventMsg(prompt, OBJ_TRAP_POST, promptWindow, 3028, 0), 0);
    ASSERT_EQ(ObjSetTrapEventMsg(prompt, OBJ_TRAP_POST, promptWindow, 3028, 0), 0) << "kept once";
    ASSERT_EQ(ObjSetTrapEventMsg(frame, OBJ_TRAP_POST, frameWindow, 0x407, 0), 0);

    PeerProcess peer("pelelo03_peer", {});
    const std::string theirs = handleOf(ask(peer, "reg UITrigger 0"));
    ASSERT_EQ(ask(peer, "trap " + theirs + " 2026"), "ok");
    ASSERT_EQ(ask(peer, "set " + theirs + " 1"), "ok");

    notices_->waitFor(2, 30s);
    ASSERT_EQ(notices().size(), 2u);
    for (const RecordedMessage& n : notices()) {
        EXPECT_EQ(n.lParam, 1);
        if (n.hwnd == promptWindow) {
            EXPECT_EQ(n.message, 3028u);
            EXPECT_EQ(n.wParam, prompt);
        } else {
            EXPECT_EQ(n.hwnd, frameWindow);
            EXPECT_EQ(n.message, 0x407u);
            EXPECT_EQ(n.wParam, frame);
        }
    }
    EXPECT_EQ(ask(peer, "wait 1"), "notice " + theirs + " 1") << "the writer's own trap fires too";

    // Back the other way, after one trap has been cleared.
    ASSERT_EQ(ObjClearAllEvents(frame), 0);
    notices_->clear();
    ASSERT_EQ(ObjSetValueInt(prompt, 2, promptWindow), 0);
    EXPECT_EQ(ask(peer, "wait 1"), "notice " + theirs + " 2");
    notices_->waitFor(1, 30s);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].hwnd, promptWindow);
    ObjUnregisterObject(prompt);
    ObjUnregisterObject(frame);
}

TEST_F(SharedObjects, HoldsOfAKilledProcessAreDropped) {
    HOBJECT shutdown = ObjRegisterObject("ShutdownRequest", 0);
    ASSERT_NE(shutdown, 0u);
    PeerProcess peer("pelelo03_peer", {});
    const std::string theirs = handleOf(ask(peer, "reg ShutdownRequest 0"));
    ASSERT_EQ(ask(peer, "trap " + theirs + " 2026"), "ok");
    EXPECT_EQ(ObjGetRefs(shutdown), 2);

    peer.kill(SIGKILL);
    EXPECT_EQ(peer.wait(), 128 + SIGKILL);
    EXPECT_EQ(ObjGetRefs(shutdown), 1);
    EXPECT_EQ(ObjSetValueInt(shutdown, 1, 0), 0);
    const auto objects = pelx::obj::listObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].name, "ShutdownRequest");
    EXPECT_EQ(objects[0].holds, 1);
    EXPECT_EQ(objects[0].traps, 0) << "the dead program's trap went with it";
    ObjUnregisterObject(shutdown);
}

// The start program's "-x": set "ShutdownRequest" and pump while others hold
// it; a holder that traps it lets go and ends.
TEST_F(SharedObjects, ShutdownWaitsUntilTheOtherHoldersHaveGone) {
    HOBJECT shutdown = ObjRegisterObject("ShutdownRequest", 0);
    PeerProcess viewer("pelelo03_peer", {});
    const std::string theirs = handleOf(ask(viewer, "reg ShutdownRequest 0"));
    ASSERT_EQ(ask(viewer, "leave-on-shutdown " + theirs), "ok");
    ASSERT_EQ(ObjGetRefs(shutdown), 2);

    ASSERT_EQ(ObjSetValueInt(shutdown, 1, 0), 0);
    pelx::win::pumpUntil([&] { return ObjGetRefs(shutdown) <= 1; }, 60s);
    EXPECT_EQ(ObjGetRefs(shutdown), 1);
    EXPECT_EQ(viewer.readLine(), "left");
    EXPECT_EQ(viewer.wait(), 0);
    ASSERT_EQ(ObjUnregisterObject(shutdown), 0);
}

// A settings page writes a value and ends; while the start program keeps the
// registry open (holding nothing), the next reader sees it. Once every
// program has gone, a new start begins afresh: a "ShutdownRequest" left by
// the last one cannot stop it. Only peers use this session's registry.
TEST_F(SharedObjects, ValuesLastWhileAnyProgramHasTheRegistryOpen) {
    auto run = [&](PeerProcess& peer, const std::string& name, const std::string& then) {
        const std::string h = handleOf(ask(peer, "reg " + name + " 0"));
        EXPECT_NE(h, "0") << name;
        std::string answer = ask(peer, then == "get" ? "get " + h : "set " + h + " " + then);
        EXPECT_EQ(ask(peer, "unreg " + h), "ok");
        return answer;
    };
    auto quit = [](PeerProcess& peer) {
        peer.writeLine("quit");
        EXPECT_EQ(peer.wait(), 0);
    };
    {
        PeerProcess start("pelelo03_peer", {});
        EXPECT_EQ(run(start, "ActiveUI", "get"), "value 0");
        {
            PeerProcess settings("pelelo03_peer", {});
            EXPECT_EQ(run(settings, "SoftwareEnable", "1"), "ok");
            EXPECT_EQ(run(settings, "ShutdownRequest", "1"), "ok");
            quit(settings);
        }
        PeerProcess reader("pelelo03_peer", {});
        EXPECT_EQ(run(reader, "SoftwareEnable", "get"), "value 1")
            << "nobody held it, but the start program had the registry open";
        quit(reader);
        quit(start);
    }
    PeerProcess next("pelelo03_peer", {});
    EXPECT_EQ(run(next, "ShutdownRequest", "get"), "value 0");
    EXPECT_EQ(run(next, "SoftwareEnable", "get"), "value 0");
    quit(next);
}

// Objects nobody holds give way to new ones when the table is full; held
// ones never do.
TEST_F(SharedObjects, AFullTableReusesTheOldestObjectNobodyHolds) {
    HOBJECT kept = ObjRegisterObject("Kept", 0);
    ASSERT_EQ(ObjSetValueInt(kept, 7, 0), 0);
    for (int i = 0; i < 600; ++i) {
        HOBJECT h = ObjRegisterObject(("Object" + std::to_string(i)).c_str(), 0);
        ASSERT_NE(h, 0u) << i;
        ASSERT_EQ(ObjSetValueInt(h, i + 1, 0), 0);
        ASSERT_EQ(ObjUnregisterObject(h), 0);
    }
    EXPECT_EQ(valueOf(kept), 7);
    HOBJECT newest = ObjRegisterObject("Object599", 0);
    EXPECT_EQ(valueOf(newest), 600) << "the newest unheld object is still there";
    HOBJECT oldest = ObjRegisterObject("Object0", 0);
    EXPECT_EQ(valueOf(oldest), 0) << "the oldest unheld object made room";
    for (HOBJECT h : {kept, newest, oldest})
        ObjUnregisterObject(h);
}

TEST_F(SharedObjects, RefusesWhatNamesNoHold) {
    EXPECT_EQ(ObjRegisterObject(nullptr, 0), 0u);
    EXPECT_EQ(ObjRegisterObject("", 0), 0u);
    EXPECT_EQ(ObjRegisterObject(std::string(64, 'x').c_str(), 0), 0u);
    HOBJECT longest = ObjRegisterObject(std::string(63, 'x').c_str(), 0);
    EXPECT_NE(longest, 0u);
    ObjUnregisterObject(longest);

    HOBJECT a = ObjRegisterObject("ActiveUI", 3);
    HOBJECT b = ObjRegisterObject("ActiveUI", 3);
    ASSERT_NE(a, b);
    EXPECT_EQ(ObjGetRefs(a), 2);
    LONG v = 0;
    EXPECT_EQ(ObjGetValue(a, nullptr, &v, 2), OBJ_ERR_ARGUMENT);
    EXPECT_EQ(ObjSetTrapEventMsg(a, 1, window(), 100, 0), OBJ_ERR_KIND);
    EXPECT_EQ(ObjSetTrapEventMsg(a, OBJ_TRAP_POST, 0, 100, 0), OBJ_ERR_ARGUMENT);

    ASSERT_EQ(ObjUnregisterObject(a), 0);
    for (HOBJECT stale : {a, HOBJECT{0}, HOBJECT{0xFFFFFFFF}, b + 1}) {
        SCOPED_TRACE(stale);
        EXPECT_EQ(ObjGetValue(stale, nullptr, &v, sizeof v), OBJ_ERR_HANDLE);
        EXPECT_EQ(ObjSetValueInt(stale, 1, 0), OBJ_ERR_HANDLE);
        EXPECT_EQ(ObjGetRefs(stale), OBJ_ERR_HANDLE);
        EXPECT_EQ(ObjUnregisterObject(stale), OBJ_ERR_HANDLE);
    }
    EXPECT_EQ(ObjGetRefs(b), 1);
    HOBJECT again = ObjRegisterObject("ActiveUI", 3);
    EXPECT_NE(again, a) << "a freed hold's handle is not handed out at once";
    ObjUnregisterObject(b);
    ObjUnregisterObject(again);
}

}  // namespace
