// The exported shared-object calls over the session's object store. Trap
// notices are posted after the store's lock is let go.

#include "pelelo03.h"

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

// This process's way into the store: open while the process holds objects,
// closed when its last hold ends (so a session that everybody has left leaves
// nothing behind), and opened anew when the session directory changes (tests
// run each case in a session of its own).
class StoreAccess {
public:
    // The store for one call; null when it cannot be opened.
    std::shared_ptr<ObjectStore> get() {
        std::lock_guard lock(mutex_);
        const std::string key = sessionKey();
        if (key != key_) {
            store_.reset();
            holds_ = 0;
            key_ = key;
        }
        if (!store_)
            store_ = ObjectStore::open();
        return store_;
    }
    // After a call: `delta` holds gained or lost by it.
    void done(const std::shared_ptr<ObjectStore>& used, int delta) {
        std::lock_guard lock(mutex_);
        if (used != store_)
            return;
        holds_ = std::max(0L, holds_ + delta);
        if (holds_ == 0)
            store_.reset();
    }

private:
    static std::string sessionKey() {
        std::string key;
        for (const char* var : {"PELX_SESSION_DIR", "XDG_RUNTIME_DIR"}) {
            const char* v = std::getenv(var);
            key += v ? v : "";
            key += '\n';
        }
        return key;
    }

    std::mutex mutex_;
    std::string key_;
    std::shared_ptr<ObjectStore> store_;
    long holds_ = 0;
};

StoreAccess gAccess;

// Runs `fn` on the store; `fn` returns the call's result and sets the change
// in this process's holds.
template <typename R, typename Fn>
R withStore(R failure, Fn&& fn) {
    auto store = gAccess.get();
    if (!store)
        return failure;
    int delta = 0;
    R result = fn(*store, delta);
    gAccess.done(store, delta);
    return result;
}

}  // namespace

extern "C" {

HOBJECT ObjRegisterObject(const char* name, DWORD deviceId) {
    if (!name || !*name || std::strlen(name) > OBJ_NAME_MAX)
        return 0;
    return withStore(HOBJECT{0}, [&](ObjectStore& store, int& delta) {
        const HOBJECT h = store.registerObject(name, deviceId);
        delta = h ? 1 : 0;
        return h;
    });
}

LONG ObjUnregisterObject(HOBJECT object) {
    return withStore(OBJ_ERR_SYSTEM, [&](ObjectStore& store, int& delta) {
        const LONG rc = store.unregisterObject(object);
        delta = rc >= 0 ? -1 : 0;
        return rc;
    });
}

LONG ObjGetValue(HOBJECT object, WORD* type, void* value, DWORD size) {
    return withStore(OBJ_ERR_SYSTEM, [&](ObjectStore& store, int&) -> LONG {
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
    const LONG rc = withStore(OBJ_ERR_SYSTEM, [&](ObjectStore& store, int&) {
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
    return withStore(OBJ_ERR_SYSTEM, [&](ObjectStore& store, int&) {
        return store.addTrap(object, window, message);
    });
}

LONG ObjClearAllEvents(HOBJECT object) {
    return withStore(OBJ_ERR_SYSTEM,
                     [&](ObjectStore& store, int&) { return store.clearTraps(object); });
}

LONG ObjGetRefs(HOBJECT object) {
    return withStore(OBJ_ERR_SYSTEM, [&](ObjectStore& store, int&) { return store.refs(object); });
}

}  // extern "C"

namespace pelx::obj {

std::vector<ObjectInfo> listObjects() {
    return withStore(std::vector<ObjectInfo>{},
                     [](ObjectStore& store, int&) { return store.list(); });
}

}  // namespace pelx::obj
