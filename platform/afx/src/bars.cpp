/*
 * Builds the tool bars, status bar, dialog bars and progress control on top of Qt widgets. Each
 * bar's create method makes the widget, attaches it, places it in the frame's main window and
 * registers with the frame; the destructor takes that registration back. Clicks go out as command
 * numbers to the frame's OnCommand, and state comes back through OnUpdateCmdUI, which asks the
 * given target about each numbered item. The number of an item therefore ties together its
 * command, its string resource and its control.
 */
#include "pelx/afx/bars.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>

#include "actioncmdui.h"
#include "pelx/afx/app.h"
#include "pelx/afx/frame.h"
#include "pelx/resimage.h"

namespace {
// A command's string holds the prompt, a line break and the tip: "Open a file\nOpen" gives the
// prompt "Open a file" and the tip "Open". Without a line break the whole text is the prompt and
// the tip is empty; a string that is not found gives two empty texts.
std::string promptOf(UINT id) {
    const std::string s = pelx::res::loadString(AfxGetResourceHandle(), id).value_or("");
    return s.substr(0, s.find('\n'));
}
std::string tipOf(UINT id) {
    const std::string s = pelx::res::loadString(AfxGetResourceHandle(), id).value_or("");
    const auto nl = s.find('\n');
    return nl == std::string::npos ? std::string() : s.substr(nl + 1);
}
}  // namespace

// The sides are tested in a fixed order and the first match wins, so a style with both top and
// left bits gives the top. A style without side bits gives the top as well.
Qt::ToolBarArea CToolBar::AreaOf(DWORD side) {
    if (side & CBRS_ALIGN_TOP)
        return Qt::TopToolBarArea;
    if (side & CBRS_ALIGN_RIGHT)
        return Qt::RightToolBarArea;
    if (side & CBRS_ALIGN_LEFT)
        return Qt::LeftToolBarArea;
    if (side & CBRS_ALIGN_BOTTOM)
        return Qt::BottomToolBarArea;
    return Qt::TopToolBarArea;
}

// A bar leaves its frame's idle updates when it goes first.
CToolBar::~CToolBar() {
    if (frame_)
        frame_->UnregisterBar(this);
}
CStatusBar::~CStatusBar() {
    if (frame_)
        frame_->UnregisterBar(this);
}
CDialogBar::~CDialogBar() {
    if (frame_)
        frame_->UnregisterBar(this);
}

// The frame needs its widget and main window by now. The bar starts fixed in place; EnableDocking
// makes it movable.
bool CToolBar::CreateEx(CFrameWnd* frame, DWORD style, UINT id) {
    frame_ = frame;
    style_ = style;
    auto* bar = new QToolBar(frame->GetWidget());
    Attach(bar);
    SetDlgCtrlID(bar, static_cast<int>(id));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_dwDockSide = style & CBRS_ALIGN_ANY;
    frame->GetMainWindow()->addToolBar(AreaOf(m_dwDockSide), bar);
    frame->RegisterToolBar(this);
    return true;
}

bool CToolBar::LoadBitmap(HINSTANCE module, UINT id) {
    return SetBitmap(pelx::res::loadBitmap(module, id));
}

