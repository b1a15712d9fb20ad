/*
 * Builds the prompt's window from the skin in the product ini, or from plain generated buttons
 * when that skin is unusable, and connects it to the device. Callers hold only the window handle,
 * from which showAutoPrompt finds the object again.
 */
#include "autoprompt.h"

#include "fallbackskin.h"
#include "logging.h"
#include "pelx/sessiondir.h"
#include "promptmessages.h"
#include "promptwindow.h"
#include "skindef.h"

namespace pelx::autoprompt {

HWND createAutoPrompt(HINSTANCE instance, HINSTANCE resModule, const char* productIni,
                      const char* section, bool onDemand, void (*closed)(HWND)) {
    if (!productIni || !section)
        return 0;
    SkinReadResult read = readSkinSet(iniSkinSource(productIni, section, resModule));
    if (!read.skins) {
        qCWarning(lcPrompt).noquote()
            << "the auto-prompt's skin in section" << section << "of" << productIni
            << "cannot be used:" << read.error.c_str() << "- showing plain buttons instead";
        // The user is never left without the prompt's commands.
        auto dir = pelx::sessionSubdir("autoprompt");
        if (dir)
            read.skins = makeFallbackSkin(*dir);
        // Reached without skins when there is no session directory or the fallback could not be
        // made.
        if (!read.skins)
            return 0;
    }
    PromptSetup setup;
    setup.instance = instance;
    setup.resModule = resModule;
    setup.closed = closed;
    auto* prompt = new PromptWindow(setup, std::move(*read.skins));
    const HWND hwnd = prompt->hwnd();
    // No handle has been given out yet, so the object is deleted here.
    if (!hwnd || !prompt->connectDevice()) {
        delete prompt;
        return 0;
    }
    // Sent before the show step, so that the step already runs in the right mode.
    SendMessage(hwnd, APM_SET_ON_DEMAND, onDemand ? 1 : 0, 0);
    if (onDemand)
        prompt->showStep();
    return hwnd;
}

void showAutoPrompt(HWND hwnd) {
    if (auto* prompt = promptWindowOf(hwnd))
        prompt->showStep();
}

}  // namespace pelx::autoprompt
