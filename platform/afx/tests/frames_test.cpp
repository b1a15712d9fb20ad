// Splitter frames, window state, the message filter, idle processing,
// activating a running program's window, wizard mode and print preview.
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QSplitter>
#include <QTimer>
#include <filesystem>

#include "afxtest.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/printing.h"
#include "pelx/afx/propsheet.h"
#include "pelx/afx/splitter.h"
#include "pelx/atomicfile.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace afxtest {
namespace {

using namespace sketch;

// A child frame with a side pane beside a nested splitter of two views.
class SplitFrame : public CMDIChildWnd {
public:
    // Each MakeView call yields a separate view, so one document ends up with three: one in the
    // left pane and two in the nested splitter. The nested splitter takes column 1 of the outer
    // one, and any step that fails returns false at once.
    bool OnCreateClient(CDocTemplate* tmpl, CDocument* doc) override {
        if (!outer.CreateStatic(ClientParent(), 1, 2))
            return false;
        if (!outer.CreateView(0, 0, tmpl->MakeView(), CSize(125, 0), doc, this))
            return false;
        CSplitterWnd* inner = outer.CreateNested(0, 1, 2, 1);
        if (!inner || !inner->CreateView(0, 0, tmpl->MakeView(), CSize(0, 180), doc, this) ||
            !inner->CreateView(1, 0, tmpl->MakeView(), CSize(0, 0), doc, this))
            return false;
        // Set only once both inner panes exist, so it stays null when creation fails part-way.
        nested = inner;
        SetClientWidget(outer.GetWidget());
        // The cast is unchecked and relies on pane (1, 0) having been filled by MakeView above.
        // Making the lower pane active decides which view receives commands first.
        SetActiveView(static_cast<CView*>(inner->GetPane(1, 0)));
        return true;
    }
    // This body runs before outer and the base class are destroyed, so neither step sees
    // activeView_ still pointing at a pane.
    ~SplitFrame() override { activeView_ = nullptr; }
    CSplitterWnd outer;
    CSplitterWnd* nested = nullptr;
};

class Frames : public AfxTest {};

TEST_F(Frames, SplitterPanesHoldViewsOfOneDocument) {
    ASSERT_TRUE(startApp());
    app->AddDocTemplate(CDocTemplate::Make<CSketchDoc, SplitFrame, CSketchView>(IDR_SKETCHTYPE));
    // Index 1 is the template added on the line before, since the application already has one of
    // its own. The cast holds because that template was made with CSketchDoc.
    auto* doc = static_cast<CSketchDoc*>(app->GetTemplates()[1]->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetViews().size(), 3u);
    auto* frame = static_cast<SplitFrame*>(doc->GetViews()[0]->GetParentFrame());
    // The pane sizes are checked only after a resize to 600 x 500, which leaves room for the 125
    // wide and 180 high panes, and after the layout events have run.
    frame->GetWidget()->resize(600, 500);
    pumpEvents();
    EXPECT_EQ(frame->outer.GetColumnCount(), 2);
    EXPECT_EQ(frame->nested->GetRowCount(), 2);
    EXPECT_EQ(frame->outer.GetSplitter()->orientation(), Qt::Horizontal);
    EXPECT_EQ(frame->nested->GetSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(frame->outer.GetPaneWidget(0, 0)->width(), 125);
    EXPECT_EQ(frame->nested->GetPaneWidget(0, 0)->height(), 180);
    // Commands go to the active pane's view and on to the document.
    EXPECT_EQ(app->mainFrame->GetActiveView(), frame->nested->GetPane(1, 0));
    app->mainFrame->OnCommand(ID_SHAPE_RECT);
    EXPECT_EQ(doc->shapes.size(), 1u);
}

TEST_F(Frames, WindowStateRoundTripsThroughTheIni) {
    ASSERT_TRUE(startApp());
    QWidget* w = app->mainFrame->GetWidget();
    w->setGeometry(40, 50, 640, 480);
    app->mainFrame->SaveWindowState(iniPath(), "Viewer");
    // A different size is set between saving and restoring, so 640 x 480 can only come back from
    // the ini file.
    w->setGeometry(0, 0, 300, 200);
    ASSERT_TRUE(app->mainFrame->RestoreWindowState(iniPath(), "Viewer"));
    EXPECT_EQ(w->size(), QSize(640, 480));
    // A section that was never written makes the restore report false.
    EXPECT_FALSE(app->mainFrame->RestoreWindowState(iniPath(), "Nothing"));
}

class FilteringApp : public CSketchApp {
public:
    using CSketchApp::CSketchApp;
    // The message is recorded before the decision, so seen also holds the one that is swallowed.
    // Returning false lets a message go on to its window.
    bool PreTranslateMessage(MSG& m) override {
        seen.push_back(m.message);
        return m.message == WM_USER + 9;  // taken: never dispatched
    }
    bool OnIdle(long count) override {
        idleCounts.push_back(count);
        // The base class does its idle work first on each pass. Counts 0 and 1 then ask for
        // another pass whatever it answered, and from 2 on its answer decides, so a run of idle
        // passes reaches at least 0, 1, 2.
        return CSketchApp::OnIdle(count) || count < 2;
    }
    std::vector<UINT> seen;
    std::vector<long> idleCounts;
};

// A plain function cannot capture the test's counter, so the address travels as the last argument
// of CreateWindow and is picked up at WM_NCCREATE. Until then counter is null and nothing is
// counted. The int must live as long as the window can receive these messages.
LRESULT countingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    static int* counter = nullptr;
    if (m == WM_NCCREATE)
        counter = static_cast<int*>(reinterpret_cast<CREATESTRUCT*>(l)->lpCreateParams);
    // Both test messages are counted here, so a total of 1 shows that the filter held WM_USER + 9
    // back, not that the procedure ignored it.
    if (counter && m >= WM_USER + 8 && m <= WM_USER + 9)
        ++*counter;
    return DefWindowProc(h, m, w, l);
}

TEST_F(Frames, EveryMessagePassesTheFilterFirstAndIdleCounts) {
    // The resource file is looked up beside the test binary, so the working directory does not
    // matter.
    const auto exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    FilteringApp filtering((exeDir / "sketchpad.ENU").string(), iniPath());
    WNDCLASS wc{};
    wc.lpfnWndProc = countingProc;
    wc.lpszClassName = "AfxFilterTest";
    RegisterClass(&wc);
    int dispatched = 0;
    const HWND h = CreateWindow("AfxFilterTest", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, &dispatched);
    PostMessage(h, WM_USER + 8, 0, 0);
    PostMessage(h, WM_USER + 9, 0, 0);
    // seen grows before a message is dispatched, so reaching 2 does not yet mean that dispatching
    // is over. The extra pumpEvents gives a wrongly passed message time to arrive before the count
    // is checked.
    ASSERT_TRUE(pumpFor([&] { return filtering.seen.size() >= 2; }));
    pumpEvents();
    EXPECT_EQ(dispatched, 1);  // WM_USER + 8 only

    // Run starts the program, counts idle passes from 0, goes on while the
    // main window is hidden, and ends when it closes.
    filtering.idleCounts.clear();
    // Both timers must be set before Run, which returns only when its loop ends. They fire inside
    // that loop, and the 200 ms between them is the time the program has to survive with its
    // window hidden.
    QTimer::singleShot(100, qApp, [&] { filtering.mainFrame->GetWidget()->hide(); });
    QTimer::singleShot(300, qApp, [&] { filtering.mainFrame->GetWidget()->close(); });
    EXPECT_EQ(filtering.Run(), 0);
    EXPECT_FALSE(filtering.mainFrame->GetWidget()->isVisible());
    // OnIdle asks for more below 2, so the first run of passes leaves at least the counts 0, 1 and
    // 2 here.
    ASSERT_GE(filtering.idleCounts.size(), 3u);
    EXPECT_EQ(filtering.idleCounts[0], 0);
    EXPECT_EQ(filtering.idleCounts[2], 2);
    DestroyWindow(h);
}

TEST_F(Frames, ActivatingTheRunningProgramsWindow) {
    ASSERT_TRUE(startApp());
    // Hidden first, so that becoming visible again can only be the work of ActivateExistingWindow.
    app->mainFrame->GetWidget()->hide();
    EXPECT_TRUE(CWinApp::ActivateExistingWindow("SketchPadFrame"));
    // The window is awaited while messages are pumped, because it need not be visible yet when the
    // call returns.
    ASSERT_TRUE(pumpFor([&] { return app->mainFrame->GetWidget()->isVisible(); }));
    EXPECT_FALSE(CWinApp::ActivateExistingWindow("NoSuchProgram"));
}

TEST_F(Frames, WizardGoesPageByPage) {
    ASSERT_TRUE(startApp());
    CPropertyPage one, two, three;
    one.m_strCaption = "One";
    two.m_strCaption = "Two";
    three.m_strCaption = "Three";
    CPropertySheet wizard("Set-up");
    wizard.SetWizardMode();
    // The order of adding fixes the page indexes: one is 0, two is 1, three is 2.
    for (CPropertyPage* p : {&one, &two, &three})
        wizard.AddPage(p);
    std::vector<int> visited;
    // The hook stands in for the modal loop, so it must be set before DoModal. It plays the user's
    // clicks while the dialog exists, and its return value becomes the dialog's result.
    onModal = [&](QDialog& d) {
        visited.push_back(wizard.GetActiveIndex());
        wizard.PressNext();
        visited.push_back(wizard.GetActiveIndex());
        wizard.PressBack();
        visited.push_back(wizard.GetActiveIndex());
        wizard.PressNext();
        wizard.PressNext();
        visited.push_back(wizard.GetActiveIndex());
        wizard.PressNext();  // no page after the last
        visited.push_back(wizard.GetActiveIndex());
        // Finish is enabled explicitly before it is pressed; PressFinish then sets the result that
        // the hook returns.
        wizard.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        EXPECT_TRUE(wizard.GetDlgItem(ID_WIZFINISH)->isEnabled());
        wizard.PressFinish();
        return d.result();
    };
    EXPECT_EQ(wizard.DoModal(), 1);
    // Start at 0, Next to 1, Back to 0, Next twice to 2, and one more Next stays at 2.
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 0, 2, 2}));
}

