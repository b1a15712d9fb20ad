#pragma once
// The device's objects and settings file as the sheets reach them. One seam
// so that tests can put a failing or recording layer over the real device.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "pelx/sheets/doxvalue.h"
#include "pelx/wintypes.h"

namespace pelx::sheets {

// Status of a read taken from a device that is off-line: the last known
// value, used as a good one.
constexpr LONG kStatusCached = -1281;

// One read: status, type and length as the device gave them, and the
// buffer, always terminated.
struct RawRead {
    LONG status = 0;
    WORD type = 0;
    DWORD length = 0;
    std::array<uint8_t, kReadBufferSize> buffer{};
    bool failed() const { return status < 0 && status != kStatusCached; }
    // Decoded as the reader expects it (`expected`), or as the device said
    // when the reader does not know.
    DoxValue value(WORD expected = 0) const {
        return decodeValue(expected ? expected : type, buffer.data(), kReadBufferSize, length);
    }
};

// A waiting change of an object.
struct RawChange {
    WORD object = 0;
    RawRead read;
};

class DeviceObjects {
public:
    virtual ~DeviceObjects() = default;
    virtual DWORD deviceId() = 0;
    // Device-object access with notices posted to the window.
    virtual bool registerAccess(HWND window, UINT message) = 0;
    virtual void unregisterAccess() = 0;
    virtual bool registered() const = 0;
    virtual LONG enableNotification(WORD object) = 0;
    virtual RawRead read(WORD object) = 0;
    // Negative on failure.
    virtual LONG write(WORD object, WORD type, const DoxValue& value) = 0;
    // Above 0: one change in *change; 0 none left; negative: failure.
    virtual LONG readTrap(RawChange* change) = 0;
    // The device's settings file ("" when there is none).
    virtual std::string iniPath() = 0;
};

// For a page's own code: typed writes (true unless the device refused: a
// negative status other than the cached one) and reads (empty when failed).
bool writeEnum(DeviceObjects& dox, WORD object, int value);
bool writeInteger(DeviceObjects& dox, WORD object, LONG value);
bool writeValue32(DeviceObjects& dox, WORD object, DWORD value);
bool writeText(DeviceObjects& dox, WORD object, const std::string& text);
std::optional<int64_t> readNumber(DeviceObjects& dox, WORD object, WORD type);
std::optional<std::string> readText(DeviceObjects& dox, WORD object);

// The real device through the device-interface library. Takes no ownership
// of the client; ends device-object access when destroyed.
std::unique_ptr<DeviceObjects> makeVdiDeviceObjects(DWORD client);

}  // namespace pelx::sheets
