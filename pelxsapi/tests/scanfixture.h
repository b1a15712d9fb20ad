#pragma once
// The fixture of the scan library's tests: a private session and data root
// with the product installed, the simulated device as default device,
// message boxes answered from a script (every box written to a transcript),
// and a window that records the notifications it gets.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pelmem03.h"
#include "pelsci03.h"
#include "pelx/scanrecords.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::scan::testing {

constexpr UINT kNotifyMessage = 1027;
constexpr SHORT kViewerMask = 252;

struct Notification {
    WPARAM code;
    LPARAM value;
};

class ScanTest : public pelx::testing::IsolatedTest {
public:
    void notificationArrived(Notification n);

protected:
    void SetUp() override;
    void TearDown() override;

    // Message boxes: the script's rules ("default OK" when none given), and
    // the transcript line of each box and status dialog shown.
    void setBoxScript(const std::string& rules);
    std::vector<std::string> boxes() const;
    // A text field of a transcript line: `field` "text", "caption" or "extra"
    // (the first one); its string number in *id (0 when given as text).
    // Empty when the line has none.
    static std::string boxField(const std::string& line, const char* field = "text",
                                DWORD* id = nullptr);

    // A window of this thread that records kNotifyMessage.
    HWND notifyWindow();
    const std::vector<Notification>& notifications() const { return received_; }
    int count(WPARAM code) const;
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Lets posted messages arrive (for checking that nothing more comes).
    void settle(std::chrono::milliseconds time = std::chrono::milliseconds(300));

    // A copy of a client's record as it is in the shared area.
    ScanClientRecord record(HSCANCLIENT client);
    // A shared object's value for the simulated device (0 when nobody holds it).
    LONG sharedValue(const char* name);

    HSCANCLIENT registerClient(const char* name = "ScanView", int port = -1);
    void setParameters(HSCANCLIENT client, LONG dpi, LONG bits, LONG ocr = 0, LONG crop = 2);
    SHORT startScan(HSCANCLIENT client, SHORT mask = kViewerMask);

    // The simulated device.
    // Sheets of white paper with a few marks (none when blank).
    void loadFeeder(int sheets, bool blank = false);
    void setPageTime(int ms);

    std::filesystem::path imageDir() const { return rootPath() / "Images"; }
    std::filesystem::path programDir() const;
    std::vector<std::string> imageFiles() const;  // names in the image directory, sorted

    HSHAREDAREA area_ = 0;

private:
    std::vector<Notification> received_;
    HWND window_ = 0;
    std::filesystem::path script_;
    std::filesystem::path transcript_;
};

}  // namespace pelx::scan::testing