// Cuts a strip of equal pictures into button images. The image size must be set first through
// SetSizes, since it decides where the cuts fall. On a null strip or an empty size the earlier
// images stay.
bool CToolBar::SetBitmap(const QImage& strip) {
    if (strip.isNull() || image_.cx <= 0 || image_.cy <= 0)
        return false;
    images_.clear();
    // Bitmaps carry no alpha: the colour of the first pixel is the strip's
    // background and shows the bar through.
    QImage keyed = strip;
    if (!strip.hasAlphaChannel()) {
        keyed = strip.convertToFormat(QImage::Format_ARGB32);
        // The top byte is forced to opaque on both sides of the comparison, so only the colour
        // counts. A matching pixel becomes 0, which is fully transparent.
        const QRgb key = strip.pixel(0, 0) | 0xFF000000u;
        for (int y = 0; y < keyed.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
            for (int x = 0; x < keyed.width(); ++x)
                if ((row[x] | 0xFF000000u) == key)
                    row[x] = 0;
        }
    }
    // A strip drawn at twice the size gives sharp buttons at 200 %.
    const int scale = strip.height() >= 2 * image_.cy ? 2 : 1;
    // With images of 16 by 15, a strip 30 high gives scale 2 and cuts 32 wide, so a width of 320
    // yields ten images. A remainder narrower than one cut is dropped.
    const int w = image_.cx * scale, h = image_.cy * scale;
    for (int x = 0; x + w <= strip.width(); x += w) {
        QImage img = keyed.copy(x, 0, w, std::min(h, strip.height()));
        // Makes Qt treat the doubled picture as one of normal size with finer pixels.
        img.setDevicePixelRatio(scale);
        images_.push_back(img);
    }
    rebuild();
    return !images_.empty();
}

// The numbers are copied, so the caller's array need not outlive the call. A 0 stands for a
// separator.
bool CToolBar::SetButtons(const UINT* ids, int count) {
    ids_.assign(ids, ids + count);
    rebuild();
    return true;
}

void CToolBar::SetSizes(CSize button, CSize image) {
    button_ = button;
    image_ = image;
    rebuild();
}

// No sides at all pins the bar again; otherwise it may be dragged, but only to the sides given.
void CToolBar::EnableDocking(DWORD sides) {
    GetToolBar()->setMovable(sides != 0);
    GetToolBar()->setFloatable(sides != 0);
    Qt::ToolBarAreas areas;
    for (DWORD s : {CBRS_ALIGN_LEFT, CBRS_ALIGN_TOP, CBRS_ALIGN_RIGHT, CBRS_ALIGN_BOTTOM})
        if (sides & s)
            areas |= AreaOf(s);
    GetToolBar()->setAllowedAreas(sides ? areas : Qt::ToolBarAreas(Qt::NoToolBarArea));
}

// Makes the buttons anew from the stored numbers, images and sizes. Enabled and checked states
// start over until the next update, and an action got earlier from FindButton is no longer on the
// bar. Before CreateEx there is no widget, and the setters just store their values.
void CToolBar::rebuild() {
    QToolBar* bar = GetToolBar();
    if (!bar)
        return;
    bar->clear();
    bar->setIconSize(QSize(image_.cx, image_.cy));
    size_t image = 0;
    for (UINT id : ids_) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QIcon icon;
        if (image < images_.size())
            icon = QIcon(QPixmap::fromImage(images_[image]));
        // Counts buttons only, because separators have no picture in the strip: for the numbers 5,
        // 0, 7 the images are 0 for 5 and 1 for 7. Buttons beyond the last image get no icon.
        ++image;
        QAction* a = bar->addAction(icon, QString());
        // FindButton and OnUpdateCmdUI recognise the button by this number.
        a->setData(id);
        if (style_ & CBRS_TOOLTIPS)
            a->setToolTip(QString::fromStdString(tipOf(id)));
        a->setStatusTip(QString::fromStdString(promptOf(id)));
        if (QWidget* w = bar->widgetForAction(a)) {
            w->setMinimumSize(button_.cx, button_.cy);
            SetDlgCtrlID(w, static_cast<int>(id));
        }
        // The action is the context object, so the connection ends with it. The handler uses this
        // bar and its frame, which must still be there when it fires.
        QObject::connect(a, &QAction::triggered, a, [this, id] { frame_->OnCommand(id); });
        QObject::connect(a, &QAction::hovered, a, [this, id] {
            if (style_ & CBRS_FLYBY)
                frame_->SetMessageText(promptOf(id));
        });
    }
}

QAction* CToolBar::FindButton(UINT id) const {
    for (QAction* a : GetToolBar()->actions())
        if (actionCommand(a) == id)
            return a;
    return nullptr;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target) {
    for (QAction* a : GetToolBar()->actions()) {
        // Separators have no command to ask about.
        if (actionCommand(a) == 0)
            continue;
        ActionCmdUI ui(a);
        ui.DoUpdate(target);
    }
}

