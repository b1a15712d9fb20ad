/*
 * Writes a device's paper and cable state into shared objects found by name and device id. Each
 * announcement registers the object, sets it and lets it go, so the value lasts only while another
 * holder exists. The hold and release calls provide such a holder for "ADFState", counted per
 * device under one mutex.
 */
#include "sensors.h"

#include <map>
#include <mutex>

#include "internal.h"
#include "pelelo03.h"

namespace pelx::vdi {
namespace {

void setObject(const char* name, DWORD deviceId, LONG value) {
    const HOBJECT h = ObjRegisterObject(name, deviceId);
    if (!h) {
        qCWarning(lcVdi) << "cannot reach the shared object" << name;
        return;
    }
    ObjSetValueInt(h, value, 0);
    ObjUnregisterObject(h);
}

struct FeederHold {
    HOBJECT object = 0;
    int users = 0;
};
std::mutex g_mutex;
std::map<DWORD, FeederHold> g_holds;

}  // namespace

// "ADFState" is set first, so a program that reacts to the trigger finds the new state.
void announcePaperLoaded(DWORD deviceId, bool paperWaits) {
    announceFeeder(deviceId, paperWaits);
    setObject("UITrigger", deviceId, 1);
}

void announcePaperRemoved(DWORD deviceId) {
    announceFeeder(deviceId, false);
    setObject("UITrigger", deviceId, 2);
}

void announceFeeder(DWORD deviceId, bool paperWaits) {
    setObject("ADFState", deviceId, paperWaits ? kAdfPaperWaits : kAdfEmpty);
}

void announceConnection(DWORD deviceId, bool connected) {
    setObject("DeviceConnect", deviceId, connected ? 1 : 2);
}

void holdFeederObject(DWORD deviceId, bool paperWaits) {
    std::lock_guard lk(g_mutex);
    FeederHold& h = g_holds[deviceId];
    // Only the first user registers; later ones just count, even if that registration failed.
    if (h.users++ == 0) {
        h.object = ObjRegisterObject("ADFState", deviceId);
        // The first holder of the session brings the value up to date.
        if (h.object && ObjGetRefs(h.object) == 1)
            ObjSetValueInt(h.object, paperWaits ? kAdfPaperWaits : kAdfEmpty, 0);
    }
}

void releaseFeederObject(DWORD deviceId) {
    std::lock_guard lk(g_mutex);
    auto it = g_holds.find(deviceId);
    if (it == g_holds.end())
        return;
    // Two holds need two releases before the object is let go.
    if (--it->second.users <= 0) {
        if (it->second.object)
            ObjUnregisterObject(it->second.object);
        g_holds.erase(it);
    }
}

}  // namespace pelx::vdi
