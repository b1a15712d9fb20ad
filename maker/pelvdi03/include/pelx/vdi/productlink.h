#pragma once
// What the device library needs to know of the product it serves, handed in
// by the product (the library never reads the product's configuration
// itself): its name, where its device records are and how to change them,
// and its ini file. The calls are made whenever a value is needed, so they
// follow the product's configuration as it changes. Until a link is set the
// library knows one device, the simulated one, without a record.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::vdi {

struct ProductLink {
    // The product's full name, for the about box and the status window.
    std::function<std::string()> productName;
    DWORD simulatedDeviceId = 1;
    // The installed default device; 0 when none is installed.
    std::function<DWORD()> defaultDeviceId;
    std::function<bool(DWORD id)> setDefaultDeviceId;
    // A value of a device's record ("Model", "Device", "SaneOptions",
    // "DevIniFile", ...); empty when missing.
    std::function<std::string(DWORD id, const std::string& name)> deviceValue;
    std::function<bool(DWORD id, const std::string& name, const std::string& value)> setDeviceValue;
    std::function<LONG(DWORD id)> devicePort;
    // The CUPS printer a device's copies are printed on (a scanner has no
    // printer of its own); empty when its record names none.
    std::function<std::string(DWORD id)> devicePrinter;
    // Every installed device as (device ID, port).
    std::function<std::vector<std::pair<DWORD, LONG>>()> devices;
    // The product ini file's path, empty when not installed.
    std::function<std::string()> productIniPath;
};

// Sets the link for the whole process (any thread; the last one set wins).
void setProductLink(ProductLink link);

}  // namespace pelx::vdi
