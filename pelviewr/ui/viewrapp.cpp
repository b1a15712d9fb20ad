/*
 * Runs the viewer from its command line to its exit. InitInstance prepares resources, settings and
 * folders, then finishStart makes the main frame and the document templates and acts on the run
 * mode and the files given. Opening a file and making a new document both close the active
 * document first, so one document is open at a time. What kind of document to make travels in
 * m_nNewDocKind, which callers set just around newDocument. The menu handlers change shared
 * settings and have the open views redraw. ExitInstance reports results while the scan client is
 * still registered; the destructor then releases what is left.
 */
#include "viewrapp.h"

#include <strings.h>
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <algorithm>
#include <filesystem>

#include "aboutdialog.h"
#include "childframes.h"
#include "mainframe.h"
#include "pelmfc03.h"
#include "pelsci03.h"
#include "pelx/afx/commondialogs.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/ids.h"
#include "pelx/config/firstrun.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/resimage.h"
#include "pelx/utils/helplink.h"
#include "pelx/viewer/closeviewers.h"
#include "pelx/viewer/errorreport.h"
#include "pelx/viewer/faxpreview.h"
#include "pelx/viewer/framesize.h"
#include "pelx/viewer/runmode.h"
#include "pelx/win/winapi.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::viewer;

// Gives null when there is no application object or it is of another class, so callers test the
// result.
CViewrApp* ViewrApp() {
    return dynamic_cast<CViewrApp*>(AfxGetApp());
}

const CMessageMap* CViewrApp::ThisMap() {
    // The range entries hand one handler all IDs between two bounds, so the IDs of a group have to
    // stay contiguous. Commands not listed here go on to CWinApp's map.
    static const CMessageMap map =
        MessageMapOf<CViewrApp>(CWinApp::ThisMap())
            .Command(ID_FILE_NEW, &CViewrApp::OnFileNew)
            .Command(ID_FILE_OPEN, &CViewrApp::OnFileOpen)
            .UpdateUI(ID_FILE_OPEN, &CViewrApp::OnUpdateNoPanel)
            .UpdateUIRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, &CViewrApp::OnUpdateRecentFiles)
            .Command(ID_APP_ABOUT, &CViewrApp::OnAppAbout)
            .Command(ID_HELP_VIEWER, &CViewrApp::OnHelpViewer)
            .Command(ID_EMAIL_CLOSE, &CViewrApp::OnEmailClose)
            .CommandRange(ID_NEW_SCAN, ID_NEW_BLANK5, &CViewrApp::OnFileNewKind)
            .CommandRange(ID_BW_NORMAL, ID_BW_GRAY, &CViewrApp::OnBlackWhite)
            .UpdateUIRange(ID_BW_NORMAL, ID_BW_GRAY, &CViewrApp::OnUpdateBlackWhite)
            .CommandRange(ID_PALETTE_AUTO, ID_PALETTE_FIXED, &CViewrApp::OnPalette)
            .UpdateUIRange(ID_PALETTE_AUTO, ID_PALETTE_FIXED, &CViewrApp::OnUpdatePalette)
            .CommandRange(ID_DISPLAY2_ON, ID_DISPLAY2_OFF, &CViewrApp::OnSecondDisplay)
            .UpdateUIRange(ID_DISPLAY2_ON, ID_DISPLAY2_OFF, &CViewrApp::OnUpdateSecondDisplay);
    return &map;
}

CViewrApp::CViewrApp(std::vector<std::string> args) : args_(std::move(args)) {}

// Documents are closed before the frame that holds their windows is deleted. A scan client given
// on the command line belongs to whoever passed it and stays registered; one of the viewer's own
// is unregistered here. The resource module is freed only if it is not the configuration module
// itself.
CViewrApp::~CViewrApp() {
    CloseAllDocuments();
    delete m_pMainFrame;
    m_pMainWnd = nullptr;
    if (m_hScanClient && !m_bClientGiven)
        ScnUnregisterClient(m_hScanClient);
    if (!m_strProductIni.empty())
        writeViewerSettings(m_strProductIni, m_settings);
    if (module_ && module_ != GetConfigModule())
        FreeResModule(module_);
}