TEST_F(Frames, PrintPreviewRunsThePrintLoopForThePreview) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = newDocument();
    doc->OnShapeRect();
    doc->OnShapeEllipse();
    CSketchView* view = viewOf(doc);
    bool wasPreview = false;
    onModal = [&](QDialog& d) {
        wasPreview = dynamic_cast<QPrintPreviewDialog*>(&d) != nullptr;
        // The preview dialog asks for its pages when it is shown and its events run, so without
        // these two calls the print loop would not start.
        d.show();
        pumpEvents();
        d.hide();
        return 0;
    };
    app->mainFrame->OnCommand(ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(wasPreview);
    // Two shapes make two pages, each printed once for the preview.
    EXPECT_EQ(view->printedPages, (std::vector<UINT>{1, 2}));
}

TEST_F(Frames, PrintCommandLineReportsAMissingPrinterAndCloses) {
    ASSERT_TRUE(startApp());
    pelx::writeFileAtomically(file("p.skt"), "0 1 1 20 20 1\n");
    CCommandLineInfo info;
    ParseCommandLine({"sketch", "-pt", file("p.skt"), "nowhere"}, info);
    // The command counts as processed even though printing failed; the failure shows up only as
    // the one recorded error.
    EXPECT_TRUE(app->ProcessShellCommand(info));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nowhere"), std::string::npos);
    // The document opened for printing must not stay open after the failed job.
    EXPECT_TRUE(app->GetTemplates().front()->GetDocuments().empty());
}

