#pragma once
// The library's own windows: the about box and the device status window
// (made in the windows module), and what they say (in the library).

#include <memory>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

class QDialog;
class QWidget;

namespace pelx::vdi {

class Device;

struct DeviceState;

// The lines the about box shows for a device.
std::string aboutText(Device& device);
std::string deviceKind(const Device& device);
// "Ready", "Off-line, busy", ...
std::string stateLine(const DeviceState& state);

// The about box (not shown yet).
std::unique_ptr<QDialog> makeAboutBox(Device& device);

// The status window of a device (not shown yet); it reads the device's
// state again every second while it is visible.
std::unique_ptr<QWidget> makeStatusWindow(std::shared_ptr<Device> device);

// The printer a copy goes to: `wanted` when it is one of `available`, else
// `fallback` (the desktop's default); empty when there is neither.
std::string copyPrinter(const std::string& wanted, const std::vector<std::string>& available,
                        const std::string& fallback);

// Windows cannot open without a widget application, nor while message
// boxes are answered from a script (tests, automation).
bool windowsMayOpen();

}  // namespace pelx::vdi
