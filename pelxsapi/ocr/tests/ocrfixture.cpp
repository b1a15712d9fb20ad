/*
 * Gives each test a fresh session, scripted message boxes and a hidden window that receives the
 * answer to an open request. The window procedure writes the answer into resultFlag and
 * resultValue through pointers kept in the window, and the functions in the view from view() read
 * and clear the same two fields. SetUp installs no product: a test calls install() before it uses
 * the folder getters, which read their paths from the registry each time.
 */
#include "ocrfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "pelmsg03.h"
#include "pelx/config/firstrun.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/dde.h"
#include "pelx/module.h"
#include "pelx/ocr/ocrtables.h"
#include "pelx/profile.h"
#include "pelx/registry.h"
#include "pelx/win/pump.h"

namespace fs = std::filesystem;

namespace pelx::ocr::testing {
namespace {

constexpr const char* kScanClass = "OcrTestScanWnd";

LRESULT scanWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kScanResultMessage) {
        // Bytes 0, 8 and 16 of the window's extra memory hold pointers to the fixture, its flag
        // and its value. The first is zero until SetUp fills it, and a result that comes earlier
        // is dropped.
        auto* test = reinterpret_cast<OcrTest*>(GetWindowLongPtr(hwnd, 0));
        if (test) {
            // As the scan window does with WM_SCAN_RESULT.
            auto* flag = reinterpret_cast<LONG*>(GetWindowLongPtr(hwnd, 8));
            auto* value = reinterpret_cast<LONG*>(GetWindowLongPtr(hwnd, 16));
            *flag = 1;
            *value = static_cast<LONG>(lParam);
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

std::string regValue(const char* name) {
    // The buffer starts zeroed, so a lookup that writes nothing gives an empty string, and the
    // getters then return an empty path.
    char buf[MODULE_PATH_MAX] = {};
    GetRegStringExpanded(REGSEC_ENV, 0, name, buf, sizeof buf, INI_FLAGS_EXPANDED);
    return buf;
}

void stopLeftoverServers() {
    for (HWND w = FindWindowEx(0, 0, dde::kServerClass, nullptr); w;
         w = FindWindowEx(0, w, dde::kServerClass, nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        // A server created inside a test has its window in this very process, which must not kill
        // itself. Id 0 is skipped too, since kill() with 0 signals the caller's whole process
        // group.
        if (pid && pid != static_cast<DWORD>(::getpid()))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

}  // namespace

void OcrTest::SetUp() {
    IsolatedTest::SetUp();
    win::resetSession();
    UnloadGlobalStrings();
    ResetRegistryPaths();
    setDeviceServices({});
    const fs::path script = tempDir() / "boxes.script";
    std::ofstream(script) << "default OK\n";
    transcript_ = tempDir() / "boxes.transcript";
    VantleMsgSetScript(script.c_str(), transcript_.c_str());

    WNDCLASS existing{};
    // A window class stays registered after its windows are gone, so a later test in the same
    // process may find it here; registering it twice would fail.
    if (!GetClassInfo(0, kScanClass, &existing)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = scanWindowProc;
        // Room for three pointers of 8 bytes.
        wc.cbWndExtra = 24;
        wc.lpszClassName = kScanClass;
        ASSERT_TRUE(RegisterClass(&wc));
    }
    scanWindow = CreateWindowEx(0, kScanClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_TRUE(scanWindow);
    SetWindowLongPtr(scanWindow, 0, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtr(scanWindow, 8, reinterpret_cast<LONG_PTR>(&resultFlag));
    SetWindowLongPtr(scanWindow, 16, reinterpret_cast<LONG_PTR>(&resultValue));
}

void OcrTest::TearDown() {
    // Servers are found by their windows, so this comes before the session is reset.
    stopLeftoverServers();
    if (scanWindow)
        DestroyWindow(scanWindow);
    setDeviceServices({});
    VantleMsgSetScript(nullptr, nullptr);
    UnloadGlobalStrings();
    ResetRegistryPaths();
    win::resetSession();
    IsolatedTest::TearDown();
}

void OcrTest::install(const std::string& language) {
    config::InstallOptions options;
    options.root = rootPath();
    options.programDir = bin();
    options.language = language;
    const auto report = config::installProduct(options);
    ASSERT_TRUE(report.ok) << report.error;
}

void OcrTest::forgetEngines() {
    HKEY key = nullptr;
    for (const char* path : {kReadirisAppPathKey, kWintoneKey}) {
        // A key that is not there counts as forgotten already; deleting it would fail the
        // assertion.
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, path), ERROR_SUCCESS) << path;
        }
    }
    // A null value removes the entry instead of storing an empty one.
    ASSERT_TRUE(WriteProfileString("armi", "ARMIDIR", nullptr));
}

fs::path OcrTest::bin() const {
    return executablePath()->parent_path();
}
fs::path OcrTest::productIni() const {
    return regValue("ProdIniFile");
}
fs::path OcrTest::imageDir() const {
    return regValue("ImageDir");
}
fs::path OcrTest::documentDir() const {
    return regValue("DocumentDir");
}

ScanClientView OcrTest::view(LONG first, LONG last, const std::string& format) {
    ScanClientView v;
    v.deviceClient = 7;
    v.deviceId = 1;
    v.scanWindow = scanWindow;
    v.resourceModule = LoadResModuleFile((bin() / "pelsci03.ENU").c_str());
    v.imageDirectory = imageDir().string();
    v.imageFilePath =
        (imageDir() / ("pelx" + std::to_string(last ? last : first) + ".tif")).string();
    // view(4, 6) lists pelx4 to pelx6, and view(1, 0) lists pelx1 alone, because the larger of 1
    // and 0 is 1. A first page of 0 gives an empty list.
    for (LONG n = first; first > 0 && n <= std::max(first, last); ++n)
        v.pageFiles.push_back((imageDir() / ("pelx" + std::to_string(n) + ".tif")).string());
    v.firstPage = first;
    v.lastPage = last;
    v.textFormat = format;
    // Both functions hold the fixture's address, so a view must not outlive its test.
    v.clearResult = [this] { resultFlag = resultValue = 0; };
    v.takeResult = [this](LONG* value) {
        // Without an answer the caller's value stays as it was. A successful take leaves the flag
        // set; clearResult is what resets it.
        if (!resultFlag)
            return false;
        *value = resultValue;
        return true;
    };
    return v;
}

std::vector<std::string> OcrTest::boxes() const {
    std::vector<std::string> lines;
    std::ifstream in(transcript_);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

void OcrTest::registerServer(const fs::path& program) {
    ASSERT_TRUE(registry::writeString(kReadirisAppPathKey, "", program.string()));
}

void OcrTest::installOpenRecorder() {
    const fs::path dir = tempDir() / "path";
    fs::create_directories(dir);
    std::ofstream(dir / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + (tempDir() / "opened.txt").string() + "\"\n";
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const char* old = std::getenv("PATH");
    setEnv("PATH", dir.string() + ":" + (old ? old : "/usr/bin:/bin"));
}

std::vector<std::string> OcrTest::openedDocuments() {
    const fs::path record = tempDir() / "opened.txt";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The opener is a separate process and may still be at work when doOcr returns. A test in
    // which nothing is opened pays the full wait.
    while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the line is written at once
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

fs::path OcrTest::writeScript(const std::string& name, const std::string& body) {
    const fs::path path = tempDir() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

}  // namespace pelx::ocr::testing
