#pragma once
// The viewer's main window: the two tool bars, the status bar with its
// progress display, the e-mail bar (run mode 5), the picture behind the
// documents, the imaging kit's progress callback and the system-wide
// "ShutdownRequest".

#include <string>

#include "pelx/afx/bars.h"
#include "pelx/afx/frame.h"
#include "pelx/wintypes.h"

class CMainFrame : public CMDIFrameWnd {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CMainFrame(int runMode);
    ~CMainFrame() override;

    std::string WindowClassName() const override;
    bool OnCreate() override;
    bool OnClose() override;

    // Progress display of long operations.
    void BeginProgress();
    void EndProgress();
    int OnProgress(int percent);  // the kit's progress callback
    // A kit operation's bracket: a close that arrives inside waits for its end.
    void BeginKitOperation();
    void EndKitOperation();
    bool InKitOperation() const { return kitDepth_ > 0; }
    void RequestCancel() { m_bCancelRequest = true; }

    // The title and menu texts with the product's macros expanded (the
    // framework builds them from the raw resource texts).
    void OnUpdateFrameTitle() override;
    void ExpandMenuTexts();

    LRESULT OnQueryNewPalette(WPARAM, LPARAM);
    LRESULT OnPaletteChanged(WPARAM changer, LPARAM);
    LRESULT OnShutdownEvent(WPARAM, LPARAM);
    LRESULT OnPanelNotice(WPARAM wParam, LPARAM);
    void OnAnnotationBar();
    void OnUpdateAnnotationBar(CCmdUI* ui);
    void OnAnnotationMode();
    void OnUpdateAnnotationMode(CCmdUI* ui);
    void OnUpdateNoPanel(CCmdUI* ui);
    void OnUpdateColourPanel(CCmdUI* ui);
    void OnUpdatePane(CCmdUI* ui);
    void OnPanelCommand() {}
    void OnEmailFormat();
    void OnEmailKeep();
    void OnEmailBrowse();
    void OnUpdateEmailBrowse(CCmdUI* ui);

    CToolBar m_wndToolBar;
    CToolBar m_wndAnnotationBar;
    CStatusBar m_wndStatusBar;
    CDialogBar m_wndEmailBar;
    CProgressCtrl m_wndProgress;
    bool m_bProgress = false;
    int m_nChosenFormat = 0;
    bool m_bAnnotationBarShown = false;
    bool m_bAnnotationMode = false;
    bool m_bPumpMessages = true;
    int m_nActivePanel = 0;
    bool m_bCancelRequest = false;
    bool m_bClosePending = false;
    DWORD m_hShutdown = 0;
    bool m_bScanning = false;  // set by scanning into the viewer

private:
    bool createToolBars();
    bool createStatusBar();
    bool createEmailBar();
    std::string emailSaveFolder() const;
    int runMode_;
    int kitDepth_ = 0;
};
