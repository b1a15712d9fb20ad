#pragma once
// The commands of the library's three pop-up menus (settings, more fax,
// help): what each one does and how the caller is answered. The actions come
// in as functions so that the table is tested without a device, a sheet or a
// launched program.

#include <functional>
#include <string>

#include "pelx/win/winapi.h"

namespace pelx::prop {

inline constexpr UINT kSettingsMenu = 4339;
inline constexpr UINT kMoreFaxMenu = 4340;
inline constexpr UINT kHelpMenu = 4341;

// Requests forwarded to the start window from the menus.
inline constexpr UINT kFaxQuickNoteRequest = WM_USER + 2001;  // 3025
inline constexpr UINT kAboutRequest = WM_USER + 2006;         // 3030

struct MenuActions {
    std::function<LONG()> deviceStatus;        // the device's status window
    std::function<LRESULT()> deviceSettings;   // 1 after OK
    std::function<LRESULT()> printerSettings;  // nonzero on success
    std::function<LRESULT()> scanEmailSettings;
    std::function<LRESULT()> sendFaxSettings;
    std::function<LRESULT()> receiveFaxSettings;
    std::function<void()> phoneBook;
    // Launches a module key with parameters; the program-start result.
    std::function<UINT(const char* moduleKey, const char* parameters)> launch;
    // Posts a request to the start window with the caller and its reply
    // message; false when no start window runs.
    std::function<bool(UINT request)> forwardToStart;
    std::function<LRESULT()> startHelp;  // PROP_StartHelp: replies itself
    std::function<void(UINT topic)> helpTopic;
    std::function<void(const char* key)> openWebPage;
};

// What a chosen command came to.
struct MenuOutcome {
    bool reply = false;  // the menu export posts the reply (word 1) itself
    LPARAM longParam = 0;
    LRESULT result = 0;  // the export's result
};

// Runs `command` of `menu` (a dismissed menu is command 0).
MenuOutcome runMenuCommand(UINT menu, UINT command, const MenuActions& actions);

// Client names of the menu exports' device clients.
const char* menuClientName(UINT menu);

}  // namespace pelx::prop
