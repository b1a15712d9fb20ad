/*
 * Runs a set of property pages either as tabs with OK, Cancel and Apply, or as a wizard with Back,
 * Next and Finish. The controls are built from the pages added beforehand; after that show() makes
 * a page current and active_ holds its index. Moving to another page first asks OnKillActive,
 * except when stepping back in a wizard. A page is initialised when it is first shown, and pages
 * not yet shown take no part in applying or cancelling.
 */
#include "pelx/afx/propsheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "pelx/afx/app.h"

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId)
    : CDialog(templateId), m_nCaptionId(captionId) {}

// The flag is stored before the sheet is told, because PageChanged asks the pages for their state.
// A page without a sheet only records the flag.
void CPropertyPage::SetModified(bool changed) {
    modified_ = changed;
    if (sheet_)
        sheet_->PageChanged();
}

std::string CPropertyPage::GetCaption() const {
    if (!m_strCaption.empty())
        return m_strCaption;
    CWinApp* app = AfxGetApp();
    // A caption id of 0 makes the template id double as the string id.
    const UINT id = m_nCaptionId ? m_nCaptionId : m_nIDTemplate;
    return app && id ? app->LoadString(id) : std::string();
}

CPropertySheet::CPropertySheet(const std::string& caption, QWidget* parent, int selectPage)
    : CDialog(0, parent), select_(selectPage) {
    m_strCaption = caption;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    // The sheet keeps the plain pointer and does not delete the page here, so the page must live
    // as long as the sheet uses it. Add pages before OnCreateControls runs, as that is where they
    // get their tab or stack entry.
    page->sheet_ = this;
    pages_.push_back(page);
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return active_ >= 0 ? pages_[static_cast<size_t>(active_)] : nullptr;
}

void CPropertySheet::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* box = new QDialogButtonBox(dialog);
    auto button = [&](const char* text, int id, QDialogButtonBox::ButtonRole role) {
        auto* b = box->addButton(QObject::tr(text), role);
        SetDlgCtrlID(b, id);
        return b;
    };
    if (wizard_) {
        stack_ = new QStackedWidget(dialog);
        layout->addWidget(stack_);
        back_ = button("< &Back", ID_WIZBACK, QDialogButtonBox::ActionRole);
        next_ = button("&Next >", ID_WIZNEXT, QDialogButtonBox::ActionRole);
        finish_ = button("&Finish", ID_WIZFINISH, QDialogButtonBox::AcceptRole);
        button("Cancel", 2, QDialogButtonBox::RejectRole);
        QObject::connect(back_, &QPushButton::clicked, back_, [this] { PressBack(); });
        QObject::connect(next_, &QPushButton::clicked, next_, [this] { PressNext(); });
        QObject::connect(finish_, &QPushButton::clicked, finish_, [this] { PressFinish(); });
    } else {
        tabs_ = new QTabWidget(dialog);
        layout->addWidget(tabs_);
        button("OK", 1, QDialogButtonBox::AcceptRole);
        button("Cancel", 2, QDialogButtonBox::RejectRole);
        apply_ = button("&Apply", ID_APPLY_NOW, QDialogButtonBox::ApplyRole);
        apply_->setEnabled(false);
        QObject::connect(apply_, &QPushButton::clicked, apply_, [this] { PressApply(); });
    }
    layout->addWidget(box);
    for (CPropertyPage* p : pages_) {
        QWidget* w = p->GetWidget();
        // Plain widget flags embed the page as a child instead of leaving it a window of its own.
        w->setWindowFlags(Qt::Widget);
        p->ensureBuilt();
        if (wizard_)
            stack_->addWidget(w);
        else
            tabs_->addTab(w, QString::fromStdString(p->GetCaption()));
    }
    if (tabs_)
        QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int i) {
            // The tab has already changed when this runs, so a refused change must be put back.
            // The test against active_ makes the signal from that reset, and from setCurrentIndex
            // in show(), do nothing. The connection is made after the tabs are added, since adding
            // the first tab also emits currentChanged.
            if (i != active_ && !SetActivePage(i))
                tabs_->setCurrentIndex(active_);
        });
}

