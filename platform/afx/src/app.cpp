/*
 * Runs the application: one global object owns the document templates, the recent-file list and
 * the event loop. Run calls InitInstance, then lets Qt dispatch events, and does idle work each
 * time the queue runs dry after some activity; that idle work refreshes the bars of the main
 * window. Menu commands arrive through the message map and end mostly in OpenDocumentFile, which
 * hands the path to the first template. ExitInstance closes the run by writing the recent-file
 * list.
 */
#include "pelx/afx/app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QPointer>

#include "pelx/afx/commondialogs.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/document.h"
#include "pelx/afx/frame.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/prompts.h"
#include "pelx/afx/view.h"
#include "pelx/win/pump.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}
CFrameWnd* AfxGetMainWnd() {
    // Null both before an application object exists and while it has no main window.
    return g_app ? g_app->m_pMainWnd : nullptr;
}
HINSTANCE AfxGetResourceHandle() {
    return g_app ? g_app->m_hResource : 0;
}

// Built on the first call and kept for the life of the program, so the returned pointer stays
// valid. It is chained to the CCmdTarget map, where a lookup goes on when nothing here matches.
const CMessageMap* CWinApp::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CWinApp>(CCmdTarget::ThisMap())
            .Command(ID_FILE_NEW, &CWinApp::OnFileNew)
            .Command(ID_FILE_OPEN, &CWinApp::OnFileOpen)
            .Command(ID_APP_EXIT, &CWinApp::OnAppExit)
            .CommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, &CWinApp::OnOpenRecentFile)
            .UpdateUIRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, &CWinApp::OnUpdateRecentFileMenu);
    return &map;
}

CWinApp::CWinApp(std::string appName) : m_pszAppName(std::move(appName)) {
    g_app = this;
    // The filter captures this object, so the destructor has to take it out again before the
    // object goes.
    pelx::win::setMessageFilter([this](MSG& m) { return PreTranslateMessage(m); });
}

CWinApp::~CWinApp() {
    pelx::win::setMessageFilter({});
    templates_.clear();
    // A newer application object may have taken the global pointer; then it is left alone.
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::ExitInstance() {
    SaveStdProfileSettings();
    return 0;
}

int CWinApp::Run() {
    if (!InitInstance()) {
        // A failed start still goes through ExitInstance, so cleanup done there must cope with a
        // half-made application.
        ExitInstance();
        return 1;
    }
    QEventLoop loop;
    // Turns null by itself when the main widget is deleted, which is how the loop below learns
    // that it has to end.
    QPointer<QWidget> main = m_pMainWnd ? m_pMainWnd->GetWidget() : nullptr;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    bool busy = true;
    auto awake =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { busy = true; });
    // Runs just before Qt would sleep. The busy flag allows one round of idle work for each
    // waking; without it the idle work would be repeated at every block even though nothing had
    // happened.
    auto block = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (busy) {
            busy = false;
            DoIdle();
        }
        if (!main || quit_)
            loop.quit();
    });
    quit_ = false;
    // With no main window there is nothing to wait for, and control goes straight to ExitInstance.
    if (main)
        loop.exec();
    QObject::disconnect(awake);
    QObject::disconnect(block);
    return ExitInstance();
}

// Calls OnIdle with 0, 1, 2 and so on until it returns false, at most 100 times. The inIdle_ flag
// stops a nested event loop, started from an idle handler, from entering again.
void CWinApp::DoIdle() {
    if (inIdle_)
        return;
    inIdle_ = true;
    for (long n = 0; n < 100 && OnIdle(n); ++n) {
    }
    inIdle_ = false;
}

bool CWinApp::OnIdle(long count) {
    if (count == 0 && m_pMainWnd)
        m_pMainWnd->UpdateBars();
    // True for count 0 and false for 1, so the default idle round makes two calls and the bars are
    // updated in the first.
    return count < 1;
}

bool CWinApp::PreTranslateMessage(MSG&) {
    return false;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> tmpl) {
    templates_.push_back(std::move(tmpl));
}

// A null path asks for a new document. The first template takes the path whatever its extension
// is; null comes back when there are no templates or the opening fails.
CDocument* CWinApp::OpenDocumentFile(const char* path) {
    if (templates_.empty())
        return nullptr;
    return templates_.front()->OpenDocumentFile(path);
}

