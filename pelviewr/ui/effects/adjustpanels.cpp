/*
 * Runs the panels that adjust a page beside its view, and the resolution box. Open makes the panel
 * for a command; its OnInitDialog calls Prepare, which copies the page or its region and scales it
 * into base_ and preview_. A slider tied by Pair refreshes preview_ from base_ and runs ApplyTo on
 * it, while the page itself changes only in Apply, called by OnOK. A view has at most one
 * registered panel, and a panel object is deleted shortly after its window is destroyed.
 * ResizeValues keeps the size arithmetic apart from the controls.
 */
#include "adjustpanels.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "mainframe.h"
#include "pelmfc03/bitmappalette.h"
#include "pelx/afx/app.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/effects.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/imaging/transform.h"
#include "pelx/resimage.h"
#include "pelx/viewer/rotationengine.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::imaging;

namespace pelx::viewer::effects {
namespace {

// Maps a view to its open panel without owning either. The constructor enters a panel; Close or
// the destructor takes it out.
std::map<const CViewrView*, CAdjustPanel*>& openPanels() {
    static std::map<const CViewrView*, CAdjustPanel*> panels;
    return panels;
}

// The fallback serves both when there is no application object and when the resource text is
// missing or empty.
std::string text(UINT id, const char* fallback) {
    CWinApp* app = AfxGetApp();
    std::string s = app ? app->LoadString(id) : std::string();
    return s.empty() ? std::string(fallback) : s;
}

QString qtext(UINT id, const char* fallback) {
    return QString::fromStdString(text(id, fallback));
}

// A context of 0 keeps a failure quiet; the size panel passes zeros to Prepare for that effect.
void report(int result, int context) {
    if (result == kSuccess || context == 0)
        return;
    if (CViewrApp* app = ViewrApp())
        app->ReportError(result, context);
}

CMainFrame* mainFrame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

// The format pads to seven places and the padding is trimmed off: 2.5 becomes "2.500".
QString decimal(double v) {
    return QString::asprintf("%-7.3f", v).trimmed();
}

// Texts of the panels (resource numbers with built-in English).
constexpr UINT IDS_PANEL_TEXTS = 7630;

}  // namespace

// Reads an optional minus and the digits at the very start and stops at the first other character:
// "12abc" gives 12, while "-", an empty text and " 5" give 0.
int LeadingInteger(const std::string& s) {
    std::size_t i = 0;
    bool minus = false;
    if (i < s.size() && s[i] == '-')
        minus = true, ++i;
    long long v = 0;
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Capping after each digit keeps a long row of digits from overflowing: v never exceeds
        // 1000000000, and the result fits an int.
        v = std::min<long long>(v * 10 + (s[i] - '0'), 1000000000LL);
        any = true;
        ++i;
    }
    if (!any)
        return 0;
    return int(minus ? -v : v);
}

// Adds or takes off one full turn, which is enough for -540 to 540: 180 + 90 = 270 becomes -90.
// Both 180 and -180 stay as they are.
int WrapAngle(int a) {
    if (a > 180)
        a -= 360;
    else if (a < -180)
        a += 360;
    return a;
}

// The product is formed in double, so it cannot overflow an int. 3 * 1 / 2 gives 2 and -3 * 1 / 2
// gives -2; a zero divisor gives -1, which callers lift to 1.
int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // Rounded half away from zero.
    const double q = double(a) * double(b) / double(c);
    return int(q < 0 ? -std::floor(-q + 0.5) : std::floor(q + 0.5));
}

// --- CPreviewCtrl --------------------------------------------------------------

CPreviewCtrl::CPreviewCtrl(QWidget* parent) : QWidget(parent) {
    CWnd::SetDlgCtrlID(this, IDC_PREVIEW);
    // Qt does not clear the background of such a widget, so paintEvent has to cover its whole
    // area, also when there is no image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Keeps the pointer, not a copy. The panel passes its own preview_ and calls update through here
// after changing the picture.
void CPreviewCtrl::SetImage(const ImageRecord* image) {
    image_ = image;
    update();
}

QSize CPreviewCtrl::sizeHint() const {
    return size();
}

void CPreviewCtrl::resizeEvent(QResizeEvent*) {}

void CPreviewCtrl::Fit() {
    // The first call remembers the geometry MakePreview gave. Later calls centre within that area;
    // measured from the current geometry, the control could only shrink.
    if (!placed_) {
        area_ = geometry();
        placed_ = true;
    }
    if (!image_ || !image_->allocated()) {
        setGeometry(area_);
        update();
        return;
    }
    // In an area 200 by 100 an image of 150 by 100 is shown 25 from the left edge. A larger image
    // gets a control no larger than the area.
    const int w = std::min(image_->width, area_.width()),
              h = std::min(image_->height, area_.height());
    setGeometry(area_.x() + (area_.width() - w) / 2, area_.y() + (area_.height() - h) / 2, w, h);
    update();
}

void CPreviewCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!image_ || !image_->allocated()) {
        p.fillRect(rect(), palette().window());
        return;
    }
    paintImage(p, *image_, rect(), QRect(), displayOptions());
}

// --- CAdjustPanel --------------------------------------------------------------

CAdjustPanel* CAdjustPanel::Open(CViewrView& view, UINT command) {
    // Refused while the view has a panel or shows no page, so callers must expect null, as they
    // must for an unknown command.
    if (Current(view) || !view.PageImage())
        return nullptr;
    CAdjustPanel* panel = nullptr;
    switch (command) {
        case 36340:
            panel = new CBrightnessPanel(view);
            break;
        case 36335:
            panel = new CHuePanel(view);
            break;
        case 36341:
            panel = new CSharpenPanel(view);
            break;
        case 36337:
            panel = new CRotatePanel(view);
            break;
        case 36171:
            panel = new CResizePanel(view);
            break;
        default:
            return nullptr;
    }
    QWidget* host = view.GetWidget() ? view.GetWidget()->parentWidget() : nullptr;
    if (!panel->CreateChild(host)) {
        delete panel;
        return nullptr;
    }
    if (CMainFrame* frame = mainFrame())
        frame->m_nActivePanel = int(command);
    // A pane of its own colour beside the page.
    QWidget* w = panel->GetWidget();
    w->setAutoFillBackground(true);
    w->setBackgroundRole(QPalette::Window);
    view.ShowPanel(w);
    // UpdatePreview returns early when there is no base picture, so the control is placed here
    // first in any case.
    panel->previewCtrl_->Fit();
    panel->UpdatePreview();
    return panel;
}

