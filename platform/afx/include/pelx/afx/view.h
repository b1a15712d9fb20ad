#pragma once
// Views draw a document in a frame and take the commands of the part of the
// window they show. CView paints through OnDraw; CScrollView adds scroll
// sizes and a scroll position in device units.

#include "pelx/afx/printinfo.h"
#include "pelx/afx/wnd.h"

class CDC;
class CDocument;
class CFrameWnd;
class QAbstractScrollArea;

// Mouse-key flags of mouse handlers.
constexpr UINT MK_LBUTTON = 0x1;
constexpr UINT MK_RBUTTON = 0x2;
constexpr UINT MK_SHIFT = 0x4;
constexpr UINT MK_CONTROL = 0x8;

class CView : public CWnd {
    PELX_DECLARE_MESSAGE_MAP()
public:
    CView();
    ~CView() override;

    // Makes the widget inside `parent` (a frame's or splitter's area).
    virtual bool Create(QWidget* parent, CDocument* doc, CFrameWnd* frame);

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const { return m_pFrame; }

    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    // Default: repaint everything.
    virtual void OnUpdate(CView* sender, LPARAM hint, void* object);
    virtual void OnActivateView(bool activate, CView* activated, CView* deactivated);
    // Before drawing, on screen (info null) and for each printed page.
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);

    // Mouse, keys and size, in client coordinates of the view.
    virtual void OnLButtonDown(UINT, CPoint) {}
    virtual void OnLButtonUp(UINT, CPoint) {}
    virtual void OnLButtonDblClk(UINT, CPoint) {}
    virtual void OnRButtonDown(UINT, CPoint) {}
    virtual void OnMouseMove(UINT, CPoint) {}
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnSize(UINT, int, int) {}
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}

    // The print architecture (see printing.h).
    virtual bool OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
    virtual void OnBeginPrinting(CDC*, CPrintInfo*) {}
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC*, CPrintInfo*) {}
    virtual void OnEndPrintPreview(CDC*, CPrintInfo*) {}
    // Shows the print dialog unless printing directly; false when cancelled.
    bool DoPreparePrinting(CPrintInfo* info);

    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

    bool OnCmdMsg(UINT id, CCmdUI* ui) override;

    // The area the view paints into (its viewport for a scroll view).
    QWidget* GetPaintWidget() const;
    // What a drawing outside painting (CClientDC) draws exclusive-or
    // outlines into; shown over the view's own painting.
    class QImage& Overlay();
    void PaintOverlayTo(class QPainter& painter);

    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pFrame = nullptr;
    std::string m_strPrinterName;  // print direct goes here; empty: the default printer

protected:
    virtual QAbstractScrollArea* MakeWidget(QWidget* parent);

private:
    friend class ViewWidget;
    void paintNow(class QPaintEvent* e);
    std::unique_ptr<class QImage> overlay_;
};

// Mapping modes of a scroll view; device units (MM_TEXT) only.
constexpr int MM_TEXT = 1;

class CScrollView : public CView {
public:
    // Total size, page and line steps in device pixels; zero steps mean a
    // tenth and a hundredth of the total.
    void SetScrollSizes(int mapMode, CSize total, CSize page = {}, CSize line = {});
    CSize GetTotalSize() const { return total_; }
    CPoint GetScrollPosition() const;
    void ScrollToPosition(CPoint pos);
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    void updateBars();
    CSize total_;
    CSize page_;
    CSize line_;
};
