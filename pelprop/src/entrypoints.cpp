// The exports that act themselves: help, the three pop-up menus, the fax
// scan of the feeder and its finish.

#include <algorithm>
#include <filesystem>

#include "moduleres.h"
#include "pelprp03.h"
#include "pelprp03sheets.h"
#include "pelvdi03.h"
#include "pelx/config/prodconfig.h"
#include "pelx/process.h"
#include "pelx/prop/faxscanrequest.h"
#include "pelx/prop/menucommands.h"
#include "pelx/prop/popupmenu.h"
#include "pelx/prop/webpages.h"
#include "pelx/utils/helplink.h"
#include "pelx/utils/modulelaunch.h"
#include "pelx/utils/quirlexports.h"
#include "startrequests.h"

namespace {

using namespace pelx::prop;

// A device client for the life of an export.
class DeviceClient {
public:
    // A failed registration leaves 0 in handle_; callers test the object before use, and the
    // destructor then has nothing to release.
    explicit DeviceClient(const char* name) : handle_(vdiRegisterClient(name, 0)) {}
    ~DeviceClient() {
        if (handle_)
            vdiUnregisterClient(handle_);
    }
    // A copy would unregister the same handle a second time.
    DeviceClient(const DeviceClient&) = delete;
    DeviceClient& operator=(const DeviceClient&) = delete;
    explicit operator bool() const { return handle_ != 0; }
    HVDICLIENT handle() const { return handle_; }
    // Falls back to 0 when the client is missing or the query fails, so callers need no error
    // path.
    DWORD deviceId() const {
        const LONG id = handle_ ? vdiDevGetInfo(handle_, VDI_INFO_DEVICE_ID) : -1;
        return id < 0 ? 0 : static_cast<DWORD>(id);
    }

private:
    HVDICLIENT handle_;
};

// The reply carries done as wParam and takesOver as lParam. It is posted, so true means queued,
// not handled.
bool postReply(HWND window, UINT reply, WPARAM done, LPARAM takesOver) {
    return PostMessage(window, reply, done, takesOver) != 0;
}

// Like forward in the commands file, but usable as a menu action: false when there is no start
// window or the post fails.
bool forwardToStart(UINT request, HWND window, UINT reply) {
    const HWND start = FindWindow(kStartClass, kStartTitle);
    return start && PostMessage(start, request, window, reply);
}

// Expands the product's macros in every item text, sub-menus too.
void expandItems(std::vector<pelx::res::MenuItem>& items) {
    for (auto& item : items) {
        char buf[512] = {};
        // Copies at most 511 characters into the zeroed buffer, so the text stays terminated; a
        // longer one is cut. The expanded text has to fit the same 512 bytes.
        item.text.copy(buf, sizeof buf - 1);
        ExpandMacros(buf, sizeof buf, INI_FLAGS_EXPANDED, TableMacroResolver, nullptr);
        item.text = buf;
        expandItems(item.children);
    }
}

// Registers a client, loads the menu, lets the user choose and hands the command to runMenuCommand
// with the actions it may use. The return value is 0 when the client or the menu cannot be had.
LRESULT runMenu(UINT menuId, HWND window, UINT reply) noexcept {
    try {
        ModuleState state;
        DeviceClient client(menuClientName(menuId));
        if (!client)
            return 0;
        auto menu = pelx::res::loadMenu(resourceModule(), menuId);
        if (!menu)
            return 0;
        // Must come before trackPopupMenu, which shows the texts. The other menus are shown as
        // loaded.
        if (menuId == kHelpMenu)
            expandItems(menu->items);
        const UINT command = trackPopupMenu(resourceModule(), menuId, &*menu);

        const DWORD c = client.handle();
        MenuActions a;
        // Most of these actions refer to locals of this function, so they must not be kept beyond
        // the runMenuCommand call below.
        a.deviceStatus = [&] { return vdiStatDisplayStatus(client.handle()); };
        a.deviceSettings = [&] { return PROP_PLSettings(window, c); };
        a.printerSettings = [&] { return PROP_PrintSettings(window, c); };
        a.scanEmailSettings = [&] { return PROP_ScanEmailSettings(window, c); };
        a.sendFaxSettings = [&] { return PROP_SendFaxSettings(window, c); };
        a.receiveFaxSettings = [&] { return PROP_ReceiveFaxSettings(window, c); };
        a.phoneBook = [&] { showPhoneBook(window, client.deviceId()); };
        a.launch = [](const char* key, const char* parameters) {
            return RunModule(key, parameters, 1);
        };
        a.forwardToStart = [&](UINT request) { return forwardToStart(request, window, reply); };
        a.startHelp = [&] { return PROP_StartHelp(window, reply); };
        a.helpTopic = [](UINT topic) { QUIRLLink(topic, 0); };
        a.openWebPage = [](const char* key) { openWebPage(productIni(), key); };
        const MenuOutcome outcome = runMenuCommand(menuId, command, a);
        // The outcome decides who answers: either the reply is posted from here and the result
        // says whether that worked, or the command's own result is returned and nothing is posted.
        if (outcome.reply)
            return postReply(window, reply, 1, outcome.longParam) ? 1 : 0;
        return outcome.result;
    } catch (...) {
        return 0;
    }
}

std::string ownModulePath() {
    // Found by module key, so that the device library calls back only into
    // the product's own library.
    char path[260] = {};
    // Stays empty when the path cannot be found, which makes PROP_StartFaxScan give up before it
    // asks the device.
    if (GetModulePath(GetConfigModule(), "PropertyPages", path, sizeof path))
        return path;
    return {};
}

}  // namespace

