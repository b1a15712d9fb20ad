#pragma once
// The source's own dialog in any host: a Qt application object of the
// source's own when the host has none, and scripted answers for tests.

#include <functional>

namespace pelx::twain {

// The host runs a Qt widget application of its own (whose loop can carry a
// modeless dialog).
bool hostRunsQtLoop();

// A widget application exists, made here when the host has no Qt
// application and a display (or an explicit platform) is there. False when
// the host's application cannot show widgets or there is no display.
bool ensureGuiApplication();

// Runs a modal dialog. With PELX_TWAIN_DIALOG_ANSWER set to "ok" or "cancel"
// the dialog is answered so as soon as it shows (after a picture of it is
// saved to PELX_SCREENSHOT_DIR/twain-dialog.png when that is set): tests
// never wait for a person.
int runScriptedModal(const std::function<int()>& run);

}  // namespace pelx::twain
