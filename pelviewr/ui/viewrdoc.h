#pragma once
// The viewer's document: one multi-page image (an image file, a page folder,
// an annotation file over a base image, or a cover-page template). Pages are
// read on demand through one kept-open image file; each page carries the
// drawing objects placed on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelvwr/draw/drawhost.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelx/afx/document.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/imagefile.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/viewer/doctypes.h"
#include "pelx/viewer/scanrows.h"

class CViewrView;
class CAnnFile;
namespace pelx::imaging {
class PdfReader;
}
class CDC;
struct PEEKROWREC;

// What a running scan grows: made on the first scan, kept by the document.
struct CScanState {
    pelx::viewer::ScanTarget target;
    CViewrView* view = nullptr;
    bool paletteBuilt = false;
    int pageNotices = 0;  // new-page notices of this scan
};

// One page of a document: its drawing objects, its number and modified flag,
// and its image (1 x 1 at 1 bit, not allocated, until the page is first shown).
struct CPageEntry : public CDrawObjList {
    CPageEntry();
    int32_t m_nPage = 0;  // 1-based
    int32_t m_bModified = 0;
    pelx::imaging::ImageRecord m_image;
    // Where the page is read from when it is not the document's own file
    // (pages added with -a): the file and its page.
    std::string m_strFile;
    int32_t m_nFilePage = 0;
    bool IsLoaded() const { return m_image.allocated(); }
};

// What the document asks of its page views beyond drawing (the page view
// implements it; a view without it is left alone).
class IDocumentView {
public:
    virtual ~IDocumentView() = default;
    // Clears the selected region without repainting.
    virtual void ClearRegionNoPaint() {}
    // Puts a pasted picture still floating into the page image.
    virtual void MergeFloatingPicture() {}
    // Forgets the object (it left the page).
    virtual void DeselectObject(CDrawObj* /*obj*/) {}
    virtual void ClearSelection() {}
    // True when the object's handles are drawn on this device context (the
    // view is active, not printing, and the object is selected).
    virtual bool ShowsHandlesOf(const CDrawObj* /*obj*/, CDC* /*dc*/) const { return false; }
    // The page was resized: the zoom becomes 100 x client width / page width.
    virtual void ZoomToPageWidth() {}
    // The thumbnails of the document are made again.
    virtual void RefreshThumbnails() {}
};

// A page image written in a format by the save-depth table (kit result).
int SaveImageAs(const std::string& file, const pelx::imaging::ImageRecord& image, int format,
                int filePage = 1);

class CViewrDoc : public CDocument, public IDrawDocument {
    PELX_DECLARE_MESSAGE_MAP()
public:
    CViewrDoc();
    ~CViewrDoc() override;

    // Framework operations.
    bool OnNewDocument() override;
    bool OnOpenDocument(const char* path) override;
    bool OnSaveDocument(const char* path) override;
    void OnCloseDocument() override;
    void DeleteContents() override;
    bool SaveModified() override;
    bool CanCloseFrame(CFrameWnd* frame) override;
    bool DoSave(const char* path, bool replace = true) override;
    void SetPathName(const char* path, bool addToMru = true) override;
    bool IsModified() override;
    // Setting also marks the current page; clearing clears every page.
    void SetModifiedFlag(bool modified = true) override;

    // Pages.
    int GetPageCount() const { return m_nPageCount; }
    int GetCurrentPage() const { return m_nCurPage; }
    // 1 when the page changed; 0 when it is the current one or out of range.
    int SelectPage(int page);
    // how: 0 absolute, 1 relative to the current page, 2 relative to the page
    // count. The current page after the move (a negative kit code when no
    // page could be made current). The views are not told.
    int GoToPage(int amount, int how = 0);
    // The kit's page count of the image file; 0 when it fails.
    int ImageFilePageCount();
    pelx::imaging::ImageRecord* CurrentImage();
    CDrawObjList* CurrentObjects();
    CPageEntry* PageEntry(int page) const;  // null outside 1..page count
    // A page's pixels without changing the current page: the loaded image when
    // the page is loaded, else a fresh copy read from the file into out (the
    // caller owns it). Kit result.
    int PageImageCopy(int page, pelx::imaging::ImageRecord& out);
    const pelx::imaging::ImageRecord* LoadedPageImage(int page) const;  // null if not loaded
    void FreePageImage(int page);
    CDrawObjList* PageObjects(int page);
    // Reads page `page` of the document's file(s) into image (kit result).
    int LoadPage(int page, pelx::imaging::ImageRecord& image);
    // The page count is 16 bits.
    static constexpr int kMaxPages = INT16_MAX;
    // Appends an empty page entry (numbered page count + 1) and returns it;
    // null when the document holds kMaxPages.
    CPageEntry* AppendPage();
    // Removes the pages after `count` (at least one page stays).
    void TruncatePages(int count);
    // Takes page `page` out (the pages after it move up), or puts an entry
    // back as page `at` (clamped to 1..count + 1). The entries keep their
    // pixels and objects, so the caller reads every page first; each page is
    // then kept until saved where it now stands, and no page is current
    // until the next GoToPage.
    std::unique_ptr<CPageEntry> TakePage(int page);
    void InsertPage(int at, std::unique_ptr<CPageEntry> entry);
    // Frees every page image (each is read again when shown).
    void FreeAllPageImages();
    // Closes the kept-open image file (a save replaces it).
    void CloseImageFile();
    // A scan's next page: a new entry after the last, made current.
    CPageEntry* BeginScanPage();
    // Records of the annotation file become objects of their pages.
    int AnnotationsToObjects();
    // -a: the pages of a file added after the document's pages.
    void AddFilesAsPages(const char* path);
    // The image a scan fills: the current page's.
    pelx::imaging::ImageRecord* ScanPageImage();
    // Called by the view after an image operation replaced the current
    // page's pixels (marks page and document modified, recomputes diagonal).
    void PageImageChanged();
    void ComputeDiagonal();

