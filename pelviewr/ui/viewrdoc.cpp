/*
 * Holds a document as a table of pages, each with an image and drawing objects, filled from a new
 * page, a file, a page folder or a scan. Opening decodes page 1 and adds bare entries for the
 * rest, whose images are read when GoToPage reaches them. m_nCurPage, m_pCurPage and m_pCurImage
 * describe the current page and have to change together. Annotation records wait in m_pAnnFile
 * until the page entries exist, then become drawing objects. Closing releases the image file
 * before the base class may delete the document.
 */
#include "viewrdoc.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>

#include "mainframe.h"
#include "pelann03.h"
#include "pelvwr/draw/annconvert.h"
#include "pelx/afx/dc.h"
#include "pelx/afx/ids.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/imaging/pdfreader.h"
#include "pelx/viewer/docrules.h"
#include "pelx/viewer/pagefolder.h"
#include "pelx/viewer/runmode.h"
#include "viewrapp.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::imaging;
using namespace pelx::viewer;
namespace fs = std::filesystem;

// The image that a kNewCopy document is made from. It is only borrowed: OnNewDocument copies it
// and does not free it, so it has to be set and still valid when the new document is created.
pelx::imaging::ImageRecord* CViewrDoc::s_pCopySource = nullptr;

const CMessageMap* CViewrDoc::ThisMap() {
    static const CMessageMap map = MessageMapOf<CViewrDoc>(CDocument::ThisMap())
                                       .Command(ID_FILE_SAVE, &CViewrDoc::OnFileSave)
                                       .UpdateUI(ID_FILE_SAVE, &CViewrDoc::OnUpdateFileSave)
                                       .Command(ID_FILE_SAVE_AS, &CViewrDoc::OnFileSaveAsPage)
                                       .Command(ID_FILE_SEND_MAIL, &CViewrDoc::OnFileSendMail);
    return &map;
}

namespace {

// The page entry's image before the page is first shown.
void emptyPageImage(ImageRecord& image) {
    // The old pixels go first, then the header describes a single 1-bit pixel. No pixel memory is
    // allocated, so sizes can be read from the entry although there is nothing to draw.
    freeImage(image);
    image.width = image.height = 1;
    image.bitsPerPixel = 1;
    image.bytesPerLine = 4;
}

// An empty folder stays empty, so joining a file name to it gives a relative path and not one at
// the root: "img" becomes "img/", while "" stays "".
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

}  // namespace

namespace {
// Decides by the first five bytes and not by the extension. A missing file or one shorter than
// five bytes fails the read and counts as not a PDF.
bool isPdfFile(const std::string& file) {
    char head[5] = {};
    std::ifstream in(file, std::ios::binary);
    return in.read(head, 5) && std::string_view(head, 5) == "%PDF-";
}
}  // namespace

// Without an application object the call runs directly, so loading works with no main frame to
// bracket it.
int CViewrDoc::KitRun(const std::function<int()>& call) {
    return ViewrApp() ? CViewrApp::KitCall(call) : call();
}

void CViewrDoc::Report(int code, int context) {
    if (auto* app = ViewrApp())
        app->ReportError(code, context);
}

CPageEntry::CPageEntry() {
    emptyPageImage(m_image);
}

CViewrDoc::CViewrDoc() = default;

// m_pBackupImage is a raw owning pointer: its pixels need freeImage and the record needs delete.
// OnCloseDocument releases it the same way and sets it to null, which keeps this from freeing it
// twice.
CViewrDoc::~CViewrDoc() {
    if (m_pBackupImage) {
        freeImage(*m_pBackupImage);
        delete m_pBackupImage;
        m_pBackupImage = nullptr;
    }
}

// ---- pages ---------------------------------------------------------------

void CViewrDoc::resetPages(int count) {
    // Page n lives at index n and slot 0 stays unused, so three pages need four slots. Clearing
    // the table destroys the old entries, which is why the current page pointers are reset as
    // well.
    m_pages.clear();
    m_pages.resize(size_t(std::max(0, count)) + 1);
    for (int i = 1; i <= count; ++i) {
        m_pages[size_t(i)] = std::make_unique<CPageEntry>();
        m_pages[size_t(i)]->m_nPage = i;
    }
    m_nPageCount = int16_t(count);
    m_nCurPage = 0;
    m_pCurPage = nullptr;
    m_pCurImage = nullptr;
}

// The checked way into the table: a page number outside 1 to m_nPageCount gives null, so callers
// can pass 0 or -1 for "no page".
CPageEntry* CViewrDoc::PageEntry(int page) const {
    if (page < 1 || page >= int(m_pages.size()) || page > m_nPageCount)
        return nullptr;
    return m_pages[size_t(page)].get();
}

