#pragma once
// A static splitter: a grid of rows x columns of panes, each a view or a
// nested splitter, with the sizes the frame asks for.

#include <memory>
#include <vector>

#include "pelx/afx/wnd.h"

class CView;
class CDocument;
class CFrameWnd;
class QSplitter;

class CSplitterWnd : public CWnd {
public:
    CSplitterWnd() = default;
    ~CSplitterWnd() override;

    // In `parent` (a frame's client area or a pane of another splitter).
    bool CreateStatic(QWidget* parent, int rows, int cols);
    // Puts a view into pane (row, col) with the initial size (cx for a
    // column, cy for a row); the splitter owns it.
    bool CreateView(int row, int col, std::unique_ptr<CView> view, CSize size, CDocument* doc,
                    CFrameWnd* frame);
    // A nested splitter in pane (row, col); owned by this one.
    CSplitterWnd* CreateNested(int row, int col, int rows, int cols);
    CWnd* GetPane(int row, int col) const;
    QWidget* GetPaneWidget(int row, int col) const;
    int GetRowCount() const { return rows_; }
    int GetColumnCount() const { return cols_; }
    void SetColumnInfo(int col, int ideal, int min);
    void SetRowInfo(int row, int ideal, int min);
    void RecalcLayout();
    QSplitter* GetSplitter() const;

private:
    QSplitter* line(int row) const;
    int index(int row, int col) const { return row * cols_ + col; }
    int rows_ = 0, cols_ = 0;
    std::vector<std::unique_ptr<CWnd>> panes_;
    std::vector<int> colSizes_, rowSizes_;
    QObject* keeper_ = nullptr;  // resizes the panes; goes before they do
};