// Progress control.

bool CProgressCtrl::Create(DWORD, const CRect& rect, QWidget* parent, UINT id) {
    auto* bar = new QProgressBar(parent);
    Attach(bar);
    SetDlgCtrlID(bar, static_cast<int>(id));
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    // A new QProgressBar holds a value below its minimum; setting 0 makes the first SetPos report
    // 0 as the old position.
    bar->setValue(0);
    bar->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    // Inside a status pane it keeps filling the pane as the bar resizes.
    if (qobject_cast<QLabel*>(parent) && !parent->layout()) {
        auto* layout = new QHBoxLayout(parent);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(bar);
    }
    bar->show();
    return true;
}

QProgressBar* CProgressCtrl::GetBar() const {
    return static_cast<QProgressBar*>(GetWidget());
}
void CProgressCtrl::SetRange(int lower, int upper) {
    GetBar()->setRange(lower, upper);
}
// Returns the position before the change, as StepIt does.
int CProgressCtrl::SetPos(int pos) {
    const int old = GetBar()->value();
    GetBar()->setValue(pos);
    return old;
}
int CProgressCtrl::GetPos() const {
    return GetBar()->value();
}
int CProgressCtrl::StepIt() {
    const int old = GetPos();
    int next = old + step_;
    // Past the maximum the excess carries over from the minimum: with a range of 0 to 100,
    // position 95 and step 10, 105 becomes 5. Landing exactly on the maximum does not wrap.
    if (next > GetBar()->maximum())
        next = GetBar()->minimum() + (next - GetBar()->maximum());
    GetBar()->setValue(next);
    return old;
}

// Status bar.

bool CStatusBar::Create(CFrameWnd* frame, UINT id) {
    frame_ = frame;
    auto* bar = new QStatusBar(frame->GetWidget());
    bar->setSizeGripEnabled(false);
    Attach(bar);
    SetDlgCtrlID(bar, static_cast<int>(id));
    frame->GetMainWindow()->setStatusBar(bar);
    frame->RegisterStatusBar(this);
    return true;
}

QStatusBar* CStatusBar::GetStatusBar() const {
    return static_cast<QStatusBar*>(GetWidget());
}

// Replaces the panes with one per number, in the given order. Labels from an earlier call are
// deleted, so pointers taken from GetPane before this call must not be used afterwards.
bool CStatusBar::SetIndicators(const UINT* ids, int count) {
    for (auto& p : panes_)
        delete p.label;
    panes_.clear();
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(GetStatusBar());
        const UINT id = ids[i];
        const std::string text = id ? promptOf(id) : std::string();
        label->setText(QString::fromStdString(text));
        label->setFrameShape(id ? QFrame::Panel : QFrame::NoFrame);
        label->setFrameShadow(QFrame::Sunken);
        // The resource text serves as the measure: the pane is at least as wide as that text plus
        // 8 pixels.
        const int width = id ? label->fontMetrics().horizontalAdvance(label->text()) + 8 : 0;
        if (id) {
            label->setMinimumWidth(width);
            label->setAlignment(Qt::AlignCenter);
            GetStatusBar()->addPermanentWidget(label);
        } else {
            // A 0 makes the stretching pane for messages. Qt puts ordinary widgets to the left of
            // permanent ones, so it appears left of the numbered panes whatever its index.
            GetStatusBar()->addWidget(label, 1);
        }
        panes_.push_back({id, id ? SBPS_NORMAL : SBPS_STRETCH, width, label});
    }
    return true;
}

