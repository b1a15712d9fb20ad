// Pictures of the start program's windows for people to look at:
//   start_shots offscreen DIR   the about box and the tray menu (grabbed)
//   start_shots screen FILE     the tray icon with its menu open, the whole
//                               screen (run under an X server with a tray)
// Installs the product into $PELX_ROOT first.

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <string>

#include "pelx/config/firstrun.h"
#include "pelx/config/prodconfig.h"
#include "pelx/module.h"
#include "pelx/win/pump.h"
#include "startstate.h"
#include "startwindow.h"
#include "traymenu.h"

using namespace pelx::start;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    const QString out = QString::fromLocal8Bit(argv[2]);
    pelx::config::InstallOptions options;
    options.programDir = pelx::executablePath()->parent_path();
    options.language = "ENU";
    if (!pelx::config::installProduct(options).ok)
        return 3;
    LoadGlobalStrings(GetConfigModule());
    const HINSTANCE res = LoadResourceModule(GetConfigModule(), "AutoPrompt");
    const HWND window = createStartWindow(GetConfigModule(), res, false);
    pelx::win::pumpUntil([] { return startState().deviceClient != 0; }, std::chrono::seconds(10));
    TrayIcon tray(window, res);
    const QString dpr = QString::number(qApp->devicePixelRatio());

    if (mode == "offscreen") {
        tray.menu()->adjustSize();
        tray.menu()->grab().save(out + "/start-traymenu-" + dpr + "x.png");
        QTimer::singleShot(500, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(out + "/start-about-" + dpr + "x.png");
                qobject_cast<QDialog*>(box)->accept();
            }
        });
        SendMessage(window, SWM_ABOUT, 0, 0);
    } else {
        std::printf("tray shown: %d\n", tray.shown());
        QTimer::singleShot(1500, [&] {
            const QRect icon = tray.geometry();
            tray.menu()->adjustSize();
            tray.menu()->popup(QPoint(icon.right() - tray.menu()->width(), icon.bottom() + 2));
        });
        QTimer::singleShot(2500, [&] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(out);
            QApplication::quit();
        });
        pelx::win::pumpUntil([] { return false; }, std::chrono::seconds(3));
    }
    DestroyWindow(window);
    return 0;
}