bool CPropertySheet::OnInitDialog() {
    if (pages_.empty())
        return false;
    // A start page out of range falls back to the first: with 3 pages, both -1 and 5 give 0.
    const int first = select_ >= 0 && select_ < GetPageCount() ? select_ : 0;
    show(first);
    return true;
}

// Switches without asking the old page, so callers decide whether to call OnKillActive and must
// pass a valid index.
void CPropertySheet::show(int index) {
    CPropertyPage* p = pages_[static_cast<size_t>(index)];
    if (!p->shown_) {
        // Set before the call, so that a nested show() from OnInitDialog does not initialise the
        // page twice.
        p->shown_ = true;
        p->OnInitDialog();
    }
    // Must change before the tab does, or the currentChanged handler would treat this as a new
    // request.
    active_ = index;
    if (tabs_ && tabs_->currentIndex() != index)
        tabs_->setCurrentIndex(index);
    if (stack_)
        stack_->setCurrentIndex(index);
    p->OnSetActive();
}

bool CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return false;
    if (index == active_)
        return true;
    if (CPropertyPage* old = GetActivePage(); old && !old->OnKillActive())
        return false;
    show(index);
    return true;
}

void CPropertySheet::PageChanged() {
    if (!apply_)
        return;
    bool any = false;
    for (CPropertyPage* p : pages_)
        any = any || p->IsModified();
    apply_->setEnabled(any);
}

// Asks the active page to let go, then applies the shown pages in order. The first refusal stops
// the loop and brings that page forward; pages applied earlier stay applied, and the modified
// flags are cleared only after full success.
bool CPropertySheet::applyAll() {
    if (CPropertyPage* a = GetActivePage(); a && !a->OnKillActive())
        return false;
    for (size_t i = 0; i < pages_.size(); ++i) {
        CPropertyPage* p = pages_[i];
        if (!p->shown_)
            continue;
        if (!p->OnApply()) {
            SetActivePage(static_cast<int>(i));
            return false;
        }
    }
    for (CPropertyPage* p : pages_)
        p->modified_ = false;
    PageChanged();
    return true;
}

bool CPropertySheet::PressApply() {
    return applyAll();
}

void CPropertySheet::PressOK() {
    if (applyAll())
        EndDialog(1);
}

void CPropertySheet::PressCancel() {
    // Only the active page can veto; once it agrees, each page that was shown gets OnCancel.
    if (CPropertyPage* a = GetActivePage(); a && !a->OnQueryCancel())
        return;
    for (CPropertyPage* p : pages_)
        if (p->shown_)
            p->OnCancel();
    EndDialog(2);
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
    if (!back_)
        return;
    back_->setEnabled(flags & PSWIZB_BACK);
    // Next and Finish replace each other: either finish flag hides Next, and PSWIZB_DISABLEDFINISH
    // alone shows Finish greyed out.
    next_->setVisible(!(flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)));
    next_->setEnabled(flags & PSWIZB_NEXT);
    finish_->setVisible(flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH));
    finish_->setEnabled(flags & PSWIZB_FINISH);
}

void CPropertySheet::PressNext() {
    CPropertyPage* a = GetActivePage();
    if (!a || !a->OnKillActive())
        return;
    const int to = a->OnWizardNext();
    if (to < 0)
        return;
    // A positive answer is a page number counted from 1, zero means the following page, and a
    // negative one stays. From index 0, an answer of 0 leads to index 1 and 3 leads to index 2.
    // Past the last page nothing happens.
    const int next = to > 0 ? to - 1 : active_ + 1;
    if (next < GetPageCount())
        show(next);
}

void CPropertySheet::PressBack() {
    CPropertyPage* a = GetActivePage();
    if (!a)
        return;
    // OnKillActive is not called on the way back, so only a negative answer here can hold the
    // page.
    const int to = a->OnWizardBack();
    if (to < 0)
        return;
    const int back = to > 0 ? to - 1 : active_ - 1;
    if (back >= 0)
        show(back);
}

void CPropertySheet::PressFinish() {
    CPropertyPage* a = GetActivePage();
    if (a && a->OnKillActive() && a->OnWizardFinish())
        EndDialog(1);
}
