#include "vdifixture.h"

#include <zlib.h>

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
    std::ofstream(script) << "default OK\n";
    VantleMsgSetScript(script.c_str(), (tempDir() / "boxes.transcript").c_str());
    // No window of the library opens either.
    setEnv("PELX_MSGBOX_SCRIPT", script.string());
    // The window layer starts afresh for each test, classes included.
    recorder_ = std::make_unique<pelx::testing::MessageRecorder>("VdiTestRecorder");
    setPageTime(100);
}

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
    const int perMetre = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    const auto path = tempDir() / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return path;
}

std::filesystem::path VdiTest::makeOversizedSheet(const std::string& name, int side) {
    // Written row by row through zlib: the picture is never whole in memory.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
    };
    std::string header = be32(side) + be32(side) + std::string{8, 2, 0, 0, 0};  // 8-bit RGB
    std::string idat;
    z_stream z{};
    deflateInit(&z, 1);
    std::vector<Bytef> row(1 + 3 * static_cast<size_t>(side), 0xFF);
    row[0] = 0;  // no filter
    std::vector<Bytef> out(1 << 16);
    for (int y = 0; y <= side; ++y) {
        z.next_in = row.data();
        z.avail_in = y < side ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < side ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    const auto path = tempDir() / name;
    std::ofstream(path, std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n", 8) << chunk("IHDR", header) << chunk("IDAT", idat)
        << chunk("IEND", "");
    return path;
}

void VdiTest::setPageTime(int ms) {
    std::string error;
    ASSERT_TRUE(DeviceControl().setPageTime(ms, &error)) << error;
}

}  // namespace pelx::vdi::testing
