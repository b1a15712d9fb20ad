/*
 * Runs each scan test against a freshly installed data root and ties the library's asynchronous
 * results back to the test body. Scans post messages to a hidden window, whose procedure hands
 * them to the current fixture through a global pointer; tests pump messages until the recorded
 * notifications satisfy them. Message boxes take their answers from a script file and leave a
 * transcript that is parsed here. Set-up and tear-down order matters, since the window, the shared
 * area and the library depend on one another.
 */
#include "scanfixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "pelelo03.h"
#include "pelmsg03.h"
#include "pelvdi03.h"
#include "pelx/config/firstrun.h"
#include "pelx/module.h"
#include "pelx/scanlibrary.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace fs = std::filesystem;

namespace pelx::scan::testing {
namespace {

// A window procedure is a plain function and has no fixture to refer to, so it goes through this
// pointer. It is null outside SetUp and TearDown, and a notification arriving then falls through
// to DefWindowProc.
ScanTest* gCurrent = nullptr;

LRESULT recorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNotifyMessage && gCurrent) {
        gCurrent->notificationArrived({wParam, lParam});
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

fs::path ScanTest::programDir() const {
    return pelx::executablePath()->parent_path();
}

void ScanTest::SetUp() {
    // One session for the whole run: the window layer and the device library
    // keep per-process registrations (window classes) that a fresh session
    // per test would drop. Data roots stay per test.
    const char* runSession = std::getenv("PELX_SESSION_DIR");
    // Copied into a string before the base SetUp runs, because the pointer from getenv may become
    // invalid once the environment changes.
    const std::string session = runSession ? runSession : "";
    IsolatedTest::SetUp();
    if (!session.empty())
        setEnv("PELX_SESSION_DIR", session);
    gCurrent = this;
    pelx::config::InstallOptions options;
    options.root = rootPath();
    options.programDir = programDir();
    options.language = "ENU";
    const auto report = pelx::config::installProduct(options);
    // A failed assertion here leaves SetUp early, yet GoogleTest still calls TearDown. That is why
    // TearDown tests the window and the area before releasing them.
    ASSERT_TRUE(report.ok) << report.error;
    script_ = tempDir() / "boxes.script";
    transcript_ = tempDir() / "boxes.transcript";
    setBoxScript("");
    area_ = memCreateSharedArea(131072, "PELXSAPI", 0x00C10002, nullptr);
    setPageTime(50);
}

// The library is detached while the window and shared area still exist. The window goes before its
// class, because a class with open windows cannot be unregistered, and the pointer to the fixture
// stays set until the leftover messages have been pumped.
void ScanTest::TearDown() {
    detachLibrary();
    if (window_)
        DestroyWindow(window_);
    window_ = 0;
    if (area_)
        memReleaseSharedArea(area_);
    area_ = 0;
    UnregisterClass("ScanTestNotify", 0);
    VantleMsgSetScript(nullptr, nullptr);
    settle(std::chrono::milliseconds(50));  // what is still posted to gone windows
    gCurrent = nullptr;
    IsolatedTest::TearDown();
}

// The default rule is written last in every script, so an empty argument still yields a usable
// one. The stream is closed before the path is handed over.
void ScanTest::setBoxScript(const std::string& rules) {
    std::ofstream(script_) << rules << "\ndefault OK\n";
    VantleMsgSetScript(script_.c_str(), transcript_.c_str());
}

// A transcript that does not exist yet reads as no boxes, so tests can check for an empty list
// when nothing was shown.
std::vector<std::string> ScanTest::boxes() const {
    std::vector<std::string> lines;
    std::ifstream in(transcript_);
    // A status dialog also writes lines when pressed and destroyed.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("box ", 0) == 0 || line.rfind("status-open ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Reads an optional number, an optional colon and a quoted text. From ` text=12:"No paper"` it
// returns No paper and sets *id to 12; from ` text="No paper"` the id is 0. The space before the
// name keeps a longer name with the same ending from matching. If the field is absent, *id is left
// untouched.
std::string ScanTest::boxField(const std::string& line, const char* field, DWORD* id) {
    const std::string key = std::string(" ") + field + "=";
    std::size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    at += key.size();
    DWORD number = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
        number = number * 10 + static_cast<DWORD>(line[at++] - '0');
    if (at < line.size() && line[at] == ':')
        ++at;
    if (id)
        *id = number;
    if (at >= line.size() || line[at] != '"')
        return {};
    std::string text;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        // An escaped quote is taken as text and does not end the field. Only n and r are
        // translated; after a backslash any other character stands for itself.
        if (line[at] == '\\' && at + 1 < line.size()) {
            const char c = line[++at];
            text += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            text += line[at];
        }
    }
    return text;
}

// Created on first use and then shared by all scans of the test. The class is registered anew for
// each fixture because TearDown unregisters it.
HWND ScanTest::notifyWindow() {
    if (window_)
        return window_;
    WNDCLASS wc{};
    wc.lpfnWndProc = recorderProc;
    wc.lpszClassName = "ScanTestNotify";
    RegisterClass(&wc);
    window_ = CreateWindow("ScanTestNotify", "notify", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    return window_;
}

void ScanTest::notificationArrived(Notification n) {
    received_.push_back(n);
}

int ScanTest::count(WPARAM code) const {
    return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                          [&](const Notification& n) { return n.code == code; }));
}

// True only if the condition was met; running out of time gives false, which the caller must
// check.
bool ScanTest::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return pelx::win::pumpUntil(done, limit) == pelx::win::PumpResult::Done;
}

