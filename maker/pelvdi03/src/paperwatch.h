#pragma once
// A SANE scanner's paper sensor, read at a low rate while some program holds
// "UITrigger": paper arriving raises it (1) and the feeder emptying sets it
// to 2, as the simulated device does when paper is loaded or taken out. Each
// process watches the scanners its clients use; the sensor is not read while
// nobody else holds "UITrigger", nor while an upload uses the scanner.

#include <chrono>
#include <memory>
#include <optional>

#include "pelx/wintypes.h"

namespace pelx::vdi {

class Device;
class Scanner;

// The scanner's paper sensor: true when paper waits; nothing when the
// scanner has no such sensor.
std::optional<bool> paperSensor(Scanner& scanner);

// A client of this process uses the device / has left it. Only SANE devices
// are watched; the watch ends with the last client.
void watchPaper(const std::shared_ptr<Device>& device);
void unwatchPaper(DWORD deviceId);

// How often the sensor is read: 1 s unless a test sets another interval.
void setPaperPollInterval(std::chrono::milliseconds interval);

}  // namespace pelx::vdi