namespace {
std::string regString(int section, DWORD device, const char* name) {
    // The buffer starts zeroed, so a lookup that writes nothing comes back as an empty string,
    // which callers treat as missing.
    char buf[260] = {};
    GetRegStringExpanded(section, device, name, buf, sizeof buf, INI_FLAGS_EXPANDED);
    return buf;
}
int screenHeight() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().height() : 768;
}
}  // namespace

bool CViewrApp::InitInstance() {
    // 1-2: the command line; -z closes the running viewers and ends.
    ParseViewerCommandLine(args_, m_cmdInfo);
    // Returning false ends the program before any window, module or setting has been touched.
    if (m_cmdInfo.m_bZ) {
        closeRunningViewers();
        return false;
    }
    // 3: run mode and the resource handle to restore at exit.
    m_nRunMode = m_cmdInfo.m_nMode;
    m_bTemporary = m_cmdInfo.m_bTemporary;
    // Set after the -z return; ExitInstance checks it before doing its end-of-run work.
    initialised_ = true;
    savedResource_ = GetResourceHandle();
    // 4: the language resource module, the dialog library, global strings.
    const HINSTANCE self = GetConfigModule();
    pelx::config::ensureProductInstalled(self);
    module_ = LoadResourceModule(self, "ImageViewer");
    // Comes before the first resource text is read, because GetResourceHandle is what the later
    // steps pass on. If no module loads, the handle stays as it was.
    if (module_)
        SetResourceHandle(module_);
    InitPelMfcDll(GetResourceHandle());
    LoadGlobalStrings(self);
    // 5-6: the fax result path and the application name.
    m_strFaxResultPath = m_cmdInfo.m_strFaxResultPath;
    if (const std::string name = LoadExpanded(IDS_APP_NAME); !name.empty())
        m_pszAppName = name;
    // 8-9: model, settings, recent files, folders.
    const DWORD device = GetDefaultDeviceID();
    m_nModelID = GetDeviceModelID(device);
    m_strProductIni = regString(REGSEC_ENV, m_nModelID, "ProdIniFile");
    // Without a path m_settings keeps its initial values, and the destructor likewise writes
    // nothing back.
    if (!m_strProductIni.empty())
        m_settings = readViewerSettings(m_strProductIni);
    LoadStdProfileSettings(4, m_strProductIni);
    m_strImageDir = regString(REGSEC_ENV, m_nModelID, "ImageDir");
    m_strCoverDir = regString(REGSEC_ENV, m_nModelID, "CoverPgsDir");
    // The fallback is a sibling of the image folder: /data/Images gives /data/CoverPgs.
    if (m_strCoverDir.empty())
        m_strCoverDir = (std::filesystem::path(m_strImageDir).parent_path() / "CoverPgs").string();
    // Joins the two filter texts into one list; snprintf cuts the result at 2047 characters.
    char filter[2048] = {};
    std::snprintf(filter, sizeof filter, "%s%s", LoadString(IDS_OPEN_FILTER).c_str(),
                  LoadString(IDS_OPEN_FILTER_ALL).c_str());
    m_strOpenFilter = filter;
    return finishStart();
}

