// Shared objects of a client.

#include "activity.h"

#include <optional>

#include "clientstate.h"
#include "pelelo03.h"

namespace pelx::scan {
namespace {

std::optional<LONG> readInt(HOBJECT object) {
    WORD type = 0;
    LONG value = 0;
    // A value of another type gives no result, so the bit functions leave such an object
    // unchanged.
    if (ObjGetValue(object, &type, &value, sizeof value) < 0 || type != OBJ_TYPE_INT)
        return std::nullopt;
    return value;
}

// Registers the object on first use and keeps the handle in the record, so marking twice uses one
// registration. Only the given bit is added: 0x02 with 0x08 becomes 0x0A.
void setBit(DWORD& field, const char* name, DWORD deviceId, LONG bit) {
    if (!field)
        field = ObjRegisterObject(name, deviceId);
    if (!field)
        return;
    if (const auto v = readInt(field))
        ObjSetValueInt(field, *v | bit, 0);
}

void clearBit(DWORD& field, LONG bit) {
    if (!field)
        return;
    // Other bits survive: 0x0A without 0x08 is 0x02. This must come before the unregistering,
    // which gives up the handle it needs.
    if (const auto v = readInt(field))
        ObjSetValueInt(field, *v & ~bit, 0);
    ObjUnregisterObject(field);
    field = 0;
}

}  // namespace

void markUIActive(ScanClientRecord& r) {
    setBit(r.activeUIObject, "ActiveUI", r.deviceId, kActiveUIBit);
}
void markUIInactive(ScanClientRecord& r) {
    clearBit(r.activeUIObject, kActiveUIBit);
}
void markTaskActive(ScanClientRecord& r) {
    setBit(r.activeTaskObject, "ActiveTask", r.deviceId, kActiveTaskBit);
}
void markTaskInactive(ScanClientRecord& r) {
    clearBit(r.activeTaskObject, kActiveTaskBit);
}

// Holds the record lock just for the change, for callers that have not locked the record
// themselves.
void markUIActive(HSCANCLIENT client) {
    if (RecordLock r{client})
        markUIActive(*r);
}
void markUIInactive(HSCANCLIENT client) {
    if (RecordLock r{client})
        markUIInactive(*r);
}

LONG readFeederState(const ScanClientRecord* record) {
    if (!record)
        return kFeederUnknown;
    // Registered only for this one read and released again, unlike the handles the marks keep in
    // the record.
    const HOBJECT object = ObjRegisterObject("ADFState", record->deviceId);
    if (!object)
        return kFeederUnknown;
    const auto v = readInt(object);
    ObjUnregisterObject(object);
    return v.value_or(kFeederUnknown);
}

}  // namespace pelx::scan