TEST_F(Frames, ViewsTakeMessagesPostedToTheirWindow) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = newDocument();
    // Found by class name alone, which is enough while a single document with a single view is
    // open.
    const HWND view = FindWindow("SketchPadView", nullptr);
    ASSERT_NE(view, 0u);
    EXPECT_EQ(viewOf(doc)->GetSafeHwnd(), view);
    PostMessage(view, SKM_ADD_RECT, 30, 40);
    ASSERT_TRUE(pumpFor([&] { return doc->shapes.size() == 1; }));
    // wParam and lParam give the left and top corner, 30 and 40; the new shape is 40 wide and 30
    // high, hence 70 and 70.
    EXPECT_EQ(doc->shapes[0].rect, CRect(30, 40, 70, 70));
}

TEST_F(Frames, DroppedFilesOpen) {
    ASSERT_TRUE(startApp());
    pelx::writeFileAtomically(file("dropped.skt"), "1 0 0 10 10 1\n");
    ASSERT_TRUE(app->mainFrame->GetWidget()->acceptDrops());
    // The handler is called directly instead of simulating a drag, so acceptDrops is checked
    // separately above.
    app->mainFrame->OnDropFiles({file("dropped.skt")});
    ASSERT_EQ(app->GetTemplates().front()->GetDocuments().size(), 1u);
    EXPECT_EQ(app->GetTemplates().front()->GetDocuments()[0]->GetTitle(), "dropped.skt");
}

