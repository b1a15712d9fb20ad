#pragma once
// A document template makes a document, its frame and its view together
// from one resource number: the module's menu and icon of that number and
// its string "title\ndocument name\nnew-file name\nfilter name\n.ext\n...".
// Several documents may be open at once (multi-document); a program that
// wants one at a time closes the old one itself.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelx/afx/cmdtarget.h"

class CDocument;
class CFrameWnd;
class CView;

class CDocTemplate : public CCmdTarget {
public:
    using DocFactory = std::function<std::unique_ptr<CDocument>()>;
    using FrameFactory = std::function<std::unique_ptr<CFrameWnd>()>;
    using ViewFactory = std::function<std::unique_ptr<CView>()>;

    CDocTemplate(UINT resourceId, DocFactory doc, FrameFactory frame, ViewFactory view);
    ~CDocTemplate() override;

    UINT GetResourceId() const { return m_nIDResource; }
    // A piece of the template's string (DocStringIndex); empty when missing.
    std::string GetDocString(int index) const;
    void SetDocString(const std::string& whole) { docString_ = whole; }

    // Opens the file, or makes a new document for a null path. Null when the
    // document's open or new hook fails (nothing is left behind).
    virtual CDocument* OpenDocumentFile(const char* path, bool makeVisible = true);
    // A frame with a view on an existing document (a second window on it).
    virtual CFrameWnd* CreateNewFrame(CDocument* doc);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, bool makeVisible = true);

    // Asks every modified document; false when one was cancelled.
    bool SaveAllModified();
    void CloseAllDocuments();
    std::vector<CDocument*> GetDocuments() const;
    // Hands a document to another template (its frames stay).
    std::unique_ptr<CDocument> DetachDocument(CDocument* doc);
    void AttachDocument(std::unique_ptr<CDocument> doc);
    // Ends a document: its frames close, it is deleted.
    void CloseDocument(CDocument* doc);

    // The frame and view a new window of a document gets.
    std::unique_ptr<CFrameWnd> MakeFrame() const { return frameFactory_(); }
    std::unique_ptr<CView> MakeView() const { return viewFactory_(); }

    template <class Doc, class Frame, class View>
    static std::unique_ptr<CDocTemplate> Make(UINT resourceId) {
        return std::make_unique<CDocTemplate>(
            resourceId, [] { return std::make_unique<Doc>(); },
            [] { return std::make_unique<Frame>(); }, [] { return std::make_unique<View>(); });
    }

    UINT m_nIDResource;
    int m_nUntitledCount = 0;

private:
    DocFactory docFactory_;
    FrameFactory frameFactory_;
    ViewFactory viewFactory_;
    std::string docString_;
    bool docStringLoaded_ = false;
    std::vector<std::unique_ptr<CDocument>> docs_;
};

using CMultiDocTemplate = CDocTemplate;
