/*
 * Gives each test an installed product under its own root and lets it see how another program was
 * started. The recorder program is linked under a chosen name into a folder at the front of PATH,
 * and PELX_ARGV_RECORD tells it where to write. recordedArguments then waits for that file, reads
 * one argument per line and removes it.
 */
#include "utilstest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "pelx/config/firstrun.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/module.h"
#include "pelx/profile.h"

namespace fs = std::filesystem;

namespace pelx::utils::testing {

void InstalledProductTest::SetUp() {
    IsolatedTest::SetUp();
    // These two resets come before the install, and TearDown repeats them before the base class
    // cleans up, so that state held by the process does not pass between tests.
    UnloadGlobalStrings();
    ResetRegistryPaths();
    pelx::config::InstallOptions options;
    options.root = rootPath();
    options.programDir = bin();
    options.language = "ENU";
    const auto report = pelx::config::installProduct(options);
    ASSERT_TRUE(report.ok) << report.error;
    setEnv("PELX_ARGV_RECORD", recordFile().string());
}

void InstalledProductTest::TearDown() {
    UnloadGlobalStrings();
    ResetRegistryPaths();
    IsolatedTest::TearDown();
}

fs::path InstalledProductTest::bin() const {
    return pelx::executablePath()->parent_path();
}

// Asks the registry on each call, so it follows the installed entry and needs SetUp to have run.
fs::path InstalledProductTest::productIni() const {
    char buf[260];
    GetRegString(REGSEC_ENV, 0, "ProdIniFile", buf, sizeof buf);
    return buf;
}

void InstalledProductTest::setIni(const char* section, const char* key, const std::string& value) {
    // A failed assertion leaves this helper only; the calling test goes on.
    ASSERT_TRUE(WritePrivateProfileString(section, key, value.c_str(), productIni().c_str()));
}

fs::path InstalledProductTest::recorder() const {
    return bin() / "utils_argv_recorder";
}

void InstalledProductTest::installRecorderAs(const std::string& name) {
    // The first call makes the folder and changes PATH; later calls just add another link.
    if (pathDir_.empty()) {
        pathDir_ = tempDir() / "path";
        fs::create_directories(pathDir_);
        // The old PATH stays behind the new folder, so ordinary system programs are still found.
        const char* old = std::getenv("PATH");
        setEnv("PATH", pathDir_.string() + ":" + (old ? old : "/usr/bin:/bin"));
    }
    // Throws when the name is already there, so each name can be installed once per test.
    fs::create_symlink(recorder(), pathDir_ / name);
}

std::optional<std::vector<std::string>> InstalledProductTest::recordedArguments() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The existence of the file alone counts as a finished recording.
    while (!fs::exists(recordFile())) {
        if (std::chrono::steady_clock::now() > until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(recordFile());
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    // Removed so that the next call waits for a new start instead of reading this one again.
    fs::remove(recordFile());
    return args;
}

}  // namespace pelx::utils::testing