CAdjustPanel* CAdjustPanel::Current(const CViewrView& view) {
    auto& panels = openPanels();
    auto it = panels.find(&view);
    return it == panels.end() ? nullptr : it->second;
}

CAdjustPanel::CAdjustPanel(CViewrView& view, UINT templateId, UINT helpContext)
    : CVantleDialog(templateId, nullptr, helpContext), view_(view) {
    // Entered from the constructor on, so Current finds the panel while its controls are still
    // being made.
    openPanels()[&view] = this;
    // The object goes with its window.
    QObject::connect(GetWidget(), &QObject::destroyed, qApp,
                     [this] { QTimer::singleShot(0, qApp, [this] { delete this; }); });
}

QWidget* CAdjustPanel::Bitmap(UINT bitmapId, int ctrlId) {
    auto wnd = std::make_unique<CBitmapPaletteWnd>();
    const int side = DuX(14);
    if (!wnd->Create(CRect(0, 0, side, side), GetDialog(), UINT(ctrlId), BPW_FIT))
        return nullptr;
    if (CWinApp* app = AfxGetApp())
        wnd->SetBitmap(pelx::res::loadBitmap(app->GetResourceHandle(), bitmapId));
    QWidget* w = wnd->GetWidget();
    w->setFixedSize(side, side);
    // The window object is kept for the panel's lifetime; the caller gets the bare widget to place
    // in a layout, or null when creation failed.
    bitmaps_.push_back(std::move(wnd));
    return w;
}

CAdjustPanel::~CAdjustPanel() {
    auto& panels = openPanels();
    auto it = panels.find(&view_);
    // Close has usually removed the entry already. As the object is deleted later, a new panel may
    // stand under the same view by then, and its entry must stay.
    if (it != panels.end() && it->second == this)
        panels.erase(it);
}

// The frame has a fixed size and goes into the layout; the control inside is placed by hand,
// because Fit moves and resizes it.
CPreviewCtrl* CAdjustPanel::MakePreview(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setFixedSize(DuX(110), DuY(80));
    previewCtrl_ = new CPreviewCtrl(frame);
    previewCtrl_->setGeometry(frame->contentsRect());
    return previewCtrl_;
}

// The contexts tell the failures apart: the first for a missing page or a failed copy of the whole
// page, the second for an empty region, the third for a failed copy of the region.
void CAdjustPanel::Prepare(const int contexts[3]) {
    if (CMainFrame* frame = mainFrame())
        frame->EndProgress();
    ImageRecord* page = view_.PageImage();
    freeImage(work_);
    // Stands if there is no page, since neither branch below then runs.
    int r = kErrNoImage, context = contexts[0];
    if (page && view_.HasRegion()) {
        const CRect rc = view_.RegionRect();
        // Kept for Apply, which must change the same rectangle that the preview shows.
        region_ = PixelRect{rc.left, rc.top, rc.right, rc.bottom};
        onRegion_ = true;
        context = contexts[1];
        r = region_.empty() ? kErrInvalidParameter : kSuccess;
        if (r == kSuccess) {
            context = contexts[2];
            r = copyImageRect(work_, *page, region_.left, region_.top, region_.width(),
                              region_.height());
        }
    } else if (page) {
        r = copyImage(work_, *page);
    }
    // With all three pictures freed, UpdatePreview stops at its check of base_ and moving a slider
    // has no further effect on the preview.
    if (r != kSuccess) {
        report(r, context);
        freeImage(work_);
        freeImage(preview_);
        freeImage(base_);
        return;
    }
    const QSize area = previewCtrl_ ? previewCtrl_->geometry().size() : QSize(160, 120);
    const QSize size = FitSize(work_.width, work_.height, area);
    // The scaling is done once; later updates start from the small copy in base_, so a slider need
    // not work through the full page. A failure here drops the preview without a message.
    if (copyImage(preview_, work_) != kSuccess ||
        resizeImage(preview_, size.width(), size.height(), ResizeMethod::Resample) != kSuccess ||
        copyImage(base_, preview_) != kSuccess) {
        freeImage(preview_);
        freeImage(base_);
    }
    if (previewCtrl_)
        previewCtrl_->SetImage(&preview_);
}

// A picture higher than wide is fitted by its height, others by their width: 800 by 600 in an area
// of 200 by 160 becomes 200 by 150. A side that rounds to 0 is raised to 1.
QSize CAdjustPanel::FitSize(int W, int H, QSize area) const {
    const int w = area.width(), h = area.height();
    int nw, nh;
    if (W < H) {
        nh = h;
        nw = MulDiv(W, h, H);
    } else {
        nw = w;
        nh = MulDiv(H, w, W);
    }
    return QSize(std::max(1, nw), std::max(1, nh));
}

// Starts from base_ each time, so effects do not add up: moving a slider from 10 to 20 shows 20,
// not 30.
void CAdjustPanel::UpdatePreview() {
    if (!base_.allocated())
        return;
    int r = copyImage(preview_, base_), context = 1000300;
    if (r == kSuccess)
        r = ApplyTo(preview_, context);
    // Panels without previewReports_ stay quiet here, since a message at each slider step would
    // interrupt the dragging.
    if (r != kSuccess && previewReports_)
        report(r, context);
    if (previewCtrl_) {
        previewCtrl_->SetImage(&preview_);
        previewCtrl_->Fit();
    }
}

void CAdjustPanel::OnReset() {
    // Each slider that moves updates its edit and the preview through the connections made by
    // Pair.
    for (QSlider* s : GetDialog()->findChildren<QSlider*>())
        s->setValue(0);
    // Sliders that already stood at 0 emit nothing, so the untouched picture is also put back
    // directly.
    if (base_.allocated())
        copyImage(preview_, base_);
    if (previewCtrl_)
        previewCtrl_->Fit();
}

// Runs one operation on the page or, if the panel was opened on a region, on the rectangle noted
// by Prepare. The page is asked for at each call rather than remembered.
int CAdjustPanel::ApplyToPage(const std::function<int(ImageRecord&)>& op) {
    ImageRecord* page = view_.PageImage();
    if (!page)
        return kErrNoImage;
    if (onRegion_)
        return runRegionOperation(*page, region_, op, 0).result;
    return op(*page);
}

void CAdjustPanel::OnOK() {
    // A second OK while the panel is closing would otherwise change the page twice.
    if (closing_)
        return;
    Apply();
    Close(1);
}

void CAdjustPanel::OnCancel() {
    if (!closing_)
        Close(0);
}

