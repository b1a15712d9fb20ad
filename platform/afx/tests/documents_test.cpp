// Templates open, make and close documents; a modified document asks before
// it closes (Yes saves, No discards, Cancel keeps it).
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <fstream>

#include "afxtest.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/ids.h"
#include "pelx/atomicfile.h"
#include "pelx/profile.h"
#include "pelx/win/winapi.h"

namespace afxtest {
namespace {

using namespace sketch;

class Documents : public AfxTest {
protected:
    // Counts the documents of the first template only, and needs a started application.
    size_t openCount() const { return app->GetTemplates().front()->GetDocuments().size(); }
    // Closes the document's frame as the user's close button does.
    void closeFrame(CDocument* doc) {
        // Picks the frame of the document's first view, so the document must still have one. With
        // several windows open, only that one is closed.
        auto* child = static_cast<CMDIChildWnd*>(viewOf(doc)->GetParentFrame());
        child->GetSubWindow()->close();
        // Lets work queued by the close finish before the test counts documents.
        pumpEvents();
    }
    // Save As: the dialog is answered with this file name.
    void answerSaveAs(const std::string& path) {
        // The path is captured by value because the hook runs long after this function has
        // returned. It stays installed for later dialogs until it is replaced.
        onModal = [path](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.selectFile(QString::fromStdString(path));
            return static_cast<int>(QDialog::Accepted);
        };
    }
};

TEST_F(Documents, NewOpenAndTitles) {
    ASSERT_TRUE(startApp());
    CSketchDoc* a = newDocument();
    CSketchDoc* b = newDocument();
    EXPECT_EQ(a->GetTitle(), "Sketch1");
    EXPECT_EQ(b->GetTitle(), "Sketch2");
    EXPECT_EQ(app->mainFrame->GetWindowText(), "Sketch Pad - Sketch2");

    // Each line holds one shape as six numbers, so this file yields two shapes.
    pelx::writeFileAtomically(file("two.skt"), "0 1 2 30 40 1\n1 5 5 50 50 0\n");
    auto* opened = static_cast<CSketchDoc*>(app->OpenDocumentFile(file("two.skt").c_str()));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->shapes.size(), 2u);
    EXPECT_EQ(opened->GetTitle(), "two.skt");
    EXPECT_FALSE(opened->IsModified());
    EXPECT_EQ(openCount(), 3u);
}

TEST_F(Documents, ABadFileLeavesNothingBehind) {
    ASSERT_TRUE(startApp());
    // The "x" stands where a number belongs and the line ends too early. The second attempt below
    // fails for another reason: the file does not exist.
    pelx::writeFileAtomically(file("bad.skt"), "0 1 2 x\n");
    EXPECT_EQ(app->OpenDocumentFile(file("bad.skt").c_str()), nullptr);
    EXPECT_EQ(app->OpenDocumentFile(file("missing.skt").c_str()), nullptr);
    EXPECT_EQ(openCount(), 0u);
    EXPECT_TRUE(app->mainFrame->GetMdiArea()->subWindowList().isEmpty());
    // Each failed open is reported once, and neither may leave a document, a child window or a
    // recent-file entry.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(app->GetRecentFileList()->GetCount(), 0u);
}

TEST_F(Documents, ClosingAModifiedDocumentAsks) {
    ASSERT_TRUE(startApp());
    // Cancel keeps the document.
    CSketchDoc* doc = newDocument();
    // Adding a shape marks the document modified; without that, closing would not ask.
    doc->OnShapeRect();
    saveAnswers = {AFX_IDCANCEL};
    closeFrame(doc);
    EXPECT_EQ(saveAsked, std::vector<std::string>{"Sketch1"});
    ASSERT_EQ(openCount(), 1u);
    EXPECT_TRUE(doc->IsModified());

    // No discards it and writes nothing.
    saveAnswers = {AFX_IDNO};
    closeFrame(doc);
    EXPECT_EQ(openCount(), 0u);

    // Yes saves through Save As, then closes.
    CSketchDoc* other = newDocument();
    other->OnShapeEllipse();
    saveAnswers = {AFX_IDYES};
    // The new document has no path yet, so Yes leads to Save As, and this answer must be in place
    // before the frame closes.
    answerSaveAs(file("saved"));
    closeFrame(other);
    EXPECT_EQ(openCount(), 0u);
    std::string text;
    ASSERT_TRUE(pelx::readWholeFile(file("saved.skt"), &text));  // default extension added
    EXPECT_EQ(text, "1 60 60 200 150 1\n");
    EXPECT_EQ(app->GetRecentFileList()->GetCount(), 1u);
}

TEST_F(Documents, CancelledSaveAsKeepsTheDocument) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = newDocument();
    doc->OnShapeRect();
    saveAnswers = {AFX_IDYES};
    // Yes followed by a cancelled Save As means nothing was saved, so the close has to be given up
    // and the document stays modified.
    onModal = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    closeFrame(doc);
    EXPECT_EQ(openCount(), 1u);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(Documents, UpdateAllViewsReachesEveryViewButTheSender) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = newDocument();
    CDocTemplate* tmpl = doc->GetDocTemplate();
    CFrameWnd* second = tmpl->CreateNewFrame(doc);
    ASSERT_NE(second, nullptr);
    // The new frame is brought up to date before the counters are read below, so that only the
    // update under test changes them.
    tmpl->InitialUpdateFrame(second, doc);
    ASSERT_EQ(doc->GetViews().size(), 2u);
    auto* v1 = static_cast<CSketchView*>(doc->GetViews()[0]);
    auto* v2 = static_cast<CSketchView*>(doc->GetViews()[1]);
    const int before1 = v1->updates, before2 = v2->updates;
    // The sender is left out: v1 keeps its count and v2 gains exactly one.
    doc->UpdateAllViews(v1, 7);
    EXPECT_EQ(v1->updates, before1);
    EXPECT_EQ(v2->updates, before2 + 1);
    // Closing one of two windows does not ask and keeps the document.
    doc->OnShapeRect();
    // The other window still shows the document, so no changes are at risk and no question is due,
    // although the document is modified.
    closeFrame(doc);
    EXPECT_TRUE(saveAsked.empty());
    EXPECT_EQ(doc->GetViews().size(), 1u);
}

