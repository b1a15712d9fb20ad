/*
 * Implements the multiple-document main frame and its child frames on top of QMdiArea. Each child
 * registers with the main frame, which keeps children_ in activation order and takes its menu,
 * title and command target from the active child. Commands go to that child, then the main frame,
 * then the application. Closing a child is deferred until its close event has finished, and the
 * child's destructor takes it out of the list.
 */
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "framewidget.h"
#include "pelx/afx/app.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/document.h"
#include "pelx/afx/frame.h"
#include "pelx/afx/view.h"

namespace {

// The MDI client with a bitmap on a colour behind the child windows.
class BackgroundArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;
    void set(const QImage& img, uint32_t colour, int placement) {
        image_ = img;
        // The lowest byte is red: 0xFF8000 gives red 0, green 128 and blue 255.
        colour_ = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        placement_ = placement;
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        // colour_ starts out invalid, so until set is called the area paints as a plain QMdiArea.
        if (image_.isNull() && !colour_.isValid()) {
            QMdiArea::paintEvent(e);
            return;
        }
        QPainter p(viewport());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect r = viewport()->rect();
        // The fill comes first because the image may be transparent or smaller than the area.
        p.fillRect(r, colour_.isValid() ? colour_ : palette().dark().color());
        if (image_.isNull())
            return;
        switch (placement_) {
            case BkTile:
                p.drawTiledPixmap(r, QPixmap::fromImage(image_));
                break;
            case BkStretch:
                p.drawImage(r, image_);
                break;
            case BkCentre: {
                // An image larger than the area overhangs equally on opposite sides.
                QRect ir(QPoint(), image_.size());
                ir.moveCenter(r.center());
                p.drawImage(ir, image_);
                break;
            }
            default:
                p.drawImage(QPoint(0, 0), image_);
                break;
        }
    }

private:
    QImage image_;
    QColor colour_;
    int placement_ = BkTile;
};

}  // namespace

CMDIFrameWnd::CMDIFrameWnd() = default;

QWidget* CMDIFrameWnd::MakeFrameWidget(QWidget* parent) {
    auto* w = new FrameWidget(this, parent);
    mdi_ = new BackgroundArea(w);
    w->setCentralWidget(mdi_);
    // Covers activation by the user, which does not pass through MDIActivate.
    QObject::connect(mdi_, &QMdiArea::subWindowActivated, mdi_, [this](QMdiSubWindow*) {
        SwitchMenu();
        OnUpdateFrameTitle();
    });
    return w;
}