// Ends the panel in steps: it bars further OK and Cancel, tells the main frame, gives up its entry
// and lets the window go. The object itself lasts a little longer, so its callers can still return
// through it.
void CAdjustPanel::Close(int ok) {
    closing_ = true;
    // 1 and 2 are the values of IDOK and IDCANCEL in Windows.
    GetDialog()->setResult(ok ? 1 : 2);
    if (CMainFrame* frame = mainFrame())
        frame->SendMessage(WM_VIEWER_PANEL_NOTICE, 0, 0);
    auto& panels = openPanels();
    // Removed before the window goes, so the view can open another panel without waiting for this
    // object to be deleted.
    if (auto it = panels.find(&view_); it != panels.end() && it->second == this)
        panels.erase(it);
    if (view_.PanelOpen())
        view_.ShowPanel(nullptr);  // the pane takes the window away
    else
        DestroyWindow();
}

// Ties a slider and an edit both ways, with the slider holding the value. If either control is
// missing nothing is connected, so OnCreateControls must have made both.
void CAdjustPanel::Pair(int sliderId, int editId, int min, int max) {
    auto* s = qobject_cast<QSlider*>(GetDlgItem(sliderId));
    auto* e = qobject_cast<QLineEdit*>(GetDlgItem(editId));
    if (!s || !e)
        return;
    s->setRange(min, max);
    s->setSingleStep(1);
    s->setPageStep(10);
    e->setText(QString::number(s->value()));
    // The edit keeps what is being typed while it reads as the slider's
    // value (a lone "-" is 0).
    QObject::connect(s, &QSlider::valueChanged, e, [this, e](int v) {
        // Typing "05" sets the slider to 5; the text already reads as 5 and is left alone.
        // Dragging to 6 replaces it.
        if (LeadingInteger(e->text().toStdString()) != v) {
            const QSignalBlocker quiet(e);
            e->setText(QString::number(v));
        }
        UpdatePreview();
    });
    QObject::connect(e, &QLineEdit::textEdited, s, [s, e](const QString& t) {
        const int typed = LeadingInteger(t.toStdString());
        // In a range of -100 to 100 a typed 150 becomes 100 and the edit is rewritten at once.
        const int v = std::clamp(typed, s->minimum(), s->maximum());
        if (v != typed) {
            const QSignalBlocker quiet(e);
            e->setText(QString::number(v));
        }
        // Qt emits valueChanged only when the value differs, so text that reads as the same number
        // starts no new preview.
        s->setValue(v);
    });
}

// A missing slider reads as 0, which the panels treat as nothing to do.
int CAdjustPanel::Value(int sliderId) const {
    auto* s = qobject_cast<QSlider*>(GetDlgItem(sliderId));
    return s ? s->value() : 0;
}

// Goes through the slider, so the paired edit and the preview follow when the value changes.
void CAdjustPanel::SetValue(int sliderId, int value) {
    if (auto* s = qobject_cast<QSlider*>(GetDlgItem(sliderId)))
        s->setValue(value);
}

namespace {

// A titled row: label, slider, edit.
void valueRow(CAdjustPanel& d, QGridLayout* grid, int row, const QString& label, int sliderId,
              int editId, QWidget* bitmap = nullptr) {
    auto* s = d.Add(new QSlider(Qt::Horizontal, d.GetDialog()), sliderId);
    auto* e = d.Add(new QLineEdit(d.GetDialog()), editId);
    e->setFixedWidth(d.DuX(24));
    auto* l = new QLabel(label, d.GetDialog());
    // The ampersand key in the label moves the focus to the edit, not to the slider.
    l->setBuddy(e);
    auto* head = new QHBoxLayout;
    if (bitmap)
        head->addWidget(bitmap);
    head->addWidget(l, 1);
    // Each value takes two grid rows, the heading above the slider and edit: row 1 uses grid rows
    // 2 and 3.
    grid->addLayout(head, row * 2, 0, 1, 2);
    grid->addWidget(s, row * 2 + 1, 0);
    grid->addWidget(e, row * 2 + 1, 1);
}

void okCancel(CAdjustPanel& d, QVBoxLayout* layout, bool reset) {
    auto* row = new QHBoxLayout;
    // The ids 1 and 2 are IDOK and IDCANCEL, by which the dialog tells the two buttons apart.
    auto* ok = d.Add(new QPushButton(qtext(IDS_PANEL_TEXTS, "OK"), d.GetDialog()), 1);
    auto* cancel = d.Add(new QPushButton(qtext(IDS_PANEL_TEXTS + 1, "Cancel"), d.GetDialog()), 2);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Not asked for by the rotate panel, which has its own Reset that also clears the mirror box,
    // nor by the size panel.
    if (reset) {
        auto* r = d.Add(new QPushButton(qtext(IDS_PANEL_TEXTS + 2, "&Reset"), d.GetDialog()),
                        int(ID_PANEL_RESET));
        QObject::connect(r, &QPushButton::clicked, r, [&d] { d.OnReset(); });
        layout->addWidget(r);
    }
}

QVBoxLayout* panelLayout(CAdjustPanel& p, QWidget* dialog, CPreviewCtrl* preview) {
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(8, 8, 8, 8);
    // Adds the fixed frame around the preview. The control itself must stay out of the layout,
    // which would undo the placing done by Fit.
    layout->addWidget(preview->parentWidget(), 0, Qt::AlignHCenter);
    (void)p;
    return layout;
}

// One operation of an Apply. The value only decides whether the step runs, as op already carries
// the number it needs; context goes with a failure report.
struct Step {
    int value;
    std::function<int(ImageRecord&)> op;
    int context;
};

// Apply of the two-value panels: each step whose value is not 0, while the
// steps before succeeded; modified and updated when any succeeded.
void applySteps(CViewrView& view, CAdjustPanel& panel, const std::vector<Step>& steps,
                const std::function<int(const std::function<int(ImageRecord&)>&)>& apply) {
    (void)panel;
    // Begun once for all steps, and matched by EndOperation below even when each value is 0.
    view.BeginOperation(true);
    int r = kSuccess, context = 0;
    bool any = false;
    for (const Step& s : steps) {
        if (r != kSuccess)
            break;
        if (s.value == 0)
            continue;
        r = apply(s.op);
        context = s.context;
        // Stays true if a later step fails: the page has then already been changed by the earlier
        // one and must be marked and redrawn.
        any = any || r == kSuccess;
    }
    if (any)
        view.MarkModifiedAndUpdate(HINT_PAGE_REPLACED);
    // Gets the result of the last step that ran together with that step's context, or success and
    // 0 when none ran.
    view.EndOperation(r, context);
}

}  // namespace

// --- brightness and contrast ---------------------------------------------------

CBrightnessPanel::CBrightnessPanel(CViewrView& view) : CAdjustPanel(view, 3501, 7024) {}

