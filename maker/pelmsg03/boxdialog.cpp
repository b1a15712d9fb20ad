/*
 * Shows a BoxDescription as an application-modal dialog whose result is the chosen answer's
 * number. The constructor lets buildBody lay out icon, texts and button row, then adds one button
 * per answer, each ending the dialog through done.
 */
#include "boxdialog.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "dialogparts.h"

namespace pelx::msg {

BoxDialog::BoxDialog(const BoxDescription& spec, QWidget* parent, VANTLEMSGHELPPROC help)
    : QDialog(parent), spec_(spec) {
    setObjectName("VantleMessageBox");
    setWindowTitle(qtext(spec.caption.text));
    setWindowModality(Qt::ApplicationModal);
    const DialogBody body =
        buildBody(this, iconOf(spec.code, spec.buttons), spec.text, spec.extras, spec.code);
    const UINT topic = helpTopicOf(spec.code);
    if (topic && help) {
        auto* helpButton = addButton(body.buttonRow, "&Help", 0);
        helpButton->setObjectName("help");
        // Position 0 is before the stretch that buildBody puts first in the row.
        body.buttonRow->insertWidget(0, helpButton);  // help stands apart, on the left
        connect(helpButton, &QPushButton::clicked, this,
                [help, owner = spec.owner, device = spec.deviceId, topic] {
                    // Help does not call done, so the box stays open.
                    help(owner, device, topic);
                });
    }
    const int preferred = defaultAnswer(spec.buttons);
    for (int answer : answersOf(spec.buttons)) {
        QPushButton* b = addButton(body.buttonRow, answerLabel(answer), answer);
        connect(b, &QPushButton::clicked, this, [this, answer] { done(answer); });
        if (answer == preferred) {
            b->setDefault(true);
            b->setFocus();
        }
    }
}

void BoxDialog::reject() {
    // QDialog's own reject would return 0, which is no answer of any button set.
    done(safeAnswer(spec_.buttons));
}

}  // namespace pelx::msg
