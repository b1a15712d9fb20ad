#pragma once
// Fixtures of the utilities' integration tests: a product installed into the
// test's data root from the build's own files, and a program that records
// how it was started.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pelx/testing/isolatedtest.h"

namespace pelx::utils::testing {

class InstalledProductTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The build's program folder (beside the test executable).
    std::filesystem::path bin() const;
    // The installed product ini ("ProdIniFile").
    std::filesystem::path productIni() const;
    void setIni(const char* section, const char* key, const std::string& value);

    // A folder put first on PATH whose `name` records its arguments.
    void installRecorderAs(const std::string& name);
    // The recorder's path, and the arguments it got (waits for the recording,
    // at most 20 s; empty when none came).
    std::filesystem::path recorder() const;
    std::optional<std::vector<std::string>> recordedArguments();
    std::filesystem::path recordFile() const { return tempDir() / "argv.txt"; }

private:
    std::filesystem::path pathDir_;
};

}  // namespace pelx::utils::testing