// Adds an unloaded entry at the end and returns it, or null once kMaxPages is reached; the table
// keeps ownership. The current page is left as it was.
CPageEntry* CViewrDoc::AppendPage() {
    if (m_nPageCount >= kMaxPages)
        return nullptr;
    // DeleteContents leaves the table without its unused slot 0, so that slot has to come back
    // before a page is added.
    if (m_pages.empty())
        m_pages.resize(1);
    // Trims or pads the table to the counted pages, so the new entry lands on its own number: with
    // three pages the table has slots 0 to 3 and page 4 goes to index 4.
    m_pages.resize(size_t(m_nPageCount) + 1);
    auto entry = std::make_unique<CPageEntry>();
    entry->m_nPage = m_nPageCount + 1;
    CPageEntry* raw = entry.get();
    m_pages.push_back(std::move(entry));
    ++m_nPageCount;
    return raw;
}

// Drops the pages after count but keeps at least one, so a count of 0 leaves page 1. A count at or
// above the present one changes nothing.
void CViewrDoc::TruncatePages(int count) {
    count = std::max(1, count);
    if (count >= m_nPageCount)
        return;
    // The current page is among those about to be destroyed, so its pointers are cleared before
    // the table shrinks.
    if (m_nCurPage > count) {
        m_nCurPage = 0;
        m_pCurPage = nullptr;
        m_pCurImage = nullptr;
    }
    m_pages.resize(size_t(count) + 1);
    m_nPageCount = int16_t(count);
}

// Removes a page and passes its ownership to the caller, usually to hand it to InsertPage
// elsewhere. With pages 1 to 5, taking page 2 turns the old page 3 into page 2. No page is current
// afterwards, so the caller has to select one.
std::unique_ptr<CPageEntry> CViewrDoc::TakePage(int page) {
    if (!PageEntry(page))
        return nullptr;
    auto entry = std::move(m_pages[size_t(page)]);
    m_pages.erase(m_pages.begin() + page);
    renumberMovedPages();
    return entry;
}

void CViewrDoc::InsertPage(int at, std::unique_ptr<CPageEntry> entry) {
    if (!entry || m_nPageCount >= kMaxPages)
        return;
    if (m_pages.empty())
        m_pages.resize(1);
    // Positions run from 1 to one past the last page: with four pages, 0 inserts at the front and
    // 9 appends as page 5.
    at = std::clamp(at, 1, int(m_nPageCount) + 1);
    m_pages.insert(m_pages.begin() + at, std::move(entry));
    renumberMovedPages();
}

// Takes the page count from the table size, less the unused slot 0, and gives every entry the
// number of its index. The modified mark also stops FreePageImage from dropping the images. The
// current page is cleared because its old number may now belong to another entry.
void CViewrDoc::renumberMovedPages() {
    m_nPageCount = int16_t(m_pages.size() - 1);
    for (int p = 1; p <= m_nPageCount; ++p) {
        m_pages[size_t(p)]->m_nPage = p;
        m_pages[size_t(p)]->m_bModified = 1;  // no longer where the file has it
    }
    m_nCurPage = 0;
    m_pCurPage = nullptr;
    m_pCurImage = nullptr;
}

// Only checks and records the wish: 1 means the page exists and differs from the current one.
// Nothing is loaded here; GoToPage does that after a result of 1.
int CViewrDoc::SelectPage(int page) {
    if (page < 1 || page > m_nPageCount || page == m_nCurPage)
        return 0;
    selectedPage_ = page;
    return 1;
}

// Makes m_strImagePath the open image file, trying the imaging kit first and the PDF reader when
// that fails on a file with a PDF header. After success pdf_ tells which reader to use: null means
// imageFile_.
int CViewrDoc::openImageFile() {
    if (m_strImagePath.empty())
        return kErrFileNotFound;
    if (imageFile_.isOpen() && imageFileOf_ == m_strImagePath)
        return kSuccess;
    // The old readers and their path are dropped before the attempt, so a failed open leaves
    // imageFileOf_ empty and the next call tries again.
    imageFile_ = ImageFile();
    pdf_.reset();
    imageFileOf_.clear();
    int r = imageFile_.open(m_strImagePath);
    if (r != kSuccess && isPdfFile(m_strImagePath)) {
        // A PDF's pages are rendered as images.
        pdf_ = std::make_unique<PdfReader>();
        if ((r = pdf_->open(m_strImagePath)) != kSuccess)
            pdf_.reset();
    }
    if (r == kSuccess)
        imageFileOf_ = m_strImagePath;
    return r;
}

void CViewrDoc::CloseImageFile() {
    imageFile_ = ImageFile();
    pdf_.reset();
    imageFileOf_.clear();
}

