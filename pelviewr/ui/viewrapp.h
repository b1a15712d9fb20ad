#pragma once
// The viewer's application object: the command line and its run mode, the
// "Viewer" settings, the three document templates, opening one document at
// a time, the application commands, the error reporter and exit.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pelx/afx/app.h"
#include "pelx/viewer/viewercommandline.h"
#include "pelx/viewer/viewersettings.h"

class CMainFrame;
class CDocTemplate;

class CViewrApp : public CWinApp {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CViewrApp(std::vector<std::string> args);
    ~CViewrApp() override;

    bool InitInstance() override;
    int ExitInstance() override;
    bool PreTranslateMessage(MSG& msg) override;
    bool OnIdle(long count) override;
    CDocument* OpenDocumentFile(const char* path) override;

    // The common report of an imaging-kit failure (nothing for success).
    void ReportError(int code, int context, int line = 0);
    void SetDeferredError(int code, int context) {
        m_nDeferredCode = code;
        m_nDeferredContext = context;
    }
    // A resource text with the product's "$Name$" macros expanded (the
    // dialog library's macro strings over the global string table).
    static std::string Expanded(const std::string& text);
    std::string LoadExpanded(UINT id) const { return Expanded(LoadString(id)); }
    // Runs a kit call inside the main frame's operation bracket.
    static int KitCall(const std::function<int()>& call);

    void OnFileNew();
    void OnFileNewKind(UINT id);
    void OnFileOpen();
    void OnAppAbout();
    void OnBlackWhite(UINT id);
    void OnUpdateBlackWhite(CCmdUI* ui);
    void OnPalette(UINT id);
    void OnUpdatePalette(CCmdUI* ui);
    void OnSecondDisplay(UINT id);
    void OnUpdateSecondDisplay(CCmdUI* ui);
    void OnHelpViewer();
    void OnEmailClose();
    void OnUpdateNoPanel(CCmdUI* ui);
    void OnUpdateRecentFiles(CCmdUI* ui);

    // Data model.
    uint16_t m_nModelID = 0;
    int m_nNewDocKind = 0;
    pelx::viewer::ViewerSettings m_settings;
    int m_nSecondDisplay = 0;
    std::string m_strProductIni;
    std::string m_strImageDir;
    std::string m_strCoverDir;
    int m_nRunMode = 3;
    bool m_bCoverEditor = false, m_bScanStart = false, m_bFaxPreview = false,
         m_bClientGiven = false;
    bool m_bTemporary = false, m_bK = false, m_bJ = false;
    long m_nFaxJob = 0;
    std::string m_strFaxResultPath;
    uint16_t m_nFaxResultPages = 0;
    unsigned long m_hNotifyWnd = 0, m_nNotifyMsg = 0;
    unsigned long m_hScanClient = 0;
    bool m_bOcrPending = false;
    alignas(4) unsigned char m_scanParameters[40] = {};  // ScnParameters from the start program
    CDocTemplate* m_pChildTemplate = nullptr;
    CDocTemplate* m_pSplitterTemplate = nullptr;
    CDocTemplate* m_pThumbnailTemplate = nullptr;
    CDocTemplate* m_pActiveTemplate = nullptr;
    int m_nFrameKind = 1;
    bool m_bThumbnailsShown = false;
    bool m_bPanelOpen = false;
    int m_nTitleCounter = 1;
    int m_nDeferredCode = 1, m_nDeferredContext = 0;
    int m_nOpenFilterIndex = 9;
    CMainFrame* m_pMainFrame = nullptr;
    CViewrCommandLineInfo m_cmdInfo;

private:
    bool finishStart();
    bool printFiles();
    void showMainWindow();
    CDocument* newDocument();
    void placeChildFrame(CDocument* doc);
    std::vector<std::string> args_;
    bool initialised_ = false;
    HINSTANCE savedResource_ = 0;
    HINSTANCE module_ = 0;
    bool shown_ = false;
};

CViewrApp* ViewrApp();
