#pragma once
// The fixture of the library's tests: a private session and data root, the
// window layer started afresh, message boxes answered from a script, and a
// window that records the messages it gets.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelvdi03.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/messagerecorder.h"
#include "pelx/win/winapi.h"

namespace pelx::vdi::testing {

using Message = pelx::testing::RecordedMessage;

class VdiTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window whose messages (WM_USER and up) land in messages().
    HWND recorder();
    const std::vector<Message>& messages() const;
    void clearMessages();

    // Pumps until `done` or the time runs out (a safety net, not a measure).
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

    HVDICLIENT client(const char* name = "test", DWORD flags = 0);
    // Puts files in the simulated feeder.
    void loadFeeder(const std::vector<std::filesystem::path>& files);
    // A picture file of the given size, resolution and colour in the temp folder.
    std::filesystem::path makeSheet(const std::string& name, int width, int height, int dpi,
                                    unsigned rgb = 0xFFFFFF, bool withMarks = true);
    void setPageTime(int ms);

    std::vector<HVDICLIENT> clients_;
    std::vector<HWND> windows_;

private:
    std::unique_ptr<pelx::testing::MessageRecorder> recorder_;
};

}  // namespace pelx::vdi::testing