// Decodes one page into image without touching the current page. The order of the sources matters:
// a file named by the entry itself wins, since a page added from elsewhere has its own page number
// there, then the direct first page, the page folder and last the document's image file.
int CViewrDoc::LoadPage(int page, ImageRecord& image) {
    int r;
    const CPageEntry* entry = PageEntry(page);
    if (entry && !entry->m_strFile.empty()) {
        LoadOptions options;
        options.page = entry->m_nFilePage;
        r = KitRun([&] { return loadFile(entry->m_strFile, image, options); });
    } else if (firstPageDirect_ && page == 1) {
        // While OnOpenDocument has a worker finding the pages, page 1 is read by path, so
        // imageFile_ stays untouched until the worker's result is taken over.
        r = KitRun([&] { return loadFile(m_strImagePath, image); });
    } else if (m_bPageFolder) {
        const PageFolderPath where = parsePageFolderPath(m_strOpenedPath);
        const auto file = pageFolderFile(where, page);
        if (!file)
            return kErrFileNotFound;
        r = KitRun([&] { return loadFile(*file, image); });
    } else {
        r = openImageFile();
        if (r == kSuccess && pdf_) {
            r = KitRun([&] { return pdf_->loadPage(page, image); });
        } else if (r == kSuccess) {
            LoadOptions options;
            options.page = page;
            r = KitRun([&] { return imageFile_.load(image, options); });
        }
    }
    if (r != kSuccess)
        return r;
    // A page without a horizontal resolution takes the vertical one, or 72.
    if (image.xResolution == 0) {
        // Both values zero give 72 by 72; a zero horizontal value beside a vertical 200 gives 200
        // by 200.
        if (image.yResolution == 0)
            image.yResolution = 72;
        image.xResolution = image.yResolution;
    }
    if (m_nType == kTypeGif)
        image.xResolution = image.yResolution = 100;
    return kSuccess;
}

// Makes another page current and loads it if needed. With how 0 amount is the page number, with 1
// it counts from the current page, otherwise from the last. On page 3 of 10, (-1, 1) goes to page
// 2, (0, 2) to page 10, and (11, 0) is refused and returns 3.
int CViewrDoc::GoToPage(int amount, int how) {
    const int target = how == 0 ? amount : how == 1 ? m_nCurPage + amount : m_nPageCount + amount;
    if (!SelectPage(target))
        return m_nCurPage;
    const int previous = m_nCurPage;
    if (!m_pages[size_t(target)]) {
        m_pages[size_t(target)] = std::make_unique<CPageEntry>();
        m_pages[size_t(target)]->m_nPage = target;
    }
    CPageEntry* entry = m_pages[size_t(target)].get();
    m_nCurPage = int16_t(target);
    m_pCurPage = entry;
    m_pCurImage = &entry->m_image;
    if (entry->IsLoaded())
        return m_nCurPage;
    int r = LoadPage(target, entry->m_image);
    // A decode that reports success but yields no width or height is treated as a failure, so an
    // empty image does not become the current page.
    if (r == kSuccess && (entry->m_image.width == 0 || entry->m_image.height == 0))
        r = kErrInvalidImageSize;
    lastLoadResult_ = r;
    if (r == kSuccess) {
        // Records of an annotation file become the pages' objects (when
        // opening, once every page has its entry).
        if (m_bAnnotationsPresent && m_pAnnFile && previous != -1)
            AnnotationsToObjects();
        return m_nCurPage;
    }
    // A failed load may leave part of an image behind, so the entry is emptied and the previous
    // page becomes current again. Its number is then returned, so a caller sees the failure by
    // comparing page numbers; the error code is in lastLoadResult_. Without a previous page the
    // error code itself is returned.
    emptyPageImage(entry->m_image);
    if (CPageEntry* back = PageEntry(previous)) {
        m_nCurPage = int16_t(previous);
        m_pCurPage = back;
        m_pCurImage = &back->m_image;
        return m_nCurPage;
    }
    m_nCurPage = 0;
    m_pCurPage = nullptr;
    m_pCurImage = nullptr;
    return r;
}

int CViewrDoc::ImageFilePageCount() {
    if (m_bPageFolder)
        return countPageFolderPages(parsePageFolderPath(m_strOpenedPath));
    if (openImageFile() != kSuccess)
        return 0;
    return pdf_ ? pdf_->pageCount() : imageFile_.pageCount();
}

ImageRecord* CViewrDoc::CurrentImage() {
    return m_pCurPage ? &m_pCurPage->m_image : nullptr;
}

CDrawObjList* CViewrDoc::CurrentObjects() {
    return m_pCurPage;
}

CDrawObjList* CViewrDoc::PageObjects(int page) {
    return PageEntry(page);
}

