/*
 * Builds the scan dialog and keeps its widgets in step with one ScanChoice, which holds the whole
 * state. A tile, the custom form, the text recognition box or a closed hint first changes the
 * choice and then calls refresh(), which redraws the page, the hints and the window size from it.
 * Closing runs through done(), which reports to onFinished. Keys from another program's message
 * loop enter through pressKey().
 */
#include "scandialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "choicetile.h"
#include "customform.h"
#include "hintbar.h"
#include "texts.h"

namespace pelx::sif {
namespace {

constexpr Picture kPictures[] = {Picture::ColourPhoto, Picture::Document, Picture::GreyPhoto,
                                 Picture::Custom};
constexpr UINT kNames[] = {ids::PresetColour, ids::PresetDocument, ids::PresetGrey, ids::Custom};
constexpr UINT kAbout[] = {ids::PresetColourAbout, ids::PresetDocumentAbout, ids::PresetGreyAbout,
                           ids::CustomAbout};
constexpr const char* kTileNames[] = {"preset0", "preset1", "preset2", "custom"};

// Makes a caption of a control's text: "C&ustom" becomes "Custom", and one colon at the end goes
// too.
QString plain(UINT id) {
    QString s = text(id);
    s.remove('&');
    if (s.endsWith(':'))
        s.chop(1);
    return s;
}

// The lower-case letter after the first single "&", so "C&ustom" gives 'u'. A null QChar means
// there is none; a lone "&" at the very end does not count.
QChar mnemonicOf(const QString& s) {
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '&')
            continue;
        if (s[i + 1] != '&')
            return s[i + 1].toLower();
        ++i;  // "&&" is a plain "&"
    }
    return {};
}

QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

// The tiles' signals are connected early, but no tile is checked until the end: checking one runs
// refresh(), which needs the pages and the hint bar to exist.
ScanDialog::ScanDialog(const ScanUISettings& initial, DialogKind kind, bool ocrAvailable,
                       bool native600, QWidget* parent)
    : QDialog(parent), choice_(initial, kind, ocrAvailable, native600) {
    setObjectName(kind == DialogKind::Scan ? "ScanDialog" : "TwainDialog");
    setWindowTitle(text(ids::ScanDialogTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 16, 18, 14);
    outer->setSpacing(12);

    auto* heading = new QLabel(text(ids::ScanDialogHeading), this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    heading->setFont(big);
    outer->addWidget(heading);

    auto* tileRow = new QHBoxLayout;
    tileRow->setSpacing(10);
    // Runs to kPresetCount inclusive, as the custom tile follows the presets. A tile's index is
    // also its mode number.
    for (int i = 0; i <= kPresetCount; ++i) {
        tiles_[i] = new ChoiceTile(kPictures[i], text(kNames[i]), this);
        tiles_[i]->setObjectName(kTileNames[i]);
        tiles_[i]->setToolTip(text(kAbout[i]));
        // The signal also comes from a tile that goes off; only the one going on sets the mode.
        connect(tiles_[i], &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on)
                modeChosen(i);
        });
        tileRow->addWidget(tiles_[i]);
    }
    outer->addLayout(tileRow);
    int tileWidth = 0;  // one width for the row
    for (ChoiceTile* t : tiles_)
        tileWidth = qMax(tileWidth, t->sizeHint().width());
    for (ChoiceTile* t : tiles_)
        t->setMinimumWidth(tileWidth);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName("pages");
    // The order of adding counts: refresh() picks page 0 for the presets and page 1 for the custom
    // form.
    pages_->addWidget(buildPresetPage());
    custom_ = new CustomForm(choice_.custom(), native600, pages_);
    custom_->onChange = [this] {
        choice_.setCustom(custom_->values());
        refresh();
    };
    pages_->addWidget(custom_);
    outer->addWidget(pages_);

    // Without text recognition there is no check box at all, and ocr_ stays null.
    if (choice_.ocrAvailable()) {
        ocr_ = new QCheckBox(text(ids::ScanForText), this);
        ocr_->setObjectName("ocr");
        ocr_->setChecked(choice_.ocr());
        connect(ocr_, &QCheckBox::toggled, this, [this](bool on) {
            choice_.setOcr(on);
            refresh();
        });
        outer->addWidget(ocr_);
    }

    hints_ = new HintBar(this);
    hints_->setObjectName("hints");
    hints_->onClose = [this](Hint h) {
        choice_.closeHint(h);
        refresh();
    };
    // Only recorded, with no refresh: a hint that is switched off while it shows stays up until it
    // is closed or its choice changes.
    hints_->onSwitchOff = [this](Hint h, bool off) { choice_.setHintOff(h, off); };
    outer->addWidget(hints_);

    outer->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    scan_ = new QPushButton(text(ids::ScanButton), this);
    scan_->setObjectName("scan");
    scan_->setDefault(true);
    cancel_ = new QPushButton(text(ids::CancelButton), this);
    cancel_->setObjectName("cancel");
    // A focused auto-default button would take Enter for itself. With this off, Enter still means
    // Scan while Cancel has the focus.
    cancel_->setAutoDefault(false);
    connect(scan_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(scan_);
    buttons->addWidget(cancel_);
    outer->addLayout(buttons);

    // Fires the toggled handler above, so everything refresh() uses must be in place by now.
    tiles_[choice_.mode()]->setChecked(true);
    tiles_[choice_.mode()]->setFocus();
    refresh();
}

// Creates the labels empty; refresh() fills them. The four values are found again by object name,
// so a name changed here must change there too. pages_ must already exist, as it is the page's
// parent.
QWidget* ScanDialog::buildPresetPage() {
    auto* page = new QWidget(pages_);
    page->setObjectName("presetPage");
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);

    auto* about = new QVBoxLayout;
    about->setSpacing(6);  // not the row's wide gap
    presetName_ = valueLabel(page, "presetName");
    QFont bold = presetName_->font();
    bold.setBold(true);
    presetName_->setFont(bold);
    about->addWidget(presetName_);
    presetAbout_ = valueLabel(page, "presetAbout");
    presetAbout_->setWordWrap(true);
    about->addWidget(presetAbout_);
    about->addStretch(1);
    row->addLayout(about, 1);

    auto* uses = new QFormLayout;
    uses->setSpacing(6);
    uses->setLabelAlignment(Qt::AlignRight);
    auto* usesCaption = new QLabel(text(ids::PresetUses), page);
    usesCaption->setFont(bold);
    uses->addRow(usesCaption);
    // Runs parallel to `names` below: row i gets the value label names[i].
    const UINT rows[] = {ids::ColourLabel, ids::ResolutionLabel, ids::CompressionLabel,
                         ids::CropLabel};
    const char* names[] = {"usesColor", "usesResolution", "usesCompression", "usesCrop"};
    // The colon is stripped and put back, so each caption ends in exactly one whether or not its
    // text had it.
    for (int i = 0; i < 4; ++i)
        uses->addRow(plain(rows[i]) + ":", valueLabel(page, names[i]));
    auto* usesColumn = new QVBoxLayout;
    usesColumn->setSpacing(0);
    usesColumn->addLayout(uses);
    usesColumn->addStretch(1);
    row->addLayout(usesColumn, 1);
    return page;
}

