/*
 * Turns a device spec into the port a scan client registers on. It gathers the installed devices
 * by a callback, looks for the spec among them regardless of letter case, and otherwise writes a
 * new device record. The simulated device is not installed this way.
 */
#include "devicechoice.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "pelx/config/firstrun.h"
#include "pelx/config/regconfig.h"

namespace pelx::pelscan {
namespace {

struct Installed {
    DWORD id;
    LONG port;
    std::string spec;
};

// Called for each device by EnumDevices, with `user` being the caller's vector. A device with no
// "Device" value, or an empty one, counts as "sim".
int collect(const char*, HKEY, DWORD deviceID, WORD, LONG portID, const char*, WORD, LONG,
            const char*, void* user) {
    char spec[300] = "";
    if (GetDeviceValue(deviceID, "Device", spec, sizeof spec) != ERROR_SUCCESS || !spec[0])
        std::snprintf(spec, sizeof spec, "sim");
    static_cast<std::vector<Installed>*>(user)->push_back({deviceID, portID, spec});
    return 1;
}

}  // namespace

std::optional<int> portForDevice(const std::string& spec, std::string* note, std::string* error) {
    if (spec.empty())
        return -1;
    std::vector<Installed> devices;
    EnumDevices(collect, &devices);
    const DWORD defaultId = GetDefaultDeviceID();
    DWORD highest = 0;
    LONG highestPort = 0;
    for (const Installed& d : devices) {
        highest = std::max(highest, d.id);
        highestPort = std::max(highestPort, d.port);
        if (strcasecmp(d.spec.c_str(), spec.c_str()) != 0)
            continue;
        // The default device is addressed as -1 even when it was named by its own spec.
        if (d.id == defaultId)
            return -1;
        return static_cast<int>(d.port);
    }
    if (spec == "sim") {
        *error = "no simulated device is installed (run pelsetup)";
        return std::nullopt;
    }
    // A scanner seen for the first time: a device record as an installer
    // makes one, on a port of its own.
    char model[51] = "";
    GetDefaultModelID(model, sizeof model);
    // ID and port lie above those of all installed devices, so neither collides: with ports 1 and
    // 3 in use the new one is 4.
    const DWORD id = std::max<DWORD>(highest, pelx::config::kSimulatedDeviceID) + 1;
    const LONG port = highestPort + 1;
    char value[300];
    std::snprintf(value, sizeof value, "%s", spec.c_str());
    if (!model[0] || !SetDeviceRecord(id, model, 0, "1.00", port, 1) ||
        GetDeviceValue(id, "Device", value, 0) != ERROR_SUCCESS) {
        *error = "cannot install a device record for " + spec;
        return std::nullopt;
    }
    *note = "installed " + spec + " as device " + std::to_string(id) + " on port " +
            std::to_string(port);
    return static_cast<int>(port);
}

}  // namespace pelx::pelscan