// Gives the scan an image to fill even in a document without a current page: page 1 is used, and
// made first if the table is empty. The result points into the page entry and lasts only as long
// as that entry.
ImageRecord* CViewrDoc::ScanPageImage() {
    if (!m_pCurPage) {
        if (m_nPageCount < 1)
            resetPages(1);
        m_nCurPage = 1;
        m_pCurPage = m_pages[1].get();
        m_pCurImage = &m_pCurPage->m_image;
    }
    return &m_pCurPage->m_image;
}

CPageEntry* CViewrDoc::BeginScanPage() {
    CPageEntry* entry = AppendPage();
    if (!entry) {
        // The page table is full: the last page is scanned again.
        std::fprintf(stderr, "pelvwr03: a document holds at most %d pages\n", kMaxPages);
        entry = PageEntry(m_nPageCount);
    }
    // The new page becomes current before any scan data arrives, so current-page calls reach it.
    // Its image is then freed; when the table was full, this discards the last page's earlier
    // image.
    m_nCurPage = int16_t(entry->m_nPage);
    m_pCurPage = entry;
    m_pCurImage = &entry->m_image;
    freeImage(entry->m_image);
    return entry;
}

const ImageRecord* CViewrDoc::LoadedPageImage(int page) const {
    const CPageEntry* entry = PageEntry(page);
    return entry && entry->IsLoaded() ? &entry->m_image : nullptr;
}

// A page in memory is copied, so changes not yet saved are included. Another page is decoded
// straight into out, and its own entry stays unloaded.
int CViewrDoc::PageImageCopy(int page, ImageRecord& out) {
    const CPageEntry* entry = PageEntry(page);
    if (!entry)
        return kErrPageNotFound;
    if (entry->IsLoaded())
        return copyImage(out, entry->m_image);
    if (m_strImagePath.empty() && !m_bPageFolder)
        return kErrNoImage;
    return LoadPage(page, out);
}

void CViewrDoc::FreePageImage(int page) {
    // Only a page that can be read again unchanged: a scanned page or one
    // with changes not yet saved stays.
    CPageEntry* entry = PageEntry(page);
    if (!entry || entry->m_bModified)
        return;
    // With no file in the entry, no page folder and no image file, LoadPage would have nothing to
    // read the page back from.
    if (entry->m_strFile.empty() && !m_bPageFolder && m_strImagePath.empty())
        return;
    emptyPageImage(entry->m_image);
}

void CViewrDoc::FreeAllPageImages() {
    for (int i = 1; i <= m_nPageCount; ++i)
        FreePageImage(i);
}

void CViewrDoc::ComputeDiagonal() {
    const ImageRecord* image = CurrentImage();
    if (!image || !image->allocated()) {
        m_nDiagonal = 0;
        return;
    }
    const double w = image->width, h = image->height;
    // Adding one half before floor rounds to the nearest whole number: 300 by 400 gives 500, and 2
    // by 2 gives 2.83, stored as 3.
    m_nDiagonal = int32_t(std::floor(std::sqrt(w * w + h * h) + 0.5));
}

void CViewrDoc::PageImageChanged() {
    SetModifiedFlag(true);
    ComputeDiagonal();
}

// ---- modified flags ------------------------------------------------------

bool CViewrDoc::IsModified() {
    return CDocument::IsModified();
}

// The two directions differ: true marks the document and only the current page, while false clears
// the mark on every page, as after a save of the whole document.
void CViewrDoc::SetModifiedFlag(bool modified) {
    CDocument::SetModifiedFlag(modified);
    if (modified) {
        if (m_pCurPage)
            m_pCurPage->m_bModified = 1;
        return;
    }
    for (auto& entry : m_pages)
        if (entry)
            entry->m_bModified = 0;
}

// ---- drawing objects -----------------------------------------------------

void CViewrDoc::AddObject(CDrawObj* obj) {
    if (!obj)
        return;
    // An object needs a page to belong to, so a document without a current page gets page 1 here.
    if (!m_pCurPage)
        ScanPageImage();
    obj->m_pDocument = this;
    m_pCurPage->AddTail(obj);
    SetModifiedFlag(true);
}

// Looks only in the current page's list. The views are told to deselect the object only if it was
// really there; the object itself is not deleted here.
void CViewrDoc::RemoveObject(CDrawObj* obj) {
    if (!obj || !m_pCurPage)
        return;
    if (m_pCurPage->Remove(obj)) {
        SetModifiedFlag(true);
        for (IDocumentView* v : documentViews())
            v->DeselectObject(obj);
    }
}

CDrawObj* CViewrDoc::ObjectAt(CPoint viewPoint, CViewrView* view) {
    if (!m_pCurPage)
        return nullptr;
    return m_pCurPage->ObjectAt(viewPoint, dynamic_cast<IDrawView*>(view));
}