// Stops at the first template that refuses, so later ones are not asked and the caller must give
// up closing.
bool CWinApp::SaveAllModified() {
    for (const auto& t : templates_)
        if (!t->SaveAllModified())
            return false;
    return true;
}

void CWinApp::CloseAllDocuments() {
    for (const auto& t : templates_)
        t->CloseAllDocuments();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args) {
    ::ParseCommandLine(args, info);
}

bool CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
        case CCommandLineInfo::FileNew:
            return OpenDocumentFile(nullptr) != nullptr;
        case CCommandLineInfo::FileOpen:
            return OpenDocumentFile(info.m_strFileName.c_str()) != nullptr;
        case CCommandLineInfo::FilePrint:
        case CCommandLineInfo::FilePrintTo: {
            // Printing from the command line opens the document, sends the print command to its
            // first view and closes the document again. The printer name has to be set before the
            // command, as the view handles it within that call.
            CDocument* doc = OpenDocumentFile(info.m_strFileName.c_str());
            if (!doc)
                return false;
            if (!doc->GetViews().empty()) {
                CView* v = doc->GetViews().front();
                v->m_strPrinterName = info.m_strPrinterName;
                v->OnCmdMsg(ID_FILE_PRINT_DIRECT, nullptr);
            }
            doc->OnCloseDocument();
            return true;
        }
        default:
            return true;
    }
}

void CWinApp::LoadStdProfileSettings(size_t count, const std::string& iniFile) {
    recentIni_ = iniFile;
    // A count of 0 leaves the list null, and the other recent-file methods test for that.
    recent_.reset();
    if (count == 0)
        return;
    recent_ =
        std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File%d", count);
    recent_->ReadList(iniFile);
}

void CWinApp::SaveStdProfileSettings() {
    if (recent_ && !recentIni_.empty())
        recent_->WriteList(recentIni_);
}

void CWinApp::AddToRecentFileList(const char* path) {
    if (recent_ && path) {
        recent_->Add(path);
        // Written at once, so the entry does not depend on an orderly exit.
        SaveStdProfileSettings();
    }
}

void CWinApp::BeginWaitCursor() {
    // Calls nest: of two Begins and two Ends, the first Begin sets the cursor and the last End
    // restores it. A surplus End is ignored.
    if (waitDepth_++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CWinApp::EndWaitCursor() {
    if (waitDepth_ > 0 && --waitDepth_ == 0)
        QApplication::restoreOverrideCursor();
}

bool CWinApp::ActivateExistingWindow(const char* className, const char* title) {
    const HWND h = FindWindow(className, title);
    if (!h)
        return false;
    if (IsIconic(h))
        ::ShowWindow(h, SW_RESTORE);
    ::ShowWindow(h, SW_SHOW);
    return true;
}

std::string CWinApp::LoadString(UINT id) const {
    return pelx::res::loadString(m_hResource, id).value_or(std::string());
}

void CWinApp::OnFileNew() {
    OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    CFileDialog dlg(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    m_strOpenFilter.c_str());
    if (dlg.DoModal() == AFX_IDOK)
        OpenDocumentFile(dlg.GetPathName().c_str());
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd && m_pMainWnd->GetWidget())
        m_pMainWnd->GetWidget()->close();
}

void CWinApp::OnOpenRecentFile(UINT id) {
    if (!recent_)
        return;
    const int i = recent_->IndexOfCommand(id);
    if (i < 0 || static_cast<size_t>(i) >= recent_->GetCount())
        return;
    // A copy, so the path stays usable if the list changes during the opening.
    const std::string path = (*recent_)[static_cast<size_t>(i)];
    // A file that cannot be opened is dropped from the menu.
    if (!OpenDocumentFile(path.c_str()))
        recent_->Remove(static_cast<size_t>(i));
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui) {
    const int i = recent_ ? recent_->IndexOfCommand(ui->m_nID) : -1;
    if (i < 0) {
        ui->Enable(false);
        return;
    }
    if (static_cast<size_t>(i) < recent_->GetCount()) {
        ui->SetText(recent_->MenuText(static_cast<size_t>(i)));
        ui->Enable(true);
    } else {
        // Slots past the end of the list are disabled and blank, but the first keeps a placeholder
        // text. With two files stored, slots 0 and 1 show paths and slot 2 is empty.
        ui->SetText(i == 0 ? "Recent File" : "");
        ui->Enable(false);
    }
}