void CBrightnessPanel::OnCreateControls(QWidget* dialog) {
    auto* layout = panelLayout(*this, dialog, MakePreview(dialog));
    auto* grid = new QGridLayout;
    valueRow(*this, grid, 0, qtext(IDS_PANEL_TEXTS + 3, "&Brightness"), IDC_BRIGHTNESS_SLIDER,
             IDC_BRIGHTNESS_EDIT, Bitmap(3503, 7188));
    valueRow(*this, grid, 1, qtext(IDS_PANEL_TEXTS + 4, "&Contrast"), IDC_CONTRAST_SLIDER,
             IDC_CONTRAST_EDIT, Bitmap(3502, 7189));
    layout->addLayout(grid);
    layout->addStretch(1);
    okCancel(*this, layout, true);
}

// The pairs are set up before Prepare; the first preview is drawn later, by Open.
bool CBrightnessPanel::OnInitDialog() {
    Pair(IDC_BRIGHTNESS_SLIDER, IDC_BRIGHTNESS_EDIT, -100, 100);
    Pair(IDC_CONTRAST_SLIDER, IDC_CONTRAST_EDIT, -100, 100);
    static const int contexts[3] = {1200100, 1200101, 1200102};
    Prepare(contexts);
    return true;
}

int CBrightnessPanel::ApplyTo(ImageRecord& image, int& context) {
    int r = kSuccess;
    // The slider's -100 to 100 becomes -1000 to 1000, so 25 is passed as 250. Brightness comes
    // before contrast here and in Apply, so the preview shows the order the page will get.
    if (const int b = Value(IDC_BRIGHTNESS_SLIDER))
        r = brightness(image, b * 10);
    if (const int c = Value(IDC_CONTRAST_SLIDER); r == kSuccess && c)
        r = contrast(image, c * 10);
    (void)context;
    return r;
}

void CBrightnessPanel::Apply() {
    // Read once and captured by value, so the steps do not depend on the controls while they run.
    const int b = Value(IDC_BRIGHTNESS_SLIDER), c = Value(IDC_CONTRAST_SLIDER);
    applySteps(view_, *this,
               {{b, [b](ImageRecord& i) { return brightness(i, b * 10); }, 1200200},
                {c, [c](ImageRecord& i) { return contrast(i, c * 10); }, 1200201}},
               [this](const auto& op) { return ApplyToPage(op); });
}

// --- hue and saturation --------------------------------------------------------

CHuePanel::CHuePanel(CViewrView& view) : CAdjustPanel(view, 3492, 7022) {
    // Failures of this panel's preview are reported, under the contexts that its ApplyTo sets.
    previewReports_ = true;
}

void CHuePanel::OnCreateControls(QWidget* dialog) {
    auto* layout = panelLayout(*this, dialog, MakePreview(dialog));
    auto* grid = new QGridLayout;
    valueRow(*this, grid, 0, qtext(IDS_PANEL_TEXTS + 5, "&Hue"), IDC_HUE_SLIDER, IDC_HUE_EDIT,
             Bitmap(3505, 7146));
    valueRow(*this, grid, 1, qtext(IDS_PANEL_TEXTS + 6, "&Saturation"), IDC_SATURATION_SLIDER,
             IDC_SATURATION_EDIT, Bitmap(3504, 7144));
    layout->addLayout(grid);
    layout->addStretch(1);
    okCancel(*this, layout, true);
}

bool CHuePanel::OnInitDialog() {
    Pair(IDC_HUE_SLIDER, IDC_HUE_EDIT, -180, 180);
    Pair(IDC_SATURATION_SLIDER, IDC_SATURATION_EDIT, -100, 100);
    static const int contexts[3] = {1000100, 1000101, 1000102};
    Prepare(contexts);
    return true;
}

int CHuePanel::ApplyTo(ImageRecord& image, int& context) {
    int r = kSuccess;
    // Hue is passed on as it stands, -180 to 180, while saturation is multiplied by ten.
    if (const int h = Value(IDC_HUE_SLIDER)) {
        // Set before the call, so a failure is reported under the step that caused it.
        context = 1000301;
        r = hue(image, h);
    }
    if (const int s = Value(IDC_SATURATION_SLIDER); r == kSuccess && s) {
        context = 1000302;
        r = saturation(image, s * 10);
    }
    return r;
}

void CHuePanel::Apply() {
    const int h = Value(IDC_HUE_SLIDER), s = Value(IDC_SATURATION_SLIDER);
    applySteps(view_, *this,
               {{h, [h](ImageRecord& i) { return hue(i, h); }, 1000200},
                {s, [s](ImageRecord& i) { return saturation(i, s * 10); }, 1000201}},
               [this](const auto& op) { return ApplyToPage(op); });
}

// --- sharpen -------------------------------------------------------------------

CSharpenPanel::CSharpenPanel(CViewrView& view) : CAdjustPanel(view, 3514, 7026) {}

void CSharpenPanel::OnCreateControls(QWidget* dialog) {
    auto* layout = panelLayout(*this, dialog, MakePreview(dialog));
    auto* grid = new QGridLayout;
    valueRow(*this, grid, 0, qtext(IDS_PANEL_TEXTS + 7, "S&harpen"), IDC_SHARPEN_SLIDER,
             IDC_SHARPEN_EDIT, Bitmap(3506, 7191));
    layout->addLayout(grid);
    layout->addStretch(1);
    okCancel(*this, layout, true);
}

bool CSharpenPanel::OnInitDialog() {
    Pair(IDC_SHARPEN_SLIDER, IDC_SHARPEN_EDIT, -100, 100);
    static const int contexts[3] = {1100100, 1100101, 1100102};
    Prepare(contexts);
    return true;
}

int CSharpenPanel::ApplyTo(ImageRecord& image, int&) {
    // At 0 the picture is left as it is and sharpen is not called; Apply skips its only step in
    // the same case.
    const int v = Value(IDC_SHARPEN_SLIDER);
    return v ? sharpen(image, v * 10) : kSuccess;
}

void CSharpenPanel::Apply() {
    const int v = Value(IDC_SHARPEN_SLIDER);
    applySteps(view_, *this, {{v, [v](ImageRecord& i) { return sharpen(i, v * 10); }, 1100200}},
               [this](const auto& op) { return ApplyToPage(op); });
}

// --- rotate --------------------------------------------------------------------

CRotatePanel::CRotatePanel(CViewrView& view) : CAdjustPanel(view, 3497, 7016) {}

