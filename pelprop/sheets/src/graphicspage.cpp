/*
 * Connects the controls of one property page to the rows of its PageModel and draws a masked
 * picture over the picture control. An edit runs from a Qt signal through takeEdit() to the
 * model's edit(), and a changed value comes back through onValueChanged to ShowValue(). Values
 * read from the device reach the controls by that same callback. It stays idle until
 * OnInitDialog() has bound the controls, and showing_ keeps a control that is being filled from
 * reporting an edit of its own.
 */
#include "pelx/sheets/graphicspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSpinBox>
#include <QWidget>
#include <charconv>

#include "pelx/sheets/sheetboxes.h"
#include "pelx/utils/helplink.h"

using namespace pelx::sheets;

namespace {

// Paints the picture over the picture control; lets the mouse through.
class PictureOverlay : public QWidget {
public:
    PictureOverlay(QWidget* parent, const CGraphicsPage* page) : QWidget(parent), page_(page) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The pictures are fetched from the page at each paint, so after a reload the overlay
        // needs no more than an update().
        if (const PagePictures* p = page_->Pictures()) {
            QPainter painter(this);
            paintPagePicture(painter, rect(), *p);
        }
    }

private:
    const CGraphicsPage* page_;
};

// Reads the leading number and ignores what follows it: " 12 px" gives 12. Empty text, a lone "-"
// or a number too large for 64 bits gives the fallback, so a half-typed entry leaves the value as
// it was.
int64_t parseNumber(const QString& text, int64_t fallback) {
    const std::string s = text.trimmed().toStdString();
    int64_t n = fallback;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() ? n : fallback;
}

// A kind set in the binding wins over the widget's class. A bytes value in any other widget than a
// check box, combo box or list gives None, so it is neither shown nor edited.
ControlKind kindOf(const Binding& b, QWidget* w) {
    if (b.kind != ControlKind::Auto)
        return b.kind;
    if (qobject_cast<QCheckBox*>(w))
        return ControlKind::Check;
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w))
        return ControlKind::List;
    if (isBytesType(b.type))
        return ControlKind::None;
    return ControlKind::Edit;
}

}  // namespace

// Follows the picture control and the page's keys and colours.
class CGraphicsPage::Filter : public QObject {
public:
    explicit Filter(CGraphicsPage* page) : page_(page) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
                // The overlay is a sibling of the picture control and not its child, so it does
                // not follow a move or resize by itself.
                page_->placePicture();
                break;
            case QEvent::PaletteChange:
            case QEvent::StyleChange:
                // Both the page and the picture control are watched; taking only the page's event
                // avoids a second reload for the same change.
                if (o == page_->GetWidget())
                    page_->ReloadPictures();
                break;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 && o == page_->GetWidget()) {
                    // The focused control's own help comes first, and the page's topic is used
                    // when there is none. Returning true stops the key here, while the other
                    // events travel on.
                    QWidget* focus = page_->GetWidget()->focusWidget();
                    if (!page_->OnHelpForControl(focus ? GetDlgCtrlID(focus) : 0))
                        page_->OnCommandHelp();
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    CGraphicsPage* page_;
};

CGraphicsPage::CGraphicsPage(UINT templateId, std::vector<Binding> table, UINT helpTopic)
    : CGraphicsPage(templateId, std::make_unique<PageModel>(std::move(table)), helpTopic) {}

CGraphicsPage::CGraphicsPage(UINT templateId, std::unique_ptr<PageModel> model, UINT helpTopic)
    : CPropertyPage(templateId),
      model_(std::move(model)),
      helpTopic_(helpTopic),
      filter_(std::make_unique<Filter>(this)) {
    // Values read before the dialog exists change only the model. OnInitDialog() shows them all
    // once the controls are there.
    model_->onValueChanged = [this](size_t i) {
        if (initialised_)
            ShowValue(i);
    };
}

CGraphicsPage::~CGraphicsPage() {
    model_->onValueChanged = nullptr;
}

void CGraphicsPage::SetDeviceClient(DWORD client, DWORD deviceId) {
    client_ = client;
    deviceId_ = deviceId;
}

void CGraphicsPage::SetPictures(std::shared_ptr<const PagePictures> pictures) {
    pictures_ = std::move(pictures);
    placePicture();
}

void CGraphicsPage::ReloadPictures() {
    if (!pictures_)
        return;
    auto fresh = loadPagePictures(resourceModule(), pictures_->pictureId, pictures_->maskId);
    // If the reload fails, the old pictures stay in use.
    if (fresh->valid())
        pictures_ = std::move(fresh);
    if (overlay_)
        overlay_->update();
}

bool CGraphicsPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    QWidget* page = GetWidget();
    page->installEventFilter(filter_.get());
    if (QWidget* frame = GetDlgItem(IDC_PAGE_PICTURE))
        frame->installEventFilter(filter_.get());
    // Binding comes before the first ShowValue(), because bind() sets the ranges and lengths that
    // the shown values have to fit into.
    for (size_t i = 0; i < model_->size(); ++i)
        bind(i);
    initialised_ = true;
    for (size_t i = 0; i < model_->size(); ++i)
        ShowValue(i);
    placePicture();
    return true;
}

void CGraphicsPage::placePicture() {
    QWidget* frame = GetDlgItem(IDC_PAGE_PICTURE);
    if (!frame || !pictures_ || !pictures_->valid()) {
        if (overlay_)
            overlay_->hide();
        return;
    }
    // Made on first need under the control's own parent, so that frame->geometry() is already in
    // the right coordinates.
    if (!overlay_)
        overlay_ = new PictureOverlay(frame->parentWidget(), this);
    overlay_->setGeometry(frame->geometry());
    overlay_->raise();
    overlay_->show();
    overlay_->update();
}

