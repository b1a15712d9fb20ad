#pragma once
// The start program's state: one instance per process, owned by the start
// window's procedure.

#include <functional>

#include "pelelo03.h"
#include "pelsci03.h"
#include "pelvdi03.h"
#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"
#include "startmessages.h"

namespace pelx::start {

struct ScanHandoff {
    bool busy = false;
    HWND requester = 0;
    UINT replyMessage = 0;
    HWND viewer = 0;
    HSCANCLIENT scanClient = 0;
    uintptr_t timer = 0;  // the wait timer running (150 or 151), 0 none
    LONG waited = 0;
    ScnParameters parameters{};
};

// What the auto-prompt and the copy job, which live elsewhere, offer the
// start window. Unset hooks mean "not available".
struct AutoPromptRequest {
    HINSTANCE instance = 0;
    HINSTANCE resModule = 0;
    const char* productIni = nullptr;
    const char* section = nullptr;
    bool showOnDemand = false;
    void (*closed)(HWND prompt) = nullptr;
};
struct StartHooks {
    std::function<HWND(const AutoPromptRequest&)> createAutoPrompt;
    std::function<void(HWND prompt)> showAutoPrompt;
    // A copy request: 1 when accepted (the copy job replies later), else 0
    // after it replied 0 itself.
    std::function<LRESULT(HWND requester, UINT reply)> startCopy;
    std::function<void()> abortCopy;
    std::function<LRESULT(UINT message, WPARAM, LPARAM)> copyNotify;
};

struct StartState {
    HINSTANCE instance = 0;
    HINSTANCE resModule = 0;
    HWND window = 0;
    HVDICLIENT deviceClient = 0;
    bool doxRegistered = false;
    HOBJECT shutdownObject = 0;
    HOBJECT connectObject = 0;
    HOBJECT enableObject = 0;
    HWND autoPrompt = 0;
    bool promptOnDemand = false;  // the prompt that exists was shown on demand
    bool showOnDemand = false;    // started with "-a"
    bool faxLoaded = false;
    bool faxStarted = false;
    bool faxBusy = false;
    bool aboutBusy = false;
    bool quitting = false;
    ScanHandoff handoff;
    // How long (in ticks of 100) a hand-off waits for its viewer.
    LONG waitLimit = kWaitLimit;
    StartHooks hooks;
};

StartState& startState();
// Back to a fresh state (tests; the hooks and the wait limit are kept).
void resetStartState();

}  // namespace pelx::start