void CRotatePanel::OnCreateControls(QWidget* dialog) {
    auto* layout = panelLayout(*this, dialog, MakePreview(dialog));
    auto* grid = new QGridLayout;
    // Laid out here rather than with valueRow, because the slider has end labels below it and the
    // heading has an id, so that OnInitDialog can hide them together.
    auto* s = Add(new QSlider(Qt::Horizontal, dialog), IDC_ANGLE_SLIDER);
    auto* e = Add(new QLineEdit(dialog), IDC_ANGLE_EDIT);
    e->setFixedWidth(DuX(24));
    auto* l =
        Add(new QLabel(qtext(IDS_PANEL_TEXTS + 8, "&Angle (degrees)"), dialog), IDC_ANGLE_LABEL);
    l->setBuddy(e);
    auto* head = new QHBoxLayout;
    // The turn's picture (the mirror box has the number the picture had).
    if (QWidget* picture = Bitmap(3507, 7182))
        head->addWidget(picture);
    head->addWidget(l, 1);
    grid->addLayout(head, 0, 0, 1, 3);
    grid->addWidget(s, 1, 0, 1, 2);
    grid->addWidget(e, 1, 2);
    grid->addWidget(Add(new QLabel("-180", dialog), IDC_ANGLE_MIN), 2, 0, Qt::AlignLeft);
    grid->addWidget(Add(new QLabel("180", dialog), IDC_ANGLE_MAX), 2, 1, Qt::AlignRight);
    layout->addLayout(grid);
    layout->addWidget(
        Add(new QCheckBox(qtext(IDS_PANEL_TEXTS + 9, "&Mirror"), dialog), IDC_MIRROR));
    auto* turns = new QGridLayout;
    turns->addWidget(
        Add(new QPushButton(qtext(IDS_PANEL_TEXTS + 10, "+&90"), dialog), IDC_ROTATE_PLUS90), 0, 0);
    turns->addWidget(
        Add(new QPushButton(qtext(IDS_PANEL_TEXTS + 11, "-9&0"), dialog), IDC_ROTATE_MINUS90), 0,
        1);
    turns->addWidget(
        Add(new QPushButton(qtext(IDS_PANEL_TEXTS + 12, "&Flip"), dialog), IDC_ROTATE_FLIP), 1, 0);
    turns->addWidget(
        Add(new QPushButton(qtext(IDS_PANEL_TEXTS + 2, "&Reset"), dialog), IDC_ROTATE_RESET), 1, 1);
    layout->addLayout(turns);
    layout->addStretch(1);
    // The panel's own Reset button was added above, so the common one is not requested.
    okCancel(*this, layout, false);
    // Push buttons of the panel (their clicks are commands of the dialog's
    // table; the panel has none, so they are wired here).
    auto click = [this](int id, void (CRotatePanel::*fn)()) {
        if (auto* b = qobject_cast<QPushButton*>(GetDlgItem(id)))
            QObject::connect(b, &QPushButton::clicked, b, [this, fn] { (this->*fn)(); });
    };
    click(IDC_ROTATE_PLUS90, &CRotatePanel::OnPlus90);
    click(IDC_ROTATE_MINUS90, &CRotatePanel::OnMinus90);
    click(IDC_ROTATE_FLIP, &CRotatePanel::OnFlip);
    click(IDC_ROTATE_RESET, &CRotatePanel::OnReset);
    // A click on the box redraws the preview. OnFlip and OnReset silence this signal and redraw
    // once after all their changes.
    QObject::connect(qobject_cast<QCheckBox*>(GetDlgItem(IDC_MIRROR)), &QCheckBox::toggled, dialog,
                     [this] { UpdatePreview(); });
}

bool CRotatePanel::OnInitDialog() {
    Pair(IDC_ANGLE_SLIDER, IDC_ANGLE_EDIT, -180, 180);
    static const int contexts[3] = {1300100, 1300101, 1300102};
    Prepare(contexts);
    // On a region only the buttons remain for turning. The hidden slider still holds the angle,
    // which they change in steps of 90.
    if (onRegion_)
        for (int id :
             {IDC_ANGLE_SLIDER, IDC_ANGLE_EDIT, IDC_ANGLE_LABEL, IDC_ANGLE_MIN, IDC_ANGLE_MAX})
            ShowDlgItem(id, false);
    return true;
}

QSize CRotatePanel::FitSize(int W, int H, QSize area) const {
    // Sized by the diagonal within the largest square of the area, so that
    // every turn fits (by the width alone a wide area cut the top and
    // bottom off a picture turned upright).
    const int w = std::min(area.width(), area.height()), h = w;
    // 400 by 300 has a diagonal of 500. In a square of 100 it becomes 80 by 60, whose diagonal is
    // 100, so it fits at any angle.
    const int D = int(std::trunc(std::sqrt(double(W) * W + double(H) * H) + 0.5));
    int nw, nh;
    if (W < H) {
        nh = MulDiv(h, H, D);
        nw = MulDiv(W, nh, H);
    } else {
        nw = MulDiv(w, W, D);
        nh = MulDiv(H, nw, W);
    }
    return QSize(std::max(1, nw), std::max(1, nh));
}

int CRotatePanel::Angle() const {
    return Value(IDC_ANGLE_SLIDER);
}

bool CRotatePanel::Mirror() const {
    return IsDlgButtonChecked(IDC_MIRROR) != 0;
}

// Mirrors first and turns afterwards. The two do not commute, and Apply keeps the same order so
// that the page matches the preview.
int CRotatePanel::ApplyTo(ImageRecord& image, int& context) {
    int r = kSuccess;
    if (Mirror()) {
        context = 1300101;
        r = mirrorImage(image);
    }
    if (r == kSuccess && Angle() != 0) {
        context = 1300102;
        // The angle goes in as hundredths of a degree, 45 as 4500, and the colour given is white.
        r = rotateImage(image, Angle() * 100, true, 0xFFFFFF);
    }
    return r;
}

void CRotatePanel::OnPlus90() {
    // From 120 the sum 210 wraps to -150, which stays within the slider's range.
    SetValue(IDC_ANGLE_SLIDER, WrapAngle(Angle() + 90));
}

void CRotatePanel::OnMinus90() {
    SetValue(IDC_ANGLE_SLIDER, WrapAngle(Angle() - 90));
}

void CRotatePanel::OnFlip() {
    // A vertical flip is a mirror turned half round.
    const QSignalBlocker quiet(GetDlgItem(IDC_MIRROR));
    CheckDlgButton(IDC_MIRROR, Mirror() ? 0 : 1);
    // From 0 the first press gives mirror and 180, the second clears the box and wraps 360 to 0.
    // At 90 or -90 the box alone is enough: mirroring before such a turn equals flipping the
    // turned picture.
    if (Angle() % 180 == 0) {
        const QSignalBlocker still(GetDlgItem(IDC_ANGLE_SLIDER));
        SetValue(IDC_ANGLE_SLIDER, WrapAngle(Angle() + 180));
        // The slider's signal is blocked, so the edit does not follow by itself and is written
        // here.
        SetDlgItemInt(IDC_ANGLE_EDIT, Angle());
    }
    UpdatePreview();
}

