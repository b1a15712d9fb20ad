/*
 * Implements the viewer's main window: its toolbars, status bar and e-mail bar, the expansion of
 * macros in titles and menus, the progress display, and closing. The run mode decides which bars
 * OnCreate builds and whether the imaging kit reports progress to this frame. During a kit
 * operation OnProgress pumps messages, so commands and even a close can arrive in the middle of
 * the work. The counter kitDepth_ and the flags m_bCancelRequest and m_bClosePending therefore
 * work together: OnClose asks for an abort, OnProgress passes it to the kit, and EndKitOperation
 * posts the close again once the outermost operation has ended.
 */
#include "mainframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "childframes.h"
#include "pelelo03.h"
#include "pelx/afx/commondialogs.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/view.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/progress.h"
#include "pelx/profile.h"
#include "pelx/resimage.h"
#include "pelx/utils/emailclient.h"
#include "pelx/viewer/closeviewers.h"
#include "pelx/viewer/docrules.h"
#include "pelx/viewer/emailestimate.h"
#include "pelx/viewer/framesize.h"
#include "pelx/viewer/runmode.h"
#include "pelx/win/pump.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"

using namespace pelx::viewer;

// The map is built once, on first use, and chained to the base class's map, so a message without
// an entry here can still be found there. Panels with the same enabling rule share one update
// handler.
const CMessageMap* CMainFrame::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CMainFrame>(CMDIFrameWnd::ThisMap())
            .Message(WM_VIEWER_SHUTDOWN_EVENT, &CMainFrame::OnShutdownEvent)
            .Message(WM_QUERYNEWPALETTE, &CMainFrame::OnQueryNewPalette)
            .Message(WM_PALETTECHANGED, &CMainFrame::OnPaletteChanged)
            .Message(WM_VIEWER_PANEL_NOTICE, &CMainFrame::OnPanelNotice)
            .Command(ID_ANNOTATION_BAR, &CMainFrame::OnAnnotationBar)
            .UpdateUI(ID_ANNOTATION_BAR, &CMainFrame::OnUpdateAnnotationBar)
            .Command(ID_ANNOTATION_MODE, &CMainFrame::OnAnnotationMode)
            .UpdateUI(ID_ANNOTATION_MODE, &CMainFrame::OnUpdateAnnotationMode)
            .UpdateUI(ID_RESIZE_PANEL, &CMainFrame::OnUpdateNoPanel)
            .UpdateUI(ID_ROTATE_PANEL, &CMainFrame::OnUpdateNoPanel)
            .UpdateUI(ID_HUE_PANEL, &CMainFrame::OnUpdateColourPanel)
            .UpdateUI(ID_BRIGHTNESS_PANEL, &CMainFrame::OnUpdateColourPanel)
            .UpdateUI(ID_SHARPEN_PANEL, &CMainFrame::OnUpdateColourPanel)
            .UpdateUI(ID_PANE_MEASURE, &CMainFrame::OnUpdatePane)
            .Command(IDC_EMAIL_FORMAT, &CMainFrame::OnEmailFormat)
            .Command(IDC_EMAIL_KEEP, &CMainFrame::OnEmailKeep)
            .Command(IDC_EMAIL_BROWSE, &CMainFrame::OnEmailBrowse)
            .UpdateUI(IDC_EMAIL_BROWSE, &CMainFrame::OnUpdateEmailBrowse);
    return &map;
}

CMainFrame::CMainFrame(int runMode) : runMode_(runMode) {}

// Undoes what OnCreate set up. The progress callback captures this and must not outlive the frame;
// e-mail mode installs none, so whatever is set then is left alone.
CMainFrame::~CMainFrame() {
    // The frame's final clean-up: the kit no longer calls into it.
    if (runMode_ != kModeEmail)
        pelx::imaging::setProgressCallback({});
    // The handle is empty when registration failed or OnCreate never got that far. Events are
    // cleared while the object is still registered.
    if (m_hShutdown) {
        ObjClearAllEvents(m_hShutdown);
        ObjUnregisterObject(m_hShutdown);
    }
}

