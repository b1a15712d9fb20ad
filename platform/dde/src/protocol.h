#pragma once
// What client and server windows exchange beyond the message numbers.

#include <cstdint>

#include "pelx/win/winapi.h"

namespace pelx::dde::detail {

// Head of a command's WM_COPYDATA block; the text and its zero follow.
struct ExecuteHeader {
    uint32_t magic;  // kExecuteMagic
    uint32_t id;     // comes back in the acknowledgement's high word
};
static_assert(sizeof(ExecuteHeader) == 8);
constexpr uint32_t kExecuteMagic = 0x45444450;  // "PDDE"

// Posted by a server to itself to run its queued commands from its loop.
constexpr UINT kRunQueued = WM_USER + 0x3E8;

// Registers a window class of this process once (classes stay registered).
bool ensureClass(const char* name, WNDPROC proc);

}  // namespace pelx::dde::detail
