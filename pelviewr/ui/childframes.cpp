/*
 * Builds the frames around a document's page view and moves open documents from one kind of frame
 * to another. OnCreateClient makes the page view before the other panes and activates it at the
 * end, while the OnCmdMsg overrides filter commands before the base class sees them. The side pane
 * comes from a factory held in a file-level variable, read when a frame is made. SwitchFrameKind
 * hands documents to another template, builds their new frames before deleting the old ones, and
 * fits the active one with FillMdiClient, which leaves an event filter on the sub-window.
 */
#include "childframes.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

#include "mainframe.h"
#include "pelx/afx/dc.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/resimage.h"
#include "pelx/viewer/runmode.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrthumbvw.h"
#include "viewrview.h"

using namespace pelx::viewer;

// --- the plain child frame ----------------------------------------------------------

CChildFrame::~CChildFrame() = default;

// Returns true on every path, so a tool bar that cannot be made does not stop the frame;
// m_bScanBarShown then stays false.
bool CChildFrame::OnCreate() {
    auto* app = ViewrApp();
    if (!app || (app->m_nRunMode != kModeScanStart && app->m_nRunMode != kModeClientGiven))
        return true;
    // The scan tool bar: stop, cancel.
    static const UINT buttons[] = {ID_SCAN_STOP, 0, ID_SCAN_CANCEL};
    if (!m_wndScanBar.CreateEx(this, CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY))
        return true;  // the frame works without it
    // MFC wants a button at least 7 wider and 6 higher than its image: 57 + 7 = 64 and 19 + 6 =
    // 25.
    m_wndScanBar.SetSizes(CSize(64, 25), CSize(57, 19));
    // The middle entry, 0, is MFC's separator, so the list gives two buttons with a gap between
    // them.
    if (m_wndScanBar.LoadBitmap(AfxGetResourceHandle(), IDB_SCAN_TOOLBAR))
        m_wndScanBar.SetButtons(buttons, int(std::size(buttons)));
    // No side is allowed for docking, so the bar stays at the top where it was created.
    m_wndScanBar.EnableDocking(0);
    m_bScanBarShown = true;
    return true;
}

bool CChildFrame::OnCmdMsg(UINT id, CCmdUI* ui) {
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (main && main->m_bScanning && id != ID_SCAN_STOP && id != ID_SCAN_CANCEL) {
        // With ui set the framework asks for the command's state, without it the command is to
        // run. Returning true ends the routing in both cases, so no later handler can enable or
        // run it.
        if (ui)
            ui->Enable(false);
        return true;
    }
    return CMDIChildWnd::OnCmdMsg(id, ui);
}

// --- the side pane --------------------------------------------------------------------

namespace {

// The side pane until the drawing tools give theirs: the pane bitmap tiled.
class CPlainSidePane : public CView {
public:
    void OnDraw(CDC* dc) override {
        QPainter* p = dc->GetPainter();
        const QRect all(QPoint(0, 0), GetPaintWidget()->size());
        // Loaded at the first paint and shared by the plain panes from then on. A failed load is
        // kept too, and the panes stay grey.
        static const QImage tile = [] {
            return pelx::res::loadBitmap(AfxGetResourceHandle(), IDB_PANE);
        }();
        if (tile.isNull())
            p->fillRect(all, QColor(0x8E, 0x94, 0x99));
        else
            p->drawTiledPixmap(all, QPixmap::fromImage(tile));
    }
};

// Null stands for the plain pane.
SidePaneFactory g_sidePane = nullptr;

// A factory that returns null also ends in the plain pane, so the callers get a view either way.
std::unique_ptr<CView> makeSidePane() {
    if (g_sidePane)
        if (auto pane = g_sidePane())
            return pane;
    return std::make_unique<CPlainSidePane>();
}

}  // namespace

// Affects frames made afterwards; panes that already exist are not replaced. Passing null brings
// the plain pane back.
void SetSidePaneFactory(SidePaneFactory factory) {
    g_sidePane = factory;
}

// --- the splitter frame ---------------------------------------------------------------

CSplitterFrame::~CSplitterFrame() {
    // The splitter member is destroyed before the base class destructor runs, so the base must not
    // be left with a pointer to one of its views.
    activeView_ = nullptr;  // the splitter owns the views
}

