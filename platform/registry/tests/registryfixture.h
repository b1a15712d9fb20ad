#pragma once
// Shared helpers of the registry tests: a private data root per test, key
// handles that close themselves, and a way to make this process read the
// file afresh as another process would.

#include <optional>
#include <string>
#include <vector>

#include "pelx/atomicfile.h"
#include "pelx/registry.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::registry::testing {

inline std::vector<BYTE> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

struct KeyHandle {
    HKEY key = nullptr;
    KeyHandle() = default;
    explicit KeyHandle(HKEY k) : key(k) {}
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() {
        if (key)
            RegCloseKey(key);
    }
};

class RegistryTest : public pelx::testing::IsolatedTest {
protected:
    static HKEY create(const std::string& path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, disposition),
                  ERROR_SUCCESS)
            << path;
        return key;
    }
    static LONG open(const std::string& path, HKEY* key) {
        return RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key);
    }
    static LONG set(HKEY key, const char* name, DWORD type, const std::vector<BYTE>& data) {
        return RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    }
    static std::optional<Value> query(HKEY key, const char* name) {
        Value v;
        DWORD size = 0;
        if (RegQueryValueEx(key, name, nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        v.data.resize(size);
        if (RegQueryValueEx(key, name, nullptr, &v.type, v.data.data(), &size) != ERROR_SUCCESS)
            return std::nullopt;
        v.data.resize(size);
        return v;
    }
    static std::string fileText() {
        std::string text;
        pelx::readWholeFile(registryPath(), &text);
        return text;
    }
    // Replaces the file with `text`, as another process would (new inode).
    static void writeFile(const std::string& text) {
        ASSERT_TRUE(pelx::writeFileAtomically(registryPath(), text));
    }
    // Makes this process read the file again: everything then comes from the
    // file's text, not from memory.
    static void reloadFromFile() { writeFile(fileText()); }
};

}  // namespace pelx::registry::testing
