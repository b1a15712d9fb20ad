#pragma once
// Programs started the way a script starts them (output thrown away), and
// the folder the benchmark's own programs are in.

#include <filesystem>
#include <string>
#include <vector>

namespace pelx::bench {

// Runs args[0] (found on PATH, or a path) and waits; true when it exited 0.
bool runProcess(const std::vector<std::string>& args);
bool haveProgram(const std::string& name);
// The folder of this executable (where pelimg is built beside it).
std::filesystem::path programDir();

}  // namespace pelx::bench
