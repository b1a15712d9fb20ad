/*
 * Turns a table of commands and vertical steps into child push buttons stacked down the pane, then
 * keeps their visibility and enabling in step with the document and the page view by polling. The
 * initial update builds the column and starts a timer; a later document update rebuilds it only
 * when the page count crosses between fewer than two and two or more. The button and command lists
 * are filled side by side, so one index finds both a button and its command. A missing document or
 * page view is tolerated throughout and mostly shows as disabled buttons.
 */
#include "viewreditvw.h"

#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "childframes.h"
#include "pelvwr/drawui/drawdialogs.h"
#include "pelx/afx/app.h"
#include "pelx/afx/dc.h"
#include "pelx/afx/frame.h"
#include "pelx/afx/ids.h"
#include "pelx/resid/pelvwr03.h"
#include "pelx/viewer/runmode.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::viewer;

namespace {

constexpr UINT kFax = 36314, kDevicePrint = 36259, kClose = 36352, kSave = 57603, kSaveAs = 57604,
               kPrint = 57607, kMail = 57612, kUndo = 57643;
constexpr int kButtonWidth = 85, kButtonHeight = 26;

// The button's text: the short form of the command's prompt.
std::string ButtonText(UINT command) {
    // The resource string may hold a long prompt, a newline and a short label, so "Save the
    // page\nSave" gives "Save". Without a newline three commands take a fixed text, and the others
    // show the whole string, which is empty when there is no application object.
    std::string s;
    if (CWinApp* app = AfxGetApp())
        s = app->LoadString(command);
    if (const auto nl = s.find('\n'); nl != std::string::npos)
        return s.substr(nl + 1);
    namespace ids = pelx::resid::pelvwr03;
    switch (command) {
        case kFax:
            return DrawUiText(ids::PaneFax);
        case kDevicePrint:
            return DrawUiText(ids::PaneDevicePrint);
        case kClose:
            return DrawUiText(ids::PaneClose);
        default:
            return s;
    }
}

}  // namespace

std::vector<PaneButton> PaneButtonSet(int runMode, int pageCount, bool saveAs) {
    // Page buttons need somewhere to go, so they appear from two pages on.
    const bool pages = pageCount >= 2;
    switch (runMode) {
        case kModeEmail:
            return {{ID_ZOOM_IN, 30}, {ID_ZOOM_OUT, 30}};
        case kModeFaxPreview:
            if (!pages)
                return {{kClose, 40}, {ID_ZOOM_IN, 30}, {ID_ZOOM_OUT, 30}};
            return {{kClose, 40},
                    {ID_ZOOM_IN, 30},
                    {ID_ZOOM_OUT, 40},
                    {ID_PAGE_NEXT, 30},
                    {ID_PAGE_PREV, 30}};
        case kModeCoverEditor:
            return {{kSave, 30}, {kPrint, 40}, {ID_ZOOM_IN, 30}, {ID_ZOOM_OUT, 40}, {kUndo, 30}};
        default: {
            // A step of 30 leaves a gap of 4 under a button 26 high, and 40 leaves 14, which sets
            // off the groups. Starting at 14, Undo lands at 254 for one page and at 324 with the
            // two page buttons before it.
            std::vector<PaneButton> set = {
                {kFax, 30},   {kMail, 30},      {kDevicePrint, 40}, {saveAs ? kSaveAs : kSave, 30},
                {kPrint, 40}, {ID_ZOOM_IN, 30}, {ID_ZOOM_OUT, 40}};
            if (pages) {
                set.push_back({ID_PAGE_NEXT, 30});
                set.push_back({ID_PAGE_PREV, 40});
            }
            set.push_back({kUndo, 30});
            return set;
        }
    }
}

CViewrEditVw::CViewrEditVw() = default;

CViewrEditVw::~CViewrEditVw() = default;

CViewrView* CViewrEditVw::PageView() const {
    auto* doc = dynamic_cast<CViewrDoc*>(GetDocument());
    return doc ? doc->FirstPageView() : nullptr;
}

void CViewrEditVw::OnInitialUpdate() {
    BuildButtons();
    // Enabling follows the idle updates of the application.
    auto* timer = new QTimer(GetWidget());
    // The widget is both the timer's parent and the connection's context, so the timer and the
    // lambda holding this end with the widget.
    QObject::connect(timer, &QTimer::timeout, GetWidget(), [this] { UpdateButtons(); });
    timer->start(250);
}

