#pragma once
// Which device stands behind a device ID: the "Device" value of its registry
// record ("sim", or "sane:NAME" for a SANE scanner), its port and ini file,
// read through the link the product handed in (pelx/vdi/productlink.h).

#include <optional>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::vdi {

enum class DeviceKind { Simulated, Sane };

struct DeviceRecord {
    DWORD id = 0;
    DeviceKind kind = DeviceKind::Simulated;
    std::string saneName;     // "test", "airscan:e0:Office"
    std::string saneOptions;  // "name=value;name=value", applied after ours
    LONG portId = 0;
    std::string iniFile;  // "DevIniFile", empty when not installed
    std::string printer;  // the CUPS printer its copies go to, empty: the desktop's default
};

// The default device ID; the simulated device's ID when none is installed.
DWORD defaultDeviceId();

// The record of a device (0: the default). Empty when a device ID other than
// the default has no record.
std::optional<DeviceRecord> deviceRecord(DWORD id);

// The installed device on a port.
std::optional<DWORD> deviceOnPort(LONG portId);

// Parses "sim" or "sane:NAME". False for anything else.
bool parseDeviceSpec(const std::string& spec, DeviceKind* kind, std::string* saneName);

// Writes the "Device" value of a device's record (0: the default device).
bool setDeviceSpec(DWORD id, const std::string& spec, std::string* error);

// Writes the "SaneOptions" value of a device's record (0: the default device).
bool setScannerOptions(DWORD id, const std::string& options, std::string* error);

// The product ini path ("ProdIniFile"), empty when not installed.
std::string productIniPath();

// The product's full name, for the library's windows.
std::string productName();

}  // namespace pelx::vdi
