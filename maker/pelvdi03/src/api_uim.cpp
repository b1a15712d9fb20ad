// The device's user-interface calls: may a scan or copy start, the copy
// task and dialog marks, paper in the feeder, and the settings writers that
// report their own failures.

#include <cstring>
#include <string>

#include "clients.h"
#include "device.h"
#include "internal.h"
#include "pelmsg03.h"
#include "pelvdi03.h"

using namespace pelx::vdi;

namespace {

// An empty holder is nobody. The caller's own hold needs both isSelf and the same client number,
// so an equal number under a holder that is not isSelf still counts as another's.
bool heldByOther(const std::optional<Holder>& h, DWORD client) {
    return h && !(h->isSelf() && h->client == client);
}

// Works out one answer for scan and copy. An unknown handle, an unreadable state or an unreachable
// device gives 0 with both outputs 0.
LONG okayTo(bool copy, HVDICLIENT handle, LONG* ownerKind, LONG* busy) {
    LONG owner = 0;
    LONG uiBusy = 0;
    LONG ok = 0;
    if (auto c = findClient(handle)) {
        DeviceState s;
        if (c->device->store().read(&s) == VDI_OK && c->device->reachable(s) == VDI_OK) {
            // A scanner mark whose holder is no longer alive does not block; the tests below then
            // go on as if nobody held it.
            const bool live = !s.scanner || s.scanner->alive();
            // The first obstacle found is the only one reported. If other clients hold both the
            // scanner and the copy dialog, ownerKind is 1 and busy stays 0.
            if (live && heldByOther(s.scanner, handle))
                owner = 1;
            else if (s.copyUi && s.copyUi->alive() && heldByOther(s.copyUi, handle))
                uiBusy = 1;
            else if (copy && (busyState(s) & VDI_BUSY_DEVICE))
                ok = 0;
            else
                ok = 1;
        }
    }
    if (ownerKind)
        *ownerKind = owner;
    if (busy)
        *busy = uiBusy;
    return ok;
}

LONG markHolder(HVDICLIENT handle, bool task, LONG on) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    return c->device->store().update([&](DeviceState& s) {
        std::optional<Holder>& h = task ? s.copyTask : s.copyUi;
        if (on) {
            // Setting the mark replaces whatever holder was there; clearing below works only for
            // the client that holds it.
            h = Holder::self(handle, 0);
            return true;
        }
        if (h && h->isSelf() && h->client == handle) {
            h.reset();
            return true;
        }
        return false;
    });
}

// Writes and shows a failure to the user, naming the setting.
LONG writeReported(HVDICLIENT handle, DWORD object, const void* data, WORD type, DWORD length,
                   const char* setting) {
    // Goes through the DOX call, so the client must have registered with vdiDOXRegister before
    // using these writers. Results of 0 and above return without a message.
    const LONG r = vdiDOXSetObjectValue(handle, object, data, type, length, nullptr, 0, nullptr);
    if (r >= 0)
        return r;
    // Without a setting name the object number stands in, as in "setting 12".
    const std::string name = setting && *setting ? setting : "setting " + std::to_string(object);
    const std::string text =
        "The device did not take the new value of \"" + name + "\".\n\n" + describeStatus(r);
    DWORD deviceId = 0;
    if (auto c = findClient(handle))
        deviceId = c->device->id();
    // Only the low 16 bits of the status are kept, or the sign bits of a negative number would
    // overwrite the prefix. A status of -5 gives 0xB020FFFB.
    const DWORD code = 0xB0200000u | (static_cast<DWORD>(r) & 0xFFFF);
    VantleMessageBox(0, code, deviceId, 0, 0, text.c_str(), "Device settings", MB_OK);
    return r;
}

// A number in the object's own type and size.
LONG writeNumber(HVDICLIENT handle, DWORD object, LONG value, const char* setting) {
    const ObjectSpec* spec = findObject(object);
    // An object that is unknown or not a number is still sent on, as a plain four-byte integer, so
    // that a refusal reaches the user through writeReported like other failures.
    if (!spec || !isNumberType(spec->type))
        return writeReported(handle, object, &value, VDI_TYPE_INTEGER, 4, setting);
    const Bytes b = numberBytes(value, spec->size);
    return writeReported(handle, object, b.data(), spec->type, spec->size, setting);
}

}  // namespace

extern "C" {

LONG vdiUIMOkayToScan(HVDICLIENT handle, LONG* ownerKind, LONG* busy) {
    return okayTo(false, handle, ownerKind, busy);
}

LONG vdiUIMOkayToCopy(HVDICLIENT handle, LONG* ownerKind, LONG* busy) {
    return okayTo(true, handle, ownerKind, busy);
}

LONG vdiUIMSetCopyGloamTaskObject(HVDICLIENT handle, LONG on) {
    return markHolder(handle, true, on);
}
LONG vdiUIMSetCopyGloamUIObject(HVDICLIENT handle, LONG on) {
    return markHolder(handle, false, on);
}

LONG vdiUIMIsDocumentAvailable(HVDICLIENT handle) {
    auto c = findClient(handle);
    // An unknown handle also answers 0, the same as an empty feeder.
    return c && c->device->documentAvailable() ? 1 : 0;
}

LONG vdiUIMAutoPromptAvailable(HVDICLIENT handle) {
    auto c = findClient(handle);
    if (!c)
        return 0;
    c->device->store().update([](DeviceState& s) {
        // The flag is set once and stays; later calls leave the state as it is.
        if (s.autoPrompt)
            return false;
        s.autoPrompt = true;
        return true;
    });
    return 1;
}

// This call and the next two do the same work: the object's specification, not the name of the
// call, decides the type and size written.
LONG vdiUIMSetDOXInteger(HVDICLIENT h, DWORD object, LONG value, const char* setting) {
    return writeNumber(h, object, value, setting);
}
LONG vdiUIMSetDOXEnum(HVDICLIENT h, DWORD object, LONG value, const char* setting) {
    return writeNumber(h, object, value, setting);
}
LONG vdiUIMSetDOXCollection(HVDICLIENT h, DWORD object, LONG value, const char* setting) {
    return writeNumber(h, object, value, setting);
}

LONG vdiUIMSetDOXString(HVDICLIENT h, DWORD object, const char* value, const char* setting) {
    const char* v = value ? value : "";
    // The length counts the terminating zero, so "A4" is sent with 3 bytes.
    return writeReported(h, object, v, VDI_TYPE_TEXT, static_cast<DWORD>(std::strlen(v) + 1),
                         setting);
}

LONG vdiUIMSetDOXBinary(HVDICLIENT h, DWORD object, const void* value, const char* setting) {
    const ObjectSpec* spec = findObject(object);
    // The caller passes no length, so the object's specification supplies it and the block must
    // hold at least that many bytes. An unknown object gets 0 and is left for the write to refuse.
    const DWORD size = spec ? spec->size : 0;
    if (!value)
        return writeReported(h, object, nullptr, VDI_TYPE_BYTES, 1, setting);
    return writeReported(h, object, value, VDI_TYPE_BYTES, size, setting);
}

}  // extern "C"
