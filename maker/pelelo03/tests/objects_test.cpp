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
    // The base fixture comes up before the recorder, and TearDown drops the recorder before the
    // base goes down, so the recorder lives wholly inside the isolated session.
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
    // Relies on the peer printing one line for the command. A "wait N" prints N lines, so the
    // tests here use it only with N = 1.
    static std::string ask(PeerProcess& peer, const std::string& line) {
        peer.writeLine(line);
        return peer.readLine();
    }
    // Cuts the seven characters of "handle " off, so "handle 12" gives "12". Any other answer,
    // such as "fail", becomes "0", a handle the library refuses, and the commands built from it
    // then fail visibly.
    static std::string handleOf(const std::string& answer) {
        return answer.rfind("handle ", 0) == 0 ? answer.substr(7) : "0";
    }
    static LONG valueOf(HOBJECT h) {
        // The odd start value shows up in a failure message when the call writes nothing. The
        // expected result 4 is the number of bytes in a LONG.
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
    // Set before the peer starts, so the 5 it reads later can only come from the shared object.
    ASSERT_EQ(ObjSetValueInt(trigger, 5, 0), 0);

    PeerProcess peer("pelelo03_peer", {});
    const std::string same = handleOf(ask(peer, "reg UITrigger 7"));
    const std::string otherDevice = handleOf(ask(peer, "reg UITrigger 8"));
    // Differs from the first name only in letter case and must be another object: names are
    // compared exactly.
    const std::string otherName = handleOf(ask(peer, "reg uitrigger 7"));
    EXPECT_EQ(ask(peer, "get " + same), "value 5");
    EXPECT_EQ(ask(peer, "get " + otherDevice), "value 0");
    EXPECT_EQ(ask(peer, "get " + otherName), "value 0");
    EXPECT_EQ(ask(peer, "set " + same + " 9"), "ok");
    EXPECT_EQ(valueOf(trigger), 9);

    // Both processes hold the same object, yet each handle works only in the process that
    // registered it, so the number is refused in either direction.
    EXPECT_EQ(ObjGetValue(std::stoul(same), nullptr, nullptr, 0), OBJ_ERR_HANDLE)
        << "a handle of another process";
    EXPECT_EQ(ask(peer, "get " + std::to_string(trigger)), "error -1");
    EXPECT_EQ(ObjUnregisterObject(trigger), 0);
}

TEST_F(SharedObjects, ASetInOneProcessFiresEveryTrapInAnother) {
    // Two registrations of one name and device make two holds on one object. Each has its own
    // handle and its own traps, and wParam later tells which hold a message is for.
    HOBJECT prompt = ObjRegisterObject("UITrigger", 0);
    HOBJECT frame = ObjRegisterObject("UITrigger", 0);
    const HWND promptWindow = window(), frameWindow = window();
    ASSERT_EQ(ObjSetTrapEventMsg(prompt, OBJ_TRAP_POST, promptWindow, 3028, 0), 0);
    ASSERT_EQ(ObjSetTrapEventMsg(prompt, OBJ_TRAP_POST, promptWindow, 3028, 0), 0) << "kept once";
    ASSERT_EQ(ObjSetTrapEventMsg(frame, OBJ_TRAP_POST, frameWindow, 0x407, 0), 0);

    PeerProcess peer("pelelo03_peer", {});
    const std::string theirs = handleOf(ask(peer, "reg UITrigger 0"));
    ASSERT_EQ(ask(peer, "trap " + theirs + " 2026"), "ok");
    // One set from the other process must reach three traps: two windows here and the peer's own.
    ASSERT_EQ(ask(peer, "set " + theirs + " 1"), "ok");

    // Two messages, not three, because the repeated trap on the first hold counts once. The loop
    // below sorts them by window, since no order between the two is promised.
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
    // Forgets the first round, so the count below covers only the set that follows.
    notices_->clear();
    ASSERT_EQ(ObjSetValueInt(prompt, 2, promptWindow), 0);
    EXPECT_EQ(ask(peer, "wait 1"), "notice " + theirs + " 2");
    notices_->waitFor(1, 30s);
    ASSERT_EQ(notices().size(), 1u);
    // The cleared hold shares the object but stays silent, so clearing works per hold and not per
    // object.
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

    // SIGKILL leaves the peer no chance to unregister, so the library itself has to notice that
    // the holder is gone.
    peer.kill(SIGKILL);
    // The process must have ended before the holds are counted. Death by a signal is reported as
    // 128 plus its number, here 128 + 9 = 137.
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
    // This process's own hold counts too, so the wait ends at 1 and not at 0. The count falls from
    // 2 when the viewer unregisters.
    pelx::win::pumpUntil([&] { return ObjGetRefs(shutdown) <= 1; }, 60s);
    EXPECT_EQ(ObjGetRefs(shutdown), 1);
    // The viewer prints this after letting go and just before it exits with 0, so the line is read
    // before its exit status is awaited.
    EXPECT_EQ(viewer.readLine(), "left");
    EXPECT_EQ(viewer.wait(), 0);
    ASSERT_EQ(ObjUnregisterObject(shutdown), 0);

    // Nobody holds it now: the next start finds no shutdown under way.
    HOBJECT next = ObjRegisterObject("ShutdownRequest", 0);
    // The value 1 went away with the last hold; registering the name again makes a fresh object.
    EXPECT_EQ(valueOf(next), 0);
    ObjUnregisterObject(next);
}

