/*
 * Ties a document type to its frame and view and owns the open documents in docs_. Opening puts
 * the new document in the list, builds a frame, then loads or starts the document, and only then
 * lets the frame do its first update. Documents leave the list through DetachDocument() or
 * CloseDocument(), and m_pDocTemplate follows their membership.
 */
#include "pelx/afx/doctemplate.h"

#include <algorithm>

#include "pelx/afx/app.h"
#include "pelx/afx/document.h"
#include "pelx/afx/frame.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/view.h"

CDocTemplate::CDocTemplate(UINT resourceId, DocFactory doc, FrameFactory frame, ViewFactory view)
    : m_nIDResource(resourceId),
      docFactory_(std::move(doc)),
      frameFactory_(std::move(frame)),
      viewFactory_(std::move(view)) {}

CDocTemplate::~CDocTemplate() {
    while (!docs_.empty()) {
        CDocument* d = docs_.back().get();
        // Auto-delete is turned off because the document must still be in docs_ after closing:
        // pop_back() removes and destroys the last entry.
        d->m_bAutoDelete = false;
        d->OnCloseDocument();
        docs_.pop_back();
    }
}

// The string holds fields parted by newlines, and index counts them from 0. For "A\nB\nC" and
// index 1, start moves to 2 and end is 3, which gives "B". An index past the last field gives an
// empty string.
std::string CDocTemplate::GetDocString(int index) const {
    std::string whole = docString_;
    if (whole.empty())
        if (CWinApp* app = AfxGetApp())
            whole = app->LoadString(m_nIDResource);
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = whole.find('\n', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    const size_t end = whole.find('\n', start);
    return whole.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A null path starts a new document. On failure the result is null and the document is closed.
CDocument* CDocTemplate::OpenDocumentFile(const char* path, bool makeVisible) {
    std::unique_ptr<CDocument> owned = docFactory_();
    CDocument* doc = owned.get();
    doc->m_pDocTemplate = this;
    // The list takes ownership before the frame is made, so a failure further down can close the
    // document in the normal way.
    docs_.push_back(std::move(owned));
    CFrameWnd* frame = CreateNewFrame(doc);
    bool ok = frame != nullptr;
    if (ok && !path) {
        ok = doc->OnNewDocument();
        if (ok) {
            std::string name = GetDocString(fileNewName);
            if (name.empty())
                name = "Untitled";
            // The counter goes up only once a new document has started well, so a failed attempt
            // uses up no number.
            doc->SetTitle(name + std::to_string(++m_nUntitledCount));
        }
    } else if (ok) {
        ok = doc->OnOpenDocument(path);
        if (ok)
            doc->SetPathName(path);
    }
    if (!ok) {
        doc->m_bAutoDelete = true;
        doc->OnCloseDocument();  // frames and the document go
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

// Until both steps have succeeded the unique_ptr owns the frame, so an early return destroys it.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc) {
    std::unique_ptr<CFrameWnd> frame = frameFactory_();
    frame->m_pTemplate = this;
    CWinApp* app = AfxGetApp();
    QWidget* parent = nullptr;
    if (app && app->m_pMainWnd)
        parent = app->m_pMainWnd->GetWidget();
    if (!frame->LoadFrame(m_nIDResource, parent))
        return nullptr;
    if (!frame->OnCreateClient(this, doc))
        return nullptr;
    return frame.release();  // the frame ends itself when it closes
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, bool makeVisible) {
    frame->InitialUpdateFrame(doc, makeVisible);
}

// Stops at the first document that refuses; those before it have already been handled.
// SaveModified() must not change docs_ during the loop.
bool CDocTemplate::SaveAllModified() {
    for (const auto& d : docs_)
        if (!d->SaveModified())
            return false;
    return true;
}

// Ends only if OnCloseDocument() takes the document out of docs_, as nothing is popped here.
void CDocTemplate::CloseAllDocuments() {
    while (!docs_.empty())
        docs_.back()->OnCloseDocument();
}

// The list is a snapshot of plain pointers, which stop being valid when their documents close.
std::vector<CDocument*> CDocTemplate::GetDocuments() const {
    std::vector<CDocument*> out;
    for (const auto& d : docs_)
        out.push_back(d.get());
    return out;
}

std::unique_ptr<CDocument> CDocTemplate::DetachDocument(CDocument* doc) {
    auto it =
        std::find_if(docs_.begin(), docs_.end(), [&](const auto& p) { return p.get() == doc; });
    if (it == docs_.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the document. A document not in
    // the list gives null.
    auto owned = std::move(*it);
    docs_.erase(it);
    owned->m_pDocTemplate = nullptr;
    return owned;
}

void CDocTemplate::AttachDocument(std::unique_ptr<CDocument> doc) {
    doc->m_pDocTemplate = this;
    docs_.push_back(std::move(doc));
}

// The document is gone on return, so a caller must not use doc afterwards.
void CDocTemplate::CloseDocument(CDocument* doc) {
    auto owned = DetachDocument(doc);  // deleted here
}
