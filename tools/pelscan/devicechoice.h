#pragma once
// Which installed device a scan goes to: "sim" or "sane:NAME", by the
// "Device" value of the device records in the registry.

#include <optional>
#include <string>

namespace pelx::pelscan {

// The port ID to register the scan client on: -1 for the default device (an
// empty spec, or the default device's own spec); else the port of the
// installed device with that spec. A SANE device that is not installed yet
// gets a device record of its own (*note says so). Empty with *error when
// no record can be found or made.
std::optional<int> portForDevice(const std::string& spec, std::string* note, std::string* error);

}  // namespace pelx::pelscan
