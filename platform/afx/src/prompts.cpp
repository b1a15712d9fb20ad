#include "pelx/afx/prompts.h"

#include <QMessageBox>

#include "pelx/afx/ids.h"
#include "pelx/win/pump.h"

namespace pelx::afx {
namespace {
SaveModifiedPrompt g_save;
ErrorReporter g_error;
ModalHook g_modal;
}  // namespace

void SetSaveModifiedPrompt(SaveModifiedPrompt prompt) {
    g_save = std::move(prompt);
}

int AskSaveModified(const std::string& title) {
    if (g_save)
        return g_save(title);
    const auto answer = QMessageBox::question(
        nullptr, QString(), QObject::tr("Save changes to %1?").arg(QString::fromStdString(title)),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return answer == QMessageBox::Yes  ? AFX_IDYES
           : answer == QMessageBox::No ? AFX_IDNO
                                       : AFX_IDCANCEL;
}

void SetErrorReporter(ErrorReporter reporter) {
    g_error = std::move(reporter);
}

void ReportError(const std::string& text) {
    if (g_error)
        g_error(text);
    else
        QMessageBox::warning(nullptr, QString(), QString::fromStdString(text));
}

void SetModalHook(ModalHook hook) {
    g_modal = std::move(hook);
}

int RunModal(QDialog& dialog) {
    if (g_modal)
        return g_modal(dialog);
    // The message layer's own pump rather than a Qt loop: messages from this
    // and other programs go on being delivered while the dialog is up, even
    // when it was opened inside a message another program sent.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setResult(0);
    dialog.show();
    const auto r =
        pelx::win::pumpUntil([&] { return dialog.isHidden(); }, std::chrono::milliseconds(-1));
    if (r == pelx::win::PumpResult::Quit && !dialog.isHidden())
        dialog.done(0);
    return dialog.result();
}

}  // namespace pelx::afx
