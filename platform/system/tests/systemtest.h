#pragma once
// Shared bits of the system tests: where the helper program and the test
// module are, and waiting (bounded) for something another process does.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace pelx::testing {

std::filesystem::path helperPath();
std::filesystem::path testModulePath();

// Polls `done` until it holds or `limit` passes; the result is whether it held.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

std::string readFile(const std::filesystem::path& path);

}  // namespace pelx::testing
