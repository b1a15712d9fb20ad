// Clients, devices, information items, ini names, counters and the port test.

#include <algorithm>
#include <cstring>

#include "clients.h"
#include "device.h"
#include "internal.h"
#include "paperwatch.h"
#include "pelvdi03.h"
#include "sensors.h"
#include "sessions.h"

using namespace pelx::vdi;

namespace {

// Reads the state once as a probe, so a device whose state cannot be read is refused here with
// VDI_E_STATE_IO, before any client is bound to it. The state read is thrown away; callers read it
// again when they need it.
std::shared_ptr<Device> openDevice(DWORD id, LONG* status) {
    auto d = Device::open(id, status);
    if (!d)
        return nullptr;
    DeviceState s;
    if (d->store().read(&s) < 0) {
        *status = VDI_E_STATE_IO;
        return nullptr;
    }
    return d;
}

// Moves a client to another device, keeping one feeder hold and one paper watch per bound client.
// With the same ID only the pointer is replaced: hold and watch stay as they are, so the single
// release in vdiUnregisterClient still matches.
void switchDevice(Client& c, std::shared_ptr<Device> device) {
    if (c.device && c.device->id() == device->id()) {
        c.device = std::move(device);
        return;
    }
    if (c.device) {
        releaseFeederObject(c.device->id());
        unwatchPaper(c.device->id());
    }
    DeviceState s;
    device->store().read(&s);
    // The hold is told whether sheets are already waiting, so paper loaded before the client came
    // is taken into account.
    holdFeederObject(device->id(), !s.feeder.empty());
    watchPaper(device);
    c.device = std::move(device);
}

}  // namespace

extern "C" {

HVDICLIENT vdiRegisterClient(const char* name, DWORD flags) {
    LONG status = VDI_OK;
    auto device = openDevice(0, &status);
    if (!device) {
        qCWarning(lcVdi) << "no device for a new client:" << describeStatus(status).c_str();
        return 0;
    }
    auto client = newClient(name ? name : "", flags, nullptr);
    // The client was made without a device, so this first switch has nothing to release and only
    // takes the hold and the watch.
    switchDevice(*client, device);
    qCDebug(lcVdi) << "client" << client->handle << (name ? name : "") << "on device"
                   << device->id();
    return client->handle;
}

LONG vdiUnregisterClient(HVDICLIENT handle) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    // The order matters: sessions and the DOX registration go while the handle can still be found
    // and the client still has its device; removeClient comes last.
    destroySessionsOf(handle);
    if (c->doxRegistered)
        vdiDOXUnRegister(handle);
    c->device->store().update([&](DeviceState& s) {
        bool changed = false;
        auto mine = [&](std::optional<Holder>& h) {
            // The state is shared between programs, so the handle number alone is not enough:
            // isSelf() must hold too, or another program's entry could be cleared.
            if (h && h->isSelf() && h->client == handle) {
                h.reset();
                changed = true;
            }
        };
        mine(s.copyTask);
        mine(s.copyUi);
        return changed;
    });
    releaseFeederObject(c->device->id());
    unwatchPaper(c->device->id());
    removeClient(handle);
    return VDI_OK;
}

LONG vdiDevConnectDevID(HVDICLIENT handle, DWORD deviceId) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    LONG status = VDI_OK;
    auto device = openDevice(deviceId, &status);
    if (!device)
        return status;
    // Reached only once the new device has opened, so after a failed call the client keeps its old
    // device.
    switchDevice(*c, device);
    return VDI_OK;
}

LONG vdiDevConnectPortID(HVDICLIENT handle, LONG portId) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    const auto id = deviceOnPort(portId);
    if (!id)
        return VDI_E_NO_PORT;
    return vdiDevConnectDevID(handle, *id);
}

LONG vdiDevOnline(HVDICLIENT handle) {
    auto c = findClient(handle);
    // An unknown handle and an unreadable state also give 0, not an error code.
    if (!c)
        return 0;
    DeviceState s;
    if (c->device->store().read(&s) < 0)
        return 0;
    return c->device->reachable(s) == VDI_OK ? 1 : 0;
}

LONG vdiDevGetInfo(HVDICLIENT handle, int item) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    return c->device->info(item);
}

LONG vdiGetProdIniFileName(HVDICLIENT handle, char* buffer, int size) {
    if (!findClient(handle))
        return VDI_E_INVALID_CLIENT;
    const std::string path = productIniPath();
    if (path.empty())
        return VDI_E_NO_DEVICE;
    return copyOut(path, buffer, size);
}

LONG vdiGetDevIniFileName(HVDICLIENT handle, char* buffer, int size) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    // Read again: the installer may have written the record since.
    const auto record = deviceRecord(c->device->id());
    if (!record || record->iniFile.empty())
        return VDI_E_NO_DEVICE;
    return copyOut(record->iniFile, buffer, size);
}

LONG vdiDevTestPort(HVDICLIENT handle, DWORD, DWORD, DWORD, DWORD) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    return c->device->testPort();
}

// Needs no client handle. Returns the new count, or a negative status when the update fails.
LONG vdiDevUpdatePCCounter(DWORD deviceId, DWORD counter, LONG increment) {
    if (counter == 0 || counter > 255)
        return VDI_E_INVALID_ARGUMENT;
    LONG status = VDI_OK;
    auto device = openDevice(deviceId, &status);
    if (!device)
        return status;
    LONG count = 0;
    const LONG r = device->store().update([&](DeviceState& s) {
        // Added in 64 bits, then held to 0..0x7FFFFFFF: a count of 5 with increment -8 gives -3
        // and is stored as 0, and a full counter stays full instead of wrapping. A count is thus
        // never negative and cannot be mistaken for an error.
        const int64_t next = std::max<int64_t>(0, int64_t(s.counters[counter]) + increment);
        count = static_cast<LONG>(std::min<int64_t>(next, 0x7FFFFFFF));
        s.counters[counter] = count;
        return true;
    });
    return r < 0 ? r : count;
}

}  // extern "C"
