// The program list on a fake desktop: running windows, included and recent
// programs, windows appearing and going; launching with its waits measured
// on a fake clock.

#include <gtest/gtest.h>

#include <fstream>

#include "fakedesktop.h"
#include "pelx/delivery/applist.h"
#include "pelx/delivery/launcher.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::delivery {
namespace {

using testing::FakeClock;
using testing::FakeDesktop;
using testing::FakeWindow;

// Drives AppListModel, launchProgram and runReadyScript against a FakeDesktop on which process ids
// 10 and 20 run two small program files. A test describes its windows and writes its settings to
// viewer.ini first, then builds CopyToSettings from that file and passes it on with the desktop
// and the clock. Results are read back from the model's items and images, from what the desktop
// recorded, and from the total time slept, so long waits cost no real time.
class AppListTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        ini_ = (tempDir() / "viewer.ini").string();
        // Both XDG variables lead into the temp folder, so a lookup that follows them finds none
        // of the applications installed on the machine running the tests.
        setEnv("XDG_DATA_HOME", (tempDir() / "data").string());
        setEnv("XDG_DATA_DIRS", (tempDir() / "none").string());
        editor_ = program("editor");
        writer_ = program("writer");
        desk_.programs[10] = editor_;
        desk_.programs[20] = writer_;
    }
    // The file is closed at the end of the write statement, so it exists when its path is made
    // canonical. Tests compare paths as text, and a temp folder reached through a symbolic link
    // would otherwise give two spellings.
    std::string program(const std::string& name) {
        const auto p = tempDir() / name;
        std::ofstream(p) << "x";
        return std::filesystem::weakly_canonical(p).string();
    }
    // A failed ASSERT leaves this helper but not the calling test, which is marked as failed and
    // runs on.
    void put(const char* section, const std::string& key, const std::string& value) {
        ASSERT_TRUE(pelx::profile::writeString(ini_, section, key, value));
    }
    std::vector<std::string> texts(const AppListModel& m) {
        std::vector<std::string> out;
        for (const auto& i : m.items())
            out.push_back(i.text);
        return out;
    }
    std::string ini_, editor_, writer_;
    FakeDesktop desk_;
    FakeClock clock_;
};

TEST_F(AppListTest, RunningWindowsThatQualifyBecomeItems) {
    struct Case {
        FakeWindow w;
        bool listed;
    } const cases[] = {
        {{"Editor - a.png", 10}, true},      {{"", 10}, false},  // no title
        {{"Hidden", 10, false}, false},                          // not visible
        {{"Dialog", 10, true, true}, false},                     // has a parent
        {{"Unknown program", 99}, false},                        // program not found
        {{std::string(200, 't'), 20}, true},                     // long title cut to 127
    };
    // Ids follow the table order: the first row becomes window 100 and the long title window 105.
    Window next = 100;
    for (const auto& c : cases)
        desk_.add(next++, c.w);
    CopyToSettings s(ini_);
    AppListModel m(desk_, s, clock_);
    m.fill();
    ASSERT_EQ(m.items().size(), 2u);
    EXPECT_EQ(m.items()[0].text, "Editor - a.png");
    EXPECT_EQ(m.items()[0].entry.window, 100u);
    EXPECT_EQ(m.items()[1].text.size(), 127u);
}

TEST_F(AppListTest, TwoWindowsOfOneProgramShareTheIconAndGoSeparately) {
    desk_.add(1, {"Editor one", 10});
    desk_.add(2, {"Writer", 20});
    desk_.add(3, {"Editor two", 10});
    CopyToSettings s(ini_);
    AppListModel m(desk_, s, clock_);
    m.fill();
    ASSERT_EQ(texts(m), (std::vector<std::string>{"Editor one", "Writer", "Editor two"}));
    // The two icons are compared as pictures, not by index, because each item has its own entry in
    // the image list.
    EXPECT_EQ(m.images()[size_t(m.items()[0].image)], m.images()[size_t(m.items()[2].image)]);
    // This tells only the model; window 1 is still on the fake desktop.
    m.windowDestroyed(1);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"Writer", "Editor two"}));
    // Icons follow their items: the image list lost one entry, indices moved down.
    ASSERT_EQ(m.images().size(), 2u);
    EXPECT_EQ(m.items()[0].image, 0);
    EXPECT_EQ(m.items()[1].image, 1);
    // The fake icon depends on the path alone, so window 0 gives the same picture as the editor's
    // real window.
    EXPECT_EQ(m.images()[1], desk_.programIcon(0, editor_));
}

