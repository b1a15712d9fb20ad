/*
 * Arranges panes in a grid of Qt splitters: a single row or column uses one splitter, while a full
 * grid uses a vertical one holding a horizontal splitter for each row. CreateStatic fills the
 * slots with blank widgets, which CreateView and CreateNested later replace. The wanted sizes live
 * in colSizes_ and rowSizes_; dragging a handle updates them, and RecalcLayout applies them again
 * when the outer splitter is resized.
 */
#include "pelx/afx/splitter.h"

#include <QEvent>
#include <QSplitter>
#include <functional>

#include "pelx/afx/view.h"

namespace {
// Keeps the panes with an ideal size at that size when the splitter
// resizes; the last pane takes what is left.
class KeepSizes : public QObject {
public:
    KeepSizes(QObject* parent, std::function<void()> apply)
        : QObject(parent), apply_(std::move(apply)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize)
            apply_();
        // Returning false lets the splitter handle the resize itself as well.
        return false;
    }

private:
    std::function<void()> apply_;
};
}  // namespace

bool CSplitterWnd::CreateStatic(QWidget* parent, int rows, int cols) {
    if (rows < 1 || cols < 1)
        return false;
    rows_ = rows;
    cols_ = cols;
    // Entries stay null until a view or nested splitter is placed, so GetPane returns null for a
    // blank slot.
    panes_.resize(static_cast<size_t>(rows * cols));
    colSizes_.assign(static_cast<size_t>(cols), 0);
    rowSizes_.assign(static_cast<size_t>(rows), 0);
    auto* outer = new QSplitter(rows > 1 ? Qt::Vertical : Qt::Horizontal, parent);
    outer->setChildrenCollapsible(false);
    keeper_ = new KeepSizes(outer, [this] { RecalcLayout(); });
    outer->installEventFilter(keeper_);
    // A pane the user resizes keeps the size it was given.
    auto remember = [this](QSplitter* sp, bool columns) {
        QObject::connect(sp, &QSplitter::splitterMoved, sp, [this, sp, columns] {
            auto& sizes = columns ? colSizes_ : rowSizes_;
            const QList<int> now = sp->sizes();
            // The last pane is left out because RecalcLayout gives it whatever remains.
            for (int i = 0; i + 1 < now.size() && i < static_cast<int>(sizes.size()); ++i)
                sizes[static_cast<size_t>(i)] = now[i];
        });
    };
    // With one row the outer splitter divides columns; otherwise its handles change row heights.
    remember(outer, rows == 1);
    Attach(outer);
    for (int r = 0; r < rows; ++r) {
        QSplitter* row = outer;
        if (rows > 1 && cols > 1) {
            row = new QSplitter(Qt::Horizontal, outer);
            row->setChildrenCollapsible(false);
            remember(row, true);
            outer->addWidget(row);
        }
        if (rows > 1 && cols == 1) {
            outer->addWidget(new QWidget(outer));
        } else {
            for (int c = 0; c < cols; ++c)
                row->addWidget(new QWidget(row));
        }
    }
    return true;
}

CSplitterWnd::~CSplitterWnd() {
    // Panes going make the splitter resize: nothing may lay them out then.
    delete keeper_;
    keeper_ = nullptr;
    // The handlers write into the size lists of this object, so they are cut off before the panes
    // are destroyed. In a full grid this loop covers the row splitters, and the outer one follows
    // below.
    for (int r = 0; r < (rows_ > 1 && cols_ > 1 ? rows_ : 1); ++r)
        if (QSplitter* l = GetSplitter() ? line(r) : nullptr)
            QObject::disconnect(l, &QSplitter::splitterMoved, nullptr, nullptr);
    if (GetSplitter())
        QObject::disconnect(GetSplitter(), &QSplitter::splitterMoved, nullptr, nullptr);
    panes_.clear();
}

QSplitter* CSplitterWnd::GetSplitter() const {
    return static_cast<QSplitter*>(GetWidget());
}

QSplitter* CSplitterWnd::line(int row) const {
    QSplitter* outer = GetSplitter();
    // Without a full grid there is only the outer splitter, and row plays no part.
    if (rows_ > 1 && cols_ > 1)
        return static_cast<QSplitter*>(outer->widget(row));
    return outer;
}

