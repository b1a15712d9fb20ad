#pragma once
// The page view: the current page of the document at a zoom, its drawing
// objects on top, and the page-level commands (zoom, fits, page navigation,
// the region with its rubber band and marching ants, panning, the geometric
// image commands, copy / cut / paste / crop, undo, the object selection).
// It owns the operation bracket every change of the page image runs in.
// Command tables of other areas are offered each command after the view's
// own (viewrcommands.h).

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelvwr/draw/drawhost.h"
#include "pelx/afx/view.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/viewer/regionoperation.h"

class CViewrDoc;
class CDrawObj;
class CDrawObjList;
class QWidget;
struct PEEKROWREC;

class CViewrView : public CScrollView, public IDrawView {
    PELX_DECLARE_MESSAGE_MAP()
public:
    CViewrView();
    ~CViewrView() override;

    CViewrDoc* GetDocument() const;
    std::string WindowClassName() const override { return "MVViewrView"; }
    bool OnCmdMsg(UINT id, CCmdUI* ui) override;

    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* object) override;
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;

    // --- region (selected rectangle), in page-image pixels -------------
    bool HasRegion() const { return m_nRegionState == 2 && !m_regionImage.empty(); }
    CRect RegionRect() const;
    void SetRegion(const CRect& imageRect);
    void ClearRegion(bool repaint);
    // Runs a region operation (pelx::viewer::RegionOperationType) on the
    // region of the page; failures are reported with their place.
    int RegionOperation(int type);

    // --- operation bracket ---------------------------------------------
    // Wait cursor, main window disabled, cancel request cleared, progress
    // shown. With a snapshot the page image is copied into the backup for
    // undo (false when the copy failed: the operation may go on, undo will
    // not be offered).
    bool BeginOperation(bool snapshot);
    void BeginOperation() override { BeginOperation(false); }
    // Reports a result other than 1 with the context number.
    void EndOperation(int result, int context) override;
    // Sets the document and page modified and updates this view.
    void MarkModifiedAndUpdate(LPARAM hint);
    bool CanUndo() const;
    void OnEditUndo();

    // --- zoom ----------------------------------------------------------
    int ZoomPercent() const override { return m_nZoom; }
    void SetZoom(int percent);    // clamped to 5..1600
    void ApplyZoom(int percent);  // as given, within 1..1600
    // The zoom at which the page fits into a client area (pelx::viewer::fitZoom).
    int Fit(CSize page, CSize client) const;
    CRect PageRect() const { return m_rectPage; }

    // Client coordinates and page pixels.
    CPoint ImageToClient(CPoint imagePoint) const;
    CPoint ClientToImage(CPoint clientPoint) const;
    CRect ImageToClient(const CRect& imageRect) const;
    CRect ClientToImage(const CRect& clientRect) const;

    // --- drawing-object selection ----------------------------------------
    const std::vector<CDrawObj*>& Selection() const { return m_selection; }
    void Select(CDrawObj* obj, bool add);
    void SelectWithinRect(const CRect& clientRect, bool add);
    void Deselect(CDrawObj* obj);
    bool IsSelected(const CDrawObj* obj) const;
    void ClearSelection();
    void InvalObj(CDrawObj* obj) override;
    CPoint ScrollPosition() const override { return GetScrollPosition(); }
    int ConvertToPageFormat(pelx::imaging::ImageRecord& picture) override;
    bool MergeFloatingPicture(CDrawObj* obj, const CRect& where) override;
    int ScreenLogPixelsY() const override;

    // --- side pane --------------------------------------------------------
    // Shows a modeless panel beside the page (nullptr closes it); page
    // interaction is off while one is open.
    void ShowPanel(QWidget* panel);
    bool PanelOpen() const;

    // The floating (pasted) picture, merged on save and before page changes.
    void MergeFloatingPicture();
    bool HasFloatingPicture() const { return m_pFloating != nullptr; }

    // The page shown and its objects (null without a page).
    pelx::imaging::ImageRecord* PageImage() const;
    CDrawObjList* PageObjects() const;

    // The tool state of the whole program: 0 the page image (regions),
    // 1 select, 2, 3 and 5..9 the drawing tools.
    static int s_nToolState;

    // Seams for tests and the areas that supply them.
    // The zoom dialog (title, label, value, range, page step); false when
    // cancelled.
    using ZoomAsk = bool (*)(QWidget* parent, int& value);
    static void SetZoomAsk(ZoomAsk ask);
    // The system's measurement system: true for U.S. (inches).
    static void SetMeasurementOverride(int usInches);  // -1 the locale's
    std::string MeasurementText() const { return m_strStatus; }

    // --- commands ---------------------------------------------------------
    void OnZoomIn();
    void OnZoomOut();
    void OnFitWidth();
    void OnTrueSize();
    void OnZoom100();
    void OnZoomDialog();
    void OnFitInWindow();
    void OnFitFrame();
    void OnTransitions();
    void OnPagePrev();
    void OnPageNext();
    void OnSelectAll();
    void OnPanMode();
    void OnRegionMode();
    void OnToolNone();
    void OnDeleteObjects();
    void OnAlign(UINT id);
    void OnBringToFront();
    void OnSendToBack();
    void OnImageCommand(UINT id);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnCrop();
    void OnFaxPreviewClose();
    void OnViewFit();
    void OnUpdateNoPanel(CCmdUI* ui);
    void OnUpdatePagePrev(CCmdUI* ui);
    void OnUpdatePageNext(CCmdUI* ui);
    void OnUpdatePanMode(CCmdUI* ui);
    void OnUpdateRegionMode(CCmdUI* ui);
    void OnUpdateToolNone(CCmdUI* ui);
    void OnUpdateDeleteObjects(CCmdUI* ui);
    void OnUpdateAlign(CCmdUI* ui);
    void OnUpdateOneSelected(CCmdUI* ui);
    void OnUpdateRotate(CCmdUI* ui);
    void OnUpdateDespeckle(CCmdUI* ui);
    void OnUpdateCopy(CCmdUI* ui);
    void OnUpdatePaste(CCmdUI* ui);
    void OnUpdateUndo(CCmdUI* ui);
    void OnUpdateScanStopCmd(CCmdUI* ui);
    void OnUpdatePane(CCmdUI* ui);
    LRESULT OnTimer(WPARAM id, LPARAM);
    LRESULT OnPaletteMessage(WPARAM window, LPARAM background);
    // Copies the region to the clipboard; the kit result (-1 above the size
    // limit, nothing copied).
    int CopyRegionToClipboard();
    void OnFilePrintDirect();
    // Printed files go to PDF files in $PELX_PRINT_TO (a folder) when set,
    // numbered in order: how tests and scripts print without a printer.
    static std::string PrintToFile(const std::string& documentPath);

    // Scanning into the view (viewrscan.cpp).
    LONG OnScanRow(const PEEKROWREC& row);
    bool StartAcquisition();
    void OnScanStop();
    void OnScanCancel();
    void OnUpdateScanCommand(CCmdUI* ui);
    LRESULT OnScanSetup(WPARAM, LPARAM);
    LRESULT OnCopyData(WPARAM sender, LPARAM data);
    LRESULT OnScanDialog(WPARAM code, LPARAM);
    LRESULT OnScanAcquire(WPARAM, LPARAM);
    LRESULT OnScanNotify(WPARAM code, LPARAM value);
    bool m_bStopRequested = false;
    bool m_bCancelRequested = false;

    // --- fields -------------------------------------------------------------
    int m_nZoom = 100;  // percent
    int m_nEffect = 0;  // transition painter's effect; 0 normal painting
    double m_transitionProgress = 1.0;
    static int s_nTransitionPauseMs;  // how long each transition stays (1000)
    CRect m_rectPage;                 // the page at the zoom, client units without scrolling
    std::vector<CDrawObj*> m_selection;
    CDrawObj* m_pFloating = nullptr;        // pasted picture not yet merged
    CRect m_rectRegion;                     // rubber band (client units) while dragging
    int16_t m_nRegionState = 0;             // 0 none, 1 dragging, 2 done
    pelx::viewer::PixelRect m_regionImage;  // the released region, page pixels
    CPoint m_ptAnchor;
    int m_nAntsPhase = 0;
    bool m_bAntsRunning = false;
    bool m_bPanMode = false;
    bool m_bButtonDown = false;
    CPoint m_ptPanScroll, m_ptPanMouse;
    int m_nSavedViewMode = 0;
    bool m_bFitPending = true;
    bool m_bAskShrink = false, m_bShrink = true;
    bool m_bPrintPreview = false, m_bFrameworkPrinting = true, m_bQuestionShown = false;
    bool m_bSkipNextPaint = false;
    bool m_bActive = false;
    Qt::CursorShape m_cursor = Qt::CrossCursor, m_prevCursor = Qt::ArrowCursor;
    std::string m_strStatus;          // measurement text of the region
    int m_nBackupPage = 0;            // the page the backup image was taken of
    std::vector<CDrawObj*> removed_;  // deleted objects kept for undo
    int m_nRemovedPage = 0;

private:
    std::vector<std::unique_ptr<CCmdTarget>>& areaTargets();
    void recalcPageRect();
    void afterZoom();
    void startAnts();
    void stopAnts();
    void drawAnts(class QPainter& p);
    void updateMeasurement();
    void setCursorShape(Qt::CursorShape shape);
    void goToPage(int delta);
    void refitIfSizeChanged(int oldW, int oldH);
    void rotateOrFlip(UINT id);
    int runPageOperation(const std::function<int(pelx::imaging::ImageRecord&)>& op);
    void drawPage(class QPainter& p, const QRect& clip);
    void paintScanned(class QPainter& p);
    void transitionPaint(class QPainter& p, int effect);
    CSize viewClientSize() const;
    bool cancelRequested() const;
    void endScan(WPARAM code, LPARAM value);
    void showEmailBar();
    bool resultIntoPages(LPARAM value);
    void closeViewer();

    std::vector<std::unique_ptr<CCmdTarget>> areas_;
    bool areasMade_ = false;
    QWidget* panel_ = nullptr;
    QImage displayCache_;
    const void* displayCacheOf_ = nullptr;
    pelx::imaging::ImageRecord backup_;  // undo copy of the page
    bool hasBackup_ = false;
};
