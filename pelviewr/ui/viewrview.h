#pragma once
// The page view, as a starting point: page 1 of the document fitted into
// the window, and printing it. Later work adds zoom, regions, scanning rows
// and the drawing tools.

#include <QImage>

#include "pelx/afx/view.h"
#include "viewrprint.h"

class CViewrDoc;
struct PEEKROWREC;

class CViewrView : public CScrollView {
    PELX_DECLARE_MESSAGE_MAP()
public:
    CViewrDoc* GetDocument() const;
    std::string WindowClassName() const override { return "MVViewrView"; }
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

    void OnViewFit();
    void OnUpdatePane(CCmdUI* ui);
    // Printing (viewrprint.cpp).
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintOnDevice();
    // Pages from..to (downwards when from > to; 0xFFFF: to the last page)
    // on the product's device without a dialog. false when nothing printed.
    bool PrintOnDevice(unsigned from, unsigned to);
    // The framework's loop with the viewer's message when the job cannot start.
    bool RunPrintJob(CPrintInfo& info);
    static void ReportPrintStartFailed();
    // Printed files go to PDF files in $PELX_PRINT_TO (a folder) when set,
    // numbered in order: how tests and scripts print without a printer.
    static std::string PrintToFile(const std::string& documentPath);
    CViewPrintState m_print;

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
    int m_nZoom = 100;  // percent, while and after scanning

private:
    bool cancelRequested() const;
    void endScan(WPARAM code, LPARAM value);
    bool resultIntoPages(LPARAM value);
    void closeViewer();
    void paintScanned(class QPainter& p);
    QImage displayCache_;
    const void* displayCacheOf_ = nullptr;
};