void CRotatePanel::OnReset() {
    {
        // The inner block ends the silence for the box before the slider is set.
        const QSignalBlocker quiet(GetDlgItem(IDC_MIRROR));
        CheckDlgButton(IDC_MIRROR, 0);
    }
    SetValue(IDC_ANGLE_SLIDER, 0);
    // Needed when the slider already stands at 0 but the edit holds text such as "-", which also
    // reads as 0.
    SetDlgItemInt(IDC_ANGLE_EDIT, 0);
    UpdatePreview();
}

// Makes at most two changes, mirror and then turn, within one operation. With the box clear and
// the angle 0 it does nothing at all.
void CRotatePanel::Apply() {
    int angle = Angle();
    int r = kSuccess, context = 0;
    bool open = false, done = false;
    auto regionOr = [this](int type, const std::function<int(ImageRecord&)>& whole) {
        // Uses the view's region operation while the region the panel was opened on still exists,
        // otherwise the whole page.
        if (onRegion_ && view_.HasRegion())
            return view_.RegionOperation(type);
        ImageRecord* page = view_.PageImage();
        return page ? whole(*page) : int(kErrNoImage);
    };
    if (Mirror()) {
        view_.BeginOperation(true);
        open = true;
        // Mirroring and a half turn together are a vertical flip, done in one step; clearing the
        // angle keeps the turn below from running as well.
        if (angle == 180 || angle == -180) {
            context = 1300200;
            r = regionOr(kRegionFlip, [](ImageRecord& i) { return flipImage(i); });
            angle = 0;
        } else {
            context = 1300201;
            r = regionOr(kRegionMirror, [](ImageRecord& i) { return mirrorImage(i); });
        }
        done = done || r == kSuccess;
    }
    if (angle != 0 && r == kSuccess) {
        // The mirror step may have begun the operation already; it must be begun only once and is
        // ended only if begun.
        if (!open)
            view_.BeginOperation(true);
        open = true;
        if (angle == 90) {
            context = 1300204;
            r = regionOr(kRegionRotate90, [](ImageRecord& i) { return rotateImageRight(i, 90); });
        } else if (angle == 180 || angle == -180) {
            context = 1300203;
            r = regionOr(kRegionRotate180, [](ImageRecord& i) { return rotateImageRight(i, 180); });
        } else if (angle == -90) {
            // A quarter turn to the left is made as 270 degrees to the right.
            context = 1300202;
            r = regionOr(kRegionRotate270, [](ImageRecord& i) { return rotateImageRight(i, 270); });
        } else if (ImageRecord* page = view_.PageImage()) {
            // Reached for whole pages: with a region the slider is hidden, and the buttons give
            // only multiples of 90, which are handled above.
            context = 1300205;
            // The engine serves grey and true colour; the kit takes the rest.
            r = rotatePageImage(*page, angle) ? kSuccess
                                              : rotateImage(*page, angle * 100, true, 0xFFFFFF);
        }
        done = done || r == kSuccess;
    }
    // True as well when the mirroring worked and the turn failed, since the page has then changed
    // all the same.
    if (done) {
        if (CViewrDoc* doc = view_.GetDocument())
            doc->PageImageChanged();
        view_.MarkModifiedAndUpdate(HINT_PAGE_REPLACED);
    }
    if (open)
        view_.EndOperation(r, context);
}

// --- image size ----------------------------------------------------------------

namespace {
// Takes a long long so that a large product is limited before it is narrowed to int. Zero and
// negative sizes become 1.
int clampSide(long long v) {
    return int(std::clamp<long long>(v, 1, ResizeValues::kMax));
}
}  // namespace

// The height is worked out from the starting size, not the current one, so rounding does not build
// up over many edits: from 800 by 600 a width of 400 gives 300. A start width of 0 makes MulDiv
// return -1, raised to 1.
void ResizeValues::SetWidth(int w) {
    width = clampSide(w);
    if (keepAspect)
        height = clampSide(MulDiv(width, startHeight, startWidth));
}

void ResizeValues::SetHeight(int h) {
    height = clampSide(h);
    if (keepAspect)
        width = clampSide(MulDiv(height, startWidth, startHeight));
}

void ResizeValues::SetWidthInches(double in) {
    // Adding 0.5 before cutting off the fraction rounds to whole pixels: 2.5 inches at 300 per
    // inch are 750. SetWidth then also adjusts the height if proportions are kept.
    SetWidth(clampSide((long long)std::trunc(xResolution * in + 0.5)));
}

void ResizeValues::SetHeightInches(double in) {
    SetHeight(clampSide((long long)std::trunc(yResolution * in + 0.5)));
}

void ResizeValues::SetWidthCm(double cm) {
    // The factor is inches per centimetre: 10 cm at 300 per inch come to 1181.1 and so to 1181
    // pixels.
    SetWidth(clampSide((long long)std::trunc(xResolution * cm * 0.3937007874 + 0.5)));
}

void ResizeValues::SetHeightCm(double cm) {
    SetHeight(clampSide((long long)std::trunc(yResolution * cm * 0.3937007874 + 0.5)));
}

void ResizeValues::SetKeepAspect(bool keep) {
    keepAspect = keep;
    // The current sides may no longer have the page's proportions, so switching the option on
    // returns to the starting size. Switching it off leaves the sides as they are.
    if (keep) {
        width = startWidth;
        height = startHeight;
    }
}

CResizePanel::CResizePanel(CViewrView& view) : CAdjustPanel(view, 3490, 7018) {}

