/*
 * Diverts the framework's save question, error reports and modal dialogs to fixture members, so a
 * test scripts its answers beforehand and reads the records afterwards. SetUp installs the hooks
 * before startApp creates the application, and TearDown destroys the application before taking
 * them out again. Two kinds of pumping let queued work finish: a fixed few rounds, or waiting for
 * a condition.
 */
#include "afxtest.h"

#include <QApplication>
#include <filesystem>

#include "pelx/afx/ids.h"
#include "pelx/afx/prompts.h"
#include "pelx/win/pump.h"

namespace afxtest {

void AfxTest::SetUp() {
    IsolatedTest::SetUp();
    pelx::win::resetSession();
    pelx::afx::SetSaveModifiedPrompt([this](const std::string& title) {
        saveAsked.push_back(title);
        // A question nobody scripted counts as Cancel, so a document the test did not plan to
        // close stays open.
        if (saveAnswers.empty())
            return AFX_IDCANCEL;
        const int a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    });
    pelx::afx::SetErrorReporter([this](const std::string& t) { errors.push_back(t); });
    pelx::afx::SetModalHook([this](QDialog& d) { return onModal ? onModal(d) : 0; });
}

void AfxTest::TearDown() {
    // The application goes first, while the hooks can still answer whatever its destruction
    // raises.
    app.reset();
    pumpEvents();
    pelx::afx::SetSaveModifiedPrompt({});
    pelx::afx::SetErrorReporter({});
    pelx::afx::SetModalHook({});
    pelx::win::resetSession();
    IsolatedTest::TearDown();
}

bool AfxTest::startApp() {
    // Resources are found beside the test binary, so the working directory does not matter.
    const auto exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    app = std::make_unique<sketch::CSketchApp>((exeDir / "sketchpad.ENU").string(), iniPath());
    if (!app->InitInstance())
        return false;
    app->mainFrame->GetWidget()->show();
    return true;
}

sketch::CSketchDoc* AfxTest::newDocument() {
    return static_cast<sketch::CSketchDoc*>(app->OpenDocumentFile(nullptr));
}

sketch::CSketchView* AfxTest::viewOf(CDocument* doc) const {
    return doc && !doc->GetViews().empty()
               ? static_cast<sketch::CSketchView*>(doc->GetViews().front())
               : nullptr;
}

bool AfxTest::pumpFor(const std::function<bool()>& done) {
    return pelx::win::pumpUntil(done, std::chrono::seconds(10)) == pelx::win::PumpResult::Done;
}

void AfxTest::pumpEvents() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

}  // namespace afxtest
