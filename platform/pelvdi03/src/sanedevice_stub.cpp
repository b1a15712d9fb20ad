/*
 * Makes the device for a record through makeSimulatedDevice, moving the record in.
 */
#include "device.h"
namespace pelx::vdi {
std::shared_ptr<Device> makeSaneDevice(DeviceRecord record) { return makeSimulatedDevice(std::move(record)); }
}
