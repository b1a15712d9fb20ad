#pragma once
// Shared objects: named 32-bit values per device ID, the same in every
// process of the user's session, with change notices posted to the windows
// that trap them.
//
// A value lives while someone holds it: the first ObjRegisterObject of a name
// and device ID makes it (value 0), the last ObjUnregisterObject ends it, so a
// session starts from zero again once every holder has gone. Holds and traps
// of a process that ended (or was killed) are dropped, so ObjGetRefs stays
// true and no notice goes to a window that is gone.
//
// Handles belong to the process that registered them. Results: negative on
// failure (OBJ_ERR_*), zero or more on success.

#include "pelelo03_export.h"
#include "pelx/wintypes.h"

using HOBJECT = DWORD;  // 0 never names an object

constexpr LONG OBJ_ERR_HANDLE = -1;    // not a live handle of this process
constexpr LONG OBJ_ERR_ARGUMENT = -2;  // missing or too small a buffer
constexpr LONG OBJ_ERR_KIND = -3;      // a trap kind other than OBJ_TRAP_POST
constexpr LONG OBJ_ERR_FULL = -4;      // no room for another trap
constexpr LONG OBJ_ERR_SYSTEM = -5;    // the shared store cannot be used

constexpr WORD OBJ_TYPE_INT = 1;    // a 32-bit integer
constexpr DWORD OBJ_TRAP_POST = 4;  // a trap that posts a message
constexpr DWORD OBJ_NAME_MAX = 63;

extern "C" {

// A hold on the object `name` of `deviceId`. 0 for an empty or too long name,
// or when the store is full or cannot be opened.
PELELO03_EXPORT HOBJECT ObjRegisterObject(const char* name, DWORD deviceId);
// Ends the hold and its traps.
PELELO03_EXPORT LONG ObjUnregisterObject(HOBJECT object);

// Writes the type (OBJ_TYPE_INT) and the value (4 bytes; `size` at least 4).
// Returns the number of bytes written.
PELELO03_EXPORT LONG ObjGetValue(HOBJECT object, WORD* type, void* value, DWORD size);

// Stores the value and posts every trap's message on the object, in every
// process: wParam is the handle the trap was set on, lParam the new value.
// `window` is the writer's window, or 0; it selects nothing.
PELELO03_EXPORT LONG ObjSetValueInt(HOBJECT object, LONG value, HWND window);

// Traps the object for `window`: on each change `message` is posted to it.
// `kind` must be OBJ_TRAP_POST; `reserved` is ignored. Setting the same trap
// twice keeps one.
PELELO03_EXPORT LONG ObjSetTrapEventMsg(HOBJECT object, DWORD kind, HWND window, UINT message,
                                        DWORD reserved);

// Ends the traps set on this handle.
PELELO03_EXPORT LONG ObjClearAllEvents(HOBJECT object);

// The number of holds on the object in all processes.
PELELO03_EXPORT LONG ObjGetRefs(HOBJECT object);

}  // extern "C"
