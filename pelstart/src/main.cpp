// pelstr03: the resident start program. One hidden start window serves the
// requests of the other programs; a tray icon offers the main actions where
// the desktop has a system tray.

#include <QApplication>
#include <memory>

#include "autoprompt.h"
#include "copyjob.h"
#include "startprogram.h"
#include "startstate.h"
#include "traymenu.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    auto& hooks = pelx::start::startState().hooks;
    pelx::start::copy::installCopyHooks(hooks);
    hooks.createAutoPrompt = [](const pelx::start::AutoPromptRequest& r) {
        return pelx::autoprompt::createAutoPrompt(r.instance, r.resModule, r.productIni, r.section,
                                                  r.showOnDemand, r.closed);
    };
    hooks.showAutoPrompt = [](HWND prompt) { pelx::autoprompt::showAutoPrompt(prompt); };
    std::unique_ptr<pelx::start::TrayIcon> tray;
    const int code = pelx::start::runStartProgram(
        pelx::start::joinArguments(argc, argv), [&](HWND window, HINSTANCE resModule) {
            tray = std::make_unique<pelx::start::TrayIcon>(window, resModule);
        });
    tray.reset();
    return code;
}
