/*
 * Posts a message unless an equal one is already waiting, and keeps trying for a limited time
 * while posting fails. PostMessageOnce looks through the local queue with sameQueuedMessage before
 * its first attempt, then alternates between posting and dispatching the window's pending
 * messages.
 */
#include "pelx/utils/postonce.h"

#include <chrono>
#include <thread>

#include "pelx/win/pump.h"

namespace pelx::utils {

bool sameQueuedMessage(const MSG& queued, UINT message, WPARAM wParam, LPARAM lParam, UINT flags) {
    if (queued.message != message)
        return false;
    const auto wq = static_cast<uintptr_t>(queued.wParam), wp = static_cast<uintptr_t>(wParam);
    const auto lq = static_cast<uintptr_t>(queued.lParam), lp = static_cast<uintptr_t>(lParam);
    // The tests are independent, so flags 0x14 compare just the low half of wParam, and 0x10 alone
    // lets the message number decide.
    if ((flags & 0x04) && LOWORD(wq) != LOWORD(wp))
        return false;
    if ((flags & 0x08) && HIWORD(wq) != HIWORD(wp))
        return false;
    if ((flags & 0x01) && LOWORD(lq) != LOWORD(lp))
        return false;
    if ((flags & 0x02) && HIWORD(lq) != HIWORD(lp))
        return false;
    return true;
}

}  // namespace pelx::utils

int PostMessageOnce(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                    UINT matchFlags) {
    if (!IsWindow(hwnd))
        return PMO_NO_WINDOW;
    if ((matchFlags & PMO_MATCH) && pelx::win::isLocalWindow(hwnd)) {
        for (const MSG& queued : pelx::win::queuedMessages(hwnd, message, message))
            if (queued.hwnd == hwnd &&
                pelx::utils::sameQueuedMessage(queued, message, wParam, lParam, matchFlags))
                return PMO_POSTED;
    }
    // The deadline is checked after an attempt, so a timeout of 0 still posts once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        if (PostMessage(hwnd, message, wParam, lParam))
            return PMO_POSTED;
        if (!IsWindow(hwnd))
            return PMO_NO_WINDOW;
        if (std::chrono::steady_clock::now() >= deadline)
            return PMO_TIMEOUT;
        MSG msg{};
        bool dispatched = false;
        // Dispatching runs the window's own handlers, which may destroy it; the IsWindow test
        // after the next failed post catches that.
        while (PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE | PM_NOYIELD)) {
            DispatchMessage(&msg);
            dispatched = true;
        }
        // Nothing was drained, so a short sleep keeps the loop from spinning.
        if (!dispatched)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