// The condition never holds, so messages are pumped for the whole time given.
void ScanTest::settle(std::chrono::milliseconds time) {
    pumpUntil([] { return false; }, time);
}

// The block size is compared first, so an unknown client or a block of another layout yields a
// zeroed record instead of a wrong copy. The lock is held only during the copy.
ScanClientRecord ScanTest::record(HSCANCLIENT client) {
    ScanClientRecord copy{};
    if (memGetBlockSize(area_, client) != sizeof copy)
        return copy;
    if (const void* p = memLockBlock(area_, client)) {
        std::memcpy(&copy, p, sizeof copy);
        memUnlockBlock(area_, client);
    }
    return copy;
}

// Registering makes this call a holder of the object for the moment of reading, and the matching
// unregister gives that up again. The value stays 0 if nothing could be read.
LONG ScanTest::sharedValue(const char* name) {
    const HOBJECT o = ObjRegisterObject(name, pelx::config::kSimulatedDeviceID);
    LONG value = 0;
    WORD type = 0;
    ObjGetValue(o, &type, &value, sizeof value);
    ObjUnregisterObject(o);
    return value;
}

HSCANCLIENT ScanTest::registerClient(const char* name, int port) {
    return ScnRegisterClient(name, 0, 0, port);
}

// The assertion ends only this helper, not the calling test, which goes on after recording the
// failure.
void ScanTest::setParameters(HSCANCLIENT client, LONG dpi, LONG bits, LONG ocr, LONG crop) {
    ScnParameters p{};
    p.XResolution = p.YResolution = dpi;
    p.BitsPerPixel = bits;
    p.DataType = bits == 1 ? 5 : 6;
    p.Compression = bits == 1 ? 0 : 4;
    p.Contrast = 50;
    p.Scale = 100;
    p.OcrScan = ocr;
    p.CropMode = crop;
    ASSERT_EQ(ScnSetParameter(client, &p), SCN_OK);
}

SHORT ScanTest::startScan(HSCANCLIENT client, SHORT mask) {
    return ScnStartImageAcquire(client, notifyWindow(), mask, kNotifyMessage, 0, nullptr, nullptr);
}

// 425 by 550 pixels at 50 dpi make 8.5 by 11 inches, and 50 dpi is about 1969 dots per metre. The
// picture is drawn once per test and kind, then the same path is repeated for every sheet.
void ScanTest::loadFeeder(int sheets, bool blank) {
    // A small letter-size sheet at 50 dpi with a few dark marks on white.
    const fs::path sheet = tempDir() / (blank ? "blank.png" : "sheet.png");
    if (!fs::exists(sheet)) {
        QImage image(425, 550, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setDotsPerMeterX(1969);
        image.setDotsPerMeterY(1969);
        if (!blank) {
            // The painter must be gone before the image is saved, so it lives in this inner block.
            QPainter painter(&image);
            painter.fillRect(40, 40, 300, 20, Qt::black);
            painter.fillRect(40, 100, 200, 120, QColor(200, 60, 30));
        }
        ASSERT_TRUE(image.save(QString::fromStdString(sheet.string())));
    }
    pelx::vdi::DeviceControl device;
    std::string error;
    ASSERT_TRUE(device.load(std::vector<fs::path>(sheets, sheet), &error)) << error;
}

void ScanTest::setPageTime(int ms) {
    std::string error;
    pelx::vdi::DeviceControl device;
    ASSERT_TRUE(device.setPageTime(ms, &error)) << error;
}

// With the error code overload a missing folder gives an empty list instead of an exception.
// Directory order is unspecified, so sorting makes the result comparable.
std::vector<std::string> ScanTest::imageFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(imageDir(), ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace pelx::scan::testing