std::string CMainFrame::WindowClassName() const {
    return kViewerWindowClass;
}

namespace {
// As in MFC, a 0 is a separator and takes no picture from the bitmap; the other ids follow the
// order of the pictures there.
const UINT kMainButtons[] = {
    ID_CROP,         ID_EDIT_CUT,  ID_EDIT_COPY,        ID_EDIT_PASTE,   0, 0, ID_ROTATE_PANEL,
    ID_RESIZE_PANEL, ID_HUE_PANEL, ID_BRIGHTNESS_PANEL, ID_SHARPEN_PANEL};
const UINT kEmailButtons[] = {ID_FILE_SEND_MAIL, 0, ID_EMAIL_CLOSE, 0, ID_HELP_VIEWER};
const UINT kAnnotationButtons[] = {36356, 36297, 36258, 36286, 36264, 36288, 36265};
// ID_PANE_MEASURE is at index 1 in both arrays, and BeginProgress and createStatusBar address that
// pane by index. createStatusBar also passes the lengths 2 and 4 as plain numbers, so they must
// change with the arrays.
const UINT kEmailPanes[] = {ID_SEPARATOR, ID_PANE_MEASURE};
const UINT kPanes[] = {ID_SEPARATOR, ID_PANE_MEASURE, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
}  // namespace

bool CMainFrame::createToolBars() {
    const HINSTANCE res = AfxGetResourceHandle();
    if (!m_wndToolBar.CreateEx(this, CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY))
        return false;
    if (runMode_ == kModeEmail) {
        // The first size is the button, the second its picture. MFC asks for a button at least 7
        // pixels wider and 6 taller than the picture, which 64 x 25 around 57 x 19 just meets.
        m_wndToolBar.SetSizes(CSize(64, 25), CSize(57, 19));
        if (!m_wndToolBar.LoadBitmap(res, IDB_EMAIL_TOOLBAR))
            return false;
        m_wndToolBar.SetButtons(kEmailButtons, static_cast<int>(std::size(kEmailButtons)));
    } else {
        m_wndToolBar.SetSizes(CSize(39, 41), CSize(32, 34));
        if (!m_wndToolBar.LoadBitmap(res, IDB_MAIN_TOOLBAR))
            return false;
        m_wndToolBar.SetButtons(kMainButtons, static_cast<int>(std::size(kMainButtons)));
    }
    // As in MFC, 0 names no side to dock to, so the main toolbar is not dockable, unlike the
    // annotation bar below.
    m_wndToolBar.EnableDocking(0);
    if (!m_wndAnnotationBar.CreateEx(this, CBRS_ALIGN_RIGHT | CBRS_TOOLTIPS | CBRS_FLYBY, 59400))
        return false;
    m_wndAnnotationBar.SetSizes(CSize(39, 41), CSize(32, 34));
    if (!m_wndAnnotationBar.LoadBitmap(res, IDB_ANNOTATION_TOOLBAR))
        return false;
    m_wndAnnotationBar.SetButtons(kAnnotationButtons,
                                  static_cast<int>(std::size(kAnnotationButtons)));
    m_wndAnnotationBar.EnableDocking(CBRS_ALIGN_ANY);
    // The frame must accept docking before DockControlBar is called.
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndAnnotationBar, CBRS_ALIGN_RIGHT);
    // Starts hidden; OnAnnotationBar and OnAnnotationMode show and hide it later.
    ShowControlBar(&m_wndAnnotationBar, false);
    return true;
}

