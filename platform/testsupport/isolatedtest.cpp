/*
 * Points the environment at a fresh temporary directory before each test and puts things back
 * afterwards. Changes go through setEnv, which first has save note the earlier value; TearDown
 * restores from those notes and then deletes the tree. A derived fixture that overrides SetUp or
 * TearDown has to call these as well.
 */
#include "pelx/testing/isolatedtest.h"

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pelx::testing {

fs::path makeTempDir(const std::string& prefix) {
    std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed for " + tmpl);
    return tmpl;
}

void IsolatedTest::save(const std::string& name) {
    // Only the first change of a name is noted: after 1 is set to 2 and then 3, TearDown still
    // restores 1.
    for (const auto& s : saved_)
        if (s.name == name)
            return;
    const char* v = std::getenv(name.c_str());
    saved_.push_back({name, v != nullptr, v ? v : ""});
}

void IsolatedTest::setEnv(const std::string& name, const std::string& value) {
    save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void IsolatedTest::SetUp() {
    temp_ = makeTempDir();
    fs::create_directories(rootPath());
    setEnv("PELX_SESSION_DIR", sessionDirPath().string());
    setEnv("PELX_ROOT", rootPath().string());
}

void IsolatedTest::TearDown() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->wasSet)
            ::setenv(it->name.c_str(), it->value.c_str(), 1);
        else
            ::unsetenv(it->name.c_str());
    }
    saved_.clear();
    std::error_code ec;
    // Make everything removable first: a test may leave read-only files.
    for (auto& entry : fs::recursive_directory_iterator(
             temp_, fs::directory_options::skip_permission_denied, ec)) {
        // Changing permissions follows a symbolic link, so links are skipped lest a target outside
        // the tree be altered.
        if (!entry.is_symlink(ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(temp_, ec);
}

}  // namespace pelx::testing
