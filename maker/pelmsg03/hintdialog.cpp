/*
 * Shows a modal hint with a "don't show again" box, and reads and writes the switch that silences
 * a hint. The dialog only reports the choice: its caller asks hintSwitchedOff() before showing it,
 * and after exec() passes a ticked box on to switchHintOff(). Both functions must name the same
 * key and ini file, or the choice is not found again.
 */
#include "hintdialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogparts.h"
#include "pelx/profile.h"

namespace pelx::msg {
namespace {

constexpr const char* kSection = "DidYouKnow";

}  // namespace

HintDialog::HintDialog(const BoxDescription& spec, QWidget* parent) : QDialog(parent) {
    setObjectName("DidYouKnowDialog");
    setWindowTitle(spec.caption.given ? qtext(spec.caption.text) : QStringLiteral("Did you know?"));
    setWindowModality(Qt::ApplicationModal);
    const DialogBody body = buildBody(this, Icon::Information, spec.text, spec.extras, 0);
    dontShow_ = new QCheckBox("&Don't show this again", this);
    dontShow_->setObjectName("dontShowAgain");
    // Inserting at count() - 1 puts the check box before the column's last item, which stays at
    // the bottom.
    body.textColumn->insertWidget(body.textColumn->count() - 1, dontShow_);
    if (spec.kind == 2) {
        QPushButton* more = addButton(body.buttonRow, "&More Information", IDOK);
        connect(more, &QPushButton::clicked, this, [this] { done(IDOK); });
        more->setDefault(true);
        QPushButton* close = addButton(body.buttonRow, "&Close", IDCANCEL);
        connect(close, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    } else {
        QPushButton* ok = addButton(body.buttonRow, "OK", IDOK);
        connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
        ok->setDefault(true);
    }
}

bool HintDialog::dontShowAgain() const {
    return dontShow_->isChecked();
}

// Escape and the frame's close button end here. QDialog's own reject() would make exec() return 0,
// which is none of the documented answers, so IDCANCEL (2) is given instead.
void HintDialog::reject() {
    done(IDCANCEL);
}

bool hintSwitchedOff(const std::string& key, const std::string& iniFile) {
    // Without a key there is nothing to look up, so such a hint is shown each time.
    if (key.empty())
        return false;
    // The default of 0 makes a missing entry mean "still shown"; any other number switches the
    // hint off.
    const UINT v = iniFile.empty()
                       ? GetProfileInt(kSection, key.c_str(), 0)
                       : GetPrivateProfileInt(kSection, key.c_str(), 0, iniFile.c_str());
    return v != 0;
}

bool switchHintOff(const std::string& key, const std::string& iniFile) {
    if (key.empty())
        return false;
    return (iniFile.empty()
                ? WriteProfileString(kSection, key.c_str(), "1")
                : WritePrivateProfileString(kSection, key.c_str(), "1", iniFile.c_str())) != 0;
}

}  // namespace pelx::msg