bool CMainFrame::createStatusBar() {
    if (!m_wndStatusBar.Create(this, AFX_IDW_STATUS_BAR))
        return false;
    UINT id = 0, style = 0;
    int width = 0;
    if (runMode_ == kModeEmail) {
        m_wndStatusBar.SetIndicators(kEmailPanes, 2);
        // The pane's id and style are read first and handed back unchanged, so only the width
        // differs. Multiplying before dividing keeps the integer result: a width of 100 gives 700
        // / 8 = 87, whereas 7 / 8 on its own would be 0.
        m_wndStatusBar.GetPaneInfo(0, id, style, width);
        m_wndStatusBar.SetPaneInfo(0, id, style, width * 7 / 8);
        m_wndStatusBar.GetPaneInfo(1, id, style, width);
        m_wndStatusBar.SetPaneInfo(1, id, style, width / 2);
        m_wndStatusBar.SetPaneTip(1, AfxGetApp()->LoadString(7609));
    } else {
        m_wndStatusBar.SetIndicators(kPanes, 4);
        m_wndStatusBar.GetPaneInfo(1, id, style, width);
        m_wndStatusBar.SetPaneInfo(1, id, style, width * 3);
    }
    m_wndStatusBar.SetPaneText(0, AfxGetApp()->LoadString(61446));
    m_wndStatusBar.SetPaneText(1, "");
    return true;
}

// Looks for the folder in the device's ini file first, then falls back to the application's image
// folder, and to an empty string without an application. The buffers start zeroed, so a lookup
// that writes nothing counts as empty and falls through.
std::string CMainFrame::emailSaveFolder() const {
    char devIni[260] = {};
    GetRegString(REGSEC_DEVICE, GetDefaultDeviceID(), "DevIniFile", devIni, sizeof devIni);
    char folder[260] = {};
    if (devIni[0])
        GetPrivateProfileString("ScanToEmail", "SaveDir", "", folder, sizeof folder, devIni);
    if (folder[0])
        return folder;
    auto* app = ViewrApp();
    return app ? app->m_strImageDir : std::string();
}

bool CMainFrame::createEmailBar() {
    auto* app = AfxGetApp();
    const int client = GetEmailClient();
    // For these two clients the copy is always kept: the check box is ticked and locked, and the
    // folder can be edited from the start.
    const bool keeps = client == 2 || client == 3;
    const std::string saveFolder = emailSaveFolder();
    // The builder captures this function's locals by reference, so Create has to run it before
    // returning and must not store it for later.
    const bool ok = m_wndEmailBar.Create(
        this,
        [&](QWidget* bar) {
            auto* row = new QHBoxLayout(bar);
            row->setContentsMargins(6, 2, 6, 2);
            auto* label = new QLabel(QString::fromStdString(app->LoadString(7601)), bar);
            SetDlgCtrlID(label, IDC_EMAIL_LABEL);
            auto* combo = new QComboBox(bar);
            SetDlgCtrlID(combo, IDC_EMAIL_FORMAT);
            const std::string list = app->LoadString(client == 3 ? 7606 : 7602);
            size_t start = 0, jpeg = 0;
            // Walks the "|" list and skips empty pieces, so the index is taken from the combo's
            // count and not from n. "TIFF|JPEG|" adds two entries, sets jpeg to 1, and the empty
            // piece after the last bar ends the loop. Without a JPEG item the first entry is
            // selected.
            for (int n = 0; start <= list.size(); ++n) {
                const size_t bar_ = list.find('|', start);
                const std::string item = list.substr(start, bar_ - start);
                if (!item.empty())
                    combo->addItem(QString::fromStdString(item));
                if (item.find("JPEG") != std::string::npos)
                    jpeg = static_cast<size_t>(combo->count() - 1);
                if (bar_ == std::string::npos)
                    break;
                start = bar_ + 1;
            }
            // Our own entry after the list's: PDF.
            combo->addItem(QString::fromStdString(app->LoadString(kEmailPdfItem)));
            // Selected before the signal is connected, so building the bar does not run
            // OnEmailFormat and its trial save. m_nChosenFormat is set directly below instead.
            combo->setCurrentIndex(static_cast<int>(jpeg));
            // This lambda outlives the builder, so it captures only this and none of the locals.
            QObject::connect(combo, &QComboBox::currentIndexChanged, bar,
                             [this](int) { OnCommand(IDC_EMAIL_FORMAT); });
            auto* keep = new QCheckBox(QString::fromStdString(app->LoadString(7612)), bar);
            SetDlgCtrlID(keep, IDC_EMAIL_KEEP);
            auto* folder = new QLineEdit(bar);
            SetDlgCtrlID(folder, IDC_EMAIL_FOLDER);
            folder->setMinimumWidth(220);
            auto* browse = new QPushButton(QString::fromStdString(app->LoadString(7613)), bar);
            SetDlgCtrlID(browse, IDC_EMAIL_BROWSE);
            folder->setEnabled(false);
            browse->setEnabled(false);
            if (keeps) {
                keep->setChecked(true);
                keep->setEnabled(false);
                folder->setText(QString::fromStdString(saveFolder));
                folder->setEnabled(true);
                browse->setEnabled(true);
            }
            row->addWidget(label);
            row->addWidget(combo);
            row->addSpacing(12);
            row->addWidget(keep);
            row->addWidget(folder, 1);
            row->addWidget(browse);
        },
        CBRS_ALIGN_BOTTOM | CBRS_TOOLTIPS, IDD_EMAIL_BAR);
    m_nChosenFormat = kTypeJpeg;
    if (ok)
        m_wndEmailBar.ShowWindow(false);
    return ok;
}

