// The document's send-mail command (57612): the e-mail bar's choice, the
// document's saving and the page's colour are handed to the send-mail road
// of pelviewr/mail.

#include <QCheckBox>
#include <QLineEdit>
#include <QPoint>
#include <algorithm>
#include <filesystem>

#include "mainframe.h"
#include "pelmsg03.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/imaging/convert.h"
#include "pelx/profile.h"
#include "pelx/viewer/mail/sendmail.h"
#include "pelx/viewer/runmode.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrmail.h"

namespace {

using namespace pelx::viewer;
namespace mail = pelx::viewer::mail;

// The mail texts module, loaded on first use and kept for the process.
HINSTANCE mailTexts() {
    static const HINSTANCE module = LoadResourceModule(GetConfigModule(), "MailTexts");
    return module;
}

// Both text and caption are string numbers, looked up in the mail texts module given in hResModule
// rather than in the application's own resources.
void showMailMessage(CMainFrame* frame, UINT text, DWORD style) {
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    r.hwndOwner = frame ? frame->GetSafeHwnd() : 0;
    r.dwKind = MB_OK;
    r.dwStyle = style;
    r.dwDeviceId = GetDefaultDeviceID();
    r.hResModule = mailTexts();
    r.text = text;
    r.caption = mail::IDS_MAIL_CAPTION;
    VantleMessageBoxIndirectEx(&r, "\\pelviewr\\viewrmail", __LINE__);
}

std::string barText(CMainFrame* frame, int id) {
    // A control that is missing or is no line edit gives an empty string, the same as an empty
    // field.
    if (auto* edit = qobject_cast<QLineEdit*>(frame->m_wndEmailBar.GetDlgItem(id)))
        return edit->text().toStdString();
    return {};
}

bool barChecked(CMainFrame* frame, int id) {
    auto* box = qobject_cast<QCheckBox*>(frame->m_wndEmailBar.GetDlgItem(id));
    return box && box->isChecked();
}

}  // namespace

void CViewrDoc::OnFileSendMail() {
    CViewrApp* app = ViewrApp();
    CMainFrame* frame = app ? app->m_pMainFrame : nullptr;
    // The context carries the choices read now and callbacks that sendMail uses to save, ask and
    // report, so the sending code needs no knowledge of the document class.
    mail::SendMailContext c;
    // The frame is part of the condition because the block below reads the bar's fields through
    // it.
    c.emailScanMode = app && app->m_nRunMode == kModeEmail && frame;
    c.deviceId = GetDefaultDeviceID();
    c.clients = mail::currentMailClients();
    // With a product ini but no AolDelayTime entry the delay is 60000 ms, one minute; without an
    // ini the context's own default stands.
    if (app && !app->m_strProductIni.empty())
        c.aolOptions.delayTime = std::chrono::milliseconds(
            GetPrivateProfileInt("EmailScan", "AolDelayTime", 60000, app->m_strProductIni.c_str()));

    const std::filesystem::path own(GetPathName());
    if (c.emailScanMode) {
        c.choice.keepCopy = barChecked(frame, IDC_EMAIL_KEEP);
        c.choice.keepFolder = barText(frame, IDC_EMAIL_FOLDER);
        c.choice.fileName = barText(frame, IDC_EMAIL_NAME);
        c.choice.chosenFormat = frame->m_nChosenFormat;
        // The folder comes from the document's own path first, then m_strFolder, then the image
        // directory: a document at /scans/a.jpg gives /scans.
        c.choice.documentFolder = !own.empty() ? own.parent_path()
                                  : !m_strFolder.empty()
                                      ? std::filesystem::path(m_strFolder)
                                      : std::filesystem::path(app->m_strImageDir);
        c.choice.fallbackName = app->LoadString(7601);
    }
    // The document's own file does not count as taken, so its name can be used again. A failed
    // lookup also answers false.
    c.fileExists = [own](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::exists(p, ec) && p != own;
    };
    c.saveAs = [this](const std::filesystem::path& path, int type) {
        // An error in making the folder is not reported here; the save that follows decides the
        // result.
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        const std::string s = path.string();
        const auto dot = s.rfind('.');
        // The second argument is the position just after the last dot: 8 for "/m/page.jpg", and
        // the full length 7 for "/m/page".
        return SaveAsFormat(s,
                            dot == std::string::npos ? static_cast<int>(s.size())
                                                     : static_cast<int>(dot + 1),
                            type) == 1;
    };
    // An unmodified document that has no path still needs saving, since there is no file to send
    // yet.
    c.needsSave = [this] { return IsModified() || GetPathName().empty(); };
    c.save = [this] { return DoFileSave() && !GetPathName().empty(); };
    c.documentPath = [this] { return GetPathName(); };
    c.blackWhite = [this] {
        const pelx::imaging::ImageRecord* image = CurrentImage();
        return image && (image->bitsPerPixel == 1 || pelx::imaging::isGreyScale(*image));
    };
    c.showMessage = [frame](UINT text, DWORD style) { showMailMessage(frame, text, style); };
    // Posted rather than sent, so the window closes only after the current handler has returned to
    // the message loop.
    c.closeMainWindow = [frame] { frame->PostMessage(WM_CLOSE); };
    mail::sendMail(c);
}

void ShowEmailBarAfterScan(CMainFrame* frame) {
    if (!frame || !frame->m_wndEmailBar.GetWidget())
        return;
    frame->OnEmailFormat();  // the estimate of the format shown (JPEG to start with)
    QWidget* bar = frame->m_wndEmailBar.GetWidget();
    QWidget* main = frame->GetWidget();
    // Read before the bar is shown, so the window grows by the bar's height once and not on every
    // call.
    const bool wasShown = bar->isVisible();
    frame->m_wndEmailBar.ShowWindow(true);
    bar->adjustSize();
    // Wide enough for the whole bar, and taller by the bar's height.
    int width = main->width();
    // The field's right edge in bar coordinates plus 5: a field at x 300 that is 200 wide asks for
    // 505. The maximum keeps a wider window as it is.
    if (QWidget* name = frame->m_wndEmailBar.GetDlgItem(IDC_EMAIL_NAME))
        width = std::max(width, name->mapTo(bar, QPoint(name->width(), 0)).x() + 5);
    width = std::max(width, bar->sizeHint().width());
    main->resize(width, main->height() + (wasShown ? 0 : bar->sizeHint().height()));
}
