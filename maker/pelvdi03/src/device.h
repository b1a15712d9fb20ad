#pragma once
// One device behind the library: the simulated device or a SANE scanner.
// Both keep their objects, parameters and counters in a StateStore; they
// differ in what they report and where pages come from.

#include <memory>
#include <string>

#include "devicerecord.h"
#include "devicestate.h"
#include "pagesource.h"

namespace pelx::vdi {

class Device {
public:
    virtual ~Device() = default;

    // The device with that ID (0: default), as its registry record says now.
    static std::shared_ptr<Device> open(DWORD id, LONG* status);

    DWORD id() const { return record_.id; }
    const DeviceRecord& record() const { return record_; }
    const StateStore& store() const { return store_; }

    virtual bool simulated() const = 0;
    // An information item, or a negative status.
    virtual LONG info(int item) = 0;
    virtual bool documentAvailable() = 0;
    // 0 or VDI_E_PORT_TEST.
    virtual LONG testPort() = 0;
    // The pages of an upload with these settings.
    virtual std::unique_ptr<PageSource> pages(const ScanSettings& settings, LONG* status) = 0;
    // Resolutions the device scans at itself (before enlargement).
    virtual int nativeResolution() = 0;

    // On-line and connected, as the state says.
    LONG reachable(const DeviceState& state) const;
    // Why work under way must stop now: VDI_E_CONNECTION_LOST when the cable
    // went, VDI_E_OFFLINE when the device went off-line; else VDI_OK.
    LONG interruption(const DeviceState& state) const;

protected:
    explicit Device(DeviceRecord record) : record_(std::move(record)), store_(record_.id) {}
    DeviceRecord record_;
    StateStore store_;
};

std::shared_ptr<Device> makeSimulatedDevice(DeviceRecord record);
std::shared_ptr<Device> makeSaneDevice(DeviceRecord record);

// The scanner's sensor width of the simulated device, in inches: pages are
// rows of this width with the sheet centred in them.
constexpr double kSensorWidthInches = 8.64;
constexpr double kMaxSheetLengthInches = 14.0;

}  // namespace pelx::vdi