void CViewrDoc::RescaleObjects(float newScale, float oldScale) {
    if (m_pCurPage)
        m_pCurPage->Rescale(newScale, oldScale);
}

void CViewrDoc::DrawObjects(CDC* dc, CViewrView* view) {
    // Records still waiting are converted before drawing, so the first paint already shows them.
    if (m_bAnnotationsPresent && m_pAnnFile)
        AnnotationsToObjects();
    if (!m_pCurPage || !dc)
        return;
    auto* drawView = dynamic_cast<IDrawView*>(view);
    m_pCurPage->Draw(dc, drawView, false);
    auto* hooks = dynamic_cast<IDocumentView*>(view);
    if (!hooks)
        return;
    // Handles are drawn in a second pass after all the objects, so that a later object cannot
    // cover them.
    for (CDrawObj* obj : *m_pCurPage)
        if (hooks->ShowsHandlesOf(obj, dc))
            obj->DrawHandles(dc, DRAW_SELECTED);
}

// Turns the records of m_pAnnFile into objects on the pages they belong to and returns the
// converter's result. Page entries have to exist first, because the pageList callback gives null
// for a page outside the table. Without a view the zoom counts as 100 percent, and without a
// loaded page the resolution counts as 200.
int CViewrDoc::AnnotationsToObjects() {
    if (!m_pAnnFile)
        return 0;
    RecordsToObjectsContext ctx;
    ctx.pageCount = m_nPageCount;
    ctx.coverTemplate = m_nType == kTypeCoverPage;
    IDrawView* view = FirstView();
    ctx.zoomPercent = view ? view->ZoomPercent() : 100;
    ctx.pageYResolution = PageYResolution() > 0 ? PageYResolution() : 200;
    ctx.document = this;
    ctx.view = view;
    ctx.pageList = [this](int page) -> CDrawObjList* { return PageEntry(page); };
    // Cleared before the conversion, since GoToPage and DrawObjects both test it; left set, the
    // next paint would convert the same records again.
    m_bAnnotationsPresent = false;
    return RecordsToObjects(*m_pAnnFile, ctx);
}

std::vector<IDocumentView*> CViewrDoc::documentViews() {
    std::vector<IDocumentView*> out;
    for (CView* v : GetViews())
        if (auto* hooks = dynamic_cast<IDocumentView*>(v))
            out.push_back(hooks);
    return out;
}

CViewrView* CViewrDoc::FirstPageView() {
    for (CView* v : GetViews())
        if (auto* view = dynamic_cast<CViewrView*>(v))
            return view;
    return nullptr;
}

// ---- IDrawDocument -------------------------------------------------------

int CViewrDoc::PageXResolution() const {
    // Zero means that no page is loaded, so a caller must not divide by it unchecked;
    // AnnotationsToObjects puts 200 in place of a vertical zero.
    return m_pCurPage && m_pCurPage->IsLoaded() ? m_pCurPage->m_image.xResolution : 0;
}

int CViewrDoc::PageYResolution() const {
    return m_pCurPage && m_pCurPage->IsLoaded() ? m_pCurPage->m_image.yResolution : 0;
}

int CViewrDoc::PageBitsPerPixel() const {
    return m_pCurPage && m_pCurPage->IsLoaded() ? m_pCurPage->m_image.bitsPerPixel : 0;
}

void CViewrDoc::UpdateObject(CDrawObj* obj) {
    for (CView* v : GetViews())
        if (auto* view = dynamic_cast<IDrawView*>(v))
            view->InvalObj(obj);
}

IDrawView* CViewrDoc::FirstView() {
    return dynamic_cast<IDrawView*>(FirstPageView());
}

std::string CViewrDoc::LoadString(unsigned id) const {
    auto* app = ViewrApp();
    return app ? app->LoadString(id) : std::string();
}

// ---- making and opening --------------------------------------------------

