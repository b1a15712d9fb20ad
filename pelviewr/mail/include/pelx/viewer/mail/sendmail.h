#pragma once
// The send-mail command from start to end, over what the viewer gives it: the
// document's saving, the page's colour test, the messages and the closing of
// the main window come in as functions, so the whole road is tested without
// a window.

#include <filesystem>
#include <functional>
#include <string>

#include "pelx/viewer/mail/aolautomation.h"
#include "pelx/viewer/mail/mailprogram.h"
#include "pelx/viewer/mail/mailrules.h"

namespace pelx::viewer::mail {

struct SendMailContext {
    bool emailScanMode = false;
    DWORD deviceId = 0;
    MailClients clients;

    // E-mail-scan mode: the bar's choice; saveAs gives the document the path
    // and type and saves it (false when it failed).
    EmailScanChoice choice;
    std::function<bool(const std::filesystem::path&, int type)> saveAs;
    std::function<bool(const std::filesystem::path&)> fileExists;

    // Otherwise: whether the document must be saved first, its save (the user
    // may be asked for a name; false when cancelled or failed) and its path.
    std::function<bool()> needsSave;
    std::function<bool()> save;
    std::function<std::string()> documentPath;

    // The page is counted as black and white (1 bit, or the kit's grey test).
    std::function<bool()> blackWhite;
    // Shows text 7612 or 7613 of the mail texts with the style word.
    std::function<void(UINT text, DWORD style)> showMessage;
    std::function<void()> closeMainWindow;

    // The two e-mail programs; the defaults are the real ones.
    std::function<HandOffResult(const std::filesystem::path&)> mailProgram;
    AolLauncher launchAol;
    AolOptions aolOptions;
};

enum class SendOutcome {
    NoClient,      // no usable e-mail program: text 7612
    NotSaved,      // the save failed or was cancelled: nothing sent
    HandedOver,    // the e-mail program has the file
    AolFormat,     // text 7613
    NotHandedOver  // the program could not be reached or driven
};

// Runs the command. In e-mail-scan mode the main window is closed only when
// the file was handed over, so a scan that went nowhere is never lost.
SendOutcome sendMail(const SendMailContext& context);

}  // namespace pelx::viewer::mail
