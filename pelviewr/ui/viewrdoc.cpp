#include "viewrdoc.h"

#include <filesystem>

#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "viewrapp.h"
#include "viewrids.h"

using namespace pelx::imaging;

bool CViewrDoc::OnNewDocument() {
    DeleteContents();
    // A blank letter page at 100 dots per inch.
    if (allocateImage(m_page, 850, 1100, 24) != kSuccess)
        return false;
    fillImage(m_page, 0xFFFFFF);
    m_page.xResolution = m_page.yResolution = 100;
    m_nPageCount = 1;
    m_nType = pelx::viewer::kTypeTiff;
    return true;
}

bool CViewrDoc::OnOpenDocument(const char* path) {
    DeleteContents();
    auto* app = ViewrApp();
    int32_t pages = 0;
    int r = CViewrApp::KitCall([&] { return pageCount(path, pages); });
    if (r == kSuccess)
        r = CViewrApp::KitCall([&] { return loadFile(path, m_page); });
    if (r != kSuccess) {
        // The document goes; the application reports the failure.
        if (app)
            app->SetDeferredError(r, pelx::viewer::CONTEXT_OPEN_FILE);
        return false;
    }
    m_nPageCount = pages;
    m_nType = pelx::viewer::typeFromExtension(path);
    return true;
}

bool CViewrDoc::SaveModified() {
    // A temporary document (-r, fax preview) closes without asking.
    return m_bTemporary ? true : CDocument::SaveModified();
}

void CViewrDoc::OnCloseDocument() {
    const std::string path = GetPathName();
    const bool remove = m_bDeleteOnClose;
    CDocument::OnCloseDocument();  // may delete this
    if (remove && !path.empty()) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
}

void CViewrDoc::DeleteContents() {
    freeImage(m_page);
    m_nPageCount = 0;
}
