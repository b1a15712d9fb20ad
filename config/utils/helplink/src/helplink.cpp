/*
 * Turns a control's help request into a topic number and asks the help module about it.
 * QuirlHelpForControl settles which control ID the request stands for, looks that ID up in the
 * caller's table and hands the topic to QuirlHelpTopic. Each call that reaches the module holds it
 * in a local, and the function taken from it is used only while that local lives.
 */
#include "pelx/utils/helplink.h"

#include <string>

#include "pelx/config/prodconfig.h"
#include "pelx/module.h"
#include "pelx/utils/quirlexports.h"
#include "utilslog.h"

namespace pelx::utils {

DWORD helpTopicFor(const DWORD* table, DWORD controlId) {
    if (!table)
        return 0;
    // Pairs lie flat in the array: with {10, 500, 11, 501, 0}, ID 11 gives 501. The first of two
    // equal IDs wins.
    for (const DWORD* p = table; p[0] != 0; p += 2)
        if (p[0] == controlId)
            return p[1];
    return 0;
}

DWORD helpControlId(const HELPREQUEST& request) {
    auto id = static_cast<DWORD>(request.iCtrlId);
    HWND h = request.hItemHandle;
    // A chain of labels ends at the last window; the bound stops a cycle.
    for (int guard = 0; id == HELP_STATIC_ID && guard < 1000; ++guard) {
        h = h ? GetWindow(h, GW_HWNDNEXT) : 0;
        if (!h)
            return 0;
        id = static_cast<DWORD>(GetWindowLong(h, GWL_ID));
    }
    // The static ID can only remain here when the bound ran out. 0 is a usable "none" because it
    // ends every table and so matches no entry.
    return id == HELP_STATIC_ID ? 0 : id;
}

}  // namespace pelx::utils

namespace {

std::optional<pelx::Module> loadHelpModule() {
    char path[MODULE_PATH_MAX];
    if (!GetModulePath(GetConfigModule(), "Quirl", path, sizeof path))
        return std::nullopt;
    std::string error;
    auto module = pelx::Module::load(path, &error);
    if (!module)
        qCWarning(pelx::utils::lcUtils) << error.c_str();
    return module;
}

}  // namespace

int QuirlHelpTopic(HWND window, DWORD deviceId, UINT topic) {
    const auto module = loadHelpModule();
    if (!module)
        return 0;
    const auto link = module->function<QuirlLinkExProc>("QUIRLLinkEx");
    return link ? link(topic, deviceId, window) : 0;
}

int QuirlLinkTest(LONG first, LONG second) {
    const auto module = loadHelpModule();
    if (!module)
        return 0;
    const auto test = module->function<QuirlPreLinkTestProc>("QUIRLPreLinkTestLinkEx");
    return test ? test(second, first) : 0;
}

BOOL QuirlHelpForControl(DWORD deviceId, const DWORD* table, const HELPREQUEST* request) {
    if (!request || !table || request->iContextType != HELP_CONTEXT_WINDOW)
        return FALSE;
    const DWORD topic = pelx::utils::helpTopicFor(table, pelx::utils::helpControlId(*request));
    if (topic == 0)
        return FALSE;
    return QuirlHelpTopic(request->hItemHandle, deviceId, topic) != 0 ? TRUE : FALSE;
}
