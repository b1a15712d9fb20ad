/*
 * Finds the files built beside the running test executable, polls a condition against a deadline,
 * and reads whole files as raw bytes.
 */
#include "systemtest.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "pelx/module.h"

namespace fs = std::filesystem;

namespace pelx::testing {

fs::path helperPath() {
    return executablePath().value_or(fs::path()).parent_path() / "system_test_helper";
}

fs::path testModulePath() {
    return executablePath().value_or(fs::path()).parent_path() / "libsystem_test_module.so";
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is looked at only after a failed check, so `done` runs at least once even
        // with a limit of 0.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string readFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace pelx::testing
