/*
 * Takes one send from the client check through saving, counting and routing to the hand-over. Each
 * stage can end the command early, and the file reaches an e-mail program only after its save
 * succeeded. The functions in the context do the viewer's part; for most of them an empty one has
 * a defined meaning, such as nothing to save or no message to show.
 */
#include "pelx/viewer/mail/sendmail.h"

#include "pelx/viewer/doctypes.h"

namespace pelx::viewer::mail {
namespace {

void show(const SendMailContext& c, UINT text, DWORD style) {
    if (c.showMessage)
        c.showMessage(text, style);
}

bool handOverToAol(const SendMailContext& c, const std::filesystem::path& file) {
    const auto program = aolProgram(c.clients.aolDirectory);
    // The lambda refers to the context, which is fine because the launcher is used only within
    // this call.
    const AolLauncher launch = c.launchAol ? c.launchAol : [&c](const std::filesystem::path& p) {
        return launchAolAndWait(p, c.aolOptions.delayTime);
    };
    const HWND main = bringUpAol(program, launch);
    return main && runAolAutomation(main, c.clients.clientKind, file.string(), c.aolOptions) ==
                       AolStep::Done;
}

}  // namespace

SendOutcome sendMail(const SendMailContext& c) {
    // Checked before saving, so nobody is asked for a file name when no program could take the
    // file.
    if (!anyMailClient(c.clients)) {
        show(c, IDS_MAIL_NO_CLIENT, kStyleNoClient);
        return SendOutcome::NoClient;
    }

    std::filesystem::path file;
    if (c.emailScanMode) {
        const MailFile target = emailScanFile(c.choice, c.fileExists);
        if (!c.saveAs || !c.saveAs(target.path, target.type))
            return SendOutcome::NotSaved;
        file = target.path;
    } else {
        // An empty needsSave means no save is due; a due save without a save function counts as
        // failed.
        if (c.needsSave && c.needsSave() && (!c.save || !c.save()))
            return SendOutcome::NotSaved;
        if (c.documentPath)
            file = c.documentPath();
        if (file.empty())
            return SendOutcome::NotSaved;
    }

    // Counted once the file is saved but before routing, so a send that is not handed over counts
    // too. Without a colour test the page counts as colour.
    countUse(c.deviceId, c.emailScanMode, c.blackWhite && c.blackWhite());

    bool handedOver = false;
    switch (chooseRoute(c.clients, true, typeFromExtension(file.string()))) {
        case MailRoute::MailProgram: {
            const HandOffResult r = c.mailProgram ? c.mailProgram(file) : handToMailProgram(file);
            handedOver = r == HandOffResult::HandedOver;
            if (!handedOver)
                show(c, IDS_MAIL_NO_CLIENT, kStyleNoClient);
            break;
        }
        case MailRoute::AolFormat:
            show(c, IDS_MAIL_AOL_FORMAT, 0);
            return SendOutcome::AolFormat;
        case MailRoute::Aol:
            // A failed AOL run shows no message; only the outcome tells the caller.
            handedOver = handOverToAol(c, file);
            break;
        case MailRoute::Nothing:
            show(c, IDS_MAIL_NO_CLIENT, kStyleNoClient);
            break;
    }
    if (!handedOver)
        return SendOutcome::NotHandedOver;
    if (c.emailScanMode && c.closeMainWindow)
        c.closeMainWindow();
    return SendOutcome::HandedOver;
}

}  // namespace pelx::viewer::mail