TEST_F(Frames, RecentFileThatCannotBeOpenedLeavesTheList) {
    ASSERT_TRUE(startApp());
    // The file is never created, so opening it through its menu command must fail, drop the entry
    // and report one error.
    app->AddToRecentFileList(file("gone.skt").c_str());
    app->mainFrame->OnCommand(ID_FILE_MRU_FILE1);
    EXPECT_EQ(app->GetRecentFileList()->GetCount(), 0u);
    EXPECT_EQ(errors.size(), 1u);
}

// A view with a window of its own and a ticking timer.
class Ticking : public CView {
    PELX_DECLARE_MESSAGE_MAP()
public:
    std::string WindowClassName() const override { return "AfxTickingView"; }
    void OnDraw(CDC*) override {}
    LRESULT OnTimer(WPARAM id, LPARAM) {
        ticks.push_back(static_cast<int>(id));
        // Stopping on exactly the third tick lets the test tell a killed timer from one that goes
        // on.
        if (ticks.size() == 3)
            KillTimer(100);
        return 0;
    }
    std::vector<int> ticks;
};

// The table is built once, on first use, and is chained to the one of CView, which gets the
// messages not listed here.
const CMessageMap* Ticking::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<Ticking>(CView::ThisMap()).Message(WM_TIMER, &Ticking::OnTimer);
    return &map;
}

TEST_F(Frames, TimersOfAViewArriveThroughItsTable) {
    ASSERT_TRUE(startApp());
    Ticking view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, nullptr));
    ASSERT_NE(view.GetSafeHwnd(), 0u);
    EXPECT_EQ(view.SetTimer(100, 10), 100u);
    ASSERT_TRUE(pumpFor([&] { return view.ticks.size() >= 3; }));
    // The condition never holds, so this pumps for the full 60 ms, long enough for several more 10
    // ms ticks if the timer were still alive.
    pelx::win::pumpUntil([] { return false; }, std::chrono::milliseconds(60));
    EXPECT_EQ(view.ticks, (std::vector<int>{100, 100, 100}));  // killed after the third
    // Create is never called on this view, so it has no window to own a timer and SetTimer answers
    // 0.
    Ticking windowless;
    EXPECT_EQ(windowless.SetTimer(1, 10), 0u);
}

// A view whose page count is unknown: it ends the job itself.
class UnknownLength : public CView {
public:
    void OnDraw(CDC*) override {}
    // No last page is set, so only the view can tell when to stop.
    bool OnPreparePrinting(CPrintInfo* info) override { return DoPreparePrinting(info); }
    // The null check covers calls made outside printing. For page 3 the flag is cleared before
    // OnPrint is reached, so pages ends as 1, 2.
    void OnPrepareDC(CDC*, CPrintInfo* info) override {
        if (info && info->m_nCurPage > 2)
            info->m_bContinuePrinting = false;
    }
    void OnPrint(CDC*, CPrintInfo* info) override { pages.push_back(info->m_nCurPage); }
    std::vector<UINT> pages;
};

TEST_F(Frames, AViewEndsAJobOfUnknownLength) {
    ASSERT_TRUE(startApp());
    UnknownLength view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, nullptr));
    CPrintInfo info;
    info.m_strOutputFile = file("open-ended.pdf");
    ASSERT_TRUE(pelx::afx::PrintView(view, info));
    EXPECT_EQ(view.pages, (std::vector<UINT>{1, 2}));
}

}  // namespace
}  // namespace afxtest
