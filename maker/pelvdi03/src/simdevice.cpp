// The simulated device: pages come from the sheets in its feeder.

#include "device.h"
#include "internal.h"
#include "pelvdi03.h"
#include "sensors.h"
#include "simpagesource.h"

namespace pelx::vdi {
namespace {

// Device backed by the state in its store. The feeder and connection checks read that state afresh
// on each call, so a change made between two calls is seen by the second. Shared ownership is
// required, because pages() hands the device itself to the page source.
class SimulatedDevice : public Device, public std::enable_shared_from_this<SimulatedDevice> {
public:
    explicit SimulatedDevice(DeviceRecord r) : Device(std::move(r)) {}

    bool simulated() const override { return true; }

    LONG info(int item) override {
        switch (item) {
            case VDI_INFO_PORT_ID:
                return record_.portId;
            case VDI_INFO_DEVICE_ID:
                return static_cast<LONG>(record_.id);
            case VDI_INFO_NATIVE_RES:
                return 300;
            case VDI_INFO_MAX_RES:
                return 1200;
            case VDI_INFO_CAN_FORWARD:
                return 1;
            case VDI_INFO_PHONE_EDIT:
                return 1;
            case VDI_INFO_DIAL_PREFIX:
                return 1;
            case VDI_INFO_COPY_COUNT:
                return 1;
            case VDI_INFO_COPY_EXTRA:
                return 0;
            // Width goes in the low word and length in the high word, both in 1/1200 inch,
            // matching the maximum resolution above. A side of 8.5 inches would be 10200; a word
            // holds at most 65535, about 54.6 inches.
            case VDI_INFO_SCAN_AREA:
                return MAKELONG(static_cast<WORD>(kSensorWidthInches * 1200),
                                static_cast<WORD>(kMaxSheetLengthInches * 1200));
            case VDI_INFO_NO_RECEIVE_SWITCH:
                return 0;
            default:
                return VDI_E_NOT_SUPPORTED;
        }
    }

    // A state that cannot be read counts as no document.
    bool documentAvailable() override {
        DeviceState s;
        return store_.read(&s) == VDI_OK && !s.feeder.empty();
    }

    // Folds an unreadable state, a missing connection and an off-line device into the one port
    // status.
    LONG testPort() override {
        DeviceState s;
        if (store_.read(&s) != VDI_OK)
            return VDI_E_PORT_TEST;
        return reachable(s) == VDI_OK ? VDI_OK : VDI_E_PORT_TEST;
    }

    std::unique_ptr<PageSource> pages(const ScanSettings& settings, LONG* status) override {
        *status = VDI_OK;
        // The source keeps the device alive while it feeds pages, even if the caller lets go of
        // it.
        return makeSimPageSource(shared_from_this(), settings);
    }

    int nativeResolution() override { return 300; }
};

}  // namespace

std::shared_ptr<Device> makeSimulatedDevice(DeviceRecord record) {
    return std::make_shared<SimulatedDevice>(std::move(record));
}

// The check for a device not yet in use. Connection is tested first, so a device both unplugged
// and off-line reports VDI_E_NOT_CONNECTED.
LONG Device::reachable(const DeviceState& s) const {
    if (!s.connected)
        return VDI_E_NOT_CONNECTED;
    if (!s.online)
        return VDI_E_OFFLINE;
    return VDI_OK;
}

// Same order as reachable(), but a missing connection is reported as lost rather than as never
// made.
LONG Device::interruption(const DeviceState& s) const {
    if (!s.connected)
        return VDI_E_CONNECTION_LOST;
    if (!s.online)
        return VDI_E_OFFLINE;
    return VDI_OK;
}

// Writes *status on both outcomes, so the pointer must be valid. A record of any kind other than
// Sane becomes a simulated device.
std::shared_ptr<Device> Device::open(DWORD id, LONG* status) {
    auto record = deviceRecord(id);
    if (!record) {
        *status = VDI_E_NO_DEVICE;
        return nullptr;
    }
    *status = VDI_OK;
    if (record->kind == DeviceKind::Sane)
        return makeSaneDevice(std::move(*record));
    return makeSimulatedDevice(std::move(*record));
}

}  // namespace pelx::vdi
