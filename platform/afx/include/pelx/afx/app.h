#pragma once
// The application object: start and end hooks, the command line, document
// templates, the recent-file list, idle processing and the message filter.
// One per program; AfxGetApp() finds it. It does not own the Qt
// application object: the program (or the test main) makes that first.

#include <memory>
#include <string>
#include <vector>

#include "pelx/afx/cmdtarget.h"
#include "pelx/afx/commandline.h"
#include "pelx/afx/recentfilelist.h"
#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"

class CDocTemplate;
class CDocument;
class CFrameWnd;

class CWinApp : public CCmdTarget {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CWinApp(std::string appName = {});
    ~CWinApp() override;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance();
    // InitInstance, then the event loop (with idle processing) until the
    // main window closes or WM_QUIT arrives; ExitInstance's answer.
    virtual int Run();
    // Called with 0, 1, 2 ... while the program is idle, until it answers
    // false; 0 and 1 update the main frame's bars.
    virtual bool OnIdle(long count);
    // Every message of the message layer passes here first; true keeps it
    // from being dispatched.
    virtual bool PreTranslateMessage(MSG& msg);
    // Runs the idle hooks now (the event loop does this whenever it is about
    // to wait).
    void DoIdle();
    // Ends Run's loop (the main frame calls it when it has closed). The main
    // window may be hidden while the program runs (a program started to
    // scan shows it later).
    void Quit() { quit_ = true; }

    void AddDocTemplate(std::unique_ptr<CDocTemplate> tmpl);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetTemplates() const { return templates_; }
    virtual CDocument* OpenDocumentFile(const char* path);
    bool SaveAllModified();
    void CloseAllDocuments();

    void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args);
    // Carries out the shell command: a new document, open, print (then
    // close), or nothing. false when opening failed.
    virtual bool ProcessShellCommand(CCommandLineInfo& info);

    // Reads `count` recent files from `iniFile` (section "Recent File List").
    void LoadStdProfileSettings(size_t count, const std::string& iniFile);
    void SaveStdProfileSettings();
    virtual void AddToRecentFileList(const char* path);
    CRecentFileList* GetRecentFileList() const { return recent_.get(); }

    void BeginWaitCursor();
    void EndWaitCursor();

    // Brings up a running program's window of this class (and title, when
    // given): true when there was one.
    static bool ActivateExistingWindow(const char* className, const char* title = nullptr);

    HINSTANCE GetResourceHandle() const { return m_hResource; }
    void SetResourceHandle(HINSTANCE module) { m_hResource = module; }
    std::string LoadString(UINT id) const;

    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    void OnOpenRecentFile(UINT id);
    void OnUpdateRecentFileMenu(CCmdUI* ui);

    std::string m_pszAppName;
    CFrameWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hResource = 0;
    std::string m_strOpenFilter;  // the File Open dialog's filter string

private:
    std::vector<std::unique_ptr<CDocTemplate>> templates_;
    std::unique_ptr<CRecentFileList> recent_;
    std::string recentIni_;
    int waitDepth_ = 0;
    bool inIdle_ = false;
    bool quit_ = false;
};

CWinApp* AfxGetApp();
CFrameWnd* AfxGetMainWnd();
HINSTANCE AfxGetResourceHandle();
