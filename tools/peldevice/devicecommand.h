#pragma once
// The commands of peldevice, apart from main so that tests run them.

#include <iosfwd>
#include <string>
#include <vector>

namespace pelx::tools {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the device refused or the state could not be used
constexpr int kExitUsage = 2;   // the command line was wrong

int runDeviceCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string deviceUsage();

}  // namespace pelx::tools
