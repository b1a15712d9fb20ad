// The source's own Qt application object and scripted dialog answers.

#include "ownapplication.h"

#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace pelx::twain {
namespace {

// Lets the source show its dialog in a host with or without Qt. ensureGuiApplication makes an
// application object when the process has none and keeps it in gOwn, by which hostRunsQtLoop tells
// it from the host's. runScriptedModal runs a dialog and, when the environment gives an answer,
// has a timer inside the dialog's own loop give it.
QApplication* gOwn = nullptr;

bool haveDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v)
            return true;
    return false;
}

}  // namespace

bool hostRunsQtLoop() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && app != gOwn && qobject_cast<QApplication*>(app);
}

bool ensureGuiApplication() {
    if (QCoreApplication* app = QCoreApplication::instance())
        return qobject_cast<QApplication*>(app) != nullptr;
    if (!haveDisplay())
        return false;
    // Kept for the process's life: Qt reads the arguments for as long.
    static int argc = 1;
    static char name[] = "pelx-twain-source";
    static char* argv[] = {name, nullptr};
    gOwn = new QApplication(argc, argv);
    return true;
}

int runScriptedModal(const std::function<int()>& run) {
    const char* answer = std::getenv("PELX_TWAIN_DIALOG_ANSWER");
    QPointer<QTimer> timer;
    if (answer && (std::strcmp(answer, "ok") == 0 || std::strcmp(answer, "cancel") == 0)) {
        const bool ok = std::strcmp(answer, "ok") == 0;
        timer = new QTimer;
        timer->setInterval(50);
        // Ticks arrive once run() processes events; those before a modal dialog is visible do
        // nothing, and the next one looks again 50 ms later.
        QObject::connect(timer, &QTimer::timeout, timer, [ok, t = timer.data()] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped first, so that no later tick answers again or answers a dialog that follows.
            t->stop();
            if (const char* dir = std::getenv("PELX_SCREENSHOT_DIR"); dir && *dir)
                dialog->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("twain-dialog.png"));
            ok ? dialog->accept() : dialog->reject();
        });
        timer->start();
    }
    const int result = run();
    // Without a scripted answer the pointer is null, and deleting null does nothing.
    delete timer.data();
    return result;
}

}  // namespace pelx::twain