TEST_F(SharedObjects, RefusesWhatNamesNoHold) {
    EXPECT_EQ(ObjRegisterObject(nullptr, 0), 0u);
    EXPECT_EQ(ObjRegisterObject("", 0), 0u);
    // The longest name is 63 characters: 64 are refused and 63 accepted.
    EXPECT_EQ(ObjRegisterObject(std::string(64, 'x').c_str(), 0), 0u);
    HOBJECT longest = ObjRegisterObject(std::string(63, 'x').c_str(), 0);
    EXPECT_NE(longest, 0u);
    ObjUnregisterObject(longest);

    HOBJECT a = ObjRegisterObject("ActiveUI", 3);
    HOBJECT b = ObjRegisterObject("ActiveUI", 3);
    ASSERT_NE(a, b);
    EXPECT_EQ(ObjGetRefs(a), 2);
    LONG v = 0;
    // Two bytes cannot take a four-byte LONG, so the call fails instead of cutting the value
    // short.
    EXPECT_EQ(ObjGetValue(a, nullptr, &v, 2), OBJ_ERR_ARGUMENT);
    EXPECT_EQ(ObjSetTrapEventMsg(a, 1, window(), 100, 0), OBJ_ERR_KIND);
    EXPECT_EQ(ObjSetTrapEventMsg(a, OBJ_TRAP_POST, 0, 100, 0), OBJ_ERR_ARGUMENT);

    ASSERT_EQ(ObjUnregisterObject(a), 0);
    // A freed handle, zero, all bits set and a number that was not handed out here must all be
    // refused alike by each call.
    for (HOBJECT stale : {a, HOBJECT{0}, HOBJECT{0xFFFFFFFF}, b + 1}) {
        SCOPED_TRACE(stale);
        EXPECT_EQ(ObjGetValue(stale, nullptr, &v, sizeof v), OBJ_ERR_HANDLE);
        EXPECT_EQ(ObjSetValueInt(stale, 1, 0), OBJ_ERR_HANDLE);
        EXPECT_EQ(ObjGetRefs(stale), OBJ_ERR_HANDLE);
        EXPECT_EQ(ObjUnregisterObject(stale), OBJ_ERR_HANDLE);
    }
    // The refused calls, a second unregister of the freed handle among them, must leave the other
    // hold alone.
    EXPECT_EQ(ObjGetRefs(b), 1);
    HOBJECT again = ObjRegisterObject("ActiveUI", 3);
    EXPECT_NE(again, a) << "a freed hold's handle is not handed out at once";
    ObjUnregisterObject(b);
    ObjUnregisterObject(again);
}

}  // namespace
