/*
 * Gives each dialog test a fresh window session, a recording scan window and known start settings,
 * and takes them down again in an order that lets dialogs go before the window they report to. The
 * tests open dialogs through the library's own calls, turn the returned handle into a widget with
 * dialogOf, and read what the scan window received through told and waitTold. Blocking dialogs are
 * worked by whenModal, which has to be called before the call that blocks.
 */
#include "sifwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdlib>

#include "opendialogs.h"
#include "pelx/win/pump.h"

namespace pelx::sif::testing {

void DialogTest::SetUp() {
    IsolatedTest::SetUp();
    pelx::win::resetSession();
    recorder_ = std::make_unique<pelx::testing::MessageRecorder>("SifTestScanWindow");
    scanWindow_ = recorder_->createWindow(WS_POPUP, 10, 10);
    // A fatal failure here keeps the test body from running.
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
    // A dialog already deleted along with its parent has left a null pointer here, and deleting
    // null does nothing.
    for (auto& w : dialogs)
        delete w.data();
    // Pumped while the recorder still exists, so messages left by the deleted dialogs are handled
    // before their target window goes.
    pumpEvents();
    recorder_.reset();  // its window and class
    SifSetResourceModule(0);
    pelx::win::resetSession();
    IsolatedTest::TearDown();
}

const std::vector<Told>& DialogTest::told() const {
    return recorder_->messages();
}

bool DialogTest::waitTold(size_t count) {
    return recorder_->waitFor(count, std::chrono::seconds(10));
}

QWidget* DialogTest::dialogOf(HWND hwnd) {
    return openDialog(hwnd);
}

void DialogTest::pumpEvents() {
    // Handling a message can post another or call deleteLater, so one round may not be enough.
    // Deferred deletions are sent explicitly because they can otherwise stay queued outside an
    // event loop.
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
            // Stopped before act runs: act may enter an event loop of its own, where a live timer
            // would fire again and call act twice.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

void keepPicture(QWidget* w, const QString& name) {
    if (const char* dir = std::getenv("PELX_SCREENSHOT_DIR"); dir && *dir)
        w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace pelx::sif::testing
