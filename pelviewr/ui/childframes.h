#pragma once
// The three frames a viewer document is shown in: the plain child frame
// (with the scan tool bar while scanning at start), the splitter frame with
// the side pane beside the page view, and the thumbnail frame that adds the
// strip of page thumbnails. The application switches every document between
// the splitter and thumbnail kinds (SwitchFrameKind).

#include <memory>

#include "pelx/afx/bars.h"
#include "pelx/afx/frame.h"
#include "pelx/afx/splitter.h"

class CView;
class CViewrView;
class CViewrThumbVw;
class CViewrApp;

class CChildFrame : public CMDIChildWnd {
public:
    ~CChildFrame() override;
    bool OnCreate() override;
    // While the application scans, commands other than stop and cancel are
    // swallowed (and shown disabled).
    bool OnCmdMsg(UINT id, CCmdUI* ui) override;
    CToolBar m_wndScanBar;
    bool m_bScanBarShown = false;
};

// The side pane of the splitter frames (the drawing tools' edit view); a
// plain pane showing the pane bitmap until an area registers its own.
using SidePaneFactory = std::unique_ptr<CView> (*)();
void SetSidePaneFactory(SidePaneFactory factory);

class CSplitterFrame : public CMDIChildWnd {
public:
    ~CSplitterFrame() override;
    bool OnCreateClient(CDocTemplate* tmpl, CDocument* doc) override;
    bool OnCmdMsg(UINT id, CCmdUI* ui) override;
    virtual CViewrView* GetPageView() const;
    // Pane n: 0 the side pane, then the strip (thumbnail frame) and the page view.
    virtual void ActivatePane(int n);
    void ActivatePageView();
    CView* GetSidePane() const;

    CSplitterWnd m_wndSplitter;
    static constexpr int kSidePaneWidth = 125;

protected:
    // Narrows the page view's column when the main window is too small.
    void correctWidth(int pageColumn);
};

class CThumbnailFrame : public CSplitterFrame {
public:
    bool OnCreateClient(CDocTemplate* tmpl, CDocument* doc) override;
    CViewrView* GetPageView() const override;
    void ActivatePane(int n) override;
    CViewrThumbVw* GetThumbView() const;
    // Page interaction (the thumbnail strip) is switched off while an
    // adjustment panel is open.
    void EnablePageInteraction(bool enable);
    bool m_bPageInteraction = true;
    bool m_bHorizontal = true;  // from "Thumbnail Orientation"
    CSplitterWnd* m_pNested = nullptr;
};

// A document's frame fills the main window's client area, without caption
// or border (the frames' maximised state), and follows its size.
void FillMdiClient(CMDIChildWnd* frame);

// Frame kinds: 0 child, 1 splitter, 2 thumbnail. Re-creates the frame of
// every open document in the other kind; false when nothing changed or a
// frame could not be made (the switch stops there).
bool SwitchFrameKind(CViewrApp& app, int kind);