// The second half of the start, relying on the settings, folders and resource handle that
// InitInstance has set. Returns false when the frame cannot be loaded or when the run was only for
// printing, and the program then ends.
bool CViewrApp::finishStart() {
    // 10: the main frame (it refuses while the system shuts down).
    auto frame = std::make_unique<CMainFrame>(m_nRunMode);
    const FrameGeometry g = mainFrameGeometry(screenHeight());
    if (!frame->LoadFrame(IDR_MAINFRAME))
        return false;
    // Until here the unique_ptr destroys the frame if loading fails; from now on the application
    // owns it and the destructor deletes it.
    m_pMainFrame = frame.release();
    m_pMainWnd = m_pMainFrame;
    m_pMainFrame->GetWidget()->setGeometry(g.left, g.top, g.width, g.height);
    m_pMainFrame->DragAcceptFiles();
    m_pMainFrame->SetClientBackground(pelx::res::loadBitmap(GetResourceHandle(), IDB_BACKGROUND),
                                      RGB(0xC0, 0xC0, 0xC0), BkCentre);
    // 11: the templates; no empty document at start.
    const UINT rid = templateResourceId(m_nRunMode, m_settings.pu);
    AddDocTemplate(CDocTemplate::Make<CViewrDoc, CChildFrame, CViewrView>(rid));
    // Each template is picked up as the last of the list, so this has to happen before the next
    // one is added.
    m_pChildTemplate = GetTemplates().back().get();
    AddDocTemplate(CDocTemplate::Make<CViewrDoc, CSplitterFrame, CViewrView>(rid));
    m_pSplitterTemplate = GetTemplates().back().get();
    if (makesThumbnailTemplate(m_nRunMode)) {
        AddDocTemplate(CDocTemplate::Make<CViewrDoc, CThumbnailFrame, CViewrView>(rid));
        m_pThumbnailTemplate = GetTemplates().back().get();
    }
    // The splitter template is the default; the scan start replaces it with the child template,
    // for which OpenDocumentFile refuses to open files.
    m_pActiveTemplate = m_pSplitterTemplate;
    if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileNew)
        m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
    // 12: by run mode.
    switch (m_nRunMode) {
        case kModeScanStart:
        case kModeEmail: {
            // Also keeps this function from showing the main window at its end.
            m_bScanStart = true;
            m_pActiveTemplate = m_pChildTemplate;
            m_nFrameKind = 0;
            // Set only for the call of newDocument and put back to 0, so that a later plain File
            // New does not inherit the kind.
            m_nNewDocKind = kNewScanAtStart;
            BeginWaitCursor();
            const FrameGeometry s = scanStartSize(screenHeight());
            m_pMainFrame->GetWidget()->resize(s.width, s.height);
            auto* doc = dynamic_cast<CViewrDoc*>(newDocument());
            if (doc && m_cmdInfo.m_nD)
                doc->m_nSaveDpi = m_cmdInfo.m_nD;
            m_nNewDocKind = 0;
            EndWaitCursor();
            break;
        }
        case kModeCoverEditor:
            m_bCoverEditor = true;
            m_pMainFrame->m_bAnnotationBarShown = true;
            m_pMainFrame->ShowControlBar(&m_pMainFrame->m_wndAnnotationBar, true);
            m_nNewDocKind = kNewCoverTemplate;
            newDocument();
            m_nNewDocKind = 0;
            break;
        case kModeFaxPreview:
            m_bFaxPreview = true;
            break;
        case kModeClientGiven: {
            // Tells the destructor that the client registration is not the viewer's to end.
            m_bClientGiven = true;
            m_hScanClient = m_cmdInfo.m_nScanClient;
            m_nNewDocKind = kNewScanClient;
            auto* doc = dynamic_cast<CViewrDoc*>(newDocument());
            if (doc && m_cmdInfo.m_nD)
                doc->m_nSaveDpi = m_cmdInfo.m_nD;
            m_nNewDocKind = 0;
            break;
        }
        default:
            break;
    }
    // 13-14.
    m_bK = m_cmdInfo.m_bK;
    m_bJ = m_cmdInfo.m_bJ;
    m_nFaxJob = m_cmdInfo.m_nFaxJob;
    m_hNotifyWnd = m_cmdInfo.m_hNotifyWnd;
    m_nNotifyMsg = m_cmdInfo.m_nNotifyMsg;
    bool result = true;
    const bool printing = m_cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrint ||
                          m_cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo;
    if (!m_cmdInfo.m_strFileName.empty() &&
        (m_nRunMode == kModeFaxPreview || m_nRunMode == kModeViewer)) {
        // The result of printFiles is false, so a print run ends here without having shown the
        // window.
        if (printing)
            return printFiles();
        if (!m_bScanStart && !m_bClientGiven)
            showMainWindow();
        // A shell command other than FileOpen counts as success without opening anything.
        result = m_cmdInfo.m_nShellCommand != CCommandLineInfo::FileOpen ||
                 OpenDocumentFile(m_cmdInfo.m_strFileName.c_str()) != nullptr;
        if (result && m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) {
            if (auto* doc = dynamic_cast<CViewrDoc*>(m_pMainFrame->GetActiveDocument())) {
                doc->m_bTemporary = m_cmdInfo.m_bTemporary;
                doc->m_bFaxPreview = m_nRunMode == kModeFaxPreview;
                doc->m_nFaxJob = m_cmdInfo.m_nFaxJob;
                if (m_cmdInfo.m_bTitleGiven) {
                    doc->SetTitle(m_cmdInfo.m_strTitle);
                    doc->m_bTitleSet = true;
                }
                // The type comes without its dot, so "tif" is looked up as ".tif". An empty or
                // unknown type leaves the one the document found itself.
                const int type = typeFromExtension("." + m_cmdInfo.m_strType);
                if (!m_cmdInfo.m_strType.empty() && type != kTypeUnknown)
                    doc->m_nType = type;
                if (m_cmdInfo.m_nD)
                    doc->m_nSaveDpi = m_cmdInfo.m_nD;
                // -a: further files become further pages.
                for (const std::string& more : m_cmdInfo.m_additionalFiles)
                    doc->AddFilesAsPages(more.c_str());
                if (!m_cmdInfo.m_additionalFiles.empty())
                    doc->UpdateAllViews(nullptr);
            }
        }
    }
    // 15.
    if (!shown_ && !m_bScanStart)
        showMainWindow();
    // A document made before the window was laid out gets its place now.
    if (shown_ && m_pMainFrame->GetActiveDocument()) {
        // Delivers the pending layout events first, because placeChildFrame measures the client
        // area, which has its real size only after them.
        QApplication::sendPostedEvents();
        placeChildFrame(m_pMainFrame->GetActiveDocument());
    }
    // The frame exists at this point, so a file that failed to open does not end the program; the
    // user is left with an empty window.
    return result || m_pMainFrame != nullptr;
}

