// The framework's save question goes through the product's message boxes
// once the library is initialised: scripted answers decide.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <filesystem>
#include <fstream>

#include "pelmfc03.h"
#include "pelmsg03.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/prompts.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"
#include "sketch.h"

namespace {

// Runs the sketch application with scripted message boxes. The base class is set up first and torn
// down last, so everything here happens within its isolation.
class SaveQuestion : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        script = tempDir() / "answers.txt";
        transcript = tempDir() / "boxes.log";
        // The script is in place before the application starts, so a box raised during start-up
        // does not wait for a user.
        VantleMsgSetScript(script.c_str(), transcript.c_str());
        // The resource module is looked for beside the test program; /proc/self/exe makes this
        // Linux only.
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        app = std::make_unique<sketch::CSketchApp>((dir / "sketchpad.ENU").string(),
                                                   (tempDir() / "s.ini").string());
        ASSERT_TRUE(app->InitInstance());
        // Must follow InitInstance, which has to succeed before the application's resource handle
        // is used.
        ASSERT_TRUE(InitPelMfcDll(app->GetResourceHandle()));
    }
    void TearDown() override {
        // The application goes first and its pending events are run while the callbacks are still
        // installed. The global callbacks and the script are then emptied so that they do not
        // reach the next test.
        app.reset();
        pelx::win::pumpPending();
        pelx::afx::SetSaveModifiedPrompt({});
        pelx::afx::SetErrorReporter({});
        VantleMsgSetScript(nullptr, nullptr);
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    void close(CDocument* doc) {
        auto* child = static_cast<CMDIChildWnd*>(doc->GetViews().front()->GetParentFrame());
        child->GetSubWindow()->close();
        // Several rounds, because handling one event may post another.
        for (int i = 0; i < 5; ++i)
            pelx::win::pumpPending();
    }
    size_t open() const { return app->GetTemplates().front()->GetDocuments().size(); }
    std::string transcriptText() const {
        std::ifstream in(transcript);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path script, transcript;
    std::unique_ptr<sketch::CSketchApp> app;
};

TEST_F(SaveQuestion, CancelKeepsNoDiscardsThroughTheMessageBoxes) {
    auto* doc = static_cast<sketch::CSketchDoc*>(app->OpenDocumentFile(nullptr));
    doc->OnShapeRect();
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the first box. Its two answers are used in turn, one for each close.
    std::ofstream(script) << "code 0xA0300001 Cancel No\n";
    close(doc);
    EXPECT_EQ(open(), 1u);
    close(doc);
    EXPECT_EQ(open(), 0u);
    const std::string log = transcriptText();
    EXPECT_NE(log.find("Save changes to Sketch1?"), std::string::npos) << log;
    EXPECT_NE(log.find("Sketch Pad"), std::string::npos) << log;
}

TEST_F(SaveQuestion, FailuresAreReportedInABox) {
    std::ofstream(script) << "default OK\n";
    EXPECT_EQ(app->OpenDocumentFile((tempDir() / "missing.skt").c_str()), nullptr);
    EXPECT_NE(transcriptText().find("missing.skt"), std::string::npos);
}

TEST(InitPelMfc, RefusesAModuleThatIsNotLoaded) {
    EXPECT_FALSE(InitPelMfcDll(12345));
}

}  // namespace
