#pragma once
// The viewer's document, as a starting point: the file's page count, page 1
// as an image record, and the flags the command line gives a document. Later
// work adds every page, drawing objects and saving.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pelx/afx/document.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/viewer/doctypes.h"
#include "pelx/viewer/scanrows.h"

class CViewrView;
struct PEEKROWREC;

// What a running scan grows: made on the first scan, kept by the document.
struct CScanState {
    pelx::viewer::ScanTarget target;
    CViewrView* view = nullptr;
    bool paletteBuilt = false;
    int pageNotices = 0;  // new-page notices of this scan
};

class CViewrDoc : public CDocument {
public:
    bool OnNewDocument() override;
    bool OnOpenDocument(const char* path) override;
    void OnCloseDocument() override;
    void DeleteContents() override;
    bool SaveModified() override;

    pelx::imaging::ImageRecord m_page;  // the page shown
    int m_nPageCount = 0;
    int m_nType = pelx::viewer::kTypeUnknown;
    bool m_bTemporary = false;
    bool m_bFaxPreview = false;
    bool m_bTitleSet = false;
    bool m_bDeleteOnClose = false;  // -x: the printed file goes with the document
    long m_nFaxJob = 0;
    long m_nSaveDpi = 0;
    uint64_t m_nEstimatedSize = 0;
    // Scanning: earlier pages of a feeder scan (the current one is m_page).
    std::vector<pelx::imaging::ImageRecord> m_earlierPages;
    int m_nCurrentPage = 1;
    bool m_bScanned = false;
    std::unique_ptr<CScanState> m_pScanState;
    LONG (*m_pRowCallBack)(DWORD, PEEKROWREC*, void*) = nullptr;
};
