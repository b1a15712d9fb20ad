#pragma once
// The pelimg commands, apart from main() so that they stay small and plain.

#include <iosfwd>
#include <string>
#include <vector>

namespace pelx::pelimg {

// Exit codes: 0 done, 1 the imaging kit failed, 2 bad command line.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pelx::pelimg