extern "C" {

LRESULT PROP_StartHelp(HWND window, UINT reply) {
    try {
        ModuleState state;
        DeviceClient client("PROPHELP");
        if (!client)
            return 0;
        QuirlHelpTopic(window, client.deviceId(), 1004);
        // The result says only whether the reply was posted, not whether the help opened.
        return postReply(window, reply, 0, 0) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LRESULT PROP_DisplayOpenScanDir(HWND window, UINT reply) {
    try {
        ModuleState state;
        DeviceClient client("PROPIMG");
        if (!client)
            return 0;
        // The result is not used: the caller gets the same reply whether a file was opened or the
        // user cancelled.
        SCAN_ScanOpenDialogBox(window, client.handle());
        return postReply(window, reply, 0, 0) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LRESULT PROP_DisplaySettings(HWND window, UINT reply) {
    return runMenu(kSettingsMenu, window, reply);
}

LRESULT PROP_DisplayMoreFax(HWND window, UINT reply) {
    return runMenu(kMoreFaxMenu, window, reply);
}

LRESULT PROP_DisplayHelp(HWND window, UINT reply) {
    return runMenu(kHelpMenu, window, reply);
}

LRESULT PROP_StartFaxScan(DWORD, DWORD, const char* text) {
    try {
        ModuleState state;
        const std::string module = ownModulePath();
        const std::string file = newFaxFile();
        if (module.empty() || file.empty())
            return 0;
        const auto request = makeFaxScanRequest(text, module, file);
        // Fails when no request could be made from the text or when the device library returns a
        // negative value. The new fax file is then removed, since no scan will fill it.
        if (!request || vdiCommandRequest(VDI_REQUEST_FAX_SCAN, &*request, sizeof *request) < 0) {
            // An error code instead of an exception, so a file that cannot be removed does not
            // change the way out.
            std::error_code ec;
            std::filesystem::remove(file, ec);
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

LRESULT PROP_FinishFaxScan(const char* text, LONG, DWORD, const char* faxFile, DWORD) {
    try {
        ModuleState state;
        char viewerModule[260] = {};
        // Only asks whether an image viewer is configured; the path itself is not used, as the
        // program to start comes from moduleCommandParts.
        if (!GetModulePath(GetConfigModule(), "ImageViewer", viewerModule, sizeof viewerModule))
            return 0;
        const auto parts = pelx::utils::moduleCommandParts("PELVIEWR", "");
        if (!parts || parts->program.empty())
            return 0;
        // Null pointers from the caller become empty strings here. If no arguments come back,
        // nothing is started.
        const auto args =
            finishViewerArguments(resourceString(3158), faxFile ? faxFile : "", text ? text : "");
        if (!args)
            return 0;
        // The program goes first, as argv[0], followed by the arguments in the order they were
        // made.
        std::vector<std::string> argv{parts->program};
        argv.insert(argv.end(), args->begin(), args->end());
        pelx::SpawnOptions options;
        options.detached = true;
        options.searchPath = false;
        // 1 means the viewer was started; the export does not wait for it to end.
        return pelx::spawnProcess(argv, options).started() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
