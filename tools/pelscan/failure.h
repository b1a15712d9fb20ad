#pragma once
// What pelscan says and how it exits when the device ended a scan with a
// failure.

#include <string>

#include "pelsci03.h"

namespace pelx::pelscan {

struct FailureReport {
    int exitCode;
    std::string message;  // without the program name
};

// For a failure status of the device (scanFailure()); `deviceText` is the
// device library's text of the status.
FailureReport reportFailure(LONG status, const std::string& deviceText);

}  // namespace pelx::pelscan
