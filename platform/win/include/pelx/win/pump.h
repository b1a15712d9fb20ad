#pragma once
// Pumping waits and hooks of the message layer (see winapi.h for the calls).

#include <chrono>
#include <functional>
#include <vector>

#include "pelx/win/winapi.h"

namespace pelx::win {

enum class PumpResult {
    Done,      // the predicate became true
    TimedOut,  // the time ran out first
    Quit,      // WM_QUIT arrived; it was posted again for the outer loop
};

// Dispatches everything of the calling thread (sent and posted messages,
// timers, Qt events), re-entrantly, until `done` returns true or `timeout`
// passes (negative: no limit). `done` is checked before the first wait, after
// each batch of messages, and at least every `poll` for state that changes
// without a message (a named event set by another program).
PumpResult pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                     std::chrono::milliseconds poll = std::chrono::milliseconds(10));

// Dispatches every message waiting now for the calling thread (and pending Qt
// events), then returns. false when WM_QUIT arrived (it is posted again).
bool pumpPending();

// A filter offered every message before it is dispatched by the Qt loop or by
// pumpUntil/pumpPending (the application's message filter). Returning true
// means the message was handled and is not dispatched. One per thread; an
// empty function removes it.
using MessageFilter = std::function<bool(MSG& msg)>;
void setMessageFilter(MessageFilter filter);

// Every posted message waiting in the calling thread's queue that passes the
// filters of PeekMessage (window and its children, number range), in queue
// order, without removing any: for "post once" checks that look at the
// parameters of all queued messages, not only the first.
std::vector<MSG> queuedMessages(HWND hwnd, UINT filterMin, UINT filterMax);

// The process that owns a window (0 when none), and whether it is this one.
DWORD windowProcess(HWND hwnd);
bool isLocalWindow(HWND hwnd);

// Drops every window and class of this process (without messages), the
// calling thread's queued messages, timers and filter, the process's socket
// and its table entries, so that the next call starts again in the session
// directory named by the environment at that time. For tests: call it in
// TearDown (and SetUp) of a fixture that gives each test its own session.
// Without it, a process whose windows outlive a change of PELX_SESSION_DIR
// stays in the old session.
void resetSession();

}  // namespace pelx::win
