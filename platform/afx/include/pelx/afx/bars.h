#pragma once
// Tool bars, the status bar and dialog bars of a frame.
//
// A tool bar is one bitmap strip of the resource module cut by the image
// size, and a list of command numbers (0 = separator) taking the images in
// order. Its tips and status-bar prompts are the command's string: the
// prompt before "\n", the tip after it.

#include <QToolBar>
#include <functional>
#include <vector>

#include "pelx/afx/wnd.h"
#include "pelx/resmodule.h"

class CFrameWnd;
class QStatusBar;
class QProgressBar;
class QLabel;

// Bar styles and docking sides.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOATING = 0x0001;

class CToolBar : public CWnd {
public:
    ~CToolBar() override;
    // style: CBRS_ALIGN_* where it starts, CBRS_TOOLTIPS, CBRS_FLYBY.
    bool CreateEx(CFrameWnd* frame, DWORD style = CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
                  UINT id = 59392);
    // Cuts the strip (bitmap `id` of the module) into images of the image
    // size set before (default 16 x 15).
    bool LoadBitmap(HINSTANCE module, UINT id);
    bool SetBitmap(const class QImage& strip);
    bool SetButtons(const UINT* ids, int count);
    void SetSizes(CSize button, CSize image);
    // Dockable at these sides (0: fixed where it is).
    void EnableDocking(DWORD sides);

    QToolBar* GetToolBar() const { return static_cast<QToolBar*>(GetWidget()); }
    QAction* FindButton(UINT id) const;
    int GetCount() const { return static_cast<int>(ids_.size()); }
    UINT GetItemID(int index) const { return ids_.at(static_cast<size_t>(index)); }
    // Update-UI of every button through the frame's route.
    void OnUpdateCmdUI(CFrameWnd* target);

    static Qt::ToolBarArea AreaOf(DWORD side);
    DWORD m_dwDockSide = CBRS_ALIGN_TOP;

private:
    void rebuild();
    CFrameWnd* frame_ = nullptr;
    DWORD style_ = 0;
    std::vector<UINT> ids_;
    std::vector<class QImage> images_;
    CSize button_{23, 22};
    CSize image_{16, 15};
};

class CProgressCtrl : public CWnd {
public:
    // Placed in `rect` of `parent` (a status pane's rectangle, say).
    bool Create(DWORD style, const CRect& rect, QWidget* parent, UINT id);
    void SetRange(int lower, int upper);
    int SetPos(int pos);
    int GetPos() const;
    void SetStep(int step) { step_ = step; }
    int StepIt();
    QProgressBar* GetBar() const;

private:
    int step_ = 10;
};

// Pane styles.
constexpr UINT SBPS_NORMAL = 0, SBPS_NOBORDERS = 0x100, SBPS_POPOUT = 0x200,
               SBPS_DISABLED = 0x4000000, SBPS_STRETCH = 0x8000000;

class CStatusBar : public CWnd {
public:
    ~CStatusBar() override;
    bool Create(CFrameWnd* frame, UINT id = 59393);
    // One pane per indicator; each gets its string as text and width.
    bool SetIndicators(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    bool SetPaneText(int index, const std::string& text);
    std::string GetPaneText(int index) const;
    void SetPaneTip(int index, const std::string& tip);
    CRect GetItemRect(int index) const;
    QLabel* GetPane(int index) const;
    QStatusBar* GetStatusBar() const;
    int GetCount() const { return static_cast<int>(panes_.size()); }
    void OnUpdateCmdUI(CFrameWnd* target);

private:
    struct Pane {
        UINT id;
        UINT style;
        int width;
        QLabel* label;
    };
    std::vector<Pane> panes_;
    CFrameWnd* frame_ = nullptr;
};

// A bar of numbered controls built in code; their clicks raise their
// numbers as commands through the frame.
class CDialogBar : public CWnd {
public:
    ~CDialogBar() override;
    using Builder = std::function<void(QWidget* bar)>;
    bool Create(CFrameWnd* frame, const Builder& build, DWORD style = CBRS_ALIGN_TOP,
                UINT id = 59395);
    QToolBar* GetToolBar() const { return static_cast<QToolBar*>(GetWidget()); }
    void OnUpdateCmdUI(CFrameWnd* target);

private:
    CFrameWnd* frame_ = nullptr;
};
