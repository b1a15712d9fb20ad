#pragma once
// The viewer's document, as a starting point: the file's page count, page 1
// as an image record, and the flags the command line gives a document. Later
// work adds every page, drawing objects and saving.

#include <cstdint>
#include <string>

#include "pelx/afx/document.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/viewer/doctypes.h"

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
};
