// The exported shared-object calls over the session's object store. Trap
// notices are posted after the store's lock is let go.

#include "pelelo03.h"

#include <cstring>

#include "objectstore.h"
#include "pelx/win/winapi.h"

using pelx::obj::Notice;
using pelx::obj::ObjectStore;

extern "C" {

// The result is 0, meaning no handle, for a null or empty name, for one longer than OBJ_NAME_MAX
// bytes, and when there is no store; a name of exactly OBJ_NAME_MAX bytes is accepted.
HOBJECT ObjRegisterObject(const char* name, DWORD deviceId) {
    if (!name || !*name || std::strlen(name) > OBJ_NAME_MAX) return 0;
    ObjectStore* store = ObjectStore::instance();
    return store ? store->registerObject(name, deviceId) : 0;
}

LONG ObjUnregisterObject(HOBJECT object) {
    ObjectStore* store = ObjectStore::instance();
    return store ? store->unregisterObject(object) : OBJ_ERR_SYSTEM;
}

LONG ObjGetValue(HOBJECT object, WORD* type, void* value, DWORD size) {
    ObjectStore* store = ObjectStore::instance();
    if (!store) return OBJ_ERR_SYSTEM;
    LONG v = 0;
    const LONG rc = store->getValue(object, &v);
    // The store's error goes first, so a bad object is reported even when the buffer is unusable
    // too.
    if (rc < 0) return rc;
    if (!value || size < sizeof(LONG)) return OBJ_ERR_ARGUMENT;
    std::memcpy(value, &v, sizeof v);
    if (type) *type = OBJ_TYPE_INT;
    // Success is the number of bytes written, a positive count, while the setter below answers 0.
    return sizeof(LONG);
}

LONG ObjSetValueInt(HOBJECT object, LONG value, HWND /*window*/) {
    ObjectStore* store = ObjectStore::instance();
    if (!store) return OBJ_ERR_SYSTEM;
    std::vector<Notice> notices;
    // The store fills the list while it sets the value; posting waits until this call has
    // returned.
    const LONG rc = store->setValue(object, value, &notices);
    if (rc < 0) return rc;
    // Each trap gets its own handle in wParam and the new value in lParam. PostMessage only
    // queues, so the caller does not wait for the receiving windows.
    for (const Notice& n : notices)
        PostMessage(n.window, n.message, static_cast<WPARAM>(n.handle), static_cast<LPARAM>(value));
    return 0;
}

LONG ObjSetTrapEventMsg(HOBJECT object, DWORD kind, HWND window, UINT message, DWORD /*reserved*/) {
    ObjectStore* store = ObjectStore::instance();
    if (!store) return OBJ_ERR_SYSTEM;
    // The kind is checked before the window, so a wrong kind gives OBJ_ERR_KIND whatever the
    // window is.
    if (kind != OBJ_TRAP_POST) return OBJ_ERR_KIND;
    if (!IsWindow(window)) return OBJ_ERR_ARGUMENT;
    return store->addTrap(object, window, message);
}

LONG ObjClearAllEvents(HOBJECT object) {
    ObjectStore* store = ObjectStore::instance();
    return store ? store->clearTraps(object) : OBJ_ERR_SYSTEM;
}

LONG ObjGetRefs(HOBJECT object) {
    ObjectStore* store = ObjectStore::instance();
    return store ? store->refs(object) : OBJ_ERR_SYSTEM;
}

}  // extern "C"

namespace pelx::obj {

// Without a store the list is empty, which a caller cannot tell from a store with no objects.
std::vector<ObjectInfo> listObjects() {
    ObjectStore* store = ObjectStore::instance();
    return store ? store->list() : std::vector<ObjectInfo>{};
}

}  // namespace pelx::obj