void CViewrApp::showMainWindow() {
    QWidget* w = m_pMainFrame->GetWidget();
    w->show();
    w->raise();
    w->activateWindow();
    shown_ = true;
}

// Prints the first file and then the additional ones, each opened, printed and closed before the
// next, since only one document may be open. A file that cannot be opened is skipped. The result
// is always false, which ends the program.
bool CViewrApp::printFiles() {
    // Printing from the command line shows no window and ends afterwards.
    std::vector<std::string> files{m_cmdInfo.m_strFileName};
    files.insert(files.end(), m_cmdInfo.m_additionalFiles.begin(),
                 m_cmdInfo.m_additionalFiles.end());
    for (const std::string& file : files) {
        auto* doc = dynamic_cast<CViewrDoc*>(OpenDocumentFile(file.c_str()));
        if (!doc)
            continue;
        doc->m_bDeleteOnClose = m_cmdInfo.m_bX;
        if (m_cmdInfo.m_bTitleGiven) {
            doc->SetTitle(m_cmdInfo.m_strTitle);
            doc->m_bTitleSet = true;
        }
        if (!doc->GetViews().empty()) {
            CView* view = doc->GetViews().front();
            // The printer has to be known before the print command on the next line runs.
            view->m_strPrinterName = m_cmdInfo.m_strPrinterName;
            view->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr);
        }
        doc->OnCloseDocument();
    }
    m_cmdInfo.m_additionalFiles.clear();
    return false;
}

