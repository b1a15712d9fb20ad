// The exported shared-object calls over the session's object store. Trap
// notices are posted after the store's lock is let go.

#include "pelelo03.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "objectstore.h"
#include "pelx/win/winapi.h"

using pelx::obj::Notice;
using pelx::obj::ObjectStore;

namespace {

// This process's way into the store: opened on first use and kept until the
// process ends, so that a value stays while any program of the session has
// the registry open (the original library's values lived while any process
// had it loaded). When the last program closes it, the segment goes and the
// next start begins afresh. Opened anew when the session directory changes
// (tests run each case in a session of its own) or in a forked child.
class StoreAccess {
public:
    // The store for one call; null when it cannot be opened.
    std::shared_ptr<ObjectStore> get() {
        std::lock_guard lock(mutex_);
        const std::string key = sessionKey();
        if (key != key_) {
            store_.reset();
            key_ = key;
        }
        if (!store_)
            store_ = ObjectStore::open();
        return store_;
    }

private:
    static std::string sessionKey() {
        std::string key = std::to_string(::getpid());
        for (const char* var : {"PELX_SESSION_DIR", "XDG_RUNTIME_DIR"}) {
            const char* v = std::getenv(var);
            key += '\n';
            key += v ? v : "";
        }
        return key;
    }

    std::mutex mutex_;
    std::string key_;
    std::shared_ptr<ObjectStore> store_;
};

StoreAccess gAccess;

// Runs `fn` on the store; `fn` returns the call's result.
template <typename R, typename Fn>
R withStore(R failure, Fn&& fn) {
    auto store = gAccess.get();
    return store ? fn(*store) : failure;
}

}  // namespace

extern "C" {

HOBJECT ObjRegisterObject(const char* name, DWORD deviceId) {
    if (!name || !*name || std::strlen(name) > OBJ_NAME_MAX)
        return 0;
    return withStore(HOBJECT{0},
                     [&](ObjectStore& store) { return store.registerObject(name, deviceId); });
}

LONG ObjUnregisterObject(HOBJECT object) {
    return withStore(OBJ_ERR_SYSTEM,
                     [&](ObjectStore& store) { return store.unregisterObject(object); });
}

LONG ObjGetValue(HOBJECT object, WORD* type, void* value, DWORD size) {
    return withStore(OBJ_ERR_SYSTEM, [&](ObjectStore& store) -> LONG {
        LONG v = 0;
        const LONG rc = store.getValue(object, &v);
        if (rc < 0)
            return rc;
        if (!value || size < sizeof(LONG))
            return OBJ_ERR_ARGUMENT;
        std::memcpy(value, &v, sizeof v);
        if (type)
            *type = OBJ_TYPE_INT;
        return sizeof(LONG);
    });
}

LONG ObjSetValueInt(HOBJECT object, LONG value, HWND /*window*/) {
    std::vector<Notice> notices;
    const LONG rc = withStore(OBJ_ERR_SYSTEM, [&](ObjectStore& store) {
        return store.setValue(object, value, &notices);
    });
    for (const Notice& n : notices)
        PostMessage(n.window, n.message, static_cast<WPARAM>(n.handle), static_cast<LPARAM>(value));
    return rc < 0 ? rc : 0;
}

LONG ObjSetTrapEventMsg(HOBJECT object, DWORD kind, HWND window, UINT message, DWORD /*reserved*/) {
    if (kind != OBJ_TRAP_POST)
        return OBJ_ERR_KIND;
    if (!IsWindow(window))
        return OBJ_ERR_ARGUMENT;
    return withStore(OBJ_ERR_SYSTEM,
                     [&](ObjectStore& store) { return store.addTrap(object, window, message); });
}

LONG ObjClearAllEvents(HOBJECT object) {
    return withStore(OBJ_ERR_SYSTEM, [&](ObjectStore& store) { return store.clearTraps(object); });
}

LONG ObjGetRefs(HOBJECT object) {
    return withStore(OBJ_ERR_SYSTEM, [&](ObjectStore& store) { return store.refs(object); });
}

}  // extern "C"

namespace pelx::obj {

std::vector<ObjectInfo> listObjects() {
    return withStore(std::vector<ObjectInfo>{}, [](ObjectStore& store) { return store.list(); });
}

}  // namespace pelx::obj
