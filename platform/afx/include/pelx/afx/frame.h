#pragma once
// Frames: the main window (menu, bars, status bar, an MDI client holding the
// child frames) and the child frames that hold a document's views.

#include <QMainWindow>
#include <functional>
#include <map>

#include "pelx/afx/wnd.h"
#include "pelx/resmodule.h"

class CView;
class CDocument;
class CDocTemplate;
class CMDIChildWnd;
class CToolBar;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QAction;

class CFrameWnd : public CWnd {
    PELX_DECLARE_MESSAGE_MAP()
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Makes the window with the menu, icon and title of resource `id` of
    // the application's resource module; OnCreate runs inside.
    virtual bool LoadFrame(UINT id, QWidget* parent = nullptr);
    // Called once the widget exists: bars are made here. false fails the
    // frame's creation.
    virtual bool OnCreate() { return true; }
    // Child frames show their menu in the main frame's menu bar.
    virtual bool HasOwnMenu() const { return true; }

    QMainWindow* GetMainWindow() const;
    virtual CView* GetActiveView() const { return activeView_; }
    virtual void SetActiveView(CView* view);
    virtual CDocument* GetActiveDocument() const;
    virtual CFrameWnd* GetActiveFrame() { return this; }
    // Title from the active document: "App - Doc" for a main frame with
    // one window, the document's title for a child frame.
    virtual void OnUpdateFrameTitle();
    void SetTitle(const std::string& title) { m_strTitle = title; }

    // The view made for a document by its template.
    virtual bool OnCreateClient(CDocTemplate* tmpl, CDocument* doc);
    // The widget the client view or splitter goes into.
    virtual QWidget* ClientParent();
    virtual void SetClientWidget(QWidget* w);
    void InitialUpdateFrame(CDocument* doc, bool makeVisible);

    // Menus: the menu from the module (resource `id`), with accelerators
    // from the "\t" part of each item's text.
    bool LoadMenu(HINSTANCE module, UINT id);
    QAction* FindMenuItem(UINT id) const;
    // Runs update-UI over the items of a menu (done before it opens).
    void UpdateMenu(QMenu* menu);
    // A command raised by a menu, accelerator, bar button or control.
    virtual void OnCommand(UINT id);

    // Bars: update-UI over every tool bar and the status bar.
    void UpdateBars();
    void EnableDocking(DWORD sides);
    void DockControlBar(CToolBar* bar, DWORD side = 0);
    void ShowControlBar(CToolBar* bar, bool show);
    // The message line (status pane 0).
    void SetMessageText(const std::string& text);
    class CStatusBar* GetStatusBar() const {
        return statusBar_;
    }
    void RegisterStatusBar(class CStatusBar* bar) { statusBar_ = bar; }
    void RegisterToolBar(CToolBar* bar);
    void RegisterDialogBar(class CDialogBar* bar) { dialogBars_.push_back(bar); }
    void UnregisterBar(CWnd* bar);

    // Files dropped on the window open through the application.
    void DragAcceptFiles(bool accept = true);
    virtual void OnDropFiles(const std::vector<std::string>& files);
    // Frame state: size, position, maximised, in a section of an ini file.
    void SaveWindowState(const std::string& iniFile, const std::string& section) const;
    bool RestoreWindowState(const std::string& iniFile, const std::string& section);

    bool OnCmdMsg(UINT id, CCmdUI* ui) override;
    virtual bool OnClose();  // false keeps the window open
    void OnClosing(bool& accept);
    void OnViewStatusBar();
    void OnUpdateViewStatusBar(CCmdUI* ui);

    std::string m_strTitle;
    UINT m_nIDHelp = 0;
    CDocTemplate* m_pTemplate = nullptr;

protected:
    virtual QWidget* MakeFrameWidget(QWidget* parent);
    std::unique_ptr<CView> ownedView_;
    CView* activeView_ = nullptr;

private:
    void addMenuItems(QMenu* menu, const std::vector<pelx::res::MenuItem>& items);
    std::map<UINT, QAction*> menuItems_;
    std::vector<CToolBar*> toolBars_;
    std::vector<class CDialogBar*> dialogBars_;
    class CStatusBar* statusBar_ = nullptr;
};

// Placement of the MDI client's background bitmap.
enum BackgroundPlacement { BkTile = 0, BkStretch = 1, BkCentre = 2, BkTopLeft = 3 };

class CMDIFrameWnd : public CFrameWnd {
public:
    CMDIFrameWnd();
    CMDIChildWnd* MDIGetActive() const;
    std::vector<CMDIChildWnd*> GetChildren() const;
    void MDIActivate(CMDIChildWnd* child);
    QMdiArea* GetMdiArea() const { return mdi_; }
    // The client's background: a bitmap on a colour (COLORREF) placed by
    // `placement`.
    void SetClientBackground(const class QImage& bitmap, uint32_t colour, int placement);

    CView* GetActiveView() const override;
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() const override;
    bool OnCmdMsg(UINT id, CCmdUI* ui) override;
    void OnUpdateFrameTitle() override;

    void AddChild(CMDIChildWnd* child);
    void RemoveChild(CMDIChildWnd* child);
    // The menu of the active child's template, or the frame's own.
    void SwitchMenu();

protected:
    QWidget* MakeFrameWidget(QWidget* parent) override;

private:
    QMdiArea* mdi_ = nullptr;
    std::vector<CMDIChildWnd*> children_;
    UINT menuShown_ = 0;
};

class CMDIChildWnd : public CFrameWnd {
public:
    ~CMDIChildWnd() override;
    bool LoadFrame(UINT id, QWidget* parent = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;
    QMdiSubWindow* GetSubWindow() const { return sub_; }
    void MDIActivate();
    void MDIMaximize();
    bool OnCmdMsg(UINT id, CCmdUI* ui) override;
    void OnUpdateFrameTitle() override;
    bool OnClose() override;
    bool HasOwnMenu() const override { return false; }

protected:
    QWidget* MakeFrameWidget(QWidget* parent) override;

private:
    QMdiSubWindow* sub_ = nullptr;
};