void CMDIFrameWnd::SetClientBackground(const QImage& bitmap, uint32_t colour, int placement) {
    // The cast relies on MakeFrameWidget having created mdi_, so the frame must be loaded before
    // this is called.
    static_cast<BackgroundArea*>(mdi_)->set(bitmap, colour, placement);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    QMdiSubWindow* sub = mdi_ ? mdi_->activeSubWindow() : nullptr;
    for (CMDIChildWnd* c : children_)
        if (c->GetSubWindow() == sub)
            return c;
    // Offscreen and before the first activation Qt may report none: the
    // newest visible child is the active one then.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (!(*it)->GetSubWindow()->isHidden())
            return *it;
    return nullptr;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildren() const {
    return children_;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
    if (!child)
        return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {  // newest last: the fallback above finds it
        children_.erase(it);
        children_.push_back(child);
    }
    mdi_->setActiveSubWindow(child->GetSubWindow());
    // Called directly as well as from the signal, since Qt emits none when the subwindow is
    // already active.
    SwitchMenu();
    OnUpdateFrameTitle();
}

void CMDIFrameWnd::SwitchMenu() {
    CMDIChildWnd* c = MDIGetActive();
    // The menu comes from the active child's template, or from the main frame if there is no child
    // or no template.
    UINT id = c && c->m_pTemplate ? c->m_pTemplate->GetResourceId() : m_nIDHelp;
    const HINSTANCE module = AfxGetResourceHandle();
    // A template without a menu of its own falls back to the main frame's.
    if (!pelx::res::loadMenu(module, id))
        id = m_nIDHelp;
    // The menu is rebuilt only when the id changes. If loading fails, menuShown_ keeps its value
    // and the next call tries again.
    if (id != menuShown_ && LoadMenu(module, id))
        menuShown_ = id;
}

CView* CMDIFrameWnd::GetActiveView() const {
    CMDIChildWnd* c = MDIGetActive();
    return c ? c->GetActiveView() : nullptr;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* c = MDIGetActive();
    return c ? static_cast<CFrameWnd*>(c) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const {
    CMDIChildWnd* c = MDIGetActive();
    return c ? c->GetActiveDocument() : nullptr;
}

bool CMDIFrameWnd::OnCmdMsg(UINT id, CCmdUI* ui) {
    if (CMDIChildWnd* c = MDIGetActive(); c && c->OnCmdMsg(id, ui))
        return true;
    if (HandleOwn(id, ui))
        return true;
    CWinApp* app = AfxGetApp();
    // Unlike CFrameWnd, this does not check for being the main window before asking the
    // application.
    return app && app->OnCmdMsg(id, ui);
}

void CMDIFrameWnd::OnUpdateFrameTitle() {
    std::string title = m_strTitle;
    if (CDocument* d = GetActiveDocument(); d && !d->GetTitle().empty())
        title += " - " + d->GetTitle();
    SetWindowText(title);
}

void CMDIFrameWnd::AddChild(CMDIChildWnd* child) {
    children_.push_back(child);
}

void CMDIFrameWnd::RemoveChild(CMDIChildWnd* child) {
    // The child leaves the list first, so that choosing the new menu and title cannot pick it
    // again.
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
    SwitchMenu();
    OnUpdateFrameTitle();
}

// Child frames.

CMDIChildWnd::~CMDIChildWnd() {
    // The view goes while the frame is still registered. RemoveChild must then run before sub_ is
    // deleted, because MDIGetActive reads the subwindow of each listed child.
    ownedView_.reset();
    if (CMDIFrameWnd* m = GetMDIFrame())
        m->RemoveChild(this);
    delete sub_;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    // Gives null when the main window is not an MDI frame, which is why callers test the result.
    return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
}

QWidget* CMDIChildWnd::MakeFrameWidget(QWidget*) {
    auto* w = new FrameWidget(this, nullptr);
    CMDIFrameWnd* main = GetMDIFrame();
    if (main) {
        sub_ = main->GetMdiArea()->addSubWindow(w);
        // Qt must not delete the subwindow on close, since the destructor does so.
        sub_->setAttribute(Qt::WA_DeleteOnClose, false);
        main->AddChild(this);
    }
    return w;
}

bool CMDIChildWnd::LoadFrame(UINT id, QWidget* parent) {
    // The child's menu is the main frame's; only title and icon are its own.
    return CFrameWnd::LoadFrame(id, parent);
}

void CMDIChildWnd::MDIActivate() {
    if (sub_)
        sub_->show();
    if (CMDIFrameWnd* m = GetMDIFrame())
        m->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize() {
    if (sub_)
        sub_->showMaximized();
}

bool CMDIChildWnd::OnCmdMsg(UINT id, CCmdUI* ui) {
    if (CView* v = GetActiveView(); v && v->OnCmdMsg(id, ui))
        return true;
    // The application is not asked here; CMDIFrameWnd::OnCmdMsg does that after the child
    // declines.
    return HandleOwn(id, ui);
}

void CMDIChildWnd::OnUpdateFrameTitle() {
    CDocument* d = GetActiveDocument();
    const std::string title = d ? d->GetTitle() : m_strTitle;
    SetWindowText(title);
    if (sub_)
        sub_->setWindowTitle(QString::fromStdString(title));
    // The main frame's title contains the active document's name, so it has to follow.
    if (CMDIFrameWnd* m = GetMDIFrame())
        m->OnUpdateFrameTitle();
}

// Returns false even when closing is allowed, so the widget ignores the event and the timer
// callback does the teardown. Deleting the frame at once would destroy the widget inside its own
// event handler.
bool CMDIChildWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
        return false;
    // The frame is torn down once its close event is over.
    QTimer::singleShot(0, GetWidget(), [this] {
        CDocument* d = GetActiveDocument();
        // Stays true only if there is a document and all its views are in this frame. With a
        // second frame open, only this frame is deleted and the document lives on.
        bool last = d != nullptr;
        if (d)
            for (CView* v : d->GetViews())
                last = last && v->GetParentFrame() == this;
        if (last)
            d->OnCloseDocument();  // deletes this frame too
        else
            delete this;
    });
    return false;
}
