// Named events of the session.

#include <thread>

#include "pelx/win/namedevent.h"
#include "wintest.h"

using namespace pelx::win;
using namespace pelx::win::testing;
using namespace std::chrono_literals;

namespace {

// The names live in the session, so two objects made for one name act on the same event. Each test
// starts from a reset session and finds no event left by another.
class NamedEventTest : public WinTest {};

TEST_F(NamedEventTest, AutoResetLetsOneWaitThrough) {
    auto ev = NamedEvent::create("PELPasteEvent", false, false);
    ASSERT_TRUE(ev);
    EXPECT_FALSE(ev->existed());
    auto other = NamedEvent::open("PELPasteEvent");  // another holder of the same event
    ASSERT_TRUE(other);
    EXPECT_EQ(ev->wait(10ms), NamedEvent::Wait::TimedOut);
    other->set();
    // isSet only looks. If it took the signal of this auto-reset event, the wait on the next line
    // would time out.
    EXPECT_TRUE(ev->isSet());
    EXPECT_EQ(ev->wait(0ms), NamedEvent::Wait::Signalled);
    EXPECT_EQ(other->wait(0ms), NamedEvent::Wait::TimedOut) << "the first wait reset it";

    // Asks for the opposite kind, manual reset, to show that the flag counts for nothing once the
    // name exists.
    auto again = NamedEvent::create("PELPasteEvent", true, true);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->existed());
    EXPECT_FALSE(again->manualReset()) << "an existing event keeps its kind";
    EXPECT_FALSE(NamedEvent::open("NoSuchEvent"));
    EXPECT_FALSE(NamedEvent::create("", false, false));
}

TEST_F(NamedEventTest, ManualResetStaysSetAndWakesABlockedWaiter) {
    auto ev = NamedEvent::create("Manual/Event", true, false);
    ASSERT_TRUE(ev);
    // The thread finds the event by name instead of sharing ev, and sleeps 20 ms so that the wait
    // below has normally begun to block.
    std::thread setter([name = std::string("Manual/Event")] {
        std::this_thread::sleep_for(20ms);
        NamedEvent::open(name)->set();
    });
    // -1 ms has to block until the set arrives. Taken as a poll it would time out, as the event is
    // still unset.
    EXPECT_EQ(ev->wait(-1ms), NamedEvent::Wait::Signalled);
    setter.join();
    EXPECT_EQ(ev->wait(0ms), NamedEvent::Wait::Signalled) << "still set";
    ev->reset();
    EXPECT_EQ(ev->wait(0ms), NamedEvent::Wait::TimedOut);
}

TEST_F(NamedEventTest, APumpingWaitKeepsWindowsServed) {
    auto ev = NamedEvent::create("Pumped", false, false);
    ASSERT_TRUE(ev);
    // The consumer pulls the data through a message handled during the wait,
    // then signals: what the paste delivery relies on.
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER)
            NamedEvent::open("Pumped")->set();
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = makeWindow("Paste", "", &h);
    // Posted before the wait, so only the pumping inside waitPumping can dispatch it and thereby
    // set the event.
    PostMessage(w, WM_USER, 0, 0);
    EXPECT_EQ(ev->waitPumping(20s), NamedEvent::Wait::Signalled);
    EXPECT_EQ(ev->waitPumping(20ms), NamedEvent::Wait::TimedOut);
    PostQuitMessage(0);
    EXPECT_EQ(ev->waitPumping(20s), NamedEvent::Wait::Quit);
    MSG m;
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0)) << "the quit is passed on";
}

}  // namespace
