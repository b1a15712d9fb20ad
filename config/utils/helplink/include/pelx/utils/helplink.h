#pragma once
// Opening help topics through the help-link module of module key "Quirl",
// loaded for each request and freed afterwards.

#include <cstdint>

#include "pelx/win/winapi.h"

// A help request of the window system (the long parameter of WM_HELP).
struct HELPREQUEST {
    UINT cbSize;
    int iContextType;  // 1: a window (control); 2: a menu item
    int iCtrlId;       // 0xFFFF: a static label without an ID of its own
    HWND hItemHandle;
    uintptr_t dwContextId;
    LONG x;
    LONG y;
};
constexpr int HELP_CONTEXT_WINDOW = 1;
constexpr int HELP_CONTEXT_MENU = 2;
constexpr int HELP_STATIC_ID = 0xFFFF;

// Serves a help request for a control from a table of (control ID, topic)
// pairs ending with a 0 control ID. A static label takes the ID of the next
// window. Nonzero when a topic was opened.
BOOL QuirlHelpForControl(DWORD deviceId, const DWORD* table, const HELPREQUEST* request);
// The help module's answer for the topic, 0 when it is unavailable.
int QuirlHelpTopic(HWND window, DWORD deviceId, UINT topic);
// The module's link test with the two values in reverse order: called as
// (device ID, topic), it answers whether the topic has a page of its own.
int QuirlLinkTest(LONG first, LONG second);

namespace pelx::utils {

// The topic of a control in a (control ID, topic) table ending with 0; 0 when
// it has none.
DWORD helpTopicFor(const DWORD* table, DWORD controlId);
// The control ID a help request stands for: its own, or for static labels
// that of the next window that has one (0 when none has).
DWORD helpControlId(const HELPREQUEST& request);

}  // namespace pelx::utils