void CResizePanel::OnCreateControls(QWidget* dialog) {
    auto* layout = panelLayout(*this, dialog, MakePreview(dialog));
    auto* grid = new QGridLayout;
    int row = 0;
    auto header = [&](const QString& t) {
        auto* l = new QLabel(t, dialog);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        grid->addWidget(l, row++, 0, 1, 3);
    };
    auto edit = [&](int id) {
        auto* e = Add(new QLineEdit(dialog), id);
        e->setFixedWidth(DuX(34));
        // textEdited comes from typing only, so texts written by show do not lead back into
        // edited.
        QObject::connect(e, &QLineEdit::textEdited, dialog, [this, id] { edited(id); });
        return e;
    };
    header(qtext(IDS_PANEL_TEXTS + 13, "Pixels"));
    for (auto [label, editId, sliderId] :
         {std::tuple{IDS_PANEL_TEXTS + 14, IDC_WIDTH_PIXELS, IDC_WIDTH_SLIDER},
          std::tuple{IDS_PANEL_TEXTS + 15, IDC_HEIGHT_PIXELS, IDC_HEIGHT_SLIDER}}) {
        auto* l =
            new QLabel(qtext(label, label == IDS_PANEL_TEXTS + 14 ? "&Width" : "H&eight"), dialog);
        auto* e = edit(editId);
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        auto* s = Add(new QSlider(Qt::Horizontal, dialog), sliderId);
        // Set before the connection: a new slider stands at 0, and the range moves it to 1, which
        // would otherwise call edited while other controls are still missing.
        s->setRange(1, ResizeValues::kMax);
        s->setPageStep(100);
        QObject::connect(s, &QSlider::valueChanged, dialog,
                         [this, sliderId](int) { edited(sliderId); });
        grid->addWidget(s, ++row, 0, 1, 3);
        ++row;
    }
    header(qtext(IDS_PANEL_TEXTS + 16, "Centimeters / inches"));
    for (auto [cm, in, label] : {std::tuple{IDC_WIDTH_CM, IDC_WIDTH_INCHES, "Width"},
                                 std::tuple{IDC_HEIGHT_CM, IDC_HEIGHT_INCHES, "Height"}}) {
        grid->addWidget(new QLabel(label, dialog), row, 0);
        grid->addWidget(edit(cm), row, 1);
        grid->addWidget(edit(in), row++, 2);
    }
    header(qtext(IDS_PANEL_TEXTS + 17, "Percent of the starting size"));
    grid->addWidget(Add(new QLabel(dialog), IDC_WIDTH_PERCENT), row, 1);
    grid->addWidget(Add(new QLabel(dialog), IDC_HEIGHT_PERCENT), row++, 2);
    grid->addWidget(new QLabel(qtext(IDS_PANEL_TEXTS + 18, "Size (KB)"), dialog), row, 0);
    grid->addWidget(Add(new QLabel(dialog), IDC_SIZE_KB), row++, 1, 1, 2);
    layout->addLayout(grid);
    auto* keep = Add(new QCheckBox(qtext(IDS_PANEL_TEXTS + 19, "&Keep proportions"), dialog),
                     IDC_KEEP_ASPECT);
    layout->addWidget(keep);
    QObject::connect(keep, &QCheckBox::toggled, dialog, [this](bool on) {
        m_values.SetKeepAspect(on);
        show();
        // Control 1 is the OK button, which OnInitDialog disables until something has been
        // changed.
        EnableDlgItem(1, true);
    });
    auto* res = Add(new QPushButton(qtext(IDS_PANEL_TEXTS + 20, "Re&solution..."), dialog),
                    IDC_RESOLUTION_BUTTON);
    QObject::connect(res, &QPushButton::clicked, dialog, [this] { OnResolution(); });
    layout->addWidget(res);
    layout->addStretch(1);
    okCancel(*this, layout, false);
}

bool CResizePanel::OnInitDialog() {
    static const int contexts[3] = {0, 0, 0};
    Prepare(contexts);
    if (const ImageRecord* page = view_.PageImage()) {
        m_values.startWidth = m_values.width = page->width;
        m_values.startHeight = m_values.height = page->height;
        // A page without a resolution counts as 96 dots per inch, so the conversions to inches and
        // centimetres have a usable number.
        m_values.xResolution = page->xResolution > 0 ? page->xResolution : 96;
        m_values.yResolution = page->yResolution > 0 ? page->yResolution : 96;
        m_values.bitsPerPixel = page->bitsPerPixel;
    }
    // Noted after the substitution above, so Apply does not take the assumed 96 for a change made
    // by the user.
    m_nStartXRes = m_values.xResolution;
    m_nStartYRes = m_values.yResolution;
    {
        // Without the blocker the box's handler would run SetKeepAspect and enable OK before the
        // user has done anything.
        const QSignalBlocker quiet(GetDlgItem(IDC_KEEP_ASPECT));
        CheckDlgButton(IDC_KEEP_ASPECT, 1);
    }
    show();
    EnableDlgItem(1, false);
    return true;
}

// Writes all fields from m_values except the one whose id is skip, which is being typed in; 0
// matches none of them. While updating_ is set, edited ignores what the writing sets off.
void CResizePanel::show(int skip) {
    updating_ = true;
    const ResizeValues& v = m_values;
    auto put = [&](int id, const QString& t) {
        if (id != skip)
            SetDlgItemText(id, t.toStdString());
    };
    put(IDC_WIDTH_PIXELS, QString::number(v.width));
    put(IDC_HEIGHT_PIXELS, QString::number(v.height));
    for (auto [id, value] :
         {std::pair{IDC_WIDTH_SLIDER, v.width}, std::pair{IDC_HEIGHT_SLIDER, v.height}})
        if (auto* s = qobject_cast<QSlider*>(GetDlgItem(id)); s && id != skip) {
            // Setting the value from code would otherwise look like the user moving the slider.
            const QSignalBlocker quiet(s);
            s->setValue(value);
        }
    put(IDC_WIDTH_CM, decimal(v.WidthCm()));
    put(IDC_HEIGHT_CM, decimal(v.HeightCm()));
    put(IDC_WIDTH_INCHES, decimal(v.WidthInches()));
    put(IDC_HEIGHT_INCHES, decimal(v.HeightInches()));
    put(IDC_WIDTH_PERCENT, decimal(v.WidthPercent()) + " %");
    put(IDC_HEIGHT_PERCENT, decimal(v.HeightPercent()) + " %");
    put(IDC_SIZE_KB, QString::asprintf("%-.1f", v.Kilobytes()));
    updating_ = false;
}

