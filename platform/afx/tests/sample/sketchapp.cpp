/*
 * Starts and ends the application: InitInstance loads the resources, registers the document type
 * and only then builds the main frame, which is loaded by resource number. The destructor undoes
 * this in reverse.
 */
#include "pelx/afx/doctemplate.h"
#include "sketch.h"

namespace sketch {

CSketchApp::CSketchApp(std::string resourceFile, std::string iniFile)
    : CWinApp("Sketch Pad"), resourceFile_(std::move(resourceFile)), iniFile_(std::move(iniFile)) {}

CSketchApp::~CSketchApp() {
    // Documents close while their frame still exists, and the resource module goes last.
    CloseAllDocuments();
    delete mainFrame;
    m_pMainWnd = nullptr;
    FreeResModule(GetResourceHandle());
}

bool CSketchApp::InitInstance() {
    SetResourceHandle(LoadResModuleFile(resourceFile_.c_str()));
    if (!GetResourceHandle())
        return false;
    LoadStdProfileSettings(4, iniFile_);
    m_strOpenFilter = "Sketch Files (*.skt)|*.skt|All Files (*.*)|*.*||";
    AddDocTemplate(CDocTemplate::Make<CSketchDoc, CChildFrame, CSketchView>(IDR_SKETCHTYPE));

    // If LoadFrame fails, the unique_ptr frees the frame and mainFrame stays null.
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->LoadFrame(IDR_MAINFRAME))
        return false;
    mainFrame = frame.release();  // the frame is deleted when the program ends
    m_pMainWnd = mainFrame;
    mainFrame->GetWidget()->resize(760, 520);
    mainFrame->GetWidget()->show();
    return true;
}

}  // namespace sketch