bool CViewrDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return false;
    auto* app = ViewrApp();
    const int kind = app ? app->m_nNewDocKind : kNewBlank;
    const std::string imageDir = app ? withSlash(app->m_strImageDir) : std::string();
    resetPages(1);
    m_nCurPage = 1;
    m_pCurPage = m_pages[1].get();
    m_pCurImage = &m_pCurPage->m_image;
    ImageRecord& image = m_pCurPage->m_image;
    int r = kSuccess;
    int context = 0;
    switch (kind) {
        case kNewCapture:
            context = kContextCapture;
            r = CaptureScreen(image);
            m_nType = kTypeBmp;
            m_strFolder = imageDir;
            break;
        case kNewCopy:
            context = 0;
            r = s_pCopySource ? copyImage(image, *s_pCopySource) : kErrNoImage;
            m_strFolder = imageDir;
            m_nType = kTypeBmp;
            break;
        case kNewScanClient:
        case kNewScanAtStart:
            // The scan fills the page (viewrscan.cpp).
            freeImage(image);
            image.height = 0;
            m_strFolder = imageDir;
            return true;
        case kNewCoverTemplate:
            context = kContextCoverTemplate;
            r = MakeCoverTemplate();
            break;
        default:
            context = kContextBlankPage;
            r = allocateImage(image, kBlankPageWidth, kBlankPageHeight, 24);
            if (r == kSuccess)
                r = fillImage(image, 0xFFFFFF);
            image.xResolution = image.yResolution = 100;
            m_nType = kTypePcx;
            m_strFolder = imageDir;
            break;
    }
    if (r != kSuccess) {
        if (context)
            Report(r, context);
        return false;
    }
    // The base class is called directly, so the document counts as modified while the page's own
    // m_bModified stays as it was.
    CDocument::SetModifiedFlag(true);
    ComputeDiagonal();
    return true;
}

// Takes the primary screen without the viewer in it. The main window is hidden, pending events are
// processed and, if it was visible, one second passes so that the desktop can redraw the uncovered
// area.
int CViewrDoc::CaptureScreen(ImageRecord& image) {
    QWidget* main = AfxGetMainWnd() ? AfxGetMainWnd()->GetWidget() : nullptr;
    const bool wasShown = main && main->isVisible();
    if (main) {
        main->hide();
        main->repaint();
    }
    QGuiApplication::processEvents();
    if (wasShown)
        QThread::msleep(1000);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shot = screen ? screen->grabWindow(0).toImage() : QImage();
    // The window comes back before the picture is checked, so a failed capture does not leave the
    // viewer hidden.
    if (main && wasShown)
        main->show();
    if (shot.isNull())
        return kErrFailure;
    const int r = fromQImage(shot, image);
    if (r == kSuccess && image.xResolution == 0)
        image.xResolution = image.yResolution = 96;
    return r;
}

int CViewrDoc::MakeCoverTemplate() {
    auto* app = ViewrApp();
    const std::string dir = withSlash(app ? app->m_strCoverDir : std::string());
    const std::string path = dir + kCoverTemplateName;
    if (!m_pAnnFile)
        m_pAnnFile = std::make_unique<CAnnFile>();
    m_pAnnFile->RemoveAll();
    m_nType = kTypeCoverPage;
    m_strFolder = dir;
    resetPages(1);
    std::error_code ec;
    // With no template file a blank page is made, and the path is still set so that a save knows
    // where to write. The false argument keeps the template out of the recent files.
    if (!fs::exists(path, ec)) {
        // No template yet: a blank fax-wide page, written as the template's
        // base image on the first save.
        m_strOpenedPath.clear();
        m_strImagePath.clear();
        m_bAnnotationsPresent = false;
        m_nCurPage = 1;
        m_pCurPage = m_pages[1].get();
        m_pCurImage = &m_pCurPage->m_image;
        ImageRecord& image = m_pCurPage->m_image;
        int r = allocateImage(image, kCoverPageWidth, kBlankCoverHeight, 1);
        if (r == kSuccess)
            r = fillImage(image, 0xFFFFFF);
        image.xResolution = image.yResolution = kCoverPageResolution;
        if (r == kSuccess)
            SetPathName(path.c_str(), false);
        return r;
    }
    if (!m_pAnnFile->Read(0, path.c_str())) {
        std::fprintf(stderr, "pelvwr03: cover page %s not read: %s\n", path.c_str(),
                     m_pAnnFile->GetLastError());
        return kErrFileCorrupt;
    }
    m_bAnnotationsPresent = m_pAnnFile->GetCount() != 0;
    m_strOpenedPath = path;
    m_strImagePath = m_pAnnFile->GetBaseImage();
    SetPathName(path.c_str(), false);
    // The current page is 0 here and not -1, so GoToPage converts the annotation records as soon
    // as the base image is loaded; this document has just the one page.
    const int r = GoToPage(1, 0);
    if (r != 1)
        return r < 0 ? r : kErrFailure;
    return kSuccess;
}