// Returning false at any step gives up creating the frame. Fax preview gets no toolbars, and only
// e-mail mode gets the e-mail bar.
bool CMainFrame::OnCreate() {
    if (runMode_ != kModeFaxPreview && !createToolBars())
        return false;
    if (!createStatusBar())
        return false;
    if (runMode_ == kModeEmail && !createEmailBar())
        return false;
    if (runMode_ != kModeEmail)
        pelx::imaging::setProgressCallback([this](int percent) { return OnProgress(percent); });
    m_hShutdown = ObjRegisterObject("ShutdownRequest", GetDefaultDeviceID());
    if (m_hShutdown) {
        // The value is read before the trap is set, so a shutdown already under way stops the
        // frame at once. It starts at 0, so a read that fills in nothing counts as no shutdown. On
        // the early return the destructor still releases the handle.
        LONG value = 0;
        WORD type = 0;
        ObjGetValue(m_hShutdown, &type, &value, sizeof value);
        if (value == 1)
            return false;  // the system's programs are shutting down
        ObjSetTrapEventMsg(m_hShutdown, OBJ_TRAP_POST, GetSafeHwnd(), WM_VIEWER_SHUTDOWN_EVENT, 0);
    }
    return true;
}

// Returning false refuses the close for now. If only a scan is running, m_bClosePending stays
// false and EndKitOperation will not post a second close.
bool CMainFrame::OnClose() {
    if (m_bScanning || InKitOperation()) {
        // The document must outlive the operation that works on it: stop the
        // operation and close when its bracket ends (a running scan closes
        // the viewer itself when it ends).
        m_bCancelRequest = true;
        m_bClosePending = InKitOperation();
        return false;
    }
    return CMDIFrameWnd::OnClose();
}

// Calls may nest, and each needs its EndKitOperation; without it the depth never returns to 0 and
// a pending close is never carried out.
void CMainFrame::BeginKitOperation() {
    ++kitDepth_;
}

// Only the step from 1 to 0 acts, and an unmatched call at 0 is ignored. The close is posted, not
// sent, so the caller can finish with the document before the message is handled. Clearing both
// flags first lets the next operation start without an old cancel request.
void CMainFrame::EndKitOperation() {
    if (kitDepth_ > 0 && --kitDepth_ == 0 && m_bClosePending) {
        m_bClosePending = false;
        m_bCancelRequest = false;
        PostMessage(WM_CLOSE);
    }
}

