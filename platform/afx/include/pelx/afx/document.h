#pragma once
// A document: the data of one file, its path and title, the modified flag,
// and the views that show it. It has no window of its own.

#include <string>
#include <vector>

#include "pelx/afx/cmdtarget.h"

class CView;
class CDocTemplate;

class CDocument : public CCmdTarget {
    PELX_DECLARE_MESSAGE_MAP()
public:
    ~CDocument() override;

    // Hooks a document class overrides. Open and save report their own
    // failures and answer false; the framework then keeps what it had.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const char* path);
    virtual bool OnSaveDocument(const char* path);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    // Asks to save a modified document: true to go on (saved or discarded),
    // false when the user cancels.
    virtual bool SaveModified();
    virtual bool CanCloseFrame(class CFrameWnd* frame);
    // Saves under `path`; asks for a name (Save As) when it is null or
    // empty. With `replace` the name saved under becomes the document's.
    virtual bool DoSave(const char* path, bool replace = true);
    virtual bool DoFileSave();

    virtual void SetPathName(const char* path, bool addToMru = true);
    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetTitle(const std::string& title);
    const std::string& GetTitle() const { return m_strTitle; }
    virtual bool IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return views_; }
    // Tells every view but `sender` to update (CView::OnUpdate).
    void UpdateAllViews(CView* sender, LPARAM hint = 0, void* object = nullptr);

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    bool OnCmdMsg(UINT id, CCmdUI* ui) override;

    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();

    CDocTemplate* m_pDocTemplate = nullptr;
    bool m_bAutoDelete = true;

protected:
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;

private:
    std::vector<CView*> views_;
};
