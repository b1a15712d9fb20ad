/*
 * Maps a menu and a command number to one of the caller's actions and reports how the caller is to
 * be answered. Commands common to the settings and fax menus are tried first, then those of the
 * single menu. An outcome with reply unset means that the export posts nothing: the command
 * failed, was unknown, or is answered elsewhere or not at all.
 */
#include "pelx/prop/menucommands.h"

namespace pelx::prop {
namespace {

// Failure clears both reply and result, so a failed command is told to the caller only through the
// export's result.
MenuOutcome replied(bool success, LPARAM longParam = 0) {
    MenuOutcome o;
    o.reply = success;
    o.longParam = longParam;
    o.result = success ? 1 : 0;
    return o;
}

// The result says only whether the request was passed on. Setting reply here would answer the
// caller twice.
MenuOutcome forwarded(const MenuActions& a, UINT request) {
    MenuOutcome o;
    o.result = a.forwardToStart && a.forwardToStart(request) ? 1 : 0;
    return o;  // the start window answers
}

// An action that was not supplied counts as failed; calling an empty std::function would throw.
template <class F>
bool call(const F& f) {
    return f && f() != 0;
}

}  // namespace

const char* menuClientName(UINT menu) {
    switch (menu) {
        case kSettingsMenu:
            return "PROPSET";
        case kMoreFaxMenu:
            return "PROPMOREFAX";
        case kHelpMenu:
            return "PROPHELPMENU";
        default:
            return "";
    }
}

MenuOutcome runMenuCommand(UINT menu, UINT command, const MenuActions& a) {
    const bool settings = menu == kSettingsMenu;
    const bool moreFax = menu == kMoreFaxMenu;
    const bool help = menu == kHelpMenu;
    const auto launched = [&](const char* key, const char* parameters) {
        // A program start counts as successful from 32 upwards: 33 succeeds, 31 fails.
        const bool ok = a.launch && a.launch(key, parameters) >= 32;
        // From the settings menu the launched program takes over.
        return replied(ok, settings ? 1 : 0);
    };
    // Both menus share these numbers. One not found here falls through to the menu's own commands
    // below.
    if (settings || moreFax) {
        switch (command) {
            case 34574:
                if (a.phoneBook)
                    a.phoneBook();
                return replied(true);
            case 34575:
                return launched("PELXFLOG", "");
            case 34576:
                return launched("PELVIEWR", "-C");
            case 34577:
                return launched("PELXWIZ", "");
            case 34578:
                return replied(call(a.sendFaxSettings));
            case 34579:
                return replied(call(a.receiveFaxSettings));
            default:
                break;
        }
    }
    if (settings) {
        switch (command) {
            case 34568:
                // The status result is dropped: the command is answered as a success whatever the
                // action returns, or when there is none.
                if (a.deviceStatus)
                    a.deviceStatus();
                return replied(true);
            case 34569:
                return replied(call(a.deviceSettings));
            case 34570:
                return replied(call(a.printerSettings));
            case 34571:
                return replied(call(a.scanEmailSettings));
            default:
                break;
        }
    }
    if (moreFax && command == 34573)
        return forwarded(a, kFaxQuickNoteRequest);
    if (help) {
        switch (command) {
            case 34580:
                // The action posts its own reply, hence the empty outcome.
                if (a.startHelp)
                    a.startHelp();  // replies 0, 0 itself
                return {};
            case 34581:
                if (a.helpTopic)
                    a.helpTopic(9936);
                return replied(true, 1);
            case 34582:
                return forwarded(a, kAboutRequest);
            // Opening a page, here and in the next case, sends no reply and gives result 0,
            // whether or not it opened.
            case 34584:
                if (a.openWebPage)
                    a.openWebPage("PELX_HomePage");
                return {};
            case 34585:
                if (a.openWebPage)
                    a.openWebPage("MV_Supplies");
                return {};
            default:
                break;
        }
    }
    // Reached by a dismissed menu (command 0), an unknown menu, or a number that belongs to
    // another menu.
    return {};
}

}  // namespace pelx::prop
