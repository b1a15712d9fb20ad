#pragma once
// Seams for the questions the framework asks. The framework knows no
// product: a program (or the dialog library) fills these with its own
// message boxes; without that a plain Qt box asks. Tests fill them with
// scripted answers so that no test waits on a window.

#include <QDialog>
#include <functional>
#include <string>

#include "pelx/wintypes.h"

namespace pelx::afx {

// "Save changes to <title>?": answers AFX_IDYES, AFX_IDNO or AFX_IDCANCEL.
using SaveModifiedPrompt = std::function<int(const std::string& title)>;
void SetSaveModifiedPrompt(SaveModifiedPrompt prompt);
int AskSaveModified(const std::string& title);

// A failure the framework reports (a file that cannot be opened or saved).
using ErrorReporter = std::function<void(const std::string& text)>;
void SetErrorReporter(ErrorReporter reporter);
void ReportError(const std::string& text);

// Every modal dialog of the framework runs through RunModal. A hook, when
// set, gets the prepared dialog instead of the user (it may fill controls
// and answers with the result), so tests drive modal dialogs without a loop
// of their own.
using ModalHook = std::function<int(QDialog& dialog)>;
void SetModalHook(ModalHook hook);
int RunModal(QDialog& dialog);

}  // namespace pelx::afx