namespace {
std::string expanded(const std::string& text, DWORD flags) {
    if (text.find('$') == std::string::npos)
        return text;
    std::vector<char> buf(text.begin(), text.end());
    // Leaves 512 characters for the text to grow. The added zeros also end the string, since the
    // result is read up to the first zero byte.
    buf.resize(text.size() + 512, '\0');
    ExpandMacros(buf.data(), static_cast<int>(buf.size()), flags, TableMacroResolver, nullptr);
    return buf.data();
}
// Goes down through the submenus. Texts without a "$" are not set again, so repeated passes over
// an expanded menu cost little more than a search.
void expandActions(const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        const std::string text = a->text().toStdString();
        if (text.find('$') != std::string::npos)
            a->setText(QString::fromStdString(expanded(text, INI_EXPAND)));
        if (a->menu())
            expandActions(a->menu()->actions());
    }
}
}  // namespace

// The title is expanded before the base class uses it, and the finished caption is read back and
// expanded again if it still contains a "$". The menus are done on the same occasion, so items
// added since the last title update are covered.
void CMainFrame::OnUpdateFrameTitle() {
    m_strTitle = expanded(m_strTitle, INI_FLAGS_EXPANDED);
    CMDIFrameWnd::OnUpdateFrameTitle();
    const std::string now = GetWindowText();
    if (now.find('$') != std::string::npos)
        SetWindowText(expanded(now, INI_FLAGS_EXPANDED));
    ExpandMenuTexts();
}

void CMainFrame::ExpandMenuTexts() {
    if (GetMainWindow() && GetMainWindow()->menuBar())
        expandActions(GetMainWindow()->menuBar()->actions());
}

// Only the active view is told, with lParam 0 and its own window as wParam. OnPaletteChanged sends
// the same message with lParam 1 to the view of every child.
LRESULT CMainFrame::OnQueryNewPalette(WPARAM, LPARAM) {
    if (CView* view = GetActiveView())
        if (view->GetSafeHwnd())
            ::SendMessage(view->GetSafeHwnd(), WM_USER, view->GetSafeHwnd(), 0);
    return 1;
}

LRESULT CMainFrame::OnPaletteChanged(WPARAM changer, LPARAM) {
    // Every view realises its palette in the background.
    CView* active = GetActiveView();
    // With no active view the handle passed on is 0. Children without a view, or whose view has no
    // window yet, are skipped.
    const HWND activeWnd = active ? active->GetSafeHwnd() : 0;
    for (CMDIChildWnd* child : GetChildren())
        if (CView* v = child->GetActiveView(); v && v->GetSafeHwnd())
            ::SendMessage(v->GetSafeHwnd(), WM_USER, activeWnd, 1);
    (void)changer;  // framework: the client background keeps no palette to realise
    return 0;
}

// The message is only a prompt: the value is read again, and nothing but 1 closes the viewer.
// Posting WM_CLOSE leads through OnClose, which holds the close back while an operation is
// running.
LRESULT CMainFrame::OnShutdownEvent(WPARAM, LPARAM) {
    LONG value = 0;
    WORD type = 0;
    if (m_hShutdown && ObjGetValue(m_hShutdown, &type, &value, sizeof value) > 0 && value == 1)
        PostMessage(WM_CLOSE);
    return 0;
}

// Only a wParam of 0 has an effect. It clears m_nActivePanel, and the update handlers that test
// for 0 can then enable the panel commands and the annotation mode again.
LRESULT CMainFrame::OnPanelNotice(WPARAM wParam, LPARAM) {
    if (wParam == 0) {
        m_nActivePanel = 0;
        if (auto* app = ViewrApp())
            app->m_bPanelOpen = false;
    }
    return 0;
}

void CMainFrame::OnAnnotationBar() {
    m_bAnnotationBarShown = !m_bAnnotationBarShown;
    ShowControlBar(&m_wndAnnotationBar, m_bAnnotationBarShown);
}

void CMainFrame::OnUpdateAnnotationBar(CCmdUI* ui) {
    ui->SetCheck(m_bAnnotationBarShown);
}

