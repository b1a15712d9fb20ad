/*
 * Starts two writer processes on one ini file and checks that no write of either is lost. Each is
 * spawned with the file, a key prefix and a count; the test waits for both, then reads the keys
 * back through pelx::profile and counts those that do not hold their number.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

class ProfileConcurrencyTest : public pelx::testing::IsolatedTest {};

pid_t startWriter(const std::string& file, const std::string& prefix, int count) {
    std::vector<std::string> args = {PROFILE_WRITER, file, prefix, std::to_string(count)};
    // argv points into the strings of args, so args must stay alive and unchanged until the spawn
    // call returns.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProfileConcurrencyTest, TwoProcessesWritingOneFileLoseNothing) {
    constexpr int kCount = 300;
    const fs::path dir = tempDir() / "ini";
    fs::create_directory(dir);
    const std::string file = (dir / "shared.ini").string();
    pid_t a = startWriter(file, "alpha", kCount);
    // The second writer starts before the first is waited for, so that their writes can overlap.
    pid_t b = startWriter(file, "beta", kCount);
    ASSERT_EQ(waitFor(a), 0);
    ASSERT_EQ(waitFor(b), 0);

    int missing = 0;
    for (const char* prefix : {"alpha", "beta"}) {
        for (int i = 0; i < kCount; ++i) {
            const std::string key = prefix + std::to_string(i);
            // Must follow the writer program's own rule: alpha10 is looked up in alpha10-section,
            // alpha11 in Shared.
            const std::string section = i % 10 == 0 ? key + "-section" : "Shared";
            if (pelx::profile::readString(file, section, key, "lost") != std::to_string(i))
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0);
    // No temporary files left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
