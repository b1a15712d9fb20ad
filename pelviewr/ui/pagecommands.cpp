/*
 * Takes the blank pages out of the document a page view shows and puts them back on request. One
 * CPageCommands target serves one view and comes from the factory that RegisterPageCommands hands
 * over. Removal has two passes: the pages are loaded and tested first, then, once the user agrees,
 * those found blank are taken out from the back and kept in the target. Restoring inserts them
 * from the front, so that the stored page numbers fit at each step.
 */
#include "pagecommands.h"

#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "mainframe.h"
#include "pelmsg03.h"
#include "pelx/afx/cmdtarget.h"
#include "pelx/imaging/blankpage.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/profile.h"
#include "viewrapp.h"
#include "viewrcommands.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::imaging;

namespace pelx::viewer {
namespace {

constexpr int kContextBlankPages = 809100;

// Pages taken out of a document, with the place each had.
struct RemovedPage {
    int position = 0;  // 1-based page number before the removal
    std::unique_ptr<CPageEntry> entry;
};

// The fallback steps in when there is no application object or when the resource text is missing
// or empty.
std::string text(UINT id, const char* fallback) {
    auto* app = ViewrApp();
    std::string s = app ? app->LoadString(id) : std::string();
    return s.empty() ? fallback : s;
}

int box(const std::string& message, UINT buttons) {
    auto* app = ViewrApp();
    HWND owner = app && app->m_pMainFrame ? app->m_pMainFrame->GetSafeHwnd() : 0;
    return VantleMessageBox(owner, 0x80000000u, 0, 0, 0, message.c_str(),
                            text(IDS_BLANK_PAGES_CAPTION, "Blank Pages").c_str(), buttons);
}

// "2, 5 and 7"
std::string pageList(const std::vector<int>& pages) {
    std::string s;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i)
            s += i + 1 == pages.size() ? " and " : ", ";
        s += std::to_string(pages[i]);
    }
    return s;
}

class CPageCommands : public CCmdTarget {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CPageCommands(CViewrView& view) : view_(view) {}

    void OnRemoveBlankPages();
    void OnUpdateRemoveBlankPages(CCmdUI* ui);
    void OnRestoreBlankPages();
    void OnUpdateRestoreBlankPages(CCmdUI* ui);

private:
    CViewrDoc* doc() const { return view_.GetDocument(); }
    // The removed pages belong to the document they came from, as long as it
    // still has the pages they were taken from.
    bool restorable() const { return !removed_.empty() && doc() && doc() == removedFrom_; }
    void showPage(CViewrDoc* d, int page);

    CViewrView& view_;
    std::vector<RemovedPage> removed_;
    // Serves as an identity to compare with the view's current document; restoring is offered just
    // while the two are the same.
    const CViewrDoc* removedFrom_ = nullptr;
};

const CMessageMap* CPageCommands::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CPageCommands>(CCmdTarget::ThisMap())
            .Command(ID_REMOVE_BLANK_PAGES, &CPageCommands::OnRemoveBlankPages)
            .UpdateUI(ID_REMOVE_BLANK_PAGES, &CPageCommands::OnUpdateRemoveBlankPages)
            .Command(ID_RESTORE_BLANK_PAGES, &CPageCommands::OnRestoreBlankPages)
            .UpdateUI(ID_RESTORE_BLANK_PAGES, &CPageCommands::OnUpdateRestoreBlankPages);
    return &map;
}

void CPageCommands::OnUpdateRemoveBlankPages(CCmdUI* ui) {
    CViewrDoc* d = doc();
    // A removal has to leave at least one page, so a document of one page is not offered the
    // command.
    ui->Enable(d && d->GetPageCount() > 1 && !view_.PanelOpen() && !d->m_pScanState);
}

void CPageCommands::OnUpdateRestoreBlankPages(CCmdUI* ui) {
    ui->Enable(restorable() && !view_.PanelOpen());
}

// Needs a document with at least one page, because std::clamp requires its lower bound not to
// exceed the upper one. The clamp matters when the last page went: with page 7 of 7 shown and 2, 5
// and 7 removed, the caller asks for page 5 and gets page 4.
void CPageCommands::showPage(CViewrDoc* d, int page) {
    d->GoToPage(std::clamp(page, 1, int(d->GetPageCount())), 0);
    d->SetModifiedFlag(true);
    d->UpdateAllViews(nullptr, HINT_PAGE_REPLACED);
    d->UpdateAllViews(nullptr, HINT_PAGE_RECT);
}