// The conditions are joined with ||, so the first failure ends the work and the caller gets false
// with no client widget set.
bool CSplitterFrame::OnCreateClient(CDocTemplate* tmpl, CDocument* doc) {
    if (!m_wndSplitter.CreateStatic(ClientParent(), 1, 2))
        return false;
    // The page view is made first: it is the document's first view, which
    // the application gives its commands.
    if (!m_wndSplitter.CreateView(0, 1, tmpl->MakeView(), CSize(0, 0), doc, this) ||
        !m_wndSplitter.CreateView(0, 0, makeSidePane(), CSize(kSidePaneWidth, 0), doc, this))
        return false;
    SetClientWidget(m_wndSplitter.GetWidget());
    // Needs the frame's widget and the main window's widget, and leaves the columns alone when one
    // is missing.
    correctWidth(1);
    ActivatePageView();
    return true;
}

CViewrView* CSplitterFrame::GetPageView() const {
    return dynamic_cast<CViewrView*>(m_wndSplitter.GetPane(0, 1));
}

CView* CSplitterFrame::GetSidePane() const {
    return dynamic_cast<CView*>(m_wndSplitter.GetPane(0, 0));
}

// Zero means the side pane and any other number the page view. GetPageView is virtual, so this
// also works in the thumbnail frame, where the page sits in another cell.
void CSplitterFrame::ActivatePane(int n) {
    CView* v = n == 0 ? GetSidePane() : static_cast<CView*>(GetPageView());
    if (!v)
        return;
    SetActiveView(v);
    if (v->GetPaintWidget())
        v->GetPaintWidget()->setFocus();
}

void CSplitterFrame::ActivatePageView() {
    if (CViewrView* v = GetPageView()) {
        SetActiveView(v);
        if (v->GetPaintWidget())
            v->GetPaintWidget()->setFocus();
    }
}

// A panel command is offered to the side pane only if the pane has a handler for it; if it has
// none or declines, routing goes on as for other commands.
bool CSplitterFrame::OnCmdMsg(UINT id, CCmdUI* ui) {
    // The panel commands go to the side pane, made the active pane first.
    static const UINT panelCommands[] = {ID_BRIGHTNESS_PANEL, ID_RESIZE_PANEL, ID_HUE_PANEL,
                                         ID_ROTATE_PANEL, ID_SHARPEN_PANEL};
    if (std::find(std::begin(panelCommands), std::end(panelCommands), id) !=
        std::end(panelCommands))
        if (CView* side = GetSidePane(); side && side->HasCommandHandler(id)) {
            // Only running a command moves the activation. State queries come again and again and
            // would otherwise take the focus from the page.
            if (!ui)
                ActivatePane(0);
            if (side->OnCmdMsg(id, ui))
                return true;
        }
    return CMDIChildWnd::OnCmdMsg(id, ui);
}

void CSplitterFrame::correctWidth(int pageColumn) {
    // When the main window is narrower than the frame plus the side pane,
    // the page view's column gives way.
    CFrameWnd* main = AfxGetMainWnd();
    if (!main || !main->GetWidget() || !GetWidget())
        return;
    const int mainWidth = main->GetWidget()->width();
    const int frameWidth = GetWidget()->width();
    // With a main window of 700 and a frame of 650, 650 + 125 exceeds 700: the page column becomes
    // 575 and the frame 700 wide. Below 125 the column is held at 0.
    if (mainWidth < frameWidth + kSidePaneWidth) {
        m_wndSplitter.SetColumnInfo(pageColumn, std::max(0, mainWidth - kSidePaneWidth), 0);
        GetWidget()->resize(mainWidth, GetWidget()->height());
        m_wndSplitter.RecalcLayout();
    }
}

// --- the thumbnail frame ---------------------------------------------------------------

