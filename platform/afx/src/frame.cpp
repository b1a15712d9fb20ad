/*
 * Runs a frame window: it builds Qt menus from resources, routes commands, and looks after the
 * active view, the bars, the title and the saved window position. A triggered menu item reaches
 * OnCommand, which checks that the command is enabled and then sends it through OnCmdMsg to the
 * view, the frame and, for the main window, the application. LoadFrame must run first, because it
 * attaches the widget that the other methods use.
 */
#include "pelx/afx/frame.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "actioncmdui.h"
#include "framewidget.h"
#include "pelx/afx/app.h"
#include "pelx/afx/bars.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/document.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/view.h"
#include "pelx/profile.h"
#include "pelx/resimage.h"

namespace {
std::string firstLine(const std::string& s) {
    return s.substr(0, s.find('\n'));
}
}  // namespace

const CMessageMap* CFrameWnd::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CFrameWnd>(CCmdTarget::ThisMap())
            .Command(ID_VIEW_STATUS_BAR, &CFrameWnd::OnViewStatusBar)
            .UpdateUI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateViewStatusBar);
    return &map;
}

CFrameWnd::CFrameWnd() = default;

// Destroys the view here in the body, while the frame's other members still exist.
CFrameWnd::~CFrameWnd() {
    ownedView_.reset();
}

QWidget* CFrameWnd::MakeFrameWidget(QWidget* parent) {
    return new FrameWidget(this, parent);
}

QMainWindow* CFrameWnd::GetMainWindow() const {
    // The cast needs MakeFrameWidget to have returned a QMainWindow; an override has to keep to
    // that.
    return static_cast<QMainWindow*>(GetWidget());
}

bool CFrameWnd::LoadFrame(UINT id, QWidget* parent) {
    Attach(MakeFrameWidget(parent));
    m_nIDHelp = id;
    const HINSTANCE module = AfxGetResourceHandle();
    // A title set before loading wins. Otherwise the first line of the string resource is taken:
    // "Editor\nDoc" gives "Editor".
    if (m_strTitle.empty())
        if (auto s = pelx::res::loadString(module, id))
            m_strTitle = firstLine(*s);
    const QIcon icon = pelx::res::loadIcon(module, id);
    if (!icon.isNull())
        GetWidget()->setWindowIcon(icon);
    if (HasOwnMenu())
        LoadMenu(module, id);
    GetWidget()->setWindowTitle(QString::fromStdString(m_strTitle));
    // A host is created only for a frame with a window class name; if that fails, OnCreate is not
    // run.
    if (!WindowClassName().empty() && !CreateHost(WindowClassName(), m_strTitle))
        return false;
    return OnCreate();
}

bool CFrameWnd::LoadMenu(HINSTANCE module, UINT id) {
    const auto menu = pelx::res::loadMenu(module, id);
    // Returning before anything is cleared leaves the present menu in place when the resource is
    // missing.
    if (!menu)
        return false;
    QMenuBar* bar = GetMainWindow()->menuBar();
    bar->clear();
    // The map holds plain pointers to the old actions, so it has to be emptied together with the
    // bar.
    menuItems_.clear();
    for (const auto& item : menu->items) {
        if (item.kind != pelx::res::MenuItem::Kind::Popup)
            continue;
        QMenu* sub = bar->addMenu(QString::fromStdString(item.text));
        addMenuItems(sub, item.children);
    }
    return true;
}

void CFrameWnd::addMenuItems(QMenu* menu, const std::vector<pelx::res::MenuItem>& items) {
    // Item states are asked for afresh each time the menu opens. Submenus get their own connection
    // through the recursion below.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { UpdateMenu(menu); });
    for (const auto& item : items) {
        switch (item.kind) {
            case pelx::res::MenuItem::Kind::Separator:
                menu->addSeparator();
                break;
            case pelx::res::MenuItem::Kind::Popup:
                addMenuItems(menu->addMenu(QString::fromStdString(item.text)), item.children);
                break;
            case pelx::res::MenuItem::Kind::Command: {
                // "Save\tCtrl+S" becomes the text "Save" and the shortcut Ctrl+S. Without a tab,
                // find returns npos and the whole text is used.
                const auto tab = item.text.find('\t');
                QAction* a = menu->addAction(QString::fromStdString(item.text.substr(0, tab)));
                if (tab != std::string::npos) {
                    const QKeySequence keys =
                        QKeySequence::fromString(QString::fromStdString(item.text.substr(tab + 1)),
                                                 QKeySequence::PortableText);
                    if (!keys.isEmpty()) {
                        a->setShortcut(keys);
                        a->setShortcutContext(Qt::WindowShortcut);
                    }
                }
                a->setData(item.id);
                a->setEnabled(!item.grayed);
                if (item.checked) {
                    a->setCheckable(true);
                    a->setChecked(true);
                }
                // The lambdas outlive the resource item, so they capture a copy of its id.
                const UINT cmd = item.id;
                QObject::connect(a, &QAction::triggered, a, [this, cmd] { OnCommand(cmd); });
                QObject::connect(a, &QAction::hovered, a, [this, cmd] {
                    if (auto s = pelx::res::loadString(AfxGetResourceHandle(), cmd))
                        SetMessageText(firstLine(*s));
                });
                // If two items share an id, FindMenuItem returns the one added later.
                menuItems_[item.id] = a;
                break;
            }
        }
    }
}

