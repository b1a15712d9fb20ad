/*
 * Keeps one paste hook and one escape hook for the process and turns their messages into key
 * presses in another program's window. Installing stores a window and message number once the
 * window is known to exist. SendHookMessage compares both with the stored pairs, and sendKeys then
 * activates the window, waits for Ctrl and presses the keys.
 */
#include <chrono>
#include <memory>
#include <thread>

#include "pelkey03.h"
#include "pelx/x11/desktop.h"

namespace {

using namespace std::chrono_literals;

struct Hook {
    HWND target = 0;
    UINT message = 0;
};
Hook pasteHook, escHook;

// Opened on first use and kept. A failed open is kept as well, so installs then go on returning
// FALSE.
pelx::x11::Desktop* desktop() {
    static std::unique_ptr<pelx::x11::Desktop> d = pelx::x11::Desktop::open();
    return d.get();
}

const pelkey::WaitClock& realClock() {
    static const pelkey::WaitClock clock{
        [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        },
        [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }};
    return clock;
}

bool sendKeys(pelx::x11::Desktop& d, HWND window, const std::vector<const char*>& keys) {
    if (!d.activate(window, 2000ms))
        return false;
    // The user may still hold Ctrl from the shortcut that started this; the
    // target would see Ctrl+Escape or keep Ctrl held. Wait for it, not forever.
    pelkey::WaitForCtrlRelease([&] { return d.isKeyDown("Control_L") || d.isKeyDown("Control_R"); },
                               realClock());
    // Also reached when the wait ran out, since its result is not used.
    return d.pressKeys(keys);
}

}  // namespace

extern "C" {

BOOL InstallPasteHook(HWND target, UINT message) {
    if (!target || !message || !desktop() || !desktop()->exists(target))
        return FALSE;
    // Replaces an earlier paste hook, as there is room for one.
    pasteHook = {target, message};
    return TRUE;
}

void UninstallPasteHook() {
    pasteHook = {};
}

BOOL InstallEscHook(HWND target, UINT message) {
    if (!target || !message || !desktop() || !desktop()->exists(target))
        return FALSE;
    escHook = {target, message};
    return TRUE;
}

void UninstallEscHook() {
    escHook = {};
}

LRESULT SendHookMessage(HWND target, UINT message) {
    auto* d = desktop();
    if (!d || !d->exists(target))
        return 0;
    if (message == 0)  // WM_NULL
        return 1;
    // Tested first, so paste wins when both hooks share window and message.
    if (pasteHook.target == target && pasteHook.message == message)
        return sendKeys(*d, target, {"Control_L", "v"}) ? 1 : 0;
    if (escHook.target == target && escHook.message == message) {
        // The key goes to the dialog that keeps the window disabled.
        const HWND modal = d->modalChild(target);
        return sendKeys(*d, modal ? modal : target, {"Escape"}) ? 1 : 0;
    }
    return 0;
}

}  // extern "C"
