#pragma once
// The start window in the test process, on the simulated device of a
// private session and data root, with boxes answered from a script, a
// requester window that records the replies it gets, and the stand-in viewer
// (start_fakeviewer) as the viewer the start window launches.

#include <string>
#include <vector>

#include "scanfixture.h"
#include "startstate.h"

namespace pelx::start::testing {

constexpr UINT kReply = WM_USER + 321;

struct Reply {
    UINT message;
    WPARAM word;
    LPARAM value;
};

class StartTest : public pelx::scan::testing::ScanTest {
public:
    void replyArrived(Reply r) { replies_.push_back(r); }
    void copyDataArrived(const std::string& line) { copyData_.push_back(line); }

protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the start window and waits for its initialisation.
    void startWindow(bool showOnDemand = false);
    HWND window() const { return startState().window; }
    HWND requester() const { return requester_; }
    // A window of the test process that records WM_COPYDATA like a viewer.
    HWND localViewer();
    // The start window's end posts WM_QUIT, meant for the program's loop:
    // taken out here, or every later wait would end at once.
    static void dropQuit();

    const std::vector<Reply>& replies() const { return replies_; }
    bool waitForReplies(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20));
    const std::vector<std::string>& localCopyData() const { return copyData_; }

    // The lines the stand-in viewers wrote.
    std::vector<std::string> viewerLog() const;
    bool waitForViewerLine(const std::string& part,
                           std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The fax libraries' call records.
    std::vector<std::string> faxLog(const char* name = "pelfct03.log") const;
    // Message codes of the boxes shown, in order.
    std::vector<std::string> boxCodes() const;

    void setViewerProgram(const std::string& path);
    std::string fakeViewerPath() const;

private:
    HWND requester_ = 0;
    HWND localViewer_ = 0;
    std::vector<Reply> replies_;
    std::vector<std::string> copyData_;
};

}  // namespace pelx::start::testing