bool CThumbnailFrame::OnCreateClient(CDocTemplate* tmpl, CDocument* doc) {
    auto* app = ViewrApp();
    // Fixed while the frame is built. GetPageView and GetThumbView choose their cells by it, so it
    // must not change afterwards.
    m_bHorizontal = !app || app->m_settings.thumbnailOrientation == 1;
    // The page view first (the document's first view), then the strip and
    // the side pane.
    if (m_bHorizontal) {
        // Side pane on the left; on the right a nested splitter with the strip, 180 high, above
        // the page.
        if (!m_wndSplitter.CreateStatic(ClientParent(), 1, 2))
            return false;
        m_pNested = m_wndSplitter.CreateNested(0, 1, 2, 1);
        // Evaluated from left to right, which keeps the page view first although it sits in the
        // lower cell.
        if (!m_pNested || !m_pNested->CreateView(1, 0, tmpl->MakeView(), CSize(0, 0), doc, this) ||
            !m_pNested->CreateView(0, 0, std::make_unique<CViewrThumbVw>(true), CSize(0, 180), doc,
                                   this) ||
            !m_wndSplitter.CreateView(0, 0, makeSidePane(), CSize(kSidePaneWidth, 0), doc, this))
            return false;
    } else {
        // Three columns: side pane, strip 160 wide, page. The cells here must match those read by
        // GetPageView and GetThumbView.
        if (!m_wndSplitter.CreateStatic(ClientParent(), 1, 3) ||
            !m_wndSplitter.CreateView(0, 2, tmpl->MakeView(), CSize(0, 0), doc, this) ||
            !m_wndSplitter.CreateView(0, 1, std::make_unique<CViewrThumbVw>(false), CSize(160, 0),
                                      doc, this) ||
            !m_wndSplitter.CreateView(0, 0, makeSidePane(), CSize(kSidePaneWidth, 0), doc, this))
            return false;
    }
    SetClientWidget(m_wndSplitter.GetWidget());
    // The column that gives way is the one holding the page, which in the horizontal layout is the
    // nested splitter's.
    correctWidth(m_bHorizontal ? 1 : 2);
    ActivatePageView();
    return true;
}

// Null until OnCreateClient has made the view, so callers test the result.
CViewrView* CThumbnailFrame::GetPageView() const {
    if (m_bHorizontal)
        return m_pNested ? dynamic_cast<CViewrView*>(m_pNested->GetPane(1, 0)) : nullptr;
    return dynamic_cast<CViewrView*>(m_wndSplitter.GetPane(0, 2));
}

CViewrThumbVw* CThumbnailFrame::GetThumbView() const {
    if (m_bHorizontal)
        return m_pNested ? dynamic_cast<CViewrThumbVw*>(m_pNested->GetPane(0, 0)) : nullptr;
    return dynamic_cast<CViewrThumbVw*>(m_wndSplitter.GetPane(0, 1));
}

// Here 1 is the strip and 2 the page. The base class knows the page as 1, so 2 is translated
// before the call. The strip becomes the active view without being given the focus.
void CThumbnailFrame::ActivatePane(int n) {
    if (n == 1) {
        if (CViewrThumbVw* strip = GetThumbView())
            SetActiveView(strip);
        return;
    }
    CSplitterFrame::ActivatePane(n == 2 ? 1 : n);
}

// The choice is stored even when there is no strip to pass it to.
void CThumbnailFrame::EnablePageInteraction(bool enable) {
    m_bPageInteraction = enable;
    if (CViewrThumbVw* strip = GetThumbView())
        strip->EnableStrip(enable);
}

// --- filling the client area ------------------------------------------------------------

namespace {
// Keeps a sub-window without caption and as large as the client area; the
// framework may give it its caption back when it shows it.
class ClientFiller : public QObject {
public:
    // Being a child of the sub-window, the filler is deleted with it. It watches both widgets and
    // fits once at the start.
    ClientFiller(QMdiSubWindow* sub, QWidget* client) : QObject(sub), sub_(sub), client_(client) {
        client->installEventFilter(this);
        sub->installEventFilter(this);
        fill();
    }
    ~ClientFiller() override {
        // The pointer is a QPointer and reads null once the client widget is gone.
        if (client_)
            client_->removeEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        const auto t = e->type();
        if ((o == client_ && t == QEvent::Resize) ||
            (o == sub_ && (t == QEvent::Show || t == QEvent::Resize || t == QEvent::Move)))
            if (!queued_) {
                // A burst of events leads to one fill, run from the event loop rather than inside
                // the event being handled. The flag is cleared before fill, so events that fill
                // causes can queue another pass.
                queued_ = true;
                QTimer::singleShot(0, this, [this] {
                    queued_ = false;
                    fill();
                });
            }
        // The events are only watched; they still reach their widgets.
        return false;
    }
    void fill() {
        if (!sub_ || !client_)
            return;
        constexpr Qt::WindowFlags kFlags = Qt::SubWindow | Qt::FramelessWindowHint;
        if (sub_->windowFlags() != kFlags) {
            // setWindowFlags hides a widget, so one that was visible has to be shown again.
            const bool shown = sub_->isVisible();
            sub_->setWindowFlags(kFlags);
            if (shown)
                sub_->show();
        }
        const QRect all(QPoint(0, 0), client_->size());
        // Only a difference is applied. The pass queued by fill's own resize finds nothing left to
        // do, and the chain ends.
        if (sub_->geometry() != all)
            sub_->setGeometry(all);
    }

private:
    QPointer<QMdiSubWindow> sub_;
    QPointer<QWidget> client_;
    bool queued_ = false;
};
}  // namespace