void CGraphicsPage::bind(size_t i) {
    const Binding& b = model_->binding(i);
    QWidget* w = b.control ? GetDlgItem(b.control) : nullptr;
    if (!w)
        return;
    // The lambda holds the row's index, and takeEdit() looks the binding and widget up again.
    // Passing the widget as context below ends the connection when the widget goes.
    auto take = [this, i] { takeEdit(i); };
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // The field counts characters but constrain() counts bytes. With a maximum of 4, "éééé"
        // fits the field yet takes 8 bytes, and the model cuts it to "éé".
        if (isTextType(b.type) && b.maximum > 0)
            e->setMaxLength(static_cast<int>(b.maximum));
        QObject::connect(e, &QLineEdit::textEdited, e, take);
        QObject::connect(e, &QLineEdit::editingFinished, e, take);
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        // The range is set before the signal is connected, so a starting value that Qt moves into
        // the range is not taken for an edit.
        if (b.hasLimits())
            s->setRange(static_cast<int>(b.minimum), static_cast<int>(b.maximum));
        QObject::connect(s, &QSpinBox::valueChanged, s, take);
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        QObject::connect(c, &QCheckBox::toggled, c, take);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        QObject::connect(c, &QComboBox::currentIndexChanged, c, take);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        QObject::connect(l, &QListWidget::currentRowChanged, l, take);
    }
}

void CGraphicsPage::takeEdit(size_t i) {
    if (showing_)
        return;
    const Binding& b = model_->binding(i);
    QWidget* w = GetDlgItem(b.control);
    // Starting from the present value gives parseNumber() its fallback and leaves untouched the
    // parts that the control does not show.
    DoxValue v = model_->value(i);
    switch (kindOf(b, w)) {
        case ControlKind::Check:
            if (auto* c = qobject_cast<QCheckBox*>(w))
                v.number = c->isChecked() ? b.checkedValue : b.uncheckedValue;
            break;
        case ControlKind::List:
            // Row 0 stands for the minimum: with limits 1 to 3, row 2 gives 3. No selection is -1,
            // one below the minimum, which constrain() raises again when the binding has limits.
            if (auto* c = qobject_cast<QComboBox*>(w))
                v.number = b.minimum + c->currentIndex();
            else if (auto* l = qobject_cast<QListWidget*>(w))
                v.number = b.minimum + l->currentRow();
            break;
        case ControlKind::Edit:
            if (auto* s = qobject_cast<QSpinBox*>(w))
                v.number = s->value();
            else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                if (isTextType(b.type))
                    v.text = e->text().toStdString();
                else
                    v.number = parseNumber(e->text(), v.number);
            }
            break;
        default:
            return;
    }
    // edit() returns false when the limited value equals the present one. This matters for line
    // edits, where editingFinished repeats what textEdited has already delivered.
    if (model_->edit(i, v))
        SetModified(true);
}

void CGraphicsPage::ShowValue(size_t i) {
    const Binding& b = model_->binding(i);
    QWidget* w = b.control ? GetDlgItem(b.control) : nullptr;
    if (!w)
        return;
    const DoxValue& v = model_->value(i);
    // The setters below emit the same signals as the user does. Without the flag, a value that has
    // no row in a list would come back as an edit and replace the one in the model.
    showing_ = true;
    switch (kindOf(b, w)) {
        case ControlKind::Check:
            if (auto* c = qobject_cast<QCheckBox*>(w))
                c->setChecked(v.number == b.checkedValue);
            break;
        case ControlKind::List:
            if (auto* c = qobject_cast<QComboBox*>(w))
                c->setCurrentIndex(static_cast<int>(v.number - b.minimum));
            else if (auto* l = qobject_cast<QListWidget*>(w))
                l->setCurrentRow(static_cast<int>(v.number - b.minimum));
            break;
        case ControlKind::Edit:
            if (auto* s = qobject_cast<QSpinBox*>(w))
                s->setValue(static_cast<int>(v.number));
            else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                const QString text =
                    isTextType(b.type) ? QString::fromStdString(v.text) : QString::number(v.number);
                // The user's cursor stays where it was unless the text changes.
                if (e->text() != text)
                    e->setText(text);
            }
            break;
        default:
            break;
    }
    showing_ = false;
}

// QuirlHelpForControl() gets a bare pointer with no count, so the array must mark its own end with
// a pair that starts with 0. {10, 20} becomes {10, 20, 0, 0}, and an empty map becomes the closing
// pair alone.
void CGraphicsPage::SetHelpMap(std::vector<DWORD> map) {
    if (map.size() % 2 || map.empty() || map[map.size() - 2] != 0)
        map.insert(map.end(), {0, 0});
    helpMap_ = std::move(map);
}

bool CGraphicsPage::OnHelpForControl(int controlId) {
    if (helpMap_.empty() || controlId <= 0)
        return false;
    HELPREQUEST request{};
    request.cbSize = sizeof request;
    request.iContextType = HELP_CONTEXT_WINDOW;
    request.iCtrlId = controlId;
    return QuirlHelpForControl(deviceId_, helpMap_.data(), &request) != 0;
}

void CGraphicsPage::OnCommandHelp() {
    if (helpTopic_)
        QuirlHelpTopic(GetSafeHwnd(), deviceId_, helpTopic_);
}