int CViewrApp::ExitInstance() {
    if (initialised_) {
        // Needs the client registration, which the destructor ends later.
        if (m_bOcrPending && m_hScanClient)
            ScnDoOcr(m_hScanClient, 0);
        if (!m_strProductIni.empty())
            writeBlackWhiteView(m_strProductIni, m_settings.blackWhiteView);
        // In fax preview mode the caller learns of the outcome here, through the job number, the
        // page count and the result path from the command line.
        if (m_nRunMode == kModeFaxPreview)
            notifyFaxPreviewDone(GetConfigModule(), static_cast<unsigned long>(m_nFaxJob),
                                 m_nFaxResultPages, m_strFaxResultPath);
        // framework: the frame's host registers "MyMVViewerClass" and keeps
        // it until the window goes; unregistering here only fails harmlessly.
        ::UnregisterClass(kViewerWindowClass, 0);
    }
    UnloadGlobalStrings();
    return CWinApp::ExitInstance();
}

bool CViewrApp::OnIdle(long count) {
    // framework: a child's activation loads its menu anew, raw; expand it.
    if (count == 0 && m_pMainFrame)
        m_pMainFrame->ExpandMenuTexts();
    return CWinApp::OnIdle(count);
}

bool CViewrApp::PreTranslateMessage(MSG& msg) {
    // The scan client sees each message first; what belongs to one of its dialogs is used up here
    // and must not be handled a second time.
    if (m_hScanClient && ScnIsDialogMessage(m_hScanClient, &msg))
        return true;
    return CWinApp::PreTranslateMessage(msg);
}

// Opens a file, or brings it forward if it is already open. Returns null for a null path, while a
// panel is open, with the child template active, when the user keeps the modified document, and
// when loading fails; only the last case reports an error.
CDocument* CViewrApp::OpenDocumentFile(const char* path) {
    if (!m_pActiveTemplate || m_pActiveTemplate == m_pChildTemplate || m_bPanelOpen || !path)
        return nullptr;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both paths are made canonical and compared without regard to case, so /scans/a.dcx,
    // /scans/./a.dcx and /scans/A.DCX count as one file. The error_code form keeps a bad path from
    // throwing.
    const fs::path wanted = fs::weakly_canonical(path, ec);
    for (const auto& t : GetTemplates())
        for (CDocument* d : t->GetDocuments()) {
            const fs::path have = fs::weakly_canonical(d->GetPathName(), ec);
            if (!d->GetPathName().empty() && strcasecmp(have.c_str(), wanted.c_str()) == 0) {
                // Already open: only brought forward.
                if (!d->GetViews().empty())
                    if (auto* child =
                            dynamic_cast<CMDIChildWnd*>(d->GetViews().front()->GetParentFrame()))
                        child->MDIActivate();
                showMainWindow();
                return d;
            }
        }
    // One document at a time.
    if (CDocument* active = m_pMainFrame ? m_pMainFrame->GetActiveDocument() : nullptr) {
        if (!active->SaveModified())
            return nullptr;
        // The old document goes before the new file is read, so after a failed load none is open.
        active->OnCloseDocument();
    }
    // Reset before loading, so that a code left by an earlier attempt is not reported for this
    // one.
    m_nDeferredCode = 1;
    CDocument* doc = m_pActiveTemplate->OpenDocumentFile(path);
    if (!doc) {
        ReportError(m_nDeferredCode, m_nDeferredContext, __LINE__);
        m_nDeferredCode = 1;
        return nullptr;
    }
    // The frame gets its size before the fit command, which has to scale the page to the final
    // window.
    placeChildFrame(doc);
    if (!doc->GetViews().empty())
        doc->GetViews().front()->OnCmdMsg(ID_VIEW_FIT, nullptr);
    if (m_pMainFrame)
        m_pMainFrame->OnUpdateFrameTitle();
    return doc;
}