bool CViewrDoc::OnOpenDocument(const char* rawPath) {
    auto* app = ViewrApp();
    const std::string p = rawPath ? rawPath : "";
    // 1. A page folder opens the file of its first page.
    const PageFolderPath where = parsePageFolderPath(p);
    const int folderPages = countPageFolderPages(where);
    if (!CDocument::OnOpenDocument(p.c_str()))
        return false;
    m_bPageFolder = folderPages > 0;
    // 2.
    m_strOpenedPath = p;
    if (m_bFaxPreview || (app && app->m_bFaxPreview)) {
        m_strFolder = app ? withSlash(app->m_strImageDir) : folderOfPath(p);
        // Remembered so that OnCloseDocument can hand the path back to the application as the fax
        // result.
        m_strFaxSourcePath = p;
    } else {
        m_strFolder = m_bPageFolder ? withSlash(where.folder.string()) : folderOfPath(p);
    }
    m_strImagePath.clear();
    // A first guess from the extension, needed now to tell annotation and cover files from images.
    // The format found in the file may replace it in step 5.
    m_nType = m_bPageFolder ? kTypeUnknown : typeFromExtension(p);
    // 3.
    int r = kSuccess;
    if (m_nType == kTypeAnnotation || m_nType == kTypeCoverPage) {
        if (!m_pAnnFile)
            m_pAnnFile = std::make_unique<CAnnFile>();
        m_pAnnFile->RemoveAll();
        if (m_pAnnFile->Read(0, p.c_str())) {
            // An annotation or cover file holds no pixels for the page itself but names a base
            // image, so from here on m_strImagePath and m_strOpenedPath can differ.
            m_strImagePath = m_pAnnFile->GetBaseImage();
            m_bAnnotationsPresent = m_pAnnFile->GetCount() != 0;
        } else {
            r = kErrFileCorrupt;
        }
    } else if (!m_bPageFolder) {
        m_strImagePath = p;
    }
    // 4.
    resetPages(1);
    if (r == kSuccess) {
        // The value -1 tells GoToPage that the document is still being opened, so it leaves the
        // annotation records alone until all pages have entries.
        m_nCurPage = -1;
        // The file's pages are found while page 1 is decoded.
        std::future<std::pair<int, ImageFile>> pages;
        if (!m_bPageFolder && !m_strImagePath.empty() && !isPdfFile(m_strImagePath))
            pages = std::async(std::launch::async, [file = m_strImagePath] {
                ImageFile f;
                const int rc = f.open(file);
                if (rc == kSuccess)
                    (void)f.pageCount();  // every directory found here
                return std::make_pair(rc, std::move(f));
            });
        firstPageDirect_ = pages.valid();
        const int current = GoToPage(1, 0);
        firstPageDirect_ = false;
        if (pages.valid()) {
            // Waits for the worker. Taking over its file together with its path lets openImageFile
            // find the file already open; if the worker failed, openImageFile makes its own
            // attempt later.
            auto [rc, f] = pages.get();
            if (rc == kSuccess) {
                imageFile_ = std::move(f);
                imageFileOf_ = m_strImagePath;
            }
        }
        // GoToPage returns 1 only when page 1 was reached. Any other value is an error, and the
        // load's own code is preferred over the returned one.
        r = current == 1 ? kSuccess : (lastLoadResult_ != kSuccess ? lastLoadResult_ : current);
        if (r == kSuccess && m_pCurImage && !m_pCurImage->allocated())
            r = kErrNoImage;
    }
    // 5.
    if (r != kSuccess) {
        // The failure is stored with the application and not reported here, so the code that asked
        // for the document can show it after the open has ended.
        if (app)
            app->SetDeferredError(r, kContextOpen);
        m_bAnnotationsPresent = false;
        return false;
    }
    int pages = m_bPageFolder ? folderPages : ImageFilePageCount();
    if (m_bPageFolder) {
        m_fileInfo = FileInfo{};
        if (const auto first = pageFolderFile(where, 1))
            fileInfo(*first, m_fileInfo);
    } else {
        imageFile_.info(1, m_fileInfo);
    }
    const int format = m_fileInfo.format;
    if (format == kFormatJpeg || m_nType == kTypeJpeg)
        pages = 1;
    if (pdf_ && m_nType != kTypeAnnotation && m_nType != kTypeCoverPage)
        m_nType = kTypePdf;
    // A count of 0 still gives one page, and a longer file is cut off at kMaxPages.
    pages = std::clamp(pages, 1, kMaxPages);
    if (m_nType != kTypeAnnotation && m_nType != kTypeCoverPage && !m_bPageFolder) {
        // The format found in the file overrides the extension, so a JPEG named with a .bmp ending
        // is treated as a JPEG. Annotation and cover files keep their type, since the format here
        // is only that of their base image.
        if (format != kFormatUnknown)
            m_nType = format;
        if (m_nType == kTypePcx && (pages > 1 || m_fileInfo.multiPagePcx))
            m_nType = kTypeMultiPcx;
        if (m_nType == kTypeGif && m_pCurImage)
            m_pCurImage->xResolution = m_pCurImage->yResolution = 100;
    } else if (m_bPageFolder) {
        m_nType = format != kFormatUnknown ? format : kTypeTiff;
    }
    // A file of five pages gets four more entries here, all without images; each is decoded when
    // it is first visited.
    for (int i = 2; i <= pages; ++i)
        AppendPage();
    if (m_nType >= 80 && m_nType <= 83)
        m_bMultiImageFpx = pages > 1;
    // Every page has its entry by now, so a record for a later page finds its list.
    if (m_bAnnotationsPresent && m_pAnnFile)
        AnnotationsToObjects();
    // 6.
    ComputeDiagonal();
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->EndProgress();
    return true;
}

