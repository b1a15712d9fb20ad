#pragma once
// pelreg: reads and changes the registry from the command line.
//
//   pelreg get KEY [VALUE]
//   pelreg set KEY VALUE [--type sz|expand|multi|dword|binary] DATA...
//   pelreg list KEY
//   pelreg delete KEY [VALUE]
//   pelreg export

#include <ostream>
#include <string>
#include <vector>

namespace pelx::pelreg {

enum ExitCode {
    kOk = 0,
    kNotFound = 1,
    kUsage = 2,
    kFailed = 3,  // the registry could not be read or written
};

// Runs one command (arguments without the program name).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pelx::pelreg