// Does nothing for a null document or a view without a child window, so callers pass their result
// on unchecked.
void CViewrApp::placeChildFrame(CDocument* doc) {
    // framework: a new child frame starts at its minimum size; the page's
    // frame takes the client's height and a page's width, leaving the
    // picture behind it in view. The frames issue replaces this.
    if (!doc || doc->GetViews().empty() || !m_pMainFrame || !m_pMainFrame->GetMdiArea())
        return;
    auto* child = dynamic_cast<CMDIChildWnd*>(doc->GetViews().front()->GetParentFrame());
    if (!child || !child->GetSubWindow())
        return;
    const QSize area = m_pMainFrame->GetMdiArea()->viewport()->size();
    // In a client area of 1000 by 700 the height is 700 - 16 = 684 and the width 684 * 85 / 100 =
    // 581, below the 984 available. Neither side is asked to go under 200, except that the width
    // is tied to the height: 200 high gives 170 wide.
    const int h = std::max(200, area.height() - 16);
    const int w = std::min(std::max(200, area.width() - 16), h * 85 / 100);
    child->GetSubWindow()->setGeometry(8, 8, w, h);
}

// Needs the main frame and the active template, so it may run only once finishStart has set both.
// The null path asks the template for a new document. Returns null when the user declines to give
// up the modified one.
CDocument* CViewrApp::newDocument() {
    if (CDocument* active = m_pMainFrame->GetActiveDocument()) {
        if (!active->SaveModified())
            return nullptr;
        active->OnCloseDocument();
    }
    CDocument* doc = m_pActiveTemplate->OpenDocumentFile(nullptr);
    placeChildFrame(doc);
    if (doc && !doc->GetViews().empty())
        doc->GetViews().front()->OnCmdMsg(ID_VIEW_FIT, nullptr);
    return doc;
}

void CViewrApp::OnFileNew() {
    newDocument();
}

void CViewrApp::OnFileNewKind(UINT id) {
    // IDs of the range other than capture and scan all lead to the blank kind.
    m_nNewDocKind = id == ID_NEW_CAPTURE ? kNewCapture
                    : id == ID_NEW_SCAN  ? kNewScanClient
                                         : kNewBlank5;
    newDocument();
    m_nNewDocKind = 0;
}

void CViewrApp::OnFileOpen() {
    if (m_bPanelOpen)
        return;
    const bool cover = m_nRunMode == kModeCoverEditor;
    CFileDialog dlg(true, cover ? "cvr" : "dcx", nullptr, OFN_HIDEREADONLY, m_strOpenFilter.c_str(),
                    m_pMainFrame ? m_pMainFrame->GetWidget() : nullptr);
    // The cover editor starts with the first filter; otherwise the filter of the last successful
    // open is offered again.
    dlg.m_nFilterIndex = cover ? 1 : m_nOpenFilterIndex;
    CDocument* active = m_pMainFrame ? m_pMainFrame->GetActiveDocument() : nullptr;
    if (cover)
        dlg.m_strInitialDir = m_strCoverDir;
    else if (active && !active->GetPathName().empty())
        dlg.m_strInitialDir = std::filesystem::path(active->GetPathName()).parent_path().string();
    else
        dlg.m_strInitialDir = m_strImageDir;
    if (dlg.DoModal() != AFX_IDOK)
        return;
    if (auto* doc = dynamic_cast<CViewrDoc*>(OpenDocumentFile(dlg.GetPathName().c_str()))) {
        m_nOpenFilterIndex = dlg.m_nFilterIndex;
        // The flag may come from the command line for a file handed over; one the user picked is
        // not temporary.
        doc->m_bTemporary = false;
    }
}

void CViewrApp::OnAppAbout() {
    CAboutDialog dlg(m_pMainFrame ? m_pMainFrame->GetWidget() : nullptr);
    dlg.DoModal();
}

