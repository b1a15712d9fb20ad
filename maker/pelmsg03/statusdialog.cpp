/*
 * Turns a box description into a modeless window and every press or close of it into one message
 * to the window that the description names. Button clicks, the frame's close button and Escape all
 * meet in press(), which posts the notice and greys the buttons until enableButtons(true) is
 * called. The message carries the handle from the window host, which the constructor makes last
 * from the caption and owner. With no live window to notify, press() only hides the dialog.
 */
#include "statusdialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "dialogparts.h"
#include "pelx/win/windowhost.h"

namespace pelx::msg {
namespace {

QString labelOr(const Text& t, const char* fallback) {
    return t.given && t.text != "???" ? qtext(t.text) : QString::fromLatin1(fallback);
}

}  // namespace

StatusDialog::StatusDialog(const BoxDescription& spec, QWidget* parent)
    : QDialog(parent), spec_(spec) {
    setObjectName("VantleStatusDialog");
    setWindowTitle(qtext(spec.caption.text));
    setModal(false);
    const bool error = spec.kind == VMSG_KIND_ERROR;
    Icon icon = iconOf(spec.code, 0);
    // A code such as 0x80020000 brings no icon of its own, but an error dialog must still show
    // one.
    if (error && icon == Icon::None)
        icon = Icon::Error;
    const DialogBody body = buildBody(this, icon, spec.text, spec.extras, error ? spec.code : 0);
    text_ = body.text;

    struct Choice {
        QString label;
        WPARAM what;
    };
    std::vector<Choice> choices;
    // An error can be closed even if no label was given, but Details appears unasked only when
    // there are extra texts.
    if (spec.button1.given || error)
        choices.push_back({labelOr(spec.button1, "Close"), VMSG_NOTIFY_BUTTON1});
    if (spec.button2.given || (error && !spec.extras.empty()))
        choices.push_back({labelOr(spec.button2, "&Details..."), VMSG_NOTIFY_BUTTON2});
    for (const Choice& c : choices) {
        QPushButton* b = addButton(body.buttonRow, c.label, static_cast<int>(c.what));
        connect(b, &QPushButton::clicked, this, [this, what = c.what] { press(what); });
        buttons_.push_back(b);
    }
    if (!buttons_.empty())
        buttons_.front()->setDefault(true);

    host_ = std::make_unique<pelx::win::WindowHost>(this, "VantleStatusDialog", spec.caption.text,
                                                    nullptr, 0, spec.owner);
}

StatusDialog::~StatusDialog() = default;

HWND StatusDialog::hwnd() const {
    return host_ ? host_->hwnd() : 0;
}

void StatusDialog::setText(const std::string& text) {
    text_->setText(qtext(text));
}

void StatusDialog::enableButtons(bool enable) {
    for (QPushButton* b : buttons_)
        b->setEnabled(enable);
}

void StatusDialog::press(WPARAM what) {
    if (spec_.notify && IsWindow(spec_.notify)) {
        // The owner decides what happens next; until then no second press.
        enableButtons(false);
        PostMessage(spec_.notify, spec_.notifyMessage, what, static_cast<LPARAM>(hwnd()));
    } else if (what != VMSG_NOTIFY_BUTTON2) {
        hide();
    }
}

void StatusDialog::closeEvent(QCloseEvent* event) {
    event->ignore();  // only VantleStatusDialogDestroy ends the dialog
    press(VMSG_NOTIFY_CLOSED);
}

// QDialog hides itself on Escape by default; the base method is left out so that the owner
// decides.
void StatusDialog::reject() {
    press(VMSG_NOTIFY_CLOSED);
}

}  // namespace pelx::msg