TEST_F(AppListTest, IncludedRunningProgramKeepsItsPlaceWhenItsWindowCloses) {
    desk_.add(1, {"Editor", 10});
    desk_.add(2, {"Writer", 20});
    // The editor is both included and running, so it shows its window title; the viewer is
    // included but has no window, so it shows its file name.
    put(kIncludeSection, "e", editor_);
    const std::string viewer = program("viewer");
    put(kIncludeSection, "v", viewer);
    // The writer is excluded by its file name, which keeps its open window out of the list.
    put(kExcludeSection, "writer", "1");
    CopyToSettings s(ini_);
    AppListModel m(desk_, s, clock_);
    m.fill();
    ASSERT_EQ(texts(m), (std::vector<std::string>{"Editor", "viewer"}));
    EXPECT_EQ(m.items()[0].entry.fromSettings, 1);
    m.windowDestroyed(1);
    ASSERT_EQ(m.items().size(), 2u);
    EXPECT_EQ(m.items()[0].entry.window, 0u);
    EXPECT_EQ(m.items()[0].entry.path, editor_);
    // The program starts again: its entry gets the new window, no new item.
    desk_.remove(1);
    // Process 10 still maps to the editor's path, and that path is what ties new window 5 to the
    // waiting entry.
    desk_.add(5, {"Editor again", 10});
    m.windowCreated(5);
    ASSERT_EQ(m.items().size(), 2u);
    EXPECT_EQ(m.items()[0].entry.window, 5u);
    // A window of a program not listed yet is added at the end.
    desk_.programs[30] = program("third");
    desk_.add(6, {"Third", 30});
    m.windowCreated(6);
    EXPECT_EQ(texts(m).back(), "Third");
}

TEST_F(AppListTest, RecentProgramsComeLastOnceEach) {
    desk_.add(1, {"Editor", 10});
    const std::string old = program("old");
    put(kMruSection, "APPA", editor_);
    put(kMruSection, "APPB", old);
    put(kMruSection, "APPC", (tempDir() / "gone").string());
    // The letters pick the APP entries in order: C names a file that was never created and is
    // dropped, B gives "old", and A is the editor, already listed through its window.
    put(kMruSection, "MRULIST", "CBA");
    CopyToSettings s(ini_);
    AppListModel m(desk_, s, clock_);
    m.fill();
    EXPECT_EQ(texts(m), (std::vector<std::string>{"Editor", "old"}));
    EXPECT_EQ(m.items()[1].entry.fromSettings, 0);
}

TEST_F(AppListTest, NewWindowWaitsForTheProgramThenAddTime) {
    put(kWaitSection, "AppLaunchAddTime", "700");
    desk_.add(1, {"Editor", 10});
    CopyToSettings s(ini_);
    AppListModel m(desk_, s, clock_);
    // The list was never filled, so the one item comes from this call, after exactly the 700 ms
    // set above.
    m.windowCreated(1);
    EXPECT_EQ(clock_.slept, 700);
    EXPECT_EQ(texts(m), std::vector<std::string>{"Editor"});
}

TEST(LaunchSettle, ThirtySecondsAtLeastWithoutAddTime) {
    // Without an add time the total is 30000 plus the program's own time, as in 30000 + 250. With
    // one it is 5000 plus both, as in 5000 + 2000 + 100 = 7100.
    const std::tuple<int, int, int> cases[] = {
        {0, 0, 30000}, {0, 250, 30250}, {1, 0, 5001}, {2000, 100, 7100}};
    for (const auto& [add, own, total] : cases)
        EXPECT_EQ(launchSettleMs(add, own), total) << add << " " << own;
}

