#pragma once
// Each test runs the sample application in its own session and data root,
// with the framework's questions and modal dialogs answered by the test.

#include <gtest/gtest.h>

#include <QDialog>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelx/testing/isolatedtest.h"
#include "sketch.h"

namespace afxtest {

class AfxTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the sample (InitInstance); false on failure.
    bool startApp();
    sketch::CSketchDoc* newDocument();
    sketch::CSketchView* viewOf(CDocument* doc) const;
    // Runs the event loop (and the message layer) until done or 10 s.
    static bool pumpFor(const std::function<bool()>& done);
    static void pumpEvents();
    std::string iniPath() const { return (tempDir() / "sketch.ini").string(); }
    std::string file(const std::string& name) const { return (tempDir() / name).string(); }

    std::unique_ptr<sketch::CSketchApp> app;
    std::deque<int> saveAnswers;           // answers of the save question, in turn
    std::vector<std::string> saveAsked;    // titles it was asked for
    std::vector<std::string> errors;       // reported failures
    std::function<int(QDialog&)> onModal;  // answers modal dialogs; Rejected when unset
};

}  // namespace afxtest
