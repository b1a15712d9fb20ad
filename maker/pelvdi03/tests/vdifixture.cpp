/*
 * Each test gets a fresh session, a box script that answers OK by default, and a window recorder;
 * TearDown undoes these in turn. Handles made by client() are kept in clients_ and unregistered at
 * the end, and windows_ does the same for window handles put into it. Sheets drawn by makeSheet()
 * are meant to go on to loadFeeder().
 */
#include "vdifixture.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <fstream>

#include "pelmsg03.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"

namespace pelx::vdi::testing {

void VdiTest::SetUp() {
    IsolatedTest::SetUp();
    pelx::win::resetSession();
    const auto script = tempDir() / "boxes.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before its path is handed on.
    std::ofstream(script) << "default OK\n";
    VantleMsgSetScript(script.c_str(), (tempDir() / "boxes.transcript").c_str());
    // No window of the library opens either.
    setEnv("PELX_MSGBOX_SCRIPT", script.string());
    // The window layer starts afresh for each test, classes included.
    recorder_ = std::make_unique<pelx::testing::MessageRecorder>("VdiTestRecorder");
    setPageTime(100);
}

// Clients go first, while the windows are still there. What remains queued is pumped before the
// session is reset, and the base fixture comes last, as it came first in SetUp.
void VdiTest::TearDown() {
    for (HVDICLIENT c : clients_)
        vdiUnregisterClient(c);
    for (HWND w : windows_)
        DestroyWindow(w);
    recorder_.reset();
    pelx::win::pumpPending();
    VantleMsgSetScript(nullptr, nullptr);
    pelx::win::resetSession();
    IsolatedTest::TearDown();
}

HWND VdiTest::recorder() {
    return recorder_->createWindow();
}

const std::vector<Message>& VdiTest::messages() const {
    return recorder_->messages();
}
void VdiTest::clearMessages() {
    recorder_->clear();
}

bool VdiTest::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return pelx::win::pumpUntil(done, limit) == pelx::win::PumpResult::Done;
}

HVDICLIENT VdiTest::client(const char* name, DWORD flags) {
    const HVDICLIENT c = vdiRegisterClient(name, flags);
    EXPECT_NE(c, 0u);
    EXPECT_NE(vdiDOXRegister(c, 0, 0), 0);
    clients_.push_back(c);
    return c;
}

// A failed ASSERT leaves only this helper; the calling test runs on.
void VdiTest::loadFeeder(const std::vector<std::filesystem::path>& files) {
    std::string error;
    ASSERT_TRUE(DeviceControl().load(files, &error)) << error;
}

std::filesystem::path VdiTest::makeSheet(const std::string& name, int width, int height, int dpi,
                                         unsigned rgb, bool withMarks) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    if (withMarks) {
        QPainter p(&image);
        p.fillRect(width / 10, height / 10, width / 3, height / 20, Qt::black);
        p.fillRect(width / 2, height / 2, width / 4, height / 4, QColor(200, 40, 40));
    }
    // Dots per inch become dots per metre, rounded to the nearest: 50 / 0.0254 is 1968.5039, and
    // adding 0.5 before the cut gives 1969.
    const int perMetre = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    const auto path = tempDir() / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return path;
}

void VdiTest::setPageTime(int ms) {
    std::string error;
    ASSERT_TRUE(DeviceControl().setPageTime(ms, &error)) << error;
}

}  // namespace pelx::vdi::testing