int CStatusBar::CommandToIndex(UINT id) const {
    for (size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    // An index out of range throws here and in SetPaneInfo and GetPaneInfo, negative ones
    // included, as the cast makes them huge. The text methods go through GetPane and tolerate such
    // an index.
    return panes_.at(static_cast<size_t>(index)).id;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    Pane& p = panes_.at(static_cast<size_t>(index));
    p.id = id;
    p.style = style;
    p.width = width;
    if (!(style & SBPS_STRETCH)) {
        p.label->setMinimumWidth(width);
        // The upper limit gives way to the present text: width 40 with a text that needs 55 allows
        // 40 to 55, so the text is not cut.
        p.label->setMaximumWidth(std::max(width, p.label->sizeHint().width()));
    }
    p.label->setFrameShape(style & SBPS_NOBORDERS ? QFrame::NoFrame : QFrame::Panel);
    p.label->setEnabled(!(style & SBPS_DISABLED));
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    const Pane& p = panes_.at(static_cast<size_t>(index));
    id = p.id;
    style = p.style;
    width = p.width;
}

QLabel* CStatusBar::GetPane(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= panes_.size())
        return nullptr;
    return panes_[static_cast<size_t>(index)].label;
}

bool CStatusBar::SetPaneText(int index, const std::string& text) {
    QLabel* l = GetPane(index);
    if (!l)
        return false;
    l->setText(QString::fromStdString(text));
    return true;
}

std::string CStatusBar::GetPaneText(int index) const {
    QLabel* l = GetPane(index);
    return l ? l->text().toStdString() : std::string();
}

void CStatusBar::SetPaneTip(int index, const std::string& tip) {
    if (QLabel* l = GetPane(index))
        l->setToolTip(QString::fromStdString(tip));
}

CRect CStatusBar::GetItemRect(int index) const {
    QLabel* l = GetPane(index);
    if (!l)
        return {};
    // Applies a pending layout first; otherwise a pane just added or resized would report its old
    // place.
    GetStatusBar()->layout()->activate();
    const QRect g = l->geometry();
    // The right and bottom edges lie one past the last pixel, unlike QRect's own: left 10 and
    // width 50 give right 60. The coordinates are those of the status bar.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

namespace {
// Carries enabling and text over to a pane's label. The base is called first because DoUpdate
// reads the flags it sets.
class PaneCmdUI : public CCmdUI {
public:
    PaneCmdUI(UINT id, QLabel* l) : CCmdUI(id), label_(l) {}
    void Enable(bool on) override {
        CCmdUI::Enable(on);
        label_->setEnabled(on);
    }
    void SetText(const std::string& t) override {
        CCmdUI::SetText(t);
        label_->setText(QString::fromStdString(t));
    }

private:
    QLabel* label_;
};
}  // namespace

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target) {
    for (const Pane& p : panes_) {
        if (p.id == 0)
            continue;
        PaneCmdUI ui(p.id, p.label);
        ui.DoUpdate(target, false);  // panes without a handler keep their state
    }
}

// Dialog bar.

bool CDialogBar::Create(CFrameWnd* frame, const Builder& build, DWORD style, UINT id) {
    frame_ = frame;
    auto* bar = new QToolBar(frame->GetWidget());
    bar->setMovable(false);
    Attach(bar);
    SetDlgCtrlID(bar, static_cast<int>(id));
    auto* content = new QWidget(bar);
    // The builder must create and number its buttons within this call, since they are looked up
    // and connected right after it.
    build(content);
    bar->addWidget(content);
    for (QAbstractButton* b : content->findChildren<QAbstractButton*>()) {
        // A button numbered 0 raises no command and is left to the builder.
        const int cmd = GetDlgCtrlID(b);
        if (cmd)
            QObject::connect(b, &QAbstractButton::clicked, b,
                             [this, cmd] { frame_->OnCommand(static_cast<UINT>(cmd)); });
    }
    frame->GetMainWindow()->addToolBar(CToolBar::AreaOf(style), bar);
    frame->RegisterDialogBar(this);
    return true;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* target) {
    for (QWidget* w : GetWidget()->findChildren<QWidget*>()) {
        const int id = GetDlgCtrlID(w);
        if (id <= 0)
            continue;
        CCmdUI ui(static_cast<UINT>(id));
        ui.DoUpdate(target, false);
        // Only the enabled state is carried over to the control, and only if a handler set it;
        // otherwise the control keeps its own state.
        if (ui.m_bEnableChanged)
            w->setEnabled(ui.m_bEnabled);
    }
}