// Takes the one field the user changed into m_values, whose setters limit it and adjust the other
// side, and then shows the result in the other fields.
void CResizePanel::edited(int id) {
    if (updating_)
        return;
    const std::string t = GetDlgItemText(id);
    // Text that is not a number gives 0, so an emptied inch or centimetre field makes that side 1
    // pixel until more is typed.
    const double d = QString::fromStdString(t).trimmed().toDouble();
    switch (id) {
        case IDC_WIDTH_PIXELS:
            m_values.SetWidth(LeadingInteger(t));
            break;
        case IDC_HEIGHT_PIXELS:
            m_values.SetHeight(LeadingInteger(t));
            break;
        case IDC_WIDTH_SLIDER:
            m_values.SetWidth(Value(IDC_WIDTH_SLIDER));
            break;
        case IDC_HEIGHT_SLIDER:
            m_values.SetHeight(Value(IDC_HEIGHT_SLIDER));
            break;
        case IDC_WIDTH_CM:
            m_values.SetWidthCm(d);
            break;
        case IDC_HEIGHT_CM:
            m_values.SetHeightCm(d);
            break;
        case IDC_WIDTH_INCHES:
            m_values.SetWidthInches(d);
            break;
        case IDC_HEIGHT_INCHES:
            m_values.SetHeightInches(d);
            break;
        default:
            break;
    }
    // The field typed in keeps its text unless it had to be cut.
    const bool pixels = id == IDC_WIDTH_PIXELS || id == IDC_HEIGHT_PIXELS;
    const int shown = id == IDC_WIDTH_PIXELS ? m_values.width : m_values.height;
    // A typed width of 500 stays as typed, while 20000 is cut to the limit and the field is
    // rewritten. Inch and centimetre fields keep their text, so "2." can be continued to "2.5".
    show(pixels && LeadingInteger(t) == shown ? id : (pixels ? 0 : id));
    EnableDlgItem(1, true);
}

void CResizePanel::OnResolution() {
    CResolutionDialog d(GetDialog());
    d.m_nXResolution = m_values.xResolution;
    d.m_nYResolution = m_values.yResolution;
    d.m_nResample = m_values.resample ? 1 : 0;
    // Any result but OK leaves the values and the OK button of the panel as they were.
    if (d.DoModal() != 1)
        return;
    // The pixel size is not touched here; show then rewrites the fields with the new resolution in
    // place.
    m_values.xResolution = d.m_nXResolution;
    m_values.yResolution = d.m_nYResolution;
    m_values.resample = d.m_nResample != 0;
    show();
    EnableDlgItem(1, true);
}

int CResizePanel::ApplyTo(ImageRecord&, int&) {
    return kSuccess;  // the preview shows the page as it is
}

void CResizePanel::Apply() {
    ImageRecord* page = view_.PageImage();
    CViewrDoc* doc = view_.GetDocument();
    if (!page)
        return;
    // The resolution is written straight to the page and marks the document modified, as no pixels
    // change. This also takes effect when the size stays the same.
    if (m_values.xResolution != m_nStartXRes || m_values.yResolution != m_nStartYRes) {
        page->xResolution = m_values.xResolution;
        page->yResolution = m_values.yResolution;
        if (doc)
            doc->SetModifiedFlag(true);
    }
    // Without a new size no operation is begun, and the page is not resampled for nothing.
    if (m_values.width == page->width && m_values.height == page->height)
        return;
    view_.BeginOperation(true);
    // Asked for again after BeginOperation, so the resize does not rest on a pointer taken before
    // it; the null case is covered below.
    page = view_.PageImage();
    const int r =
        page ? resizeImage(*page, m_values.width, m_values.height,
                           m_values.resample ? ResizeMethod::Resample : ResizeMethod::Normal)
             : int(kErrNoImage);
    if (r == kSuccess) {
        if (doc)
            doc->PageImageChanged();
        view_.MarkModifiedAndUpdate(HINT_PAGE_RECT);
    }
    // Reached after a failed resize too, so the operation begun above is ended in each case and
    // the result is passed on.
    view_.EndOperation(r, 900200);
}

// --- resolution ----------------------------------------------------------------

CResolutionDialog::CResolutionDialog(QWidget* parent) : CVantleDialog(3461, parent, 7020) {}

void CResolutionDialog::OnCreateControls(QWidget* dialog) {
    dialog->setWindowTitle(qtext(IDS_PANEL_TEXTS + 21, "Resolution"));
    auto* layout = new QVBoxLayout(dialog);
    auto* grid = new QGridLayout;
    int row = 0;
    for (auto [id, label] : {std::pair{IDC_XRES_EDIT, IDS_PANEL_TEXTS + 22},
                             std::pair{IDC_YRES_EDIT, IDS_PANEL_TEXTS + 23}}) {
        auto* e = Add(new QLineEdit(dialog), id);
        e->setFixedWidth(DuX(40));
        auto* l = new QLabel(qtext(label, id == IDC_XRES_EDIT ? "&Horizontal (dots per inch):"
                                                              : "&Vertical (dots per inch):"),
                             dialog);
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row++, 1);
        // Limited to 1..16384 as typed.
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // Acts at each keystroke: an emptied field or a letter gives 1, and 20000 is cut to
            // the limit. setText does not emit textEdited, so the handler is not entered again.
            bool ok = false;
            const long long v = t.trimmed().toLongLong(&ok);
            if (!ok || v < 1)
                e->setText("1");
            else if (v > ResizeValues::kMax)
                e->setText(QString::number(ResizeValues::kMax));
        });
    }
    layout->addLayout(grid);
    layout->addWidget(
        Add(new QRadioButton(qtext(IDS_PANEL_TEXTS + 24, "&Resample the picture"), dialog),
            IDC_RESAMPLE));
    layout->addWidget(Add(
        new QRadioButton(qtext(IDS_PANEL_TEXTS + 25, "&Keep the pixels (no resampling)"), dialog),
        IDC_NO_RESAMPLE));
    auto* row2 = new QHBoxLayout;
    row2->addStretch(1);
    row2->addWidget(Add(new QPushButton(qtext(IDS_PANEL_TEXTS, "OK"), dialog), 1));
    row2->addWidget(Add(new QPushButton(qtext(IDS_PANEL_TEXTS + 1, "Cancel"), dialog), 2));
    layout->addLayout(row2);
}

// Shows what the caller put into the members, so they must be set before DoModal.
bool CResolutionDialog::OnInitDialog() {
    SetDlgItemInt(IDC_XRES_EDIT, m_nXResolution);
    SetDlgItemInt(IDC_YRES_EDIT, m_nYResolution);
    CheckDlgButton(m_nResample ? IDC_RESAMPLE : IDC_NO_RESAMPLE, 1);
    return true;
}

void CResolutionDialog::OnOK() {
    auto value = [this](int id) {
        const int v = LeadingInteger(GetDlgItemText(id));
        // Limited again here, because numbers written by OnInitDialog do not pass through the
        // check on typing.
        return std::clamp(v, 1, ResizeValues::kMax);
    };
    m_nXResolution = value(IDC_XRES_EDIT);
    m_nYResolution = value(IDC_YRES_EDIT);
    m_nResample = IsDlgButtonChecked(IDC_RESAMPLE) ? 1 : 0;
    // Comes last: the caller reads the members as soon as DoModal returns 1.
    EndDialog(1);
}

}  // namespace pelx::viewer::effects
