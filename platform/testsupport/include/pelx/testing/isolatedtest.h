#pragma once
// A test fixture that gives each test its own session directory and data
// root (PELX_SESSION_DIR, PELX_ROOT), removed afterwards, so that tests never
// meet each other or the user's own files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pelx::testing {

// Makes a fresh private directory under the system's temporary directory.
std::filesystem::path makeTempDir(const std::string& prefix = "pelx-test");

class IsolatedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& tempDir() const { return temp_; }
    std::filesystem::path sessionDirPath() const { return temp_ / "session"; }
    std::filesystem::path rootPath() const { return temp_ / "root"; }

    // Sets an environment variable for the rest of this test only.
    void setEnv(const std::string& name, const std::string& value);

private:
    struct SavedVar {
        std::string name;
        bool wasSet;
        std::string value;
    };
    void save(const std::string& name);

    std::filesystem::path temp_;
    std::vector<SavedVar> saved_;
};

}  // namespace pelx::testing