void ScanDialog::modeChosen(int mode) {
    choice_.setMode(mode);
    refresh();
}

// Brings the widgets in line with choice_. It changes nothing in the choice itself, so it may be
// called at any time once the constructor has made the pages and the hint bar.
void ScanDialog::refresh() {
    const int mode = choice_.mode();
    pages_->setCurrentIndex(mode == kModeCustom ? 1 : 0);
    if (mode != kModeCustom) {
        const PictureSettings v = choice_.effective();
        presetName_->setText(plain(kNames[mode]));
        presetAbout_->setText(text(kAbout[mode]));
        // These three arrays are indexed by the stored setting values, so their order is fixed:
        // colour 0 is black and white, crop 2 is neither.
        const UINT colors[] = {ids::ColourBlackAndWhite, ids::ColourGrey, ids::ColourColour};
        const UINT crops[] = {ids::CropAndStraighten, ids::CropOnly, ids::CropNeither};
        const UINT compressions[] = {ids::CompressHigh, ids::CompressMedium, ids::CompressLow};
        auto* page = pages_->widget(0);
        page->findChild<QLabel*>("usesColor")->setText(text(colors[v.color]));
        page->findChild<QLabel*>("usesResolution")
            ->setText(text(ids::Dpi).arg(dpiOf(v.resolution)));
        // Black and white shows no compression, whatever index the preset carries.
        page->findChild<QLabel*>("usesCompression")
            ->setText(v.color == 0 ? text(ids::CompressNone) : text(compressions[v.compression]));
        page->findChild<QLabel*>("usesCrop")->setText(text(crops[v.crop]));
    }
    const std::vector<Hint> shown = choice_.visibleHints();
    // The callback gives the bar the present switched-off state of a hint.
    hints_->showHints(shown, [this](Hint h) { return choice_.hintOff(h); });
    if (isVisible()) {
        // Grow for hints that came up, shrink for those that went.
        layout()->activate();
        // The width only grows, so the dialog does not jump sideways as hints come and go. The
        // height is then worked out for that width, because wrapped text needs fewer lines in a
        // wider window.
        const int w = qMax(width(), sizeHint().width());
        const int h =
            layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
        resize(w, h);
    }
}

// accept() and reject() both end here. Visibility is read first because QDialog::done() hides the
// dialog; a second call then finds it hidden and reports nothing.
void ScanDialog::done(int result) {
    const bool wasOpen = isVisible();
    QDialog::done(result);
    if (wasOpen && onFinished)
        onFinished(result);
}

// Expects a lower-case letter and takes the first match among the children. Hidden and disabled
// widgets are passed over, so a letter on the page that is not showing cannot answer.
bool ScanDialog::mnemonic(QChar letter) {
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!w->isVisibleTo(this) || !w->isEnabled())
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && mnemonicOf(b->text()) == letter) {
            // click() does not move the focus, so that is done first, as a real shortcut would.
            b->setFocus(Qt::ShortcutFocusReason);
            b->click();
            return true;
        }
        // A label has nothing to click; its letter moves the focus to the field it names.
        if (auto* l = qobject_cast<QLabel*>(w);
            l && l->buddy() && mnemonicOf(l->text()) == letter) {
            l->buddy()->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return false;
}

// An event sent straight to a widget bypasses Qt's shortcut handling, so Alt+letter is resolved
// here. Alt+U gives Key_U - Key_A = 20, hence 'u', which matches "C&ustom". A letter nobody claims
// goes on as a plain key.
void ScanDialog::pressKey(int qtKey, Qt::KeyboardModifiers modifiers, bool release,
                          const QString& text) {
    if ((modifiers & Qt::AltModifier) && !release && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z &&
        mnemonic(QChar('a' + (qtKey - Qt::Key_A))))
        return;
    // Keys the focused widget ignores travel up its parents to the dialog, which handles Enter and
    // Escape.
    QWidget* target = focusWidget() ? focusWidget() : this;
    QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, qtKey, modifiers, text);
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace pelx::sif
