#include "pelx/afx/prompts.h"

#include <QMessageBox>

#include "pelx/afx/ids.h"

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
    return dialog.exec();
}

}  // namespace pelx::afx
