/*
 * Runs the start window inside the test process and collects what it sends out. The test's windows
 * hand their messages to the running fixture through g_test, and the fixture stores them for the
 * tests to read. Waiting is done by pumping messages until a condition holds, because the start
 * window lives in the same thread and would stand still otherwise. Log files are read afresh at
 * each look. SetUp has to run before startWindow, and TearDown undoes both, ending the window
 * before its class and state are cleared.
 */
#include "startfixture.h"

#include <fstream>
#include <sstream>

#include "pelx/config/prodconfig.h"
#include "pelx/profile.h"
#include "pelx/utils/modulelaunch.h"
#include "pelx/win/pump.h"
#include "startwindow.h"

namespace pelx::start::testing {
namespace {

// Window procedures are plain functions and reach the fixture through this pointer. It is null
// outside a test, and messages then get default handling only.
StartTest* g_test = nullptr;
constexpr const char* kRequesterClass = "StartTestRequester";
constexpr const char* kViewerClass = "StartTestViewer";

LRESULT requesterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER && g_test)
        g_test->replyArrived({message, wParam, lParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT localViewerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA && g_test) {
        // The structure is valid only while the message is being handled, so its numbers are
        // turned into text here, such as "data=1 size=20".
        const auto* d = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        g_test->copyDataArrived("data=" + std::to_string(d->dwData) +
                                " size=" + std::to_string(d->cbData));
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

std::vector<std::string> lines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    // A file that does not exist yet gives no lines and no error, which lets callers poll for a
    // log before its writer has begun.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

}  // namespace

void StartTest::SetUp() {
    ScanTest::SetUp();
    g_test = this;
    resetStartState();
    startState().waitLimit = kWaitLimit;
    setEnv("PELX_FAKEVIEWER_LOG", (tempDir() / "viewer.log").string());
    setViewerProgram(fakeViewerPath());
    WNDCLASS wc{};
    wc.lpfnWndProc = requesterProc;
    wc.lpszClassName = kRequesterClass;
    RegisterClass(&wc);
    requester_ = CreateWindowEx(0, kRequesterClass, "requester", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(requester_, 0u);
}

void StartTest::dropQuit() {
    MSG msg;
    // The filter takes WM_QUIT alone and leaves other messages queued. The loop removes repeated
    // quits.
    while (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE | PM_NOYIELD)) {
    }
}

void StartTest::TearDown() {
    // A test may have ended the window already, so the handle is checked before use. g_test stays
    // set until the windows are gone, as destroying them still sends messages through the
    // procedures above.
    if (window() && IsWindow(window()))
        DestroyWindow(window());
    dropQuit();
    unregisterStartClass(GetConfigModule());
    if (localViewer_)
        DestroyWindow(localViewer_);
    DestroyWindow(requester_);
    UnregisterClass(kRequesterClass, 0);
    UnregisterClass(kViewerClass, 0);
    settle(std::chrono::milliseconds(100));
    resetStartState();
    startState().hooks = {};
    g_test = nullptr;
    ScanTest::TearDown();
}

void StartTest::startWindow(bool showOnDemand) {
    HINSTANCE res = LoadResourceModule(GetConfigModule(), "AutoPrompt");
    const HWND w = createStartWindow(GetConfigModule(), res, showOnDemand);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(
        pumpUntil([] { return startState().deviceClient != 0 || !IsWindow(startState().window); },
                  std::chrono::seconds(10)));
}

HWND StartTest::localViewer() {
    if (!localViewer_) {
        WNDCLASS wc{};
        wc.lpfnWndProc = localViewerProc;
        wc.lpszClassName = kViewerClass;
        RegisterClass(&wc);
        localViewer_ = CreateWindowEx(0, kViewerClass, "viewer", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    }
    return localViewer_;
}

bool StartTest::waitForReplies(std::size_t n, std::chrono::milliseconds limit) {
    return pumpUntil([&] { return replies_.size() >= n; }, limit);
}

std::vector<std::string> StartTest::viewerLog() const {
    return lines(tempDir() / "viewer.log");
}

bool StartTest::waitForViewerLine(const std::string& part, std::chrono::milliseconds limit) {
    return pumpUntil(
        [&] {
            for (const auto& l : viewerLog())
                if (l.find(part) != std::string::npos)
                    return true;
            return false;
        },
        limit);
}

std::vector<std::string> StartTest::faxLog(const char* name) const {
    return lines(rootPath() / "fax" / name);
}

std::vector<std::string> StartTest::boxCodes() const {
    std::vector<std::string> codes;
    for (const auto& line : boxes()) {
        const auto at = line.find(" code=");
        // " code=" is six characters long, so the copy begins right after it and takes at most
        // ten. Lines without a code are skipped.
        if (at != std::string::npos)
            codes.push_back(line.substr(at + 6, 10));
    }
    return codes;
}

void StartTest::setViewerProgram(const std::string& path) {
    const std::string ini = pelx::utils::productIniPath();
    ASSERT_FALSE(ini.empty());
    ASSERT_TRUE(WritePrivateProfileString("Winexec", "PELVIEWR", path.c_str(), ini.c_str()));
}

std::string StartTest::fakeViewerPath() const {
    return (programDir() / "start_fakeviewer").string();
}

}  // namespace pelx::start::testing
