// Saving a viewer document: a page with its objects burnt in, every page of
// a document, annotation files and cover pages with their base image and
// preview, the Save As dialog and its filter indices, PDF export.

#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>

#include "mainframe.h"
#include "pelann03.h"
#include "pelmsg03.h"
#include "pelvwr/draw/annconvert.h"
#include "pelx/afx/commondialogs.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/ids.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/imaging/pdfwriter.h"
#include "pelx/viewer/docrules.h"
#include "pelx/viewer/runmode.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::imaging;
using namespace pelx::viewer;
namespace fs = std::filesystem;

namespace {

// The error reporter's code for a file that is read-only.
constexpr int kReadOnlyFile = 20;

// Burning in needs a view for the objects' scale; without one, 100 %.
struct PlainView : IDrawView {
    int ZoomPercent() const override { return 100; }
    void InvalObj(CDrawObj*) override {}
};

// Without an application object the failure is dropped here, so callers still hand the code back
// as their own result.
void report(int code, int context) {
    if (auto* app = ViewrApp())
        app->ReportError(code, context);
}

int kitCall(const std::function<int()>& call) {
    return ViewrApp() ? CViewrApp::KitCall(call) : call();
}

// A file that does not exist counts as writable here, so saving under a new name passes. The
// error_code form keeps exists() from throwing.
bool readOnly(const std::string& file) {
    std::error_code ec;
    return fs::exists(file, ec) && ::access(file.c_str(), W_OK) != 0;
}

// Keeps the slash: "/a/b.tif" gives "/a/", and a bare "b.tif" gives an empty string, which a
// caller needing a real folder must replace.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 become where char is signed.
std::string lowerExt(const std::string& path) {
    std::string ext = path.substr(size_t(extensionOffset(path)));
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Text and caption are string resource ids; caption 0 passes a null caption. Without an
// application both owner and module are 0. The result is the id of the button pressed.
int askBox(UINT text, UINT caption, UINT buttons) {
    auto* app = ViewrApp();
    HWND owner = app && app->m_pMainFrame ? app->m_pMainFrame->GetSafeHwnd() : 0;
    HINSTANCE module = app ? app->GetResourceHandle() : 0;
    return VantleMessageBox(owner, 0x80000000u, 0, 0, module, MAKEINTRESOURCE(text),
                            caption ? MAKEINTRESOURCE(caption) : nullptr, buttons);
}

// Ties the end of the wait cursor to the scope, so the many early returns of a save still restore
// it. DoSave and OnSaveDocument each hold one, so the begin and end calls nest.
class WaitCursor {
public:
    WaitCursor() {
        if (auto* app = ViewrApp())
            app->BeginWaitCursor();
    }
    ~WaitCursor() {
        if (auto* app = ViewrApp())
            app->EndWaitCursor();
    }
};

}  // namespace

// A page image written in a format by the save-depth table (kit result).
int SaveImageAs(const std::string& file, const ImageRecord& image, int format, int filePage) {
    // The grey test is made just for JPEG and FPX at 8 bits or less; in other cases the table is
    // asked with false.
    const bool needsGreyTest =
        (format == kTypeJpeg || format == kTypeFpx) && image.bitsPerPixel <= 8;
    const SaveChoice choice =
        saveChoiceFor(format, image.bitsPerPixel, needsGreyTest && isGreyScale(image));
    // Leaves before the file is touched, so a format that cannot take this depth does not damage
    // an existing file.
    if (!choice.supported)
        return kErrUnsupportedFormat;
    const ImageRecord* use = &image;
    ImageRecord reduced;
    // The caller's image is const and may be the page on screen, so the reduction works on a copy.
    // A 24-bit image with a choice of 8 bits is copied and converted; with a choice of 24 it is
    // written directly.
    if (choice.convertTo8 || (choice.bitsPerPixel < image.bitsPerPixel &&
                              choice.bitsPerPixel == 8 && image.bitsPerPixel > 8)) {
        int r = copyImage(reduced, image);
        if (r == kSuccess)
            r = convertColors(reduced, 8, 1);
        if (r != kSuccess)
            return r;
        use = &reduced;
    }
    SaveOptions options;
    options.format = choice.writeFormat;
    options.bitsPerPixel = choice.bitsPerPixel;
    options.quality = choice.quality;
    // The page number inside the target file, not the document's: SaveAllPages passes i for page
    // i, a single-page save passes 1.
    options.page = filePage;
    return kitCall([&] { return saveFile(file, *use, options); });
}

// Failures are reported here, so callers must not report them again. A page not yet loaded is read
// into its entry and stays loaded afterwards.
int CViewrDoc::SavePageImage(const std::string& file, int format, bool burnIn, int page,
                             int filePage) {
    CPageEntry* entry = page ? PageEntry(page) : m_pCurPage;
    int r = entry ? kSuccess : kErrPageNotFound;
    if (r == kSuccess && !entry->IsLoaded())
        r = LoadPage(entry->m_nPage, entry->m_image);
    if (r == kSuccess && burnIn && !entry->IsEmpty()) {
        // Burn-in changes the entry's own image rather than a copy, so the page in memory then
        // shows the objects as pixels. The plain view stands in when the document has no view to
        // give a zoom.
        PlainView plain;
        IDrawView* view = FirstView();
        r = BurnIn(*entry, entry->m_image, view ? view : &plain, true);
    }
    if (r == kSuccess) {
        // This moves the document's current page to the one being written. A caller that walks
        // through the pages has to put the former page back, as SaveAllPages does.
        SelectPage(entry->m_nPage);
        r = SaveImageAs(file, entry->m_image, format, filePage);
    }
    // A create failure alone does not tell the user why. If the file exists and cannot be written,
    // the more exact read-only code replaces it.
    if (r == kErrFileCreate && readOnly(file))
        r = kReadOnlyFile;
    if (r != kSuccess)
        report(r, kContextSavePage);
    return r;
}

int CViewrDoc::SaveAllPages(const std::string& file, int format, bool burnIn) {
    const int current = m_nCurPage;
    // Every page is read before anything is written: a page that cannot be
    // read leaves the file as it was.
    int r = kSuccess;
    for (int i = 1; i <= m_nPageCount && r == kSuccess; ++i) {
        CPageEntry* entry = PageEntry(i);
        if (!entry)
            r = kErrPageNotFound;
        else if (!entry->IsLoaded())
            r = LoadPage(i, entry->m_image);
    }
    if (r != kSuccess) {
        report(r, kContextSavePage);
        return r;
    }
    // Has to be tested on the target itself: the pages go to another name, and a rename needs
    // write permission on the folder, not on the file it replaces. Without this test a read-only
    // file would be overwritten.
    if (readOnly(file)) {
        report(kReadOnlyFile, kContextSavePage);
        return kReadOnlyFile;
    }
    // The pages go to a file beside the target that replaces it only when
    // all are written.
    const std::string temp = temporaryBeside(file);
    // Document page i becomes page i of the file, in rising order from 1. The loop stops at the
    // first failure, which SavePageImage has already reported.
    for (int i = 1; i <= m_nPageCount && r == kSuccess; ++i)
        r = SavePageImage(temp, format, burnIn, i, i);
    std::error_code ec;
    // Lying beside the target keeps both names on one file system, where rename swaps the file in
    // a single step. A failure here has not been reported yet, unlike one from the loop.
    if (r == kSuccess && ::rename(temp.c_str(), file.c_str()) != 0) {
        r = kErrFileWrite;
        report(r, kContextSavePage);
    }
    // The error_code form makes this harmless when the temporary file was not created.
    if (r != kSuccess)
        fs::remove(temp, ec);
    // SavePageImage left the last written page current. The fields are set directly, after failure
    // as well as success; the image is already loaded, so nothing is read. If no page was current
    // before (0 or -1), there is no entry and this is skipped.
    if (CPageEntry* back = PageEntry(current)) {
        m_nCurPage = int16_t(current);
        m_pCurPage = back;
        m_pCurImage = &back->m_image;
        selectedPage_ = current;
    }
    // Burn-in can take objects off their pages, so the views let go of their selection before they
    // are told to update.
    for (IDocumentView* v : documentViews())
        v->ClearSelection();
    UpdateAllViews(nullptr, 16);
    return r;
}

// The writer learns the file name only in save(), after all pages were added, so a page that
// cannot be read or burnt in leaves an existing file as it was. Objects go into copies, so the
// document's pages keep theirs.
int CViewrDoc::SavePdf(const std::string& file, bool burnIn) {
    PdfWriter pdf;
    int r = kSuccess;
    PlainView plain;
    IDrawView* view = FirstView();
    for (int i = 1; i <= m_nPageCount && r == kSuccess; ++i) {
        CPageEntry* entry = PageEntry(i);
        if (!entry) {
            r = kErrPageNotFound;
            break;
        }
        // A page as the file holds it, when it is unchanged and coded the way
        // a PDF carries (G4, JPEG), goes in without being coded again.
        if (!entry->m_bModified && entry->IsEmpty() && !m_bPageFolder && !m_strImagePath.empty()) {
            CodedImage coded;
            // If the page cannot be taken in coded form, control falls through to the decoded path
            // below, so this is no error.
            if (readCodedPage(m_strImagePath, i, coded) == kSuccess) {
                // The result is not tested here because continue goes back to the loop condition,
                // which ends the loop on failure.
                r = pdf.addCodedPage(std::move(coded));
                continue;
            }
        }
        ImageRecord copy;
        const bool wasLoaded = entry->IsLoaded();
        // A page not in memory is read straight into the copy and its entry stays unloaded, so
        // exporting a long document does not fill memory with its pages.
        r = wasLoaded ? copyImage(copy, entry->m_image) : LoadPage(i, copy);
        if (r == kSuccess && burnIn && !entry->IsEmpty())
            r = BurnIn(*entry, copy, view ? view : &plain, false);
        if (r == kSuccess)
            r = pdf.addPage(copy);
    }
    if (r == kSuccess && readOnly(file))
        r = kReadOnlyFile;
    if (r == kSuccess)
        r = pdf.save(file);
    if (r != kSuccess)
        report(r, kContextSavePage);
    return r;
}

bool CViewrDoc::AskSinglePageSave() {
    // A format that holds one page keeps only the current page: the user
    // says so or cancels (DCX and TIFF keep every page).
    return askBox(kMsgOnlyCurrentPage, 0, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

// Brings the pages to m_nSaveDpi on both axes before they are written. With 200 wanted, a 200 x
// 200 page is left alone, while a 200 x 100 page goes through the resize.
int CViewrDoc::ResamplePages() {
    for (int i = 1; i <= m_nPageCount; ++i) {
        CPageEntry* entry = PageEntry(i);
        if (!entry)
            continue;
        int r = entry->IsLoaded() ? kSuccess : LoadPage(i, entry->m_image);
        if (r != kSuccess)
            return r;
        ImageRecord& image = entry->m_image;
        if (image.xResolution == m_nSaveDpi && image.yResolution == m_nSaveDpi)
            continue;
        // The new size is worked out from the old resolutions, so these may be overwritten only
        // after the resize below has succeeded.
        const PageSize size = resampledSize(image.width, image.height, image.xResolution,
                                            image.yResolution, int32_t(m_nSaveDpi));
        // 1-bit pages go through faxResize, deeper ones through resizeImage.
        r = kitCall([&] {
            return image.bitsPerPixel == 1 ? faxResize(image, size.width, size.height, 3)
                                           : resizeImage(image, size.width, size.height);
        });
        if (r != kSuccess)
            return r;
        image.xResolution = image.yResolution = int32_t(m_nSaveDpi);
        // SavePdf takes an unmodified page straight from the image file. Without this mark it
        // would write the old pixels instead of the resampled ones.
        entry->m_bModified = 1;
    }
    ComputeDiagonal();
    UpdateAllViews(nullptr, 2);
    return kSuccess;
}

// Makes page 1 current, brings it to the cover-page width along with its objects, and writes it to
// base without burning the objects in. Failures are returned unreported; SaveAnnotated reports
// them.
int CViewrDoc::SaveCoverPage(const std::string& base, const std::string& path) {
    CPageEntry* entry = PageEntry(1);
    if (!entry)
        return kErrPageNotFound;
    // SelectPage does nothing for the page that is already current, so -1 forces the switch. The
    // three fields are then set whatever it returned.
    m_nCurPage = -1;
    SelectPage(1);
    m_nCurPage = 1;
    m_pCurPage = entry;
    m_pCurImage = &entry->m_image;
    int r = entry->IsLoaded() ? kSuccess : LoadPage(1, entry->m_image);
    if (r != kSuccess)
        return r;
    ImageRecord& image = entry->m_image;
    image.xResolution = image.yResolution = kCoverPageResolution;
    bool resized = false;
    if (image.width != kCoverPageWidth) {
        // Both old sizes are kept because the resize changes the image, while the objects need the
        // ratio of new to old.
        const int32_t oldW = image.width, oldH = image.height;
        const int32_t newH = coverPageHeight(oldW, oldH);
        // Objects move with the pixels. On a page half as wide as kCoverPageWidth, a left edge of
        // 100 becomes 200. The product is taken in 64 bits so it cannot overflow, and before the
        // division so the fraction is not lost early.
        for (CDrawObj* obj : *entry) {
            CRect& p = obj->m_position;
            p.left = LONG(int64_t(p.left) * kCoverPageWidth / oldW);
            p.right = LONG(int64_t(p.right) * kCoverPageWidth / oldW);
            p.top = LONG(int64_t(p.top) * newH / oldH);
            p.bottom = LONG(int64_t(p.bottom) * newH / oldH);
        }
        r = kitCall([&] {
            return image.bitsPerPixel == 1 ? faxResize(image, kCoverPageWidth, newH, 3)
                                           : resizeImage(image, kCoverPageWidth, newH);
        });
        if (r != kSuccess)
            return r;
        // Set again so that the written resolution does not depend on what the resize call leaves
        // in the image.
        image.xResolution = image.yResolution = kCoverPageResolution;
        resized = true;
    }
    // JPEG has no 1-bit form, so a black-and-white page is written in format 29 instead.
    r = SaveImageAs(base, image, image.bitsPerPixel == 1 ? 29 : kTypeJpeg, 1);
    if (r != kSuccess)
        return r;
    // The zoom follows the page width, so views need this only when the width changed, and only
    // once the base image is written.
    if (resized)
        for (IDocumentView* v : documentViews())
            v->ZoomToPageWidth();
    (void)path;
    return kSuccess;
}

// Needs page 1 in memory and does not load it. SaveAnnotated calls this after SaveCoverPage, which
// has loaded and resized that page.
int CViewrDoc::SaveCoverPreview(const std::string& path) {
    const ImageRecord* image = LoadedPageImage(1);
    if (!image)
        return kErrNoImage;
    // The page drawn small with the display options of the screen.
    auto* app = ViewrApp();
    // Without an application just smoothing is on; the other options follow the user's display
    // settings.
    uint32_t options = kDisplaySmooth;
    if (app) {
        if (app->m_nSecondDisplay)
            options |= 1u << 1;
        if (app->m_settings.paletteMode == 0)
            options |= kDisplayFixedPalette;
        if (app->m_settings.blackWhiteView == kBwBlack)
            options |= kDisplayBlackView;
        else if (app->m_settings.blackWhiteView == kBwGray)
            options |= kDisplayGrayView;
    }
    QImage preview(kCoverPreviewWidth, kCoverPreviewHeight, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the background must be filled before painting.
    preview.fill(Qt::white);
    {
        // The inner block ends the painter before fromQImage reads the picture.
        QPainter p(&preview);
        paintImage(p, *image, QRect(0, 0, kCoverPreviewWidth, kCoverPreviewHeight), QRect(),
                   options);
    }
    ImageRecord small;
    int r = fromQImage(preview, small);
    if (r != kSuccess)
        return r;
    r = convertToBlackWhite(small);
    if (r != kSuccess)
        return r;
    small.xResolution = small.yResolution = 72;
    std::string file = path;
    // Swaps the last three characters: "a.cvr" gives "a.bmp" beside the cover page. This relies on
    // a three-letter extension; a path under three characters stays as it is.
    if (file.size() >= 3)
        file.replace(file.size() - 3, 3, "bmp");
    SaveOptions o;
    o.format = kTypeBmp;
    o.bitsPerPixel = 1;
    return kitCall([&] { return saveFile(file, small, o); });
}

// Writes the base image first, then the annotation file that names it. Objects become records, so
// no burn-in takes place and they stay editable.
int CViewrDoc::SaveAnnotated(const std::string& s) {
    const bool cover = m_nType == kTypeCoverPage;
    const CPageEntry* first = PageEntry(1);
    const int bpp = first && first->IsLoaded() ? first->m_image.bitsPerPixel : PageBitsPerPixel();
    std::string base = m_strImagePath;
    // The base image always lies beside its annotation file.
    if (needsNewBaseImage(m_strImagePath, m_strOpenedPath, s) ||
        !liesInFolder(m_strImagePath, folderOf(s)))
        base = baseImageName(s, m_nExtOffset, cover, bpp);
    // A document opened as a plain image has no annotation file until it is first saved as one.
    if (!m_pAnnFile)
        m_pAnnFile = std::make_unique<CAnnFile>();
    // Records not yet turned into objects would be lost.
    if (m_bAnnotationsPresent)
        AnnotationsToObjects();
    // SaveAllPages reports its own failures and SaveCoverPage does not, hence the report for
    // covers alone.
    int r = cover ? SaveCoverPage(base, s) : SaveAllPages(base, kTypePcx, false);
    if (r != kSuccess) {
        if (cover)
            report(r, kContextSavePage);
        return r;
    }
    // The kept-open file may be the one just replaced. From here pages are read from base, so the
    // page folder flag and the pages' own source files must go too, or a later read would use the
    // old place.
    CloseImageFile();
    m_strImagePath = base;
    m_bPageFolder = false;
    for (int i = 1; i <= m_nPageCount; ++i)
        PageEntry(i)->m_strFile.clear();
    ObjectsToRecordsContext ctx;
    ctx.pageCount = m_nPageCount;
    ctx.coverTemplate = cover;
    IDrawView* view = FirstView();
    ctx.zoomPercent = view ? view->ZoomPercent() : 100;
    ctx.pageList = [this](int page) -> const CDrawObjList* { return PageEntry(page); };
    // A page that is not loaded is given as 1 bit per pixel; it is not read just to learn its
    // depth.
    ctx.pageBitsPerPixel = [this](int page) {
        const CPageEntry* e = PageEntry(page);
        return e && e->IsLoaded() ? e->m_image.bitsPerPixel : 1;
    };
    // A bare file name has an empty folder part, which becomes "." for the current folder.
    ctx.folder = fs::path(folderOf(s).empty() ? "." : folderOf(s));
    ctx.inform = [](unsigned message) { askBox(message, 0, MB_OK | MB_ICONINFORMATION); };
    ctx.report = [](int result, int context) { report(result, context); };
    ObjectsToRecords(*m_pAnnFile, ctx);
    // Must come before Write, so that the file written refers to the new base image.
    m_pAnnFile->SetBaseImage(base.c_str());
    if (!m_pAnnFile->Write(0, s.c_str())) {
        std::fprintf(stderr, "pelvwr03: annotation file %s not written: %s\n", s.c_str(),
                     m_pAnnFile->GetLastError());
        report(kErrFileWrite, kContextSavePage);
        return kErrFileWrite;
    }
    // By now the annotation file and its base image are written, so a missing preview is reported
    // but does not make the save fail.
    if (cover && (r = SaveCoverPreview(s)) != kSuccess)
        report(r, kContextSavePage);
    return kSuccess;
}

// Returns false without writing when nothing is modified or the path is empty. That is why DoSave
// and SaveAsFormat raise the modified flag before they call it. m_nType must already hold the type
// to write.
bool CViewrDoc::OnSaveDocument(const char* rawPath) {
    const std::string s = rawPath ? rawPath : "";
    // 1.
    if (!IsModified() || s.empty())
        return false;
    // 2.
    WaitCursor wait;
    // A picture still floating is not part of the page image and would be missing from the file. A
    // view without IDocumentView gives null here and is passed over.
    if (auto* first = dynamic_cast<IDocumentView*>(FirstPageView()))
        first->MergeFloatingPicture();
    int r = kSuccess;
    if (m_nType == kTypeAnnotation || m_nType == kTypeCoverPage) {
        // 3.
        r = SaveAnnotated(s);
    } else {
        // 4.
        if (m_nSaveDpi > 0) {
            // Runs before the format is looked at, so whichever save follows writes the new
            // resolution.
            r = ResamplePages();
            if (r != kSuccess) {
                report(r, kContextSavePage);
                return false;
            }
        }
        // An answer of 12 ends the save before the file is touched.
        if (m_bMultiImageFpx &&
            VantleMessageBox(0, 0x80000000u, 0, 0, ViewrApp() ? ViewrApp()->GetResourceHandle() : 0,
                             MAKEINTRESOURCE(kMsgFpxImages), MAKEINTRESOURCE(kMsgFpxImagesCaption),
                             13) == 12)
            return false;
        // PDF takes all pages. PCX, or a one-page format with several pages present, takes the
        // current page after the user agrees. The rest goes through SaveAllPages, including a
        // one-page document in a one-page format other than PCX.
        if (m_nType == kTypePdf) {
            r = SavePdf(s, true);
        } else if (m_nType == kTypePcx || (!holdsSeveralPages(m_nType) && m_nPageCount > 1)) {
            // One page kept: the user agrees first when there are more.
            if (m_nPageCount > 1 && !AskSinglePageSave())
                return false;
            // Page 0 means the current one. It is written straight to s, not through a temporary
            // file.
            r = SavePageImage(s, m_nType, true);
        } else {
            r = SaveAllPages(s, m_nType, true);
            if (r == kSuccess)
                for (int i = 1; i <= m_nPageCount; ++i)
                    PageEntry(i)->m_strFile.clear();  // every page is in s now
        }
        // A PDF does not become the image file: the pages are still read from where they came
        // from.
        if (r == kSuccess && m_nType != kTypePdf && s != m_strImagePath) {
            m_strImagePath = s;
            m_bPageFolder = false;
        }
        if (r == kSuccess)
            CloseImageFile();  // read again from what was written
    }
    // The failure was reported where it happened. The modified flag stays set, so the user can try
    // again.
    if (r != kSuccess)
        return false;
    // 5.
    SetModifiedFlag(false);
    m_bTitleSet = false;
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->EndProgress();
    return true;
}

// ---- Save As ---------------------------------------------------------------

std::string CViewrDoc::SaveAsFilter(int* pdfIndex) const {
    auto* app = ViewrApp();
    const std::string one = app ? app->LoadString(IDS_OPEN_FILTER) : std::string();
    const std::string all = app ? app->LoadString(IDS_OPEN_FILTER_ALL) : std::string();
    const std::string more = app ? app->LoadString(kSaveFilterMorePages) : std::string();
    // Uses the same texts and page count as the filter built below; otherwise the index would not
    // fit the entries the dialog shows.
    if (pdfIndex)
        *pdfIndex = pdfFilterIndex(m_nPageCount, one, all, more);
    return saveAsFilter(m_nPageCount, one, all, more);
}

bool CViewrDoc::CheckCoverFolder(std::string& path) {
    auto* app = ViewrApp();
    const std::string dir = app ? app->m_strCoverDir : std::string();
    // No question when no cover folder is known or the file already lies in it.
    if (dir.empty() || liesInFolder(path, dir))
        return true;
    // Only the folder changes: "/tmp/a.cvr" becomes "a.cvr" inside the cover folder. Answering no
    // keeps the path.
    if (askBox(kMsgCoverFolder, kMsgCoverFolderCaption, MB_YESNO | MB_ICONQUESTION) == IDYES)
        path = (fs::path(dir) / fs::path(path).filename()).string();
    return true;
}

// A null or empty path brings up the dialog; otherwise the document is written under the given
// name in its present type.
bool CViewrDoc::DoSave(const char* rawPath, bool replace) {
    std::string name = rawPath ? rawPath : "";
    const bool dialog = name.empty();
    int type = m_nType;
    if (dialog) {
        std::string proposal = GetPathName();
        if (proposal.empty()) {
            std::string ext =
                m_pDocTemplate ? m_pDocTemplate->GetDocString(filterExt) : std::string(".tif");
            // A scan has no file whose extension could be kept, so the page count decides: .tif
            // for several pages, .bmp for one.
            if (m_bScanned)
                ext = m_nPageCount > 1 ? ".tif" : ".bmp";
            proposal = saveNameProposal(GetTitle()) + ext;
        }
        int pdfIndex = 0;
        const std::string filter = SaveAsFilter(&pdfIndex);
        auto* app = ViewrApp();
        CFileDialog dlg(false, "tif", proposal.c_str(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                        filter.c_str(),
                        app && app->m_pMainFrame ? app->m_pMainFrame->GetWidget() : nullptr);
        dlg.m_strInitialDir = m_strFolder;
        dlg.m_nFilterIndex =
            initialFilterIndex(proposedSaveType(m_nType, m_bScanned, kTypeTiff), m_nPageCount);
        if (dlg.DoModal() != AFX_IDOK)
            return false;
        name = dlg.GetPathName();
        // The extension of the chosen name decides the type here, not the filter entry as in
        // ViewSaveAs. An unknown extension is saved as TIFF.
        type = typeFromExtension(name);
        if (type == kTypeUnknown)
            type = kTypeTiff;
        // This may change the name, so it has to run before the extension offset is taken from it.
        if (type == kTypeCoverPage)
            CheckCoverFolder(name);
    }
    // OnSaveDocument picks its path by m_nType, and the base image name is built with
    // m_nExtOffset, so both are set before the save. The old values allow a return to the former
    // state on failure.
    const int oldType = m_nType, oldOffset = m_nExtOffset;
    const std::string oldImage = m_strImagePath;
    m_nType = type;
    m_nExtOffset = extensionOffset(name);
    // A document saved under a new name is written even when unchanged.
    if (name != GetPathName())
        CDocument::SetModifiedFlag(true);
    bool ok;
    {
        WaitCursor wait;
        ok = OnSaveDocument(name.c_str());
    }
    if (!ok) {
        // The file written to a temporary name never replaced anything.
        m_nType = oldType;
        m_nExtOffset = oldOffset;
        m_strImagePath = oldImage;
        return false;
    }
    // A PDF leaves the document under its old path, as does a caller that passes replace as false.
    if (replace && m_nType != kTypePdf) {
        SetPathName(name.c_str());
        m_strOpenedPath = name;
    }
    return true;
}

void CViewrDoc::OnFileSave() {
    if (auto* first = dynamic_cast<IDocumentView*>(FirstPageView()))
        first->ClearRegionNoPaint();
    DoFileSave();
}

void CViewrDoc::OnUpdateFileSave(CCmdUI* ui) {
    auto* app = ViewrApp();
    // A missing application counts as no panel open. An unmodified document is disabled because
    // OnSaveDocument would refuse it anyway.
    ui->Enable(!(app && app->m_bPanelOpen) && !m_bTemporary && IsModified());
}

// A type of 0 or less is worked out from the extension, with TIFF for unknown ones. After success
// the document is reloaded from the new file, except for PDF.
int CViewrDoc::SaveAsFormat(const std::string& path, int extOffset, int type) {
    if (type <= 0)
        type = typeFromExtension(path);
    if (type == kTypeUnknown)
        type = kTypeTiff;
    const int oldType = m_nType;
    const std::string oldImage = m_strImagePath;
    const bool oldTemporary = m_bTemporary;
    m_nType = type;
    m_nExtOffset = extOffset;
    // Raised even if nothing was edited, since OnSaveDocument refuses an unmodified document.
    SetModifiedFlag(true);
    m_bTemporary = false;
    if (!OnSaveDocument(path.c_str())) {
        m_nType = oldType;
        m_strImagePath = oldImage;
        m_bTemporary = oldTemporary;
        return 0;
    }
    if (type == kTypePdf) {
        // An export: the document keeps its own file and type.
        m_nType = oldType;
        m_bTemporary = oldTemporary;
        SetModifiedFlag(false);
        return 1;
    }
    SetPathName(path.c_str());
    m_strOpenedPath = path;
    m_strFolder = folderOf(path);
    for (IDocumentView* v : documentViews())
        v->RefreshThumbnails();
    // The file may hold less than memory does, for example 8 bits from a 24-bit page, because
    // SaveImageAs reduces a copy. Reading again shows what was really saved. The current page can
    // be 0 or -1, so it is raised to at least 1.
    const int current = std::max<int>(1, m_nCurPage);
    FreeAllPageImages();
    CloseImageFile();
    // With the old number left in place, GoToPage could take the page for the current one and not
    // read it. The pointers are cleared because the images were just freed.
    m_nCurPage = 0;
    m_pCurPage = nullptr;
    m_pCurImage = nullptr;
    GoToPage(current, 0);
    UpdateAllViews(nullptr, 19);
    SetModifiedFlag(false);
    m_bTitleSet = false;
    return 1;
}

// Settles the floating picture and the region before the dialog, so these changes stay even if the
// user cancels.
int CViewrDoc::ViewSaveAs() {
    auto* app = ViewrApp();
    if (auto* first = dynamic_cast<IDocumentView*>(FirstPageView())) {
        first->MergeFloatingPicture();
        first->ClearRegionNoPaint();
    }
    std::string proposal;
    if (!m_bScanned) {
        if (m_bTitleSet && app) {
            proposal = "viewer" + std::to_string(app->m_nTitleCounter);
            // Keeps the counter within 1 to 999: 7 proposes "viewer7" and leaves 8, while 999
            // gives 999 % 999 + 1 = 1. It advances even when the dialog is cancelled.
            app->m_nTitleCounter = app->m_nTitleCounter % 999 + 1;
        } else {
            proposal = GetTitle();
        }
    }
    const std::string folder = m_nType == kTypeCoverPage && app ? app->m_strCoverDir : m_strFolder;
    int pdfIndex = 0;
    const std::string filter = SaveAsFilter(&pdfIndex);
    CFileDialog dlg(false, "tif", proposal.c_str(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                    filter.c_str(),
                    app && app->m_pMainFrame ? app->m_pMainFrame->GetWidget() : nullptr);
    dlg.m_strInitialDir = folder;
    const int proposed = proposedSaveType(m_nType, m_bScanned, kTypePcx);
    // With several pages, entry 2 is preselected for the two PCX types and entry 1 for the others;
    // a single page uses the general rule.
    dlg.m_nFilterIndex = m_nPageCount > 1
                             ? (proposed == kTypePcx || proposed == kTypeMultiPcx ? 2 : 1)
                             : initialFilterIndex(proposed, m_nPageCount);
    if (dlg.DoModal() != AFX_IDOK)
        return 0;
    std::string name = dlg.GetPathName();
    const int type = typeFromSaveAs(dlg.m_nFilterIndex, m_nPageCount, name, pdfIndex);
    // Compared in lower case, so "A.CVR" is recognised as well.
    if (lowerExt(name) == "cvr")
        CheckCoverFolder(name);
    // The offset is taken last, as moving the file to the cover folder can change the length of
    // the path.
    return SaveAsFormat(name, extensionOffset(name), type);
}
