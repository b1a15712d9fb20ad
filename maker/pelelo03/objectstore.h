#pragma once
// The tables of shared objects, holds and traps in one shared segment, and
// the operations on them. Every operation takes the segment lock and first
// drops what belongs to processes that have ended.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pelx/sharedobjects.h"
#include "pelx/sharedsegment.h"
#include "pelx/wintypes.h"

namespace pelx::obj {

struct Notice {
    HWND window;
    UINT message;
    DWORD handle;  // the hold the trap was set on
};

class ObjectStore {
public:
    // Opens the session's store; null when it cannot be. The caller keeps it
    // open for the rest of the process (see pelelo03.cpp).
    static std::unique_ptr<ObjectStore> open();

    DWORD registerObject(const std::string& name, DWORD deviceId);
    LONG unregisterObject(DWORD handle);
    LONG getValue(DWORD handle, LONG* value);
    // Stores the value; the traps to notify come back in *notices.
    LONG setValue(DWORD handle, LONG value, std::vector<Notice>* notices);
    LONG addTrap(DWORD handle, HWND window, UINT message);
    LONG clearTraps(DWORD handle);
    LONG refs(DWORD handle);
    std::vector<ObjectInfo> list();

    struct Tables;

private:
    explicit ObjectStore(std::unique_ptr<SharedSegment> segment);
    std::unique_ptr<SharedSegment> segment_;
};

}  // namespace pelx::obj