    // Drawing objects of the current page.
    void AddObject(CDrawObj* obj);
    void RemoveObject(CDrawObj* obj);
    CDrawObj* ObjectAt(CPoint viewPoint, CViewrView* view);
    void RescaleObjects(float newScale, float oldScale);
    void DrawObjects(CDC* dc, CViewrView* view);
    CViewrView* FirstPageView();

    // Saving.
    // The view's Save As: 1 on success.
    int SaveAsFormat(const std::string& path, int extOffset, int type);
    // Saves every page into file in format, burning in the objects (kit result).
    int SaveAllPages(const std::string& file, int format, bool burnIn);
    // Saves one page (the current one when page is 0) with burn-in (kit result).
    int SavePageImage(const std::string& file, int format, bool burnIn, int page = 0,
                      int filePage = 1);

    // Commands.
    void OnFileSave();
    void OnUpdateFileSave(CCmdUI* ui);
    // Save As when the page view leaves it to the document: ViewSaveAs.
    void OnFileSaveAsPage() { ViewSaveAs(); }
    void OnFileSendMail();  // viewrmail.cpp

    // A new document of kind 3 (copy) copies this image.
    static pelx::imaging::ImageRecord* s_pCopySource;

    // The page view's Save As (its command calls this): 1 when saved.
    int ViewSaveAs();
    // The Save As filter list for this document, and where its PDF entry is.
    std::string SaveAsFilter(int* pdfIndex = nullptr) const;
    // A cover page saved outside the cover-page folder: the user may move it
    // there (path changed). Always true (the save goes on).
    bool CheckCoverFolder(std::string& path);
    // All pages as one PDF file (kit result). With consume (the document's
    // own PDF saved) the objects are burnt into the pages and deleted, as
    // other saves do; otherwise (an export) into copies.
    int SavePdf(const std::string& file, bool burnIn, bool consume = false);

    // IDrawDocument.
    int PageXResolution() const override;
    int PageYResolution() const override;
    int PageBitsPerPixel() const override;
    void UpdateObject(CDrawObj* obj) override;
    IDrawView* FirstView() override;
    std::string LoadString(unsigned id) const override;

    // Data.
    pelx::imaging::ImageRecord* m_pCurImage = nullptr;
    pelx::imaging::ImageRecord* m_pBackupImage = nullptr;  // the view's undo copy; freed on close
    int16_t m_nPageCount = 0;
    int16_t m_nCurPage = 0;  // 0 before any page is shown, -1 while switching
    std::unique_ptr<CAnnFile> m_pAnnFile;
    std::string m_strOpenedPath;
    std::string m_strImagePath;  // empty: none (a new, unsaved image)
    std::string m_strFaxSourcePath;
    std::string m_strFolder;  // ends in "/"
    int32_t m_nDiagonal = 0;
    bool m_bMultiImageFpx = false;
    bool m_bPageFolder = false;
    bool m_bAnnotationsPresent = false;
    int32_t m_nType = pelx::viewer::kTypeUnknown;
    int32_t m_nExtOffset = 0;
    std::vector<std::unique_ptr<CPageEntry>> m_pages;  // [0] holds no page
    CPageEntry* m_pCurPage = nullptr;
    bool m_bTemporary = false;
    bool m_bFaxPreview = false;
    long m_nFaxJob = 0;
    bool m_bScanned = false;
    bool m_bTitleSet = false;
    long m_nSaveDpi = 0;
    pelx::imaging::FileInfo m_fileInfo;
    std::unique_ptr<CScanState> m_pScanState;
    LONG (*m_pRowCallBack)(DWORD, PEEKROWREC*, void*) = nullptr;
    bool m_bDeleteOnClose = false;  // -x: the opened file goes with the document
    uint64_t m_nEstimatedSize = 0;

    // A kit call in the main frame's operation bracket (plain without an
    // application), and the error reporter's box for a failure.
    static int KitRun(const std::function<int()>& call);
    static void Report(int code, int context);

private:
    bool AskSinglePageSave();
    int ResamplePages();
    int SaveCoverPage(const std::string& base, const std::string& path);
    int SaveCoverPreview(const std::string& path);
    int SaveAnnotated(const std::string& path);
    int CaptureScreen(pelx::imaging::ImageRecord& image);
    int MakeCoverTemplate();
    void resetPages(int count);
    void renumberMovedPages();
    std::vector<IDocumentView*> documentViews();
    int selectedPage_ = 1;    // the page the kit reads or writes next
    int lastLoadResult_ = 1;  // of the last page load
    bool onePageWritten_ = false;
    bool firstPageDirect_ = false;  // page 1 read while the file's pages are found  // the last
                                    // save kept the page shown only
    int openImageFile();
    pelx::imaging::ImageFile imageFile_;
    std::unique_ptr<pelx::imaging::PdfReader> pdf_;  // when the image file is a PDF
    std::string imageFileOf_;                        // path imageFile_ was opened on
    int pageFolderClassOne_ = 0;
};
