// Every command of the three pop-up menus: the action it takes and how the
// caller is answered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelx/prop/menucommands.h"

namespace {

using namespace pelx::prop;

// Stands in for the real actions: each call is noted as text in calls, and the other fields set
// what the actions answer. The defaults describe success.
struct Recorder {
    std::vector<std::string> calls;
    bool sheetOk = true;
    UINT launchResult = 33;
    bool startRunning = true;

    // The lambdas hold a pointer to this Recorder, so it must outlive the returned actions. The
    // answers are read when an action runs, not when it is made, so a field changed later still
    // counts.
    MenuActions actions() {
        MenuActions a;
        auto note = [this](std::string s) { calls.push_back(std::move(s)); };
        a.deviceStatus = [=] {
            note("status");
            return LONG(0);
        };
        a.deviceSettings = [=, this] {
            note("device sheet");
            return LRESULT(sheetOk);
        };
        a.printerSettings = [=, this] {
            note("printer");
            return LRESULT(sheetOk);
        };
        a.scanEmailSettings = [=, this] {
            note("e-mail sheet");
            return LRESULT(sheetOk);
        };
        a.sendFaxSettings = [=, this] {
            note("send sheet");
            return LRESULT(sheetOk);
        };
        a.receiveFaxSettings = [=, this] {
            note("receive sheet");
            return LRESULT(sheetOk);
        };
        a.phoneBook = [=] { note("phone book"); };
        a.launch = [=, this](const char* key, const char* p) {
            // The parameter is added only when it isn't empty, giving "launch PELVIEWR -C" but
            // plain "launch PELXWIZ". It is dereferenced, so it must not be null.
            note(std::string("launch ") + key + (*p ? std::string(" ") + p : ""));
            return launchResult;
        };
        a.forwardToStart = [=, this](UINT r) {
            note("forward " + std::to_string(r));
            return startRunning;
        };
        a.startHelp = [=] {
            note("start help");
            return LRESULT(1);
        };
        a.helpTopic = [=](UINT t) { note("topic " + std::to_string(t)); };
        a.openWebPage = [=](const char* k) { note(std::string("web ") + k); };
        return a;
    }
};

// One row of the table: the menu and command to run, the single action expected, and the three
// fields of the outcome.
struct Case {
    UINT menu;
    UINT command;
    const char* call;  // nullptr: nothing
    bool reply;
    LPARAM longParam;
    LRESULT result;
};

TEST(MenuCommands, EachCommandAndItsReply) {
    // The same command can differ by menu: 34575 launches PELXFLOG from both, but its longParam is
    // 1 on the settings menu and 0 on the More Fax menu. The first row also shows that a device
    // status of 0 still gives a reply with result 1.
    const Case cases[] = {
        {kSettingsMenu, 34568, "status", true, 0, 1},
        {kSettingsMenu, 34569, "device sheet", true, 0, 1},
        {kSettingsMenu, 34570, "printer", true, 0, 1},
        {kSettingsMenu, 34571, "e-mail sheet", true, 0, 1},
        {kSettingsMenu, 34574, "phone book", true, 0, 1},
        {kSettingsMenu, 34575, "launch PELXFLOG", true, 1, 1},
        {kSettingsMenu, 34576, "launch PELVIEWR -C", true, 1, 1},
        {kSettingsMenu, 34577, "launch PELXWIZ", true, 1, 1},
        {kSettingsMenu, 34578, "send sheet", true, 0, 1},
        {kSettingsMenu, 34579, "receive sheet", true, 0, 1},
        {kSettingsMenu, 34573, nullptr, false, 0, 0},  // not on this menu
        {kMoreFaxMenu, 34573, "forward 3025", false, 0, 1},
        {kMoreFaxMenu, 34574, "phone book", true, 0, 1},
        {kMoreFaxMenu, 34575, "launch PELXFLOG", true, 0, 1},
        {kMoreFaxMenu, 34576, "launch PELVIEWR -C", true, 0, 1},
        {kMoreFaxMenu, 34577, "launch PELXWIZ", true, 0, 1},
        {kMoreFaxMenu, 34578, "send sheet", true, 0, 1},
        {kMoreFaxMenu, 34579, "receive sheet", true, 0, 1},
        {kMoreFaxMenu, 34568, nullptr, false, 0, 0},
        {kHelpMenu, 34580, "start help", false, 0, 0},
        {kHelpMenu, 34581, "topic 9936", true, 1, 1},
        {kHelpMenu, 34582, "forward 3030", false, 0, 1},  // the start window replies later
        {kHelpMenu, 34584, "web PELX_HomePage", false, 0, 0},
        {kHelpMenu, 34585, "web MV_Supplies", false, 0, 0},
        {kHelpMenu, 34569, nullptr, false, 0, 0},
        {kHelpMenu, 0, nullptr, false, 0, 0},  // dismissed
    };
    for (const Case& c : cases) {
        // A new Recorder for each row keeps earlier calls out of the comparison, which is against
        // the whole list: a second, unexpected action fails the row as well.
        Recorder r;
        const MenuOutcome o = runMenuCommand(c.menu, c.command, r.actions());
        // Names the failing row as menu/command, since all rows share the same checks.
        const std::string what = std::to_string(c.menu) + "/" + std::to_string(c.command);
        EXPECT_EQ(r.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
            << what;
        EXPECT_EQ(o.reply, c.reply) << what;
        EXPECT_EQ(o.longParam, c.longParam) << what;
        EXPECT_EQ(o.result, c.result) << what;
    }
}

TEST(MenuCommands, FailuresPostNoReply) {
    Recorder r;
    r.sheetOk = false;  // cancelled
    // These are the settings menu's five sheet commands. The phone book action returns nothing, so
    // it has no failure to test here.
    for (UINT command : {34569u, 34570u, 34571u, 34578u, 34579u}) {
        const MenuOutcome o = runMenuCommand(kSettingsMenu, command, r.actions());
        EXPECT_FALSE(o.reply) << command;
        EXPECT_EQ(o.result, 0) << command;
    }
    r.launchResult = 2;  // the program file is missing
    EXPECT_FALSE(runMenuCommand(kSettingsMenu, 34575, r.actions()).reply);
    // WinExec reports errors as values up to 31, so 32 is the lowest success and must still bring
    // a reply.
    r.launchResult = 32;
    EXPECT_TRUE(runMenuCommand(kMoreFaxMenu, 34575, r.actions()).reply);
    // With the start window absent the forwarded command gives 0, where the table above expects 1.
    r.startRunning = false;
    EXPECT_EQ(runMenuCommand(kHelpMenu, 34582, r.actions()).result, 0);
}

TEST(MenuCommands, ClientNames) {
    // The names are compared by content, as equal C strings need not share an address.
    EXPECT_STREQ(menuClientName(kSettingsMenu), "PROPSET");
    EXPECT_STREQ(menuClientName(kMoreFaxMenu), "PROPMOREFAX");
    EXPECT_STREQ(menuClientName(kHelpMenu), "PROPHELPMENU");
}

}  // namespace
