/*
 * Routes the framework's save question and failure reports into VantleMessageBox. InitPelMfcDll
 * stores the module in g_module and installs two callbacks. They capture nothing: each looks up
 * g_module, the main window and the application name when a box is raised, so a later call with
 * another module serves both.
 */
#include <QApplication>
#include <QWidget>

#include "pelmfc03.h"
#include "pelmsg03.h"
#include "pelx/afx/app.h"
#include "pelx/afx/frame.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/prompts.h"

namespace {
HINSTANCE g_module = 0;

HWND ownerWindow() {
    CFrameWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : 0;
}

std::string caption() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pszAppName : std::string();
}
}  // namespace

extern "C" BOOL InitPelMfcDll(HINSTANCE resourceModule) {
    // No exception may leave a C interface, so a failure while installing becomes FALSE.
    try {
        if (!IsModuleHandle(resourceModule))
            return FALSE;
        g_module = resourceModule;
        pelx::afx::SetSaveModifiedPrompt([](const std::string& title) {
            const std::string text = "Save changes to " + title + "?";
            const std::string cap = caption();
            const int answer = VantleMessageBox(
                ownerWindow(), PELMFC_CODE_SAVE_MODIFIED, 0, 0, g_module, text.c_str(),
                cap.empty() ? nullptr : cap.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
            // Any result but Yes or No counts as Cancel.
            return answer == IDYES ? AFX_IDYES : answer == IDNO ? AFX_IDNO : AFX_IDCANCEL;
        });
        pelx::afx::SetErrorReporter([](const std::string& text) {
            const std::string cap = caption();
            VantleMessageBox(ownerWindow(), PELMFC_CODE_FAILURE, 0, 0, g_module, text.c_str(),
                             cap.empty() ? nullptr : cap.c_str(), MB_OK | MB_ICONERROR);
        });
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}