namespace {
// The slot of (row, col) inside its line.
int slot(int row, int col, int rows, int cols) {
    // In a single column the rows are the slots, so (2, 0) is slot 2; in the other layouts the
    // column is the slot.
    return rows > 1 && cols == 1 ? row : col;
}
}  // namespace

bool CSplitterWnd::CreateView(int row, int col, std::unique_ptr<CView> view, CSize size,
                              CDocument* doc, CFrameWnd* frame) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_ || !view)
        return false;
    QSplitter* l = line(row);
    const int s = slot(row, col, rows_, cols_);
    // Made without a parent: a splitter adopts its children itself.
    if (!view->Create(nullptr, doc, frame))
        return false;
    // replaceWidget hands back the old widget without deleting it. Since the view was created
    // first, a failed Create leaves the old pane in place.
    delete l->replaceWidget(s, view->GetWidget());
    // The width belongs to the whole column, so the view created last in a column decides it.
    if (cols_ > 1)
        SetColumnInfo(col, size.cx, 0);
    if (rows_ > 1)
        SetRowInfo(row, size.cy, 0);
    panes_[static_cast<size_t>(index(row, col))] = std::move(view);
    return true;
}

// Puts another splitter into a slot of this one. The row and column are not checked here and must
// lie within the grid.
CSplitterWnd* CSplitterWnd::CreateNested(int row, int col, int rows, int cols) {
    QSplitter* l = line(row);
    const int s = slot(row, col, rows_, cols_);
    auto nested = std::make_unique<CSplitterWnd>();
    if (!nested->CreateStatic(nullptr, rows, cols))
        return nullptr;
    delete l->replaceWidget(s, nested->GetWidget());
    RecalcLayout();
    // panes_ owns the nested splitter; the caller gets a plain pointer that is valid only as long
    // as that entry.
    CSplitterWnd* raw = nested.get();
    panes_[static_cast<size_t>(index(row, col))] = std::move(nested);
    return raw;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_)
        return nullptr;
    return panes_[static_cast<size_t>(index(row, col))].get();
}

QWidget* CSplitterWnd::GetPaneWidget(int row, int col) const {
    return line(row)->widget(slot(row, col, rows_, cols_));
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int min) {
    if (col < 0 || col >= cols_)
        return;
    // The ideal width of the last column is stored but not used for layout, as that column takes
    // the rest.
    colSizes_[static_cast<size_t>(col)] = ideal;
    for (int r = 0; r < (rows_ > 1 && cols_ > 1 ? rows_ : 1); ++r)
        if (QWidget* w = line(r)->widget(col))
            w->setMinimumWidth(min);
    RecalcLayout();
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int min) {
    if (row < 0 || row >= rows_)
        return;
    rowSizes_[static_cast<size_t>(row)] = ideal;
    // In a full grid this widget is the row's own splitter, so the minimum holds for the entire
    // row.
    if (QWidget* w = GetSplitter()->widget(row))
        w->setMinimumHeight(min);
    RecalcLayout();
}

void CSplitterWnd::RecalcLayout() {
    // Fixed sizes for the panes that have one; the last pane takes the rest.
    auto apply = [](QSplitter* s, const std::vector<int>& sizes) {
        QList<int> list;
        int fixed = 0;
        for (size_t i = 0; i + 1 < sizes.size(); ++i)
            fixed += sizes[i];
        const int length = s->orientation() == Qt::Horizontal ? s->width() : s->height();
        // With a width of 500, sizes 120, 80 and 0 and handles 5 wide, the rest is 500 - 200 - 10
        // = 290. In a small window it is held at 100, and the splitter then scales the sizes to
        // the space it has.
        const int rest = std::max(100, length - fixed - s->handleWidth() * (s->count() - 1));
        // A size of 0 would ask the splitter to collapse the pane, so it is raised to 1.
        for (size_t i = 0; i < sizes.size(); ++i)
            list << (i + 1 == sizes.size() ? rest : std::max(1, sizes[i]));
        s->setSizes(list);
        // With stretch on the last pane alone, extra space goes there and the others keep their
        // size.
        for (int i = 0; i + 1 < s->count(); ++i)
            s->setStretchFactor(i, 0);
        s->setStretchFactor(s->count() - 1, 1);
    };
    if (cols_ > 1)
        for (int r = 0; r < (rows_ > 1 ? rows_ : 1); ++r)
            apply(line(r), colSizes_);
    if (rows_ > 1)
        apply(GetSplitter(), rowSizes_);
}