void CPageCommands::OnRemoveBlankPages() {
    CViewrDoc* d = doc();
    if (!d)
        return;
    view_.MergeFloatingPicture();
    view_.ClearRegion(false);
    BlankPageOptions options;
    // The default setting of 100 gives 100 / 1000000 = 0.0001, that is 0.01 percent of ink.
    options.maxInkFraction = blankPageInkSetting() / 1e6;

    // Every page is read first: the pages that stay keep their pixels when
    // the others leave (they are no longer where the file has them).
    std::vector<int> blank;
    int result = kSuccess;
    view_.BeginOperation(false);
    // The condition checks the result, so the first failing load or test ends the loop, and the
    // return after EndOperation leaves the document with all its pages.
    for (int p = 1; p <= d->GetPageCount() && result == kSuccess; ++p) {
        CPageEntry* entry = d->PageEntry(p);
        if (!entry->IsLoaded())
            result = d->LoadPage(p, entry->m_image);
        BlankPageResult found;
        if (result == kSuccess)
            result = detectBlankPage(entry->m_image, found, options);
        // A page with drawing objects on it is kept: the user put them there.
        if (result == kSuccess && found.blank && entry->IsEmpty())
            blank.push_back(p);
    }
    view_.EndOperation(result, kContextBlankPages);
    if (result != kSuccess)
        return;
    if (blank.empty()) {
        box(text(IDS_NO_BLANK_PAGES, "No page of this document is blank."),
            MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (int(blank.size()) == d->GetPageCount()) {
        box(text(IDS_ALL_PAGES_BLANK, "Every page of this document looks blank; none was removed."),
            MB_OK | MB_ICONINFORMATION);
        return;
    }
    // QString's arg fills the lowest marker left, so the count goes to %1 and the list to %2
    // wherever a translated text places them.
    const QString question =
        QString::fromStdString(
            text(IDS_BLANK_PAGES_FOUND,
                 "%1 page(s) have no content: %2.\n\nRemove them from the document? "
                 "Restore Removed Pages puts them back."))
            .arg(blank.size())
            .arg(QString::fromStdString(pageList(blank)));
    if (box(question.toStdString(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;

    // Reached only after the user's OK: a cancelled or fruitless search leaves an earlier removal
    // restorable, while a new removal discards it.
    removed_.clear();
    removedFrom_ = d;
    const int shown = d->GetCurrentPage();
    // Going from the back keeps the remaining numbers valid: of 2, 5 and 7, page 7 leaves first,
    // then 5, then 2. Inserting at the front leaves removed_ in rising order, which restoring
    // relies on.
    for (auto it = blank.rbegin(); it != blank.rend(); ++it)
        removed_.insert(removed_.begin(), RemovedPage{*it, d->TakePage(*it)});
    // The page shown, or the one that took the place of a removed one.
    const int before =
        int(std::count_if(blank.begin(), blank.end(), [&](int p) { return p < shown; }));
    // With page 5 shown and 2, 5 and 7 removed, one removed page lies before it, so page 4 is
    // shown, the former page 6.
    showPage(d, shown - before);
}

void CPageCommands::OnRestoreBlankPages() {
    CViewrDoc* d = doc();
    if (!restorable())
        return;
    view_.MergeFloatingPicture();
    view_.ClearRegion(false);
    const int first = removed_.front().position;
    // In rising order the lower pages are back before a higher number is used, so each number
    // again means the place the page had.
    for (auto& r : removed_)
        d->InsertPage(r.position, std::move(r.entry));
    removed_.clear();
    removedFrom_ = nullptr;
    showPage(d, first);
}

}  // namespace

int blankPageInkSetting() {
    auto* app = ViewrApp();
    const int value = app ? int(GetPrivateProfileInt("Viewer", "Blank Page Ink", 100,
                                                     app->m_strProductIni.c_str()))
                          : 100;
    // A value out of range is replaced by the default, not clamped: 0 and 200000 both give 100.
    return value >= 1 && value <= 100000 ? value : 100;
}

std::unique_ptr<CCmdTarget> MakePageCommands(CViewrView& view) {
    return std::make_unique<CPageCommands>(view);
}

void RegisterPageCommands() {
    RegisterViewCommands(&MakePageCommands);
}

}  // namespace pelx::viewer