void CViewrDoc::AddFilesAsPages(const char* path) {
    if (!path || !*path)
        return;
    CPageEntry* first = AppendPage();
    if (!first) {
        Report(kErrImageTooLarge, kContextAddFile);
        return;
    }
    // The file and the page number within it stay with the entry, so LoadPage reads it from there
    // and not from the document's own file. Adding a two-page file to three pages gives pages 4
    // and 5, with file pages 1 and 2.
    first->m_strFile = path;
    first->m_nFilePage = 1;
    int r = LoadPage(first->m_nPage, first->m_image);
    if (r != kSuccess) {
        TruncatePages(m_nPageCount - 1);
        Report(r, kContextAddFile);
        GoToPage(1, 0);
        return;
    }
    int32_t more = 1;
    pageCount(path, more);
    for (int i = 2; i <= more; ++i) {
        CPageEntry* entry = AppendPage();
        if (!entry) {
            Report(kErrImageTooLarge, kContextAddFilePage);
            break;
        }
        entry->m_strFile = path;
        entry->m_nFilePage = i;
        r = LoadPage(entry->m_nPage, entry->m_image);
        if (r != kSuccess) {
            TruncatePages(m_nPageCount - 1);
            Report(r, kContextAddFilePage);
        }
    }
    SetModifiedFlag(true);
    const int cur = m_nCurPage;
    // SelectPage refuses the page that is already current, so the number is cleared first to make
    // GoToPage select page 1 in any case.
    m_nCurPage = 0;
    GoToPage(1, 0);
    if (cur < 0)
        m_nCurPage = 1;
}

// ---- closing -------------------------------------------------------------

bool CViewrDoc::SaveModified() {
    // A temporary document (-r) and the e-mail scan close without asking.
    auto* app = ViewrApp();
    if (m_bTemporary || (app && app->m_nRunMode == kModeEmail))
        return true;
    if (auto* first = dynamic_cast<IDocumentView*>(FirstPageView()))
        first->ClearRegionNoPaint();
    return CDocument::SaveModified();
}

bool CViewrDoc::CanCloseFrame(CFrameWnd* frame) {
    if (m_bTemporary)
        return true;
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    // A running scan is still filling pages of the document, so the frame may not close under it.
    if (main && main->m_bScanning)
        return false;
    return CDocument::CanCloseFrame(frame);
}

void CViewrDoc::OnCloseDocument() {
    auto* app = ViewrApp();
    if (m_pBackupImage) {
        freeImage(*m_pBackupImage);
        delete m_pBackupImage;
        m_pBackupImage = nullptr;
    }
    // Everything needed after the base call is copied into locals first, because the members are
    // gone if the document was deleted. The path name stands in when no opened path was recorded.
    const std::string opened = m_strOpenedPath.empty() ? GetPathName() : m_strOpenedPath;
    const bool remove = m_bDeleteOnClose;
    const bool faxPreview = m_bFaxPreview;
    if (faxPreview && app) {
        app->m_nFaxResultPages = uint16_t(std::max<int>(0, m_nPageCount));
        app->m_strFaxResultPath = m_strFaxSourcePath;
    }
    // The file is closed before it may be removed below, so the document no longer holds it open.
    CloseImageFile();
    CDocument::OnCloseDocument();  // may delete this
    if (remove && !opened.empty()) {
        std::error_code ec;
        fs::remove(opened, ec);
    }
    // A fax preview ends the whole viewer with its document. The close message is posted and not
    // sent, so this function finishes before the main window handles it.
    if (faxPreview)
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_CLOSE);
}

// Returns the page state to empty, including the unused slot 0, which AppendPage and InsertPage
// put back when needed. The paths and the annotation file are not touched here.
void CViewrDoc::DeleteContents() {
    CloseImageFile();
    m_pages.clear();
    m_nPageCount = 0;
    m_nCurPage = 0;
    m_pCurPage = nullptr;
    m_pCurImage = nullptr;
    m_nDiagonal = 0;
}

void CViewrDoc::SetPathName(const char* path, bool addToMru) {
    auto* app = ViewrApp();
    // With a temporary run the path is still set, but it is kept out of the recent files whatever
    // the caller asked for.
    CDocument::SetPathName(path, addToMru && !(app && app->m_bTemporary));
}