TEST_F(Documents, RecentFilesFillTheMenuAndTheIni) {
    ASSERT_TRUE(startApp());
    // The newest file comes first: b.skt, opened last, gets entry 1 and a.skt moves to entry 2. An
    // empty file opens as a valid document.
    for (const char* n : {"a.skt", "b.skt"}) {
        pelx::writeFileAtomically(file(n), "");
        ASSERT_NE(app->OpenDocumentFile(file(n).c_str()), nullptr);
    }
    QAction* first = app->mainFrame->FindMenuItem(ID_FILE_MRU_FILE1);
    CCmdUI probe(ID_FILE_MRU_FILE1);
    // Sends the probe through the main frame's update handling, which fills in the enabled state
    // and the text checked below.
    probe.DoUpdate(app->mainFrame);
    EXPECT_TRUE(probe.m_bEnabled);
    EXPECT_EQ(probe.m_strText, "&1 b.skt");
    ASSERT_NE(first, nullptr);
    char value[256];
    // The application is still running here, so the list must already be in the ini file and not
    // wait for exit.
    GetPrivateProfileString("Recent File List", "File2", "", value, sizeof value,
                            iniPath().c_str());
    EXPECT_EQ(std::string(value), file("a.skt"));
}

TEST_F(Documents, CloseFromAnotherProgramAsksLikeTheUser) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = newDocument();
    doc->OnShapeRect();
    const HWND frame = FindWindow("SketchPadFrame", nullptr);
    ASSERT_NE(frame, 0u);
    saveAnswers = {AFX_IDCANCEL};
    // Posting returns at once; the message is handled only while pumpFor runs the loop.
    PostMessage(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpFor([&] { return !saveAsked.empty(); }));
    EXPECT_TRUE(app->mainFrame->GetWidget()->isVisible());
    saveAnswers = {AFX_IDNO};
    PostMessage(frame, WM_CLOSE, 0, 0);
    // The earlier question is still in saveAsked, so this wait watches the window's visibility
    // instead.
    ASSERT_TRUE(pumpFor([&] { return !app->mainFrame->GetWidget()->isVisible(); }));
    EXPECT_EQ(openCount(), 0u);
}

}  // namespace
}  // namespace afxtest
