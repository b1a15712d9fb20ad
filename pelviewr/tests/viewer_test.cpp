/*
 * Tests the viewer as a whole, in two ways. Most cases build the application object in the test
 * process, call its start and exit steps themselves, and read its frame, document and bars
 * directly. The printing and -z cases start the real program and judge it by its exit, its files
 * and its windows. Both rely on the fixture, which installs the product into a temporary root,
 * writes sample files on demand and answers message boxes from a script while recording them.
 * Objects run in the test process move on only when a case pumps events or calls DoIdle.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "mainframe.h"
#include "pelelo03.h"
#include "pelmsg03.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/prompts.h"
#include "pelx/afx/view.h"
#include "pelx/config/firstrun.h"
#include "pelx/config/regconfig.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/progress.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"
#include "viewrapp.h"
#include "viewrdoc.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;

namespace {

// The folder of the test program, which also holds the viewer program and the samples folder.
fs::path binDir() {
    return pelx::executablePath()->parent_path();
}

// An in-process case calls start(), checks started_, works on the frame and ends with
// ExitInstance(). The session is reset before and after each case, so windows and objects of one
// case do not reach the next.
class ViewerTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = binDir();
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        script_ = tempDir() / "answers.txt";
        // The default answer for message boxes; a case that needs another answer writes this file
        // again.
        std::ofstream(script_) << "default OK\n";
        setEnv("PELX_MSGBOX_SCRIPT", script_.string());
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());
        files_ = tempDir() / "files";
        fs::create_directories(files_);
    }
    void TearDown() override {
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // Sample files: a three-page TIFF, a DCX, a JPEG and a BMP.
    fs::path sample(const std::string& name) {
        // Each sample is written once per test and then reused, so a case may ask for the same
        // name repeatedly and get the same path.
        const fs::path out = files_ / name;
        if (fs::exists(out))
            return out;
        ImageRecord page;
        loadFile(binDir() / "samples" / (name.ends_with(".jpg") ? "photo.png" : "letter.png"),
                 page);
        SaveOptions o;
        const std::string ext = out.extension().string();
        // The extension picks the format, and an unknown one falls through to BMP. For example,
        // three.tif is saved as LZW TIFF with three pages, fax.dcx as DCX with two, and letter.bmp
        // as BMP with one.
        o.format = ext == ".tif"   ? kFormatTiffLzw
                   : ext == ".dcx" ? kFormatDcx
                   : ext == ".jpg" ? kFormatJpeg
                                   : kFormatBmp;
        const int pages = ext == ".tif" ? 3 : ext == ".dcx" ? 2 : 1;
        if (ext == ".dcx")
            o.bitsPerPixel = 1;  // a fax
        // Page numbers start at 1, and saving under a higher number adds to the same file, so
        // three rounds give a three-page TIFF with the same picture on each page.
        for (int p = 1; p <= pages; ++p) {
            o.page = p;
            EXPECT_EQ(saveFile(out, page, o), kSuccess) << name;
        }
        return out;
    }
    std::unique_ptr<CViewrApp> start(std::vector<std::string> args) {
        // Puts the program name in front, where a real command line has it, so the cases list only
        // the arguments.
        args.insert(args.begin(), "pelvwr03");
        auto app = std::make_unique<CViewrApp>(args);
        // The result is kept apart from the returned object, because some cases expect the start
        // to be refused. The object is returned either way.
        started_ = app->InitInstance();
        return app;
    }
    void settle() {
        // Handling one event can post others, so a single pass may leave the window half laid out.
        // Twenty passes are a fixed bound, not a wait for a condition.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    QProcess* viewer(const QStringList& args) {
        // The caller owns the process object; the cases put it straight into a unique_ptr. The
        // call does not wait for the program to be up.
        auto* p = new QProcess;
        p->setProgram(QString::fromStdString((binDir() / "pelvwr03").string()));
        p->setArguments(args);
        p->start();
        return p;
    }
    bool waitForViewerWindows(int count) {
        // Counts the top-level windows of the viewer's class afresh on each poll, going on from
        // the last one found. More windows than asked for are accepted too.
        return pelx::win::pumpUntil(
                   [&] {
                       int n = 0;
                       for (HWND h = FindWindow("MyMVViewerClass", nullptr); h;
                            h = FindWindowEx(0, h, "MyMVViewerClass", nullptr))
                           ++n;
                       return n >= count;
                   },
                   std::chrono::seconds(20)) == pelx::win::PumpResult::Done;
    }
    fs::path script_, files_;
    bool started_ = false;
};

// Saves pictures only when PELX_SHOTS_DIR is set, so normal runs write nothing. Both sizes show
// the same layout, once at 100 and once at 200 percent pixel density.
void grab(QWidget* w, const std::string& name) {
    const char* dir = std::getenv("PELX_SHOTS_DIR");
    if (!dir)
        return;
    for (int ratio : {1, 2}) {
        QImage image(w->size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        w->render(&image);
        image.save(QString::fromStdString(std::string(dir) + "/viewer-" + name +
                                          (ratio == 1 ? "-100" : "-200") + ".png"));
    }
}

TEST_F(ViewerTest, OpensPageOneOfEveryFormat) {
    struct Case {
        const char* name;
        int pages;
    } cases[] = {{"three.tif", 3}, {"fax.dcx", 2}, {"photo.jpg", 1}, {"letter.bmp", 1}};
    // Each format gets an application of its own, ended before the next begins, so no document
    // carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = start({sample(c.name).string()});
        ASSERT_TRUE(started_);
        settle();
        auto* doc = dynamic_cast<CViewrDoc*>(app->m_pMainFrame->GetActiveDocument());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_nPageCount, c.pages);
        EXPECT_TRUE(doc->CurrentImage()->allocated());
        EXPECT_TRUE(app->m_pMainFrame->GetWidget()->isVisible());
        // A second open of the same file only brings it forward.
        EXPECT_EQ(app->OpenDocumentFile(sample(c.name).c_str()), doc);
        app->DoIdle();
        settle();
        grab(app->m_pMainFrame->GetWidget(), std::string("mode3-") + c.name);
        app->ExitInstance();
    }
}

TEST_F(ViewerTest, EmailModeFrame) {
    // The scan mode for e-mail: no file is named, and no document is there until one is opened
    // below.
    auto app = start({"-e", "-h", "1", "-m", "3033"});
    ASSERT_TRUE(started_);
    CMainFrame* f = app->m_pMainFrame;
    EXPECT_EQ(f->m_wndStatusBar.GetCount(), 2);
    EXPECT_EQ(f->m_wndToolBar.GetCount(), 5);
    EXPECT_EQ(f->m_nChosenFormat, 10);
    EXPECT_FALSE(hasProgressCallback());  // not in e-mail mode
    // The scan would fill the document; here an opened file stands in.
    f->m_wndEmailBar.ShowWindow(true);
    f->GetWidget()->resize(900, 700);
    f->GetWidget()->show();
    // Chooses the template with which the next call opens the file.
    app->m_pActiveTemplate = app->m_pSplitterTemplate;
    ASSERT_NE(app->OpenDocumentFile(sample("three.tif").c_str()), nullptr);
    app->DoIdle();
    settle();
    grab(f->GetWidget(), "mode5");

    // Choosing another format estimates the file's size in the document's
    // folder and leaves nothing there.
    const auto before = std::distance(fs::directory_iterator(files_), {});
    auto* combo = qobject_cast<QComboBox*>(f->m_wndEmailBar.GetDlgItem(7193));
    ASSERT_NE(combo, nullptr);
    // Matches any entry that contains TIFF and gives -1 if there is none, which the next check
    // catches.
    const int tiff = combo->findText("TIFF", Qt::MatchContains);
    ASSERT_GE(tiff, 0);
    // Changing the selection runs the frame's handler within this call, so the format and the
    // estimate can be checked right after it. The format was 10 before and becomes 3.
    combo->setCurrentIndex(tiff);
    EXPECT_EQ(f->m_nChosenFormat, 3);
    auto* doc = dynamic_cast<CViewrDoc*>(f->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_GT(doc->m_nEstimatedSize, 1000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(files_), {}), before);
    app->DoIdle();  // the page view shows it in its pane
    EXPECT_NE(f->m_wndStatusBar.GetPaneText(1).find(" KB"), std::string::npos)
        << f->m_wndStatusBar.GetPaneText(1);
    app->ExitInstance();
}

TEST_F(ViewerTest, TitleAndMenusShowTheProductName) {
    auto app = start({sample("letter.bmp").string()});
    ASSERT_TRUE(started_);
    app->DoIdle();
    QMainWindow* w = app->m_pMainFrame->GetMainWindow();
    // A dollar sign would mean that a placeholder in the text was not replaced by the product
    // name.
    EXPECT_EQ(w->windowTitle().indexOf('$'), -1) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().endsWith(" Image Viewer - letter.bmp"))
        << w->windowTitle().toStdString();
    int items = 0;
    for (QAction* menu : w->menuBar()->actions())
        for (QAction* a : menu->menu()->actions()) {
            ++items;
            EXPECT_EQ(a->text().indexOf('$'), -1) << a->text().toStdString();
        }
    // Without this check the loop would also pass on empty menus, having compared nothing.
    EXPECT_GT(items, 20);
    app->ExitInstance();
}

TEST_F(ViewerTest, CoverEditorShowsTheAnnotationBar) {
    // No file name is given, so the document checked below must have been made by the start
    // itself.
    auto app = start({"-c"});
    ASSERT_TRUE(started_);
    CMainFrame* f = app->m_pMainFrame;
    EXPECT_TRUE(app->m_bCoverEditor);
    EXPECT_NE(f->GetActiveDocument(), nullptr);  // a new cover page
    EXPECT_TRUE(f->m_bAnnotationBarShown);
    app->DoIdle();
    settle();
    EXPECT_TRUE(f->m_wndAnnotationBar.GetWidget()->isVisible());
    grab(f->GetWidget(), "mode1");
    app->ExitInstance();
}

TEST_F(ViewerTest, NoOpeningWhileAPanelIsOpen) {
    auto app = start({sample("letter.bmp").string()});
    ASSERT_TRUE(started_);
    CMainFrame* f = app->m_pMainFrame;
    // Sets the two fields by hand as they stand while a panel is open, so no real panel is needed.
    app->m_bPanelOpen = true;
    f->m_nActivePanel = 36340;
    EXPECT_EQ(app->OpenDocumentFile(sample("photo.jpg").c_str()), nullptr);
    // The side pane says the panel closed.
    f->SendMessage(0x405, 0, 0);
    EXPECT_FALSE(app->m_bPanelOpen);
    EXPECT_EQ(f->m_nActivePanel, 0);
    auto* doc = app->OpenDocumentFile(sample("photo.jpg").c_str());
    ASSERT_NE(doc, nullptr);
    // One document at a time: the first one was closed.
    int open = 0;
    // Adds up the documents of all templates, since the two files need not have been opened by the
    // same one.
    for (const auto& t : app->GetTemplates())
        open += static_cast<int>(t->GetDocuments().size());
    EXPECT_EQ(open, 1);
    app->ExitInstance();
}

TEST_F(ViewerTest, AboutBoxNamesTheProduct) {
    auto app = start({});
    ASSERT_TRUE(started_);
    std::string title;
    int shown = 0;
    // The hook is called with the dialog in place of the modal loop, which would otherwise wait
    // for a user. It shows the dialog, reads its title and returns 1 as the dialog's result.
    pelx::afx::SetModalHook([&](QDialog& d) {
        ++shown;
        title = d.windowTitle().toStdString();
        d.adjustSize();
        d.show();
        settle();
        grab(&d, "about");
        return 1;
    });
    app->m_pMainFrame->OnCommand(ID_APP_ABOUT);
    // The hook refers to local variables of this test, so it must be removed before they go out of
    // scope.
    pelx::afx::SetModalHook({});
    // The count proves that the hook ran; the dollar check on the title would pass on an empty
    // string.
    EXPECT_EQ(shown, 1);
    EXPECT_NE(title.find("About"), std::string::npos);
    EXPECT_EQ(title.find('$'), std::string::npos) << title;
    app->ExitInstance();
}

TEST_F(ViewerTest, ShutdownRequestRefusesStartAndClosesLater) {
    const HOBJECT obj = ObjRegisterObject("ShutdownRequest", GetDefaultDeviceID());
    ASSERT_NE(obj, 0u);
    // The value is 1 before the viewer starts, so InitInstance must give up.
    ObjSetValueInt(obj, 1, 0);
    {
        // The refused application is destroyed at the end of this block, before a second one is
        // made in the same process.
        auto app = start({});
        EXPECT_FALSE(started_);
    }
    ObjSetValueInt(obj, 0, 0);
    auto app = start({sample("letter.bmp").string()});
    ASSERT_TRUE(started_);
    QWidget* w = app->m_pMainFrame->GetWidget();
    settle();
    ObjSetValueInt(obj, 0, 0);  // 0 does nothing
    settle();
    EXPECT_TRUE(w->isVisible());
    // Like a user's close: the modified document is asked about first.
    std::ofstream(script_) << "code 0xA0300001 No\ndefault OK\n";
    app->m_pMainFrame->GetActiveDocument()->SetModifiedFlag(true);
    // The same value that refused a start now asks the running viewer to close. The close is
    // waited for with a pump, since it need not happen within this call.
    ObjSetValueInt(obj, 1, 0);
    pelx::win::pumpUntil([&] { return !w->isVisible(); }, std::chrono::seconds(5));
    EXPECT_FALSE(w->isVisible());
    std::ifstream in(tempDir() / "boxes.txt");
    const std::string boxes(std::istreambuf_iterator<char>(in), {});
    // The recorded question shows that the request took the normal way of closing and did not drop
    // the changes silently.
    EXPECT_NE(boxes.find("code=0xA0300001"), std::string::npos) << boxes;
    // The object is removed at the end, so it cannot go on asking later viewers to shut down.
    ObjUnregisterObject(obj);
    app->ExitInstance();
}

TEST_F(ViewerTest, ProgressCallbackAbortsOnEscapeAndQuit) {
    auto app = start({sample("letter.bmp").string()});
    ASSERT_TRUE(started_);
    CMainFrame* f = app->m_pMainFrame;
    ASSERT_TRUE(hasProgressCallback());
    ImageRecord page;
    const fs::path tiff = sample("three.tif");
    f->BeginProgress();
    // The return value steers the running operation: success lets it go on, kErrUserAbort stops
    // it.
    EXPECT_EQ(f->OnProgress(50), kSuccess);
    EXPECT_EQ(f->m_wndProgress.GetPos(), 50);
    // At 99 the operation counts as finished and the bar goes back to 0 instead of standing almost
    // full.
    EXPECT_EQ(f->OnProgress(99), kSuccess);
    EXPECT_EQ(f->m_wndProgress.GetPos(), 0);
    // Escape in the page view asks for the cancel; a kit load then stops.
    CView* view = f->GetActiveView();
    ASSERT_NE(view, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the widget that paints the page, so the key is handled before the next line
    // and needs no keyboard focus.
    QApplication::sendEvent(view->GetPaintWidget(), &escape);
    EXPECT_TRUE(f->m_bCancelRequest);
    // The load calls the frame's progress callback, finds the request and stops. The request is
    // used up by that, so the second load of the same file succeeds.
    EXPECT_EQ(loadFile(tiff, page), kErrUserAbort);
    EXPECT_FALSE(f->m_bCancelRequest);
    EXPECT_EQ(loadFile(tiff, page), kSuccess);
    // WM_QUIT: the operation stops and the quit is kept for the outer loop.
    PostQuitMessage(0);
    EXPECT_EQ(f->OnProgress(10), kErrUserAbort);
    MSG msg{};
    // Finds the quit message still in the queue after OnProgress saw it. Removing it here also
    // keeps it from ending a later message loop.
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    app->ExitInstance();
}

TEST_F(ViewerTest, CloseInsideAKitOperationWaitsForItsEnd) {
    auto app = start({sample("letter.bmp").string()});
    ASSERT_TRUE(started_);
    CMainFrame* f = app->m_pMainFrame;
    QWidget* w = f->GetWidget();
    const HWND h = f->GetSafeHwnd();
    int during = 0;
    // Stands in for a real imaging operation: KitCall runs the lambda as it would a load or save
    // and hands its result back.
    const int r = CViewrApp::KitCall([&] {
        // Posted and not sent, so the close waits in the queue until OnProgress handles messages,
        // as a user's click would in the middle of an operation.
        PostMessage(h, WM_CLOSE, 0, 0);
        const int step = f->OnProgress(40);  // the close arrives in here
        // Becomes 1 only if the document is still there and the window still visible after the
        // close was received. It starts at 0, so it also shows that the lambda ran.
        during = app->m_pMainFrame->GetActiveDocument() != nullptr && w->isVisible();
        return step;
    });
    EXPECT_EQ(r, kErrUserAbort);
    EXPECT_EQ(during, 1);  // the document outlived the operation
    // The close that was put off takes effect once the operation is over.
    pelx::win::pumpUntil([&] { return !w->isVisible(); }, std::chrono::seconds(5));
    EXPECT_FALSE(w->isVisible());
    app->ExitInstance();
}

TEST_F(ViewerTest, OpenFailureReportedThroughTheErrorReporter) {
    const fs::path bad = files_ / "broken.tif";
    std::ofstream(bad) << "II*\0 not really";
    auto app = start({bad.string()});
    settle();
    // The application stays up with its main frame but has no document.
    EXPECT_EQ(app->m_pMainFrame->GetActiveDocument(), nullptr);
    std::ifstream in(tempDir() / "boxes.txt");
    std::string line;
    // Only the first recorded box is read, so the error must come before any other message.
    std::getline(in, line);
    // Class 9 (unsupported format) with its help topic, over the main window.
    EXPECT_NE(line.find("code=0x810F1B5C"), std::string::npos) << line;
    EXPECT_NE(line.find("not supported"), std::string::npos) << line;
    EXPECT_NE(line.find("(Imaging error -16, at 403200)"), std::string::npos) << line;
    // The owner is recorded as a decimal handle; a match shows that the box belongs to the main
    // window.
    EXPECT_NE(line.find("owner=" + std::to_string(app->m_pMainFrame->GetSafeHwnd())),
              std::string::npos)
        << line;
    app->ExitInstance();
}

TEST_F(ViewerTest, PrintsEveryFileInOrderAndExits) {
    const fs::path out = tempDir() / "printed";
    fs::create_directories(out);
    // Set before the program starts, since the child process takes over the environment at launch.
    setEnv("PELX_PRINT_TO", out.string());
    std::unique_ptr<QProcess> p(
        viewer({"-p", QString::fromStdString(sample("three.tif").string()), "-a",
                QString::fromStdString(sample("fax.dcx").string()), "-a",
                QString::fromStdString(sample("photo.jpg").string())}));
    ASSERT_TRUE(p->waitForFinished(60000));
    // The expected exit code after printing is 1, not 0.
    EXPECT_EQ(p->exitCode(), 1) << p->readAllStandardError().toStdString();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. The number in front of each name shows the order of
    // printing, so sorting by name brings it out.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"001-three.tif.pdf", "002-fax.dcx.pdf",
                                               "003-photo.jpg.pdf"}));
    // A lower bound on the size catches a PDF that was created but left empty.
    for (const auto& n : names)
        EXPECT_GT(fs::file_size(out / n), 500u) << n;
}

TEST_F(ViewerTest, ZClosesRunningViewersAndEndsWithinItsBound) {
    std::unique_ptr<QProcess> a(viewer({QString::fromStdString(sample("letter.bmp").string())}));
    std::unique_ptr<QProcess> b(viewer({}));
    // Both windows must exist before -z is started; otherwise it could find nothing to close and
    // end at once.
    ASSERT_TRUE(waitForViewerWindows(2));
    std::unique_ptr<QProcess> z(viewer({"-z"}));
    ASSERT_TRUE(z->waitForFinished(20000));
    EXPECT_TRUE(a->waitForFinished(10000));
    EXPECT_TRUE(b->waitForFinished(10000));

    // One that refuses: -z still ends, within its few seconds.
    QProcess stubborn;
    stubborn.start(QString::fromStdString((binDir() / "pelvwr_stubborn").string()), {});
    // The helper prints its ready line after creating its window, so the first output means that
    // -z can find it.
    ASSERT_TRUE(stubborn.waitForReadyRead(10000));
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<QProcess> z2(viewer({"-z"}));
    ASSERT_TRUE(z2->waitForFinished(20000));
    const auto took = std::chrono::steady_clock::now() - t0;
    // The bound of 12 seconds is below the 20 seconds after which the helper ends by itself, so -z
    // cannot pass by simply outwaiting it.
    EXPECT_LT(took, std::chrono::seconds(12));
    EXPECT_EQ(stubborn.state(), QProcess::Running);
    stubborn.waitForReadyRead(2000);
    // The output also holds the ready line, so the text is searched and not compared. It shows
    // that -z did ask the window to close.
    EXPECT_NE(stubborn.readAll().toStdString().find("refused"), std::string::npos);
    // Ended by force, both to save its remaining time and to leave no viewer window for the last
    // part.
    stubborn.kill();
    stubborn.waitForFinished();

    // None running: at once.
    const auto t1 = std::chrono::steady_clock::now();
    std::unique_ptr<QProcess> z3(viewer({"-z"}));
    ASSERT_TRUE(z3->waitForFinished(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(4));
}

}  // namespace