void CViewrEditVw::OnUpdate(CView*, LPARAM, void*) {
    auto* doc = dynamic_cast<CViewrDoc*>(GetDocument());
    const int pages = doc ? doc->GetPageCount() : 0;
    // Going from 1 page to 2 rebuilds the column; going from 2 to 5 does not, as the set stays the
    // same. The initial -1 counts as fewer than two.
    if ((pages >= 2) != (builtFor_ >= 2))
        BuildButtons();
    UpdateButtons();
    Invalidate();
}

void CViewrEditVw::BuildButtons() {
    for (QPushButton* b : buttons_)
        delete b;
    buttons_.clear();
    commands_.clear();
    QWidget* parent = GetPaintWidget();
    if (!parent)
        return;
    auto* app = ViewrApp();
    auto* doc = dynamic_cast<CViewrDoc*>(GetDocument());
    const int pages = doc ? doc->GetPageCount() : 0;
    builtFor_ = pages;
    const std::vector<PaneButton> set =
        PaneButtonSet(app ? app->m_nRunMode : kModeViewer, pages, app && app->m_bTemporary);
    int top = 14;
    int childId = kFirstChildId;
    m_bPageButtons = false;
    for (const PaneButton& pb : set) {
        auto* b = new QPushButton(QString::fromStdString(ButtonText(pb.command)), parent);
        // Ids run from 500 in list order, so an id less kFirstChildId is the index in buttons_.
        SetDlgCtrlID(b, childId++);
        b->setGeometry(20, top, kButtonWidth, kButtonHeight);
        b->setFocusPolicy(Qt::NoFocus);
        const UINT command = pb.command;
        // A click is posted to the main window, as a menu choice would be.
        QObject::connect(b, &QPushButton::clicked, b, [command] {
            // The command runs from the event loop after clicked has returned, so a command that
            // leads to BuildButtons does not delete a button still emitting its signal.
            QTimer::singleShot(0, [command] {
                if (CFrameWnd* main = AfxGetMainWnd())
                    main->OnCmdMsg(command, nullptr);
            });
        });
        b->show();
        buttons_.push_back(b);
        commands_.push_back(command);
        m_bPageButtons |= command == ID_PAGE_NEXT;
        top += pb.step;
    }
    UpdateButtons();
}

void CViewrEditVw::UpdateButtons() {
    CViewrView* view = PageView();
    const bool panel = view && view->PanelOpen();
    if (panel != panelShown_) {
        // Stored before the message goes out, so an update during its handling sees no change and
        // does not send it again.
        panelShown_ = panel;
        Invalidate();
        // The main window hears when no panel is open any more.
        if (!panel)
            if (CFrameWnd* main = AfxGetMainWnd())
                main->SendMessage(WM_VIEWER_PANEL_NOTICE, 0, 0);
    }
    auto* doc = dynamic_cast<CViewrDoc*>(GetDocument());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        QPushButton* b = buttons_[i];
        b->setVisible(!panel);
        if (panel)
            continue;
        bool on = true;
        switch (commands_[i]) {
            case kUndo:
                on = view && view->CanUndo();
                break;
            case ID_PAGE_NEXT:
                // Pages count from 1: of three pages, Next is on for 1 and 2, Previous for 2 and
                // 3.
                on = doc && doc->GetCurrentPage() < doc->GetPageCount();
                break;
            case ID_PAGE_PREV:
                on = doc && doc->GetCurrentPage() > 1;
                break;
            // Save waits for a change, while Save As falls to the default and stays enabled.
            case kSave:
                on = doc && doc->IsModified();
                break;
            default:
                break;
        }
        b->setEnabled(on);
    }
}

void CViewrEditVw::OnDraw(CDC* dc) {
    // The pane's background: a quiet vertical shade, or the button face
    // while a panel is open.
    QPainter* p = dc->GetPainter();
    const QRect all(QPoint(0, 0), GetPaintWidget()->size());
    CViewrView* view = PageView();
    if (view && view->PanelOpen()) {
        p->fillRect(all, GetPaintWidget()->palette().button());
        return;
    }
    QLinearGradient shade(0, 0, 0, all.height());
    shade.setColorAt(0, QColor(0x9A, 0xA4, 0xAE));
    shade.setColorAt(1, QColor(0x6E, 0x78, 0x84));
    p->fillRect(all, shade);
}

void CViewrEditVw::OnLButtonDown(UINT, CPoint) {
    // A click on the background hands the focus back to the page.
    if (auto* frame = dynamic_cast<CSplitterFrame*>(GetParentFrame()))
        frame->ActivatePageView();
}

void RegisterEditPane() {
    // Each call makes a new pane, owned by the caller.
    SetSidePaneFactory([]() -> std::unique_ptr<CView> { return std::make_unique<CViewrEditVw>(); });
}
