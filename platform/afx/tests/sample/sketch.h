#pragma once
// Sketch Pad: the framework's sample application. One document type (a
// list of rectangles and ellipses, saved as text), a scroll view that draws
// them and rubber-bands new ones, a main frame with a tool bar, a status bar
// with a progress pane and a picture behind the child windows, a shape
// dialog, a settings sheet with two pages, and printing one shape a page.

#include <string>
#include <vector>

#include "pelx/afx/app.h"
#include "pelx/afx/bars.h"
#include "pelx/afx/dialog.h"
#include "pelx/afx/document.h"
#include "pelx/afx/frame.h"
#include "pelx/afx/propsheet.h"
#include "pelx/afx/view.h"

namespace sketch {

// Resource numbers (the table is sample.txt).
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_SKETCHTYPE = 129;
constexpr UINT IDB_TOOLBAR = 130;
constexpr UINT IDB_BACKGROUND = 131;
constexpr UINT IDS_SHAPE_DIALOG = 140;
constexpr UINT IDS_SETTINGS = 141;
constexpr UINT IDS_PAGE_DRAWING = 142;
constexpr UINT IDS_PAGE_PAGE = 143;
constexpr UINT ID_SHAPE_RECT = 32771;
constexpr UINT ID_SHAPE_ELLIPSE = 32772;
constexpr UINT ID_SHAPE_SETTINGS = 32773;
constexpr UINT ID_SHAPE_SIZE = 32774;
constexpr UINT ID_INDICATOR_SHAPES = 32800;
constexpr UINT ID_INDICATOR_PROGRESS = 32801;
// Controls of the shape dialog and the settings pages.
constexpr int IDC_WIDTH = 1001;
constexpr int IDC_HEIGHT = 1002;
constexpr int IDC_FILLED = 1003;
constexpr int IDC_KIND = 1004;
constexpr int IDC_PEN_WIDTH = 1010;
constexpr int IDC_COLOUR = 1011;
constexpr int IDC_MARGIN = 1020;
constexpr int IDC_HEADER = 1021;
// Posted to a view's window by another program: add a rectangle at
// (wParam, lParam).
constexpr UINT SKM_ADD_RECT = 0x0400 + 50;
// Update hint: one shape was added (the object is the shape).
constexpr LPARAM HINT_SHAPE_ADDED = 1;

struct Shape {
    enum Kind { Rect = 0, Ellipse = 1 } kind = Rect;
    CRect rect;
    bool filled = true;
};

class CSketchDoc : public CDocument {
    PELX_DECLARE_MESSAGE_MAP()
public:
    bool OnNewDocument() override;
    bool OnOpenDocument(const char* path) override;
    bool OnSaveDocument(const char* path) override;
    void DeleteContents() override { shapes.clear(); }

    void AddShape(const Shape& s);
    void OnShapeRect() { AddShape({Shape::Rect, {20, 20, 140, 90}, true}); }
    void OnShapeEllipse() { AddShape({Shape::Ellipse, {60, 60, 200, 150}, true}); }
    void OnUpdateShapeRect(CCmdUI* ui) { ui->SetRadio(current == Shape::Rect); }

    std::vector<Shape> shapes;
    Shape::Kind current = Shape::Rect;
    int penWidth = 1;
    int margin = 10;
    std::string header = "Sketch";
};

class CSketchView : public CScrollView {
    PELX_DECLARE_MESSAGE_MAP()
public:
    CSketchDoc* GetDocument() const { return static_cast<CSketchDoc*>(m_pDocument); }
    std::string WindowClassName() const override { return "SketchPadView"; }
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* object) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;

    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;

    void OnShapeSize();
    void OnEditCopy();
    void OnUpdateNeedsShapes(CCmdUI* ui);
    LRESULT OnAddRect(WPARAM x, LPARAM y);

    std::vector<UINT> printedPages;
    UINT cancelAtPage = 0;  // the job is dropped while this page prints
    int updates = 0;

private:
    void drawBand();  // exclusive-or: drawing it again removes it
    bool dragging_ = false;
    CPoint anchor_;
    CRect band_;
};

class CMainFrame : public CMDIFrameWnd {
    PELX_DECLARE_MESSAGE_MAP()
public:
    bool OnCreate() override;
    std::string WindowClassName() const override { return "SketchPadFrame"; }
    void OnUpdateShapeCount(CCmdUI* ui);
    void OnShapeSettings();

    CToolBar toolBar;
    CStatusBar statusBar;
    CProgressCtrl progress;
};

class CChildFrame : public CMDIChildWnd {};

class CShapeDialog : public CDialog {
public:
    CShapeDialog() : CDialog(IDS_SHAPE_DIALOG) {}
    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override;
    Shape shape;
};

class CDrawingPage : public CPropertyPage {
public:
    CDrawingPage() : CPropertyPage(IDS_PAGE_DRAWING) {}
    void OnCreateControls(QWidget* page) override;
    bool OnInitDialog() override;
    bool OnApply() override;
    CSketchDoc* doc = nullptr;
};

class CPagePage : public CPropertyPage {
public:
    CPagePage() : CPropertyPage(IDS_PAGE_PAGE) {}
    void OnCreateControls(QWidget* page) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;  // the margin must be 0..100
    bool OnApply() override;
    CSketchDoc* doc = nullptr;
};

class CSketchApp : public CWinApp {
public:
    // The resource module file and the ini file of the recent-file list.
    CSketchApp(std::string resourceFile, std::string iniFile);
    ~CSketchApp() override;
    bool InitInstance() override;
    CMainFrame* mainFrame = nullptr;

private:
    std::string resourceFile_;
    std::string iniFile_;
};

}  // namespace sketch
