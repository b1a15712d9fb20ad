#include "sifwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "opendialogs.h"
#include "pelx/win/pump.h"
#include "resformat.h"

namespace pelx::sif::testing {
namespace {

std::vector<Told> gTold;

LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) {
        gTold.push_back({message, wParam, lParam});
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void DialogTest::SetUp() {
    IsolatedTest::SetUp();
    pelx::win::resetSession();
    gTold.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "SifTestScanWindow";
    RegisterClass(&wc);
    scanWindow_ = CreateWindow("SifTestScanWindow", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(scanWindow_, 0u);
    initial.nContrast = 2;
    initial.nColor = 2;
    initial.nResolution = 2;
    initial.nCompression = 1;
    initial.nCrop = 2;
}

void DialogTest::TearDown() {
    // Deleting a dialog takes its pop-ups along: hold guarded pointers.
    std::vector<QPointer<QWidget>> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w))
            dialogs.emplace_back(w);
    for (auto& w : dialogs)
        delete w.data();
    pumpEvents();
    if (scanWindow_)
        DestroyWindow(scanWindow_);
    UnregisterClass("SifTestScanWindow", 0);
    SifSetResourceModule(0);
    pelx::win::resetSession();
    IsolatedTest::TearDown();
}

const std::vector<Told>& DialogTest::told() const {
    return gTold;
}

bool DialogTest::waitTold(size_t count) {
    return pelx::win::pumpUntil([count] { return gTold.size() >= count; },
                                std::chrono::seconds(10)) == pelx::win::PumpResult::Done;
}

QWidget* DialogTest::dialogOf(HWND hwnd) {
    return openDialog(hwnd);
}

void DialogTest::pumpEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pelx::win::pumpPending();
    }
}

void whenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

HINSTANCE loadStrings(const std::filesystem::path& file,
                      const std::map<UINT, std::string>& strings) {
    std::vector<pelx::res::ResItem> items;
    for (const auto& [id, text] : strings) {
        pelx::res::ResItem item;
        item.type = PELX_RT_STRING;
        item.id = id;
        item.data.assign(text.begin(), text.end());
        items.push_back(std::move(item));
    }
    const auto bytes = pelx::res::buildResFile(std::move(items), "ENU");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return LoadResModuleFile(file.c_str());
}

void keepPicture(QWidget* w, const QString& name) {
    if (const char* dir = std::getenv("PELX_SCREENSHOT_DIR"); dir && *dir)
        w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace pelx::sif::testing