void CMainFrame::OnAnnotationMode() {
    m_bAnnotationMode = !m_bAnnotationMode;
    m_bAnnotationBarShown = !m_bAnnotationBarShown;
    ShowControlBar(&m_wndAnnotationBar, m_bAnnotationBarShown);
}

void CMainFrame::OnUpdateAnnotationMode(CCmdUI* ui) {
    ui->SetCheck(m_bAnnotationMode);
    ui->Enable(m_nActivePanel == 0);
}

void CMainFrame::OnUpdateNoPanel(CCmdUI* ui) {
    ui->Enable(m_nActivePanel == 0 && GetActiveDocument() != nullptr);
}

// The tests run from left to right, so the image is not touched without a document, nor its depth
// without an image. The cast also gives null for a document of another class. Images with 1 bit
// per pixel have these panels disabled.
void CMainFrame::OnUpdateColourPanel(CCmdUI* ui) {
    auto* doc = dynamic_cast<CViewrDoc*>(GetActiveDocument());
    ui->Enable(m_nActivePanel == 0 && doc && doc->CurrentImage() &&
               doc->CurrentImage()->bitsPerPixel != 1);
}

void CMainFrame::OnUpdatePane(CCmdUI* ui) {
    // Kept empty here; the page view fills it when one is active.
    ui->Enable(true);
    ui->SetText("");
}

void CMainFrame::BeginProgress() {
    // The bar is a child of pane 1 and fills it, so its rectangle starts at 0, 0 and not at the
    // pane's place in the status bar. A second call while it is shown only sets it back to 0.
    if (!m_bProgress) {
        const CRect r = m_wndStatusBar.GetItemRect(1);
        QWidget* pane = m_wndStatusBar.GetPane(1);
        m_wndProgress.Create(0, CRect(0, 0, r.Width(), r.Height()), pane, 1);
        m_wndProgress.SetRange(0, 100);
        m_bProgress = true;
    }
    m_wndProgress.SetPos(0);
}

// Can be called twice: OnProgress already ends the display on a cancel, and a later call by the
// operation's owner then does nothing.
void CMainFrame::EndProgress() {
    if (m_bProgress) {
        m_wndProgress.DestroyWindow();
        m_bProgress = false;
    }
}

// Called by the kit during its work; the return value tells it to go on or to abort. The depth is
// raised first because the pump may deliver WM_CLOSE, which OnClose must see as arriving inside an
// operation. With a caller's bracket at 1 it goes to 2 and back to 1, so the close waits for the
// caller's EndKitOperation.
int CMainFrame::OnProgress(int percent) {
    BeginKitOperation();
    struct Leave {
        CMainFrame* f;
        // Lowers the counter directly on every return path. EndKitOperation would post the close
        // here if no outer bracket were open.
        ~Leave() { --f->kitDepth_; }
    } leave{this};  // the close waits for the caller's bracket, not this one
    if (m_bPumpMessages && !pelx::win::pumpPending())
        return pelx::imaging::kErrUserAbort;  // WM_QUIT: posted again for the outer loop
    // The application's message loop does not run while the kit works, so its idle work is done
    // from here.
    if (auto* app = AfxGetApp())
        app->DoIdle();
    // The last steps empty the bar instead of leaving it full: 98 is shown as 98, while 99 and 100
    // are shown as 0.
    if (m_bProgress)
        m_wndProgress.SetPos(percent >= 99 ? 0 : percent);
    if (m_bCancelRequest) {
        EndProgress();
        // With a close pending the request stays set, so further progress calls of the same
        // operation are refused too, until EndKitOperation clears it. A plain cancel is used up by
        // this one abort.
        if (!m_bClosePending)
            m_bCancelRequest = false;
        EnableWindow(true);
        return pelx::imaging::kErrUserAbort;
    }
    return pelx::imaging::kSuccess;
}