QAction* CFrameWnd::FindMenuItem(UINT id) const {
    auto it = menuItems_.find(id);
    return it == menuItems_.end() ? nullptr : it->second;
}

// Works in two passes: first add missing recent-file items, then let each command item update its
// state. The new items must exist before the second pass so that they are updated too.
void CFrameWnd::UpdateMenu(QMenu* menu) {
    // The recent-file list grows its items below the first one.
    const auto actions = menu->actions();
    CWinApp* app = AfxGetApp();
    for (int i = 0; i < actions.size(); ++i) {
        if (actionCommand(actions[i]) != ID_FILE_MRU_FILE1 || !app || !app->GetRecentFileList())
            continue;
        QAction* after = actions[i];
        // Starts at 1 because the menu already has the first item. A size of 4 calls for the ids
        // ID_FILE_MRU_FILE1 + 1 to + 3; those already in the map are reused.
        for (UINT n = 1; n < app->GetRecentFileList()->GetSize(); ++n) {
            const UINT cmd = ID_FILE_MRU_FILE1 + n;
            QAction* a = FindMenuItem(cmd);
            if (!a) {
                a = new QAction(menu);
                a->setData(cmd);
                QObject::connect(a, &QAction::triggered, a, [this, cmd] { OnCommand(cmd); });
                const int at = menu->actions().indexOf(after) + 1;
                // Inserting before a null action appends, which covers the case where the previous
                // item is the last in the menu.
                menu->insertAction(at < menu->actions().size() ? menu->actions()[at] : nullptr, a);
                menuItems_[cmd] = a;
            }
            after = a;
        }
        break;
    }
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->menu() || actionCommand(a) == 0)
            continue;
        ActionCmdUI ui(a);
        ui.DoUpdate(this);
        const UINT id = actionCommand(a);
        // Added recent-file items left without text are hidden. The first item is exempt and stays
        // visible.
        if (id > ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST)
            a->setVisible(!a->text().isEmpty());
    }
}

void CFrameWnd::OnCommand(UINT id) {
    // An accelerator may fire for a command whose item was last seen
    // enabled: ask again first.
    CCmdUI state(id);
    state.DoUpdate(this);
    // The null CCmdUI tells the handlers to run the command, not to report its state.
    if (state.m_bEnabled)
        OnCmdMsg(id, nullptr);
}

bool CFrameWnd::OnCmdMsg(UINT id, CCmdUI* ui) {
    // The view gets the first chance, so its handler takes precedence over the frame's for the
    // same id.
    if (CView* v = GetActiveView(); v && v->OnCmdMsg(id, ui))
        return true;
    if (HandleOwn(id, ui))
        return true;
    CWinApp* app = AfxGetApp();
    // Frames other than the main window stop here and do not pass the command to the application.
    return app && app->m_pMainWnd == this && app->OnCmdMsg(id, ui);
}