TEST_F(AppListTest, LaunchStartsByArgumentVectorAndWaits) {
    const std::string odd = program("my app && touch pwned");
    // The key is the file name with its spaces turned into underscores; the 40 ms come on top of
    // the 30000 used without an add time.
    put(kWaitSection, "my_app_&&_touch_pwned", "40");
    desk_.onStart = [&](pid_t pid) { desk_.add(77, {"Started", pid}); };
    CopyToSettings s(ini_);
    EXPECT_EQ(launchProgram(odd, s, desk_, clock_), 77u);
    ASSERT_EQ(desk_.started.size(), 1u);
    EXPECT_EQ(desk_.started[0], std::vector<std::string>{odd});  // one argument, no shell
    EXPECT_GE(clock_.slept, 30040);
}

TEST_F(AppListTest, LaunchFindsTheWindowOfALaunchersChild) {
    desk_.onStart = [&](pid_t pid) {
        desk_.programs[900] = editor_;
        // Window 90 belongs to child 900, not to the process that was started, so it can be found
        // only through the child list.
        desk_.children[pid] = {900};
        desk_.add(90, {"Real program", 900});
    };
    put(kWaitSection, "AppLaunchAddTime", "1");
    CopyToSettings s(ini_);
    EXPECT_EQ(launchProgram(program("launcher"), s, desk_, clock_), 90u);
}

TEST_F(AppListTest, LaunchPressesEscapeOnADisabledWindowAndGivesUpWhenItStays) {
    put(kWaitSection, "AppLaunchAddTime", "1");
    put(kWaitSection, "AppLaunchWaitTime", "2");
    for (bool dialogCloses : {true, false}) {
        // A fresh desktop clears the recorded calls of the previous round, so one escape is
        // expected in both rounds.
        desk_ = FakeDesktop();
        desk_.onStart = [&](pid_t pid) { desk_.add(50, {"Busy", pid, true, false, true}); };
        clock_.onSleep = [&] {
            // The window is enabled only once the escape has been recorded. The isWindow check
            // comes before the index, which would otherwise create window 50.
            if (dialogCloses && !desk_.calls.empty() && desk_.isWindow(50))
                desk_.windows[50].disabled = false;
        };
        CopyToSettings s(ini_);
        const Window w = launchProgram(program("busy"), s, desk_, clock_);
        EXPECT_EQ(desk_.calls, std::vector<std::string>{"escape 50"});
        EXPECT_EQ(w, dialogCloses ? 50u : 0u);
    }
    // The hook refers to the loop variable, which is gone by now, so it must not stay on the
    // clock.
    clock_.onSleep = nullptr;
}

TEST_F(AppListTest, ReadyScriptWaitsForItsWindow) {
    const ReadyScript r = parseReadyScript("Splash,0,1,0,30");
    EXPECT_EQ(r.windowClass, "Splash");
    EXPECT_TRUE(r.visibleOnly);
    EXPECT_FALSE(r.waitUntilExists);
    EXPECT_EQ(r.steps, 30);
    // Waiting for a splash window to go: it goes after 5 steps.
    desk_.add(3, {"splash", 10});
    desk_.windows[3].cls = "Splash";
    int steps = 0;
    clock_.onSleep = [&] {
        if (++steps == 5)
            desk_.remove(3);
    };
    // Five steps add up to 500 ms, so one step sleeps 100 ms; the limit of 30 steps is not
    // reached.
    runReadyScript(r, 1, desk_, clock_);
    EXPECT_EQ(clock_.slept, 500);
    // Nothing to wait for when it is not there; waiting for one that never comes stops at the
    // limit.
    clock_.slept = 0;
    runReadyScript(r, 1, desk_, clock_);
    EXPECT_EQ(clock_.slept, 0);
    // No window of class "Main" ever appears, so all 7 steps run: 7 * 100 = 700 ms. The hook does
    // nothing more, as its counter is already past 5.
    runReadyScript(parseReadyScript("Main,0,0,1,7"), 1, desk_, clock_);
    EXPECT_EQ(clock_.slept, 700);
    clock_.onSleep = nullptr;
}

}  // namespace
}  // namespace pelx::delivery
