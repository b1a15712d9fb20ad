/*
 * Holds a document's path, title, modified flag and list of views, and runs its save and close
 * commands. Saving goes from DoFileSave, which passes a path or null, to DoSave, which asks for a
 * name when it has none, calls OnSaveDocument and then records the path. Closing asks SaveModified
 * first, then OnCloseDocument deletes the frames, empties the document and hands it to its
 * template.
 */
#include "pelx/afx/document.h"

#include <algorithm>
#include <filesystem>

#include "pelx/afx/app.h"
#include "pelx/afx/commondialogs.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/frame.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/prompts.h"
#include "pelx/afx/view.h"

const CMessageMap* CDocument::ThisMap() {
    static const CMessageMap map = MessageMapOf<CDocument>(CCmdTarget::ThisMap())
                                       .Command(ID_FILE_SAVE, &CDocument::OnFileSave)
                                       .Command(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
                                       .Command(ID_FILE_CLOSE, &CDocument::OnFileClose);
    return &map;
}

// Views may outlive the document, so their back pointers are set to null instead of being left
// dangling.
CDocument::~CDocument() {
    for (CView* v : views_)
        v->m_pDocument = nullptr;
}

bool CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

// The base version only empties the document: it ignores the path and leaves m_strPathName as it
// was.
bool CDocument::OnOpenDocument(const char*) {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const char*) {
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument() {
    // Frames first: their views point here.
    std::vector<CFrameWnd*> frames;
    // Deleting a frame destroys the view it owns, which may change views_, so the frames are
    // gathered beforehand. A frame showing two views is listed, and so deleted, once.
    for (CView* v : views_)
        if (v->GetParentFrame() &&
            std::find(frames.begin(), frames.end(), v->GetParentFrame()) == frames.end())
            frames.push_back(v->GetParentFrame());
    for (CFrameWnd* f : frames)
        delete f;
    DeleteContents();
    if (m_pDocTemplate && m_bAutoDelete)
        m_pDocTemplate->CloseDocument(this);  // deletes this
}

// True means the caller may go on: nothing was modified, the save worked, or the user chose No. A
// cancelled or failed save counts as a refusal.
bool CDocument::SaveModified() {
    if (!IsModified())
        return true;
    std::string name = m_strTitle;
    if (name.empty() && !m_strPathName.empty())
        name = std::filesystem::path(m_strPathName).filename().string();
    switch (pelx::afx::AskSaveModified(name)) {
        case AFX_IDYES:
            return DoFileSave();
        case AFX_IDNO:
            return true;
        default:
            return false;
    }
}

bool CDocument::CanCloseFrame(CFrameWnd* frame) {
    // Other frames on this document keep it open: no question then.
    for (CView* v : views_)
        if (v->GetParentFrame() != frame)
            return true;
    return SaveModified();
}

bool CDocument::DoFileSave() {
    std::error_code ec;
    // Only the owner's write bit is tested. If the status query fails, the permissions come back
    // as unknown, which includes that bit, so the file counts as writable.
    const bool readOnly = !m_strPathName.empty() && std::filesystem::exists(m_strPathName, ec) &&
                          (std::filesystem::status(m_strPathName, ec).permissions() &
                           std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    return DoSave(m_strPathName.empty() || readOnly ? nullptr : m_strPathName.c_str());
}

bool CDocument::DoSave(const char* path, bool replace) {
    std::string name = path ? path : "";
    if (name.empty()) {
        std::string filter, ext;
        if (m_pDocTemplate) {
            ext = m_pDocTemplate->GetDocString(filterExt);
            const std::string desc = m_pDocTemplate->GetDocString(filterName);
            // A description "Text" with the extension ".txt" gives "Text|*.txt||"; the extension
            // must bring its own dot.
            if (!desc.empty() && !ext.empty())
                filter = desc + "|*" + ext + "||";
        }
        std::string proposal = m_strPathName.empty() ? m_strTitle : m_strPathName;
        // The proposal ends before the first of these characters: "Plan#2" is offered as "Plan".
        if (const auto cut = proposal.find_first_of("#%;"); cut != std::string::npos)
            proposal.resize(cut);
        CFileDialog dlg(false, ext.c_str(), proposal.c_str(), OFN_OVERWRITEPROMPT, filter.c_str());
        if (dlg.DoModal() != AFX_IDOK)
            return false;
        name = dlg.GetPathName();
    }
    if (!OnSaveDocument(name.c_str()))
        return false;  // the document reported it; its path stays
    // Without replace, the data goes to the new file while the document keeps its old path and
    // title.
    if (replace)
        SetPathName(name.c_str());
    return true;
}

void CDocument::SetPathName(const char* path, bool addToMru) {
    m_strPathName = path ? path : "";
    SetTitle(std::filesystem::path(m_strPathName).filename().string());
    if (addToMru && !m_strPathName.empty())
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName.c_str());
}

void CDocument::SetTitle(const std::string& title) {
    m_strTitle = title;
    for (CView* v : views_)
        if (v->GetParentFrame())
            v->GetParentFrame()->OnUpdateFrameTitle();
}

void CDocument::AddView(CView* view) {
    if (std::find(views_.begin(), views_.end(), view) == views_.end())
        views_.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, void* object) {
    const auto views = views_;  // a view may close itself
    for (CView* v : views)
        if (v != sender)
            v->OnUpdate(sender, hint, object);
}

bool CDocument::OnCmdMsg(UINT id, CCmdUI* ui) {
    return HandleOwn(id, ui);
}

void CDocument::OnFileSave() {
    DoFileSave();
}
void CDocument::OnFileSaveAs() {
    DoSave(nullptr);
}
void CDocument::OnFileClose() {
    // OnCloseDocument may delete this object, so nothing may touch it afterwards.
    if (SaveModified())
        OnCloseDocument();
}