void CFrameWnd::SetActiveView(CView* view) {
    if (view == activeView_)
        return;
    CView* old = activeView_;
    // Set before either view is notified, so both handlers already see the new view as active. The
    // old view is told first.
    activeView_ = view;
    if (old)
        old->OnActivateView(false, view, old);
    if (view)
        view->OnActivateView(true, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() const {
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

void CFrameWnd::OnUpdateFrameTitle() {
    std::string title = m_strTitle;
    // With the document "Notes" and the frame title "Editor" the window shows "Notes - Editor"; an
    // empty frame title leaves just "Notes".
    if (CDocument* d = GetActiveDocument(); d && !d->GetTitle().empty())
        title = d->GetTitle() + (title.empty() ? "" : " - " + title);
    SetWindowText(title);
}

bool CFrameWnd::OnCreateClient(CDocTemplate* tmpl, CDocument* doc) {
    ownedView_ = tmpl->MakeView();
    // On failure the view stays in ownedView_ and is destroyed with the frame.
    if (!ownedView_->Create(ClientParent(), doc, this))
        return false;
    SetClientWidget(ownedView_->GetWidget());
    return true;
}

QWidget* CFrameWnd::ClientParent() {
    return GetWidget();
}
void CFrameWnd::SetClientWidget(QWidget* w) {
    GetMainWindow()->setCentralWidget(w);
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, bool makeVisible) {
    // Picks an active view before the initial updates run, so that OnInitialUpdate can rely on
    // there being one.
    if (!GetActiveView() && doc && !doc->GetViews().empty())
        for (CView* v : doc->GetViews())
            if (v->GetParentFrame() == this) {
                SetActiveView(v);
                break;
            }
    // Only views in this frame are initialised; those showing the document in other frames are
    // left alone.
    if (doc)
        for (CView* v : doc->GetViews())
            if (v->GetParentFrame() == this)
                v->OnInitialUpdate();
    OnUpdateFrameTitle();
    if (makeVisible)
        GetWidget()->show();
}

void CFrameWnd::RegisterToolBar(CToolBar* bar) {
    toolBars_.push_back(bar);
}

// The caller passes a plain CWnd, so all three kinds of bar are searched.
void CFrameWnd::UnregisterBar(CWnd* bar) {
    std::erase_if(toolBars_, [bar](CToolBar* b) { return static_cast<CWnd*>(b) == bar; });
    std::erase_if(dialogBars_, [bar](CDialogBar* b) { return static_cast<CWnd*>(b) == bar; });
    if (statusBar_ == bar)
        statusBar_ = nullptr;
}

void CFrameWnd::UpdateBars() {
    for (CToolBar* b : toolBars_)
        b->OnUpdateCmdUI(this);
    for (CDialogBar* b : dialogBars_)
        b->OnUpdateCmdUI(this);
    if (statusBar_)
        statusBar_->OnUpdateCmdUI(this);
}

void CFrameWnd::EnableDocking(DWORD sides) {
    // Any nonzero value turns nesting on; the individual sides make no difference here.
    GetMainWindow()->setDockNestingEnabled(sides != 0);
}

void CFrameWnd::DockControlBar(CToolBar* bar, DWORD side) {
    // A side of 0 means the bar's own m_dwDockSide.
    GetMainWindow()->addToolBar(CToolBar::AreaOf(side ? side : bar->m_dwDockSide),
                                bar->GetToolBar());
}

void CFrameWnd::ShowControlBar(CToolBar* bar, bool show) {
    bar->GetToolBar()->setVisible(show);
}

void CFrameWnd::SetMessageText(const std::string& text) {
    if (statusBar_)
        statusBar_->SetPaneText(0, text);
}

void CFrameWnd::DragAcceptFiles(bool accept) {
    GetWidget()->setAcceptDrops(accept);
}

void CFrameWnd::SaveWindowState(const std::string& ini, const std::string& section) const {
    const QWidget* w = GetWidget();
    // For a maximised window the normal geometry is stored, so that a later restore gets back the
    // size it had before.
    const QRect g = w->isMaximized() ? w->normalGeometry() : w->geometry();
    auto put = [&](const char* key, int v) {
        WritePrivateProfileString(section.c_str(), key, std::to_string(v).c_str(), ini.c_str());
    };
    put("Left", g.x());
    put("Top", g.y());
    put("Width", g.width());
    put("Height", g.height());
    put("Maximized", w->isMaximized() ? 1 : 0);
}

bool CFrameWnd::RestoreWindowState(const std::string& ini, const std::string& section) {
    auto get = [&](const char* key) {
        // The default of -1 makes a missing width or height fail the test below, and the window is
        // then left untouched.
        return static_cast<int>(GetPrivateProfileInt(section.c_str(), key, -1, ini.c_str()));
    };
    const int wdt = get("Width"), hgt = get("Height");
    if (wdt <= 0 || hgt <= 0)
        return false;
    // Set before maximising, so that the window has a normal size to return to.
    GetWidget()->setGeometry(get("Left"), get("Top"), wdt, hgt);
    if (get("Maximized") == 1)
        GetWidget()->setWindowState(Qt::WindowMaximized);
    return true;
}

bool CFrameWnd::OnClose() {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // One refusal keeps the main window open before any document has been closed.
        if (!app->SaveAllModified())
            return false;
        app->CloseAllDocuments();
    }
    return true;
}

void CFrameWnd::OnClosing(bool& accept) {
    accept = OnClose();
    CWinApp* app = AfxGetApp();
    // Quit waits for an accepted close of the main window; closing another frame does not end the
    // application.
    if (accept && app && app->m_pMainWnd == this)
        app->Quit();
}

void CFrameWnd::OnViewStatusBar() {
    // isHidden reports only an explicit hide, whereas isVisible would also be false while the
    // frame itself is not shown.
    if (statusBar_)
        statusBar_->GetWidget()->setVisible(statusBar_->GetWidget()->isHidden());
}

void CFrameWnd::OnUpdateViewStatusBar(CCmdUI* ui) {
    ui->SetCheck(statusBar_ && !statusBar_->GetWidget()->isHidden());
}

void CFrameWnd::OnDropFiles(const std::vector<std::string>& files) {
    if (CWinApp* app = AfxGetApp())
        for (const std::string& f : files)
            app->OpenDocumentFile(f.c_str());
}