void CViewrApp::OnBlackWhite(UINT id) {
    // The distance from ID_BW_NORMAL is the value kept in the settings file, so reordering these
    // IDs would change the meaning of stored settings.
    m_settings.blackWhiteView = static_cast<int>(id - ID_BW_NORMAL);
    for (const auto& t : GetTemplates())
        for (CDocument* d : t->GetDocuments())
            d->UpdateAllViews(nullptr, HINT_DISPLAY);
}

void CViewrApp::OnUpdateBlackWhite(CCmdUI* ui) {
    ui->SetCheck(static_cast<int>(ui->m_nID - ID_BW_NORMAL) == m_settings.blackWhiteView);
}

void CViewrApp::OnPalette(UINT id) {
    // Stored as 1 for automatic and 0 for the other choice, which is what the check mark handler
    // compares with.
    m_settings.paletteMode = id == ID_PALETTE_AUTO ? 1 : 0;
    for (const auto& t : GetTemplates())
        for (CDocument* d : t->GetDocuments())
            d->UpdateAllViews(nullptr, HINT_DISPLAY);
}

void CViewrApp::OnUpdatePalette(CCmdUI* ui) {
    ui->SetCheck((ui->m_nID == ID_PALETTE_AUTO) == (m_settings.paletteMode == 1));
}

void CViewrApp::OnSecondDisplay(UINT id) {
    // Kept outside m_settings, so the destructor's settings write does not include it.
    m_nSecondDisplay = id == ID_DISPLAY2_ON ? 1 : 0;
    for (const auto& t : GetTemplates())
        for (CDocument* d : t->GetDocuments())
            d->UpdateAllViews(nullptr, HINT_SECOND_DISPLAY);
}

void CViewrApp::OnUpdateSecondDisplay(CCmdUI* ui) {
    ui->SetCheck((ui->m_nID == ID_DISPLAY2_ON) == (m_nSecondDisplay == 1));
}

void CViewrApp::OnHelpViewer() {
    QuirlHelpTopic(m_pMainFrame ? m_pMainFrame->GetSafeHwnd() : 0, GetDefaultDeviceID(),
                   m_nRunMode == kModeEmail ? 4094 : 7004);
}

void CViewrApp::OnEmailClose() {
    if (m_pMainFrame)
        m_pMainFrame->PostMessage(WM_CLOSE);
}

void CViewrApp::OnUpdateRecentFiles(CCmdUI* ui) {
    if (m_bPanelOpen)
        ui->Enable(false);
    else
        OnUpdateRecentFileMenu(ui);
}

void CViewrApp::OnUpdateNoPanel(CCmdUI* ui) {
    ui->Enable(!m_bPanelOpen);
}

void CViewrApp::ReportError(int code, int context, int line) {
    reportImagingError(m_pMainFrame ? m_pMainFrame->GetSafeHwnd() : 0, code, context,
                       GetResourceHandle(), GetDefaultDeviceID(), line);
}

// Replaces the macros in a text by the global strings, which have to be loaded. A name whose value
// is missing or empty yields nullopt, and a value is limited by the 512-byte buffer.
std::string CViewrApp::Expanded(const std::string& text) {
    return CMacroString(text).Expand([](const std::string& name) -> std::optional<std::string> {
        char value[512] = {};
        if (GetGlobalString(name.c_str(), value, sizeof value) > 0)
            return std::string(value);
        return std::nullopt;
    });
}

// Runs an imaging call inside the main frame's bracket, so that a close arriving meanwhile waits
// for its end. The frame is looked up once and used for both halves, which keeps the depth count
// balanced; without a frame the call runs bare. The call should report failure by its result, as
// an exception would pass over the closing half.
int CViewrApp::KitCall(const std::function<int()>& call) {
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame)
        frame->BeginKitOperation();
    const int r = call();
    if (frame)
        frame->EndKitOperation();
    return r;
}