// Stores the chosen format, then estimates the attachment's size by saving the current image in
// that format. The format is stored even when there is no image to measure or the type is 0.
void CMainFrame::OnEmailFormat() {
    auto* combo = qobject_cast<QComboBox*>(m_wndEmailBar.GetDlgItem(IDC_EMAIL_FORMAT));
    if (!combo)
        return;
    const EmailFormat f = emailFormatFor(combo->currentText().toStdString());
    m_nChosenFormat = f.type;
    auto* doc = dynamic_cast<CViewrDoc*>(GetActiveDocument());
    if (!f.type || !doc || !doc->CurrentImage() || !doc->CurrentImage()->allocated())
        return;
    m_wndStatusBar.SetPaneText(0, AfxGetApp()->LoadString(7607));
    // The save below blocks this thread, so pending messages are handled now to let the new status
    // text appear.
    pelx::win::pumpPending();
    const std::filesystem::path path(doc->GetPathName());
    const auto folder =
        path.empty() ? std::filesystem::path(ViewrApp()->m_strImageDir) : path.parent_path();
    pelx::imaging::SaveOptions options;
    options.format = f.saveFormat;
    options.bitsPerPixel = f.bitsPerPixel == 24 ? 0 : f.bitsPerPixel;
    options.quality = f.quality;
    // PDF is written by the document and the other formats by the kit through KitCall. The
    // lambda's return type is deduced, so both branches must return the same type. An estimate
    // without a result is stored as 0.
    const auto size = estimateSavedSize(folder, "tmp", [&](const std::filesystem::path& file) {
        if (f.type == kTypePdf)
            return doc->SavePdf(file.string(), true);
        return CViewrApp::KitCall(
            [&] { return pelx::imaging::saveFile(file, *doc->CurrentImage(), options); });
    });
    doc->m_nEstimatedSize = size.value_or(0);  // the page view shows it
    m_wndStatusBar.SetPaneText(0, AfxGetApp()->LoadString(7608));
}

void CMainFrame::OnEmailKeep() {
    auto* keep = qobject_cast<QCheckBox*>(m_wndEmailBar.GetDlgItem(IDC_EMAIL_KEEP));
    auto* folder = qobject_cast<QLineEdit*>(m_wndEmailBar.GetDlgItem(IDC_EMAIL_FOLDER));
    QWidget* browse = m_wndEmailBar.GetDlgItem(IDC_EMAIL_BROWSE);
    if (!keep || !folder || !browse)
        return;
    const bool on = keep->isChecked();
    folder->setEnabled(on);
    browse->setEnabled(on);
    // Only an empty field is filled, so a folder typed earlier survives switching the option off
    // and on.
    if (on && folder->text().isEmpty())
        folder->setText(QString::fromStdString(emailSaveFolder()));
}

void CMainFrame::OnEmailBrowse() {
    auto* folder = qobject_cast<QLineEdit*>(m_wndEmailBar.GetDlgItem(IDC_EMAIL_FOLDER));
    if (!folder)
        return;
    const std::string chosen = AfxBrowseForFolder(GetWidget(), AfxGetApp()->LoadString(7611),
                                                  folder->text().toStdString());
    // An empty result leaves both the field and the stored folder as they were.
    if (chosen.empty())
        return;
    folder->setText(QString::fromStdString(chosen));
    char devIni[260] = {};
    GetRegString(REGSEC_DEVICE, GetDefaultDeviceID(), "DevIniFile", devIni, sizeof devIni);
    // Uses the section and key that emailSaveFolder reads, so the choice is offered again next
    // time. Without a device ini file it lives only in the field.
    if (devIni[0])
        WritePrivateProfileString("ScanToEmail", "SaveDir", chosen.c_str(), devIni);
}

void CMainFrame::OnUpdateEmailBrowse(CCmdUI* ui) {
    auto* keep = qobject_cast<QCheckBox*>(m_wndEmailBar.GetDlgItem(IDC_EMAIL_KEEP));
    // A missing check box counts as not ticked, so the button is then disabled.
    ui->Enable(keep && keep->isChecked());
}