void FillMdiClient(CMDIChildWnd* frame) {
    QMdiSubWindow* sub = frame ? frame->GetSubWindow() : nullptr;
    CMDIFrameWnd* main = frame ? frame->GetMDIFrame() : nullptr;
    if (!sub || !main || !main->GetMdiArea())
        return;
    // A sub-window keeps a single filler: a second call finds it among the children and just fits
    // again.
    for (QObject* child : sub->children())
        if (auto* filler = dynamic_cast<ClientFiller*>(child)) {
            filler->fill();
            return;
        }
    new ClientFiller(sub, main->GetMdiArea()->viewport());
}

// --- switching the frame kind -------------------------------------------------------------

bool SwitchFrameKind(CViewrApp& app, int kind) {
    // Any kind other than 0 and 1 selects the thumbnail template.
    CDocTemplate* target = kind == 0   ? app.m_pChildTemplate
                           : kind == 1 ? app.m_pSplitterTemplate
                                       : app.m_pThumbnailTemplate;
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (kind == app.m_nFrameKind || !target || !main || !main->GetActiveDocument())
        return false;
    CDocument* active = main->GetActiveDocument();
    CDocTemplate* previous = app.m_pActiveTemplate;
    app.m_pActiveTemplate = target;
    app.m_nFrameKind = kind;
    // Without an earlier template there are no documents to move, and recording the choice is
    // enough.
    if (!previous)
        return true;
    for (CDocument* doc : previous->GetDocuments()) {
        // Detaching hands over ownership; until the next call the local variable alone keeps the
        // document alive.
        auto owned = previous->DetachDocument(doc);
        target->AttachDocument(std::move(owned));
        auto* viewerDoc = static_cast<CViewrDoc*>(doc);
        CRect region;
        bool hadRegion = false;
        std::vector<CFrameWnd*> oldFrames;
        if (CViewrView* view = viewerDoc->FirstPageView()) {
            // A floating picture is merged before the region is read. The region lives in the
            // view, which goes with its frame, so it is copied out here and set on the new view
            // below.
            view->MergeFloatingPicture();
            hadRegion = view->HasRegion();
            region = view->RegionRect();
            view->ClearRegion(false);
        }
        // Collected before the new frame exists, so that one cannot be in the list. A frame with
        // several views is entered once and so deleted once.
        for (CView* v : doc->GetViews())
            if (v->GetParentFrame() && std::find(oldFrames.begin(), oldFrames.end(),
                                                 v->GetParentFrame()) == oldFrames.end())
                oldFrames.push_back(v->GetParentFrame());
        CFrameWnd* frame = target->CreateNewFrame(doc);
        if (!frame)
            return false;
        // The new frame has its views before the old frames go, so the document is not left
        // without a view in between.
        target->InitialUpdateFrame(frame, doc, true);
        for (CFrameWnd* f : oldFrames)
            delete f;
        if (CViewrView* view = viewerDoc->FirstPageView(); view && hadRegion)
            view->SetRegion(region);
        if (doc == active) {
            if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) {
                // Only the document that was active before the switch has its frame fitted and
                // brought to the front here.
                FillMdiClient(child);
                child->MDIActivate();
            }
            if (CViewrView* view = viewerDoc->FirstPageView())
                view->OnCmdMsg(ID_NOTHING, nullptr);
        }
    }
    return true;
}
