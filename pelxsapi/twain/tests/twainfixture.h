#pragma once
// The TWAIN tests' fixture: the scan library's fixture (private session and
// data root, simulated device, scripted boxes) with the data source's loader
// file in a private manager folder, and an application session through the
// manager stand-in.

#include <memory>
#include <string>
#include <vector>

#include "scanfixture.h"
#include "twainapp.h"

namespace pelx::twain::testing {

class TwainTest : public scan::testing::ScanTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // MSG_OPENDSM and MSG_OPENDS of our source for an application.
    twainapp::Session& open(const std::string& productName = "HarnessApp");
    twainapp::Session& session() { return *session_; }
    void closeSession();

    // The scan client the source registered ("TwainSession"), 0 when none.
    HSCANCLIENT sourceScanClient() const;
    // Sets one capability and expects success.
    void set(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value);

    // A hook for the transfers: keeps a copy of each page the device wrote.
    twainapp::Session::InfoHook keepPages();
    const std::vector<std::filesystem::path>& keptPages() const { return kept_; }

    std::filesystem::path twainDir() const { return tempDir() / "twain"; }
    // Runs a program of the build (a bare name) or an absolute path,
    // returning its exit status; stdout and stderr go to `output`.
    int run(const std::vector<std::string>& argv, std::string* output,
            const std::vector<std::string>& env = {});

private:
    std::unique_ptr<twainapp::Session> session_;
    std::vector<std::filesystem::path> kept_;
};

// The picture of a kept page file and of a transferred page compared pixel by
// pixel as the application must see it. Empty when equal, else the first
// difference.
std::string comparePage(const std::filesystem::path& file, const twainapp::Page& page,
                        bool vanilla = false, bool invertGrey = false);

}  // namespace pelx::twain::testing
