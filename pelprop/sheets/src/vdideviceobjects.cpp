// Device objects through the device-interface library.

#include <array>

#include "pelvdi03.h"
#include "pelx/sheets/deviceobjects.h"

namespace pelx::sheets {
namespace {

// Adapts the device-interface library's C calls to the DeviceObjects interface and adds typed
// helpers on top of it. Reads and trapped changes both land in a RawRead whose last byte is then
// forced to zero, and the helpers decode it by the type the caller names. Writes go the other way,
// through encodeValue and a single library call. Object access is registered separately from
// construction, and the destructor gives it up.
void terminate(RawRead* r) {
    // Whatever the device wrote, the buffer ends in a zero.
    r->buffer.back() = 0;
}

class VdiDeviceObjects : public DeviceObjects {
public:
    explicit VdiDeviceObjects(HVDICLIENT client) : client_(client) {}
    ~VdiDeviceObjects() override { unregisterAccess(); }

    DWORD deviceId() override {
        const LONG id = vdiDevGetInfo(client_, VDI_INFO_DEVICE_ID);
        // A failure is reported as 0, so a caller cannot tell it from a real id of 0.
        return id < 0 ? 0 : static_cast<DWORD>(id);
    }
    bool registerAccess(HWND window, UINT message) override {
        registered_ = vdiDOXRegister(client_, window, message) != 0;
        return registered_;
    }
    void unregisterAccess() override {
        // The flag lets the destructor follow an explicit call without unregistering twice.
        if (registered_)
            vdiDOXUnRegister(client_);
        registered_ = false;
    }
    bool registered() const override { return registered_; }
    LONG enableNotification(WORD object) override {
        return vdiDOXEnableNotification(client_, object, object);
    }
    RawRead read(WORD object) override {
        RawRead r;
        r.status = vdiDOXGetObjectValue(client_, object, r.buffer.data(), kReadBufferSize, &r.type,
                                        &r.length);
        // Done after a failed read too. A reply that fills the whole buffer loses its last byte to
        // the zero.
        terminate(&r);
        return r;
    }
    // The type decides how many bytes a number takes. The reply buffer is local and dropped; only
    // the status reaches the caller.
    LONG write(WORD object, WORD type, const DoxValue& value) override {
        const auto bytes = encodeValue(type, value);
        std::array<uint8_t, kReadBufferSize> result{};
        DWORD resultLength = 0;
        return vdiDOXSetObjectValue(client_, object, bytes.data(), type,
                                    static_cast<DWORD>(bytes.size()), result.data(),
                                    kReadBufferSize, &resultLength);
    }
    LONG readTrap(RawChange* change) override {
        RawRead& r = change->read;
        // Length comes before type here, the reverse of the order in read().
        r.status = vdiDOXReadTrap(client_, &change->object, r.buffer.data(), kReadBufferSize,
                                  &r.length, &r.type);
        terminate(&r);
        return r.status;
    }
    std::string iniPath() override {
        std::array<char, 1024> path{};
        // An empty name counts as a failure as well, and both give an empty path.
        if (vdiGetDevIniFileName(client_, path.data(), static_cast<int>(path.size())) <= 0)
            return {};
        path.back() = 0;
        return path.data();
    }

private:
    HVDICLIENT client_;
    bool registered_ = false;
};

}  // namespace

namespace {
bool written(LONG status) {
    return status >= 0 || status == kStatusCached;
}
}  // namespace

bool writeEnum(DeviceObjects& dox, WORD object, int value) {
    return written(dox.write(object, kTypeEnum, DoxValue::ofNumber(value)));
}

bool writeInteger(DeviceObjects& dox, WORD object, LONG value) {
    return written(dox.write(object, kTypeInteger, DoxValue::ofNumber(value)));
}

bool writeValue32(DeviceObjects& dox, WORD object, DWORD value) {
    return written(dox.write(object, kTypeValue32, DoxValue::ofNumber(value)));
}

bool writeText(DeviceObjects& dox, WORD object, const std::string& text) {
    return written(dox.write(object, kTypeText, DoxValue::ofText(text)));
}

// The type is the caller's word and is not compared with the one the device reported. An empty
// result means a failed read, so 0 stays a real value.
std::optional<int64_t> readNumber(DeviceObjects& dox, WORD object, WORD type) {
    const RawRead r = dox.read(object);
    if (r.failed())
        return std::nullopt;
    return r.value(type).number;
}

std::optional<std::string> readText(DeviceObjects& dox, WORD object) {
    const RawRead r = dox.read(object);
    if (r.failed())
        return std::nullopt;
    return r.value(kTypeText).text;
}

std::unique_ptr<DeviceObjects> makeVdiDeviceObjects(DWORD client) {
    if (!client)
        return nullptr;
    return std::make_unique<VdiDeviceObjects>(client);
}

}  // namespace pelx::sheets
