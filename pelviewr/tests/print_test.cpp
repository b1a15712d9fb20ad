// Printing from the viewer into PDF files (PELX_PRINT_TO) and onto the
// simulated device's print path, checked with poppler's pdfinfo and
// pdftoppm: page count, paper, and where the ink lands.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mainframe.h"
#include "pelvdi03.h"
#include "pelvwr/draw/drawobj.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelx/afx/cmdtarget.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/printinfo.h"
#include "pelx/afx/prompts.h"
#include "pelx/config/firstrun.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/viewer/runmode.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrview.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command and returns what it writes to standard output. The exit status is dropped,
// and a pipe that cannot be opened gives an empty string, so callers judge by the text or by the
// files the command leaves. Error output is returned only where the command itself redirects it.
std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// A point is 1/72 inch, so letter paper is 612 x 792.
struct PdfPage {
    double width = 0, height = 0;  // points
};

// Every page's paper, as pdfinfo reads it.
std::vector<PdfPage> pdfPages(const fs::path& pdf) {
    std::vector<PdfPage> pages;
    // The page range makes pdfinfo print a size line for each page instead of one for the
    // document. A file it cannot read yields an empty list, which the page-count checks of the
    // tests then catch.
    std::istringstream in(run("pdfinfo -f 1 -l 999 '" + pdf.string() + "' 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        int n = 0;
        PdfPage p;
        // A blank in the pattern matches any run of blanks, so the padded page numbers parse. The
        // "Pages:" line also begins with "Page" but stops at %d and is skipped.
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &n, &p.width, &p.height) == 3)
            pages.push_back(p);
    }
    return pages;
}

// The black ink's box on a page rendered at 72 dpi (points); empty when none.
QRect inkBox(const fs::path& pdf, int page, const fs::path& scratch) {
    const fs::path base = scratch / ("ink" + std::to_string(page));
    // With -singlefile the output is named exactly base.pgm, without a page number added by
    // pdftoppm. A later call for the same page number and scratch folder overwrites it.
    run("pdftoppm -r 72 -gray -singlefile -f " + std::to_string(page) + " -l " +
        std::to_string(page) + " '" + pdf.string() + "' '" + base.string() + "'");
    QImage image(QString::fromStdString(base.string() + ".pgm"));
    QRect box;
    // If no image was made, the height is 0 and the box stays null. Otherwise each dark pixel
    // widens the box. At 72 dpi one pixel is one point, so the result compares directly with sizes
    // in points.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// One page of a test document: size in pixels, one resolution for both axes, and a fill colour
// that is black unless given.
struct Sheet {
    int width, height, dpi;
    uint32_t colour = 0x000000;
};

// Gives each test a freshly installed product in its own folder, scripted answers to message
// boxes, a transcript of those boxes and a folder that receives the printed PDFs. A test that
// needs other conditions changes the environment before it opens the viewer.
class Print : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        // Read before the base class sets up its isolated environment and put back afterwards, so
        // a session folder given for the whole run stays in force. When none was given, whatever
        // the base class arranged remains.
        const char* runSession = std::getenv("PELX_SESSION_DIR");
        const std::string session = runSession ? runSession : "";
        IsolatedTest::SetUp();
        if (!session.empty())
            setEnv("PELX_SESSION_DIR", session);
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = pelx::executablePath()->parent_path();
        o.language = "ENU";
        // A fatal failure here leaves SetUp early, and gtest then does not run the test body.
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        answer("default No\n");
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());
        out_ = tempDir() / "printed";
        fs::create_directories(out_);
        setEnv("PELX_PRINT_TO", out_.string());
    }
    void TearDown() override {
        // The application goes first, while the isolated environment it was started in still
        // exists.
        app_.reset();
        IsolatedTest::TearDown();
    }
    void answer(const std::string& script) {
        // The stream is a temporary, so the script is written and closed at the end of this
        // statement, before the variable names it. A second call replaces the earlier script.
        std::ofstream(tempDir() / "answers.txt") << script;
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "answers.txt").string());
    }
    // A TIFF of all-black pages.
    fs::path document(const std::vector<Sheet>& sheets, const std::string& name = "doc.tif") {
        const fs::path path = tempDir() / name;
        // Pages count from 1 and are saved one by one into the same path; the page number in the
        // options is what makes a multi-page file.
        int page = 1;
        for (const Sheet& s : sheets) {
            pelx::imaging::ImageRecord r;
            EXPECT_EQ(pelx::imaging::allocateImage(r, s.width, s.height, 1), 1);
            pelx::imaging::fillImage(r, s.colour);
            r.xResolution = r.yResolution = s.dpi;
            pelx::imaging::SaveOptions o;
            o.page = page++;
            EXPECT_EQ(pelx::imaging::saveFile(path, r, o), 1);
        }
        return path;
    }
    // Starts the viewer as from a command line, with the options before the file name. Returns
    // null when startup ends the program or no document is active. The view belongs to the running
    // application, so the pointer is dead once app_ is reset or replaced.
    CViewrView* open(const fs::path& file, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"pelvwr03"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(file.string());
        app_ = std::make_unique<CViewrApp>(args);
        if (!app_->InitInstance())
            return nullptr;
        // Idle work and a bounded number of event rounds let the window settle without entering
        // the real event loop, which would not return to the test.
        app_->DoIdle();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        auto* doc = dynamic_cast<CViewrDoc*>(app_->m_pMainFrame->GetActiveDocument());
        return doc ? doc->FirstPageView() : nullptr;
    }
    // The PDF files printed so far, in order.
    std::vector<fs::path> printed() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(out_))
            files.push_back(e.path());
        // A directory iterator promises no order; sorting by path makes indexes such as
        // printed()[0] repeatable.
        std::sort(files.begin(), files.end());
        return files;
    }
    // Counts how often 7454 occurs in the transcript of message boxes. A missing transcript reads
    // as empty and counts as 0. The count covers the whole file, so it adds up over the jobs of
    // one test unless the file is removed.
    int questions() const {
        std::ifstream in(tempDir() / "boxes.txt");
        std::string all((std::istreambuf_iterator<char>(in)), {});
        int n = 0;
        for (size_t at = 0; (at = all.find("7454", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }
    std::string transcript() const {
        std::ifstream in(tempDir() / "boxes.txt");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    fs::path out_;
    std::unique_ptr<CViewrApp> app_;
};

// Within a point of the expected size in points.
void expectBox(const QRect& box, double width, double height, const char* what) {
    EXPECT_NEAR(box.width(), width, 1.5) << what;
    EXPECT_NEAR(box.height(), height, 1.5) << what;
    EXPECT_LE(box.left(), 1) << what;
    EXPECT_LE(box.top(), 1) << what;
}

TEST_F(Print, APageKeepsItsPhysicalSizeOnA600DpiPrinter) {
    // Half a letter page at 300 dpi: 4.25 x 5.5 inches on letter paper.
    CViewrView* view = open(document({{1275, 1650, 300}}));
    ASSERT_TRUE(view);
    view->OnFilePrintDirect();
    ASSERT_EQ(printed().size(), 1u);
    const auto pages = pdfPages(printed()[0]);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].width, 612, 1);
    EXPECT_NEAR(pages[0].height, 792, 1);
    expectBox(inkBox(printed()[0], 1, tempDir()), 306, 396, "4.25 x 5.5 in");
    // The page fits the paper, so nothing had to be asked.
    EXPECT_EQ(questions(), 0);
}

TEST_F(Print, ShrinkRule) {
    // Letter paper of the PDF printer is 5100 x 6600 at 600 dpi; pages at
    // 300 dpi print twice their pixels.
    struct Case {
        // Each case has a name for the trace, one page, the answer script, whether -k is passed,
        // the number of questions expected and the size of the ink expected.
        const char* what;
        Sheet sheet;
        const char* script;
        bool k;
        int questions;
        double width, height;  // the ink in points
    };
    // The percentage is the excess over the printed page, not over the paper, taken from the worse
    // side: 2897 pixels print as 5794, 694 more than 5100, and 694 / 5794 is 12 %. Then 5794 *
    // 0.88 is 5098.7, which fits, and both sides shrink alike. For 2563 pixels the excess is 26 /
    // 5126, about 0.5 %, which must become 1 %.
    const Case cases[] = {
        // 12 % too wide, 5 % too long: shrunk by 12 % after Yes ...
        {"yes",
         {2897, 3473, 300},
         "default Yes\n",
         false,
         1,
         5794 * 0.88 * 72 / 600,
         6946 * 0.88 * 72 / 600},
        // ... clipped at full size after No ...
        {"no", {2897, 3473, 300}, "default No\n", false, 1, 612, 792},
        // ... and shrunk without a question with -k.
        {"-k",
         {2897, 3473, 300},
         "default No\n",
         true,
         0,
         5794 * 0.88 * 72 / 600,
         6946 * 0.88 * 72 / 600},
        // 8 % too wide: shrunk by 8 % without a question.
        {"8 %",
         {2771, 3000, 300},
         "default No\n",
         false,
         0,
         5542 * 0.92 * 72 / 600,
         6000 * 0.92 * 72 / 600},
        // 0.5 % too wide: shrunk by 1 % (not by 0 % and clipped) and it fits.
        {"0.5 %",
         {2563, 3000, 300},
         "default No\n",
         false,
         0,
         5126 * 0.99 * 72 / 600,
         6000 * 0.99 * 72 / 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Output and transcript of the previous case must go, since printed()[0] and questions()
        // look at everything that is there.
        fs::remove_all(out_);
        fs::create_directories(out_);
        fs::remove(tempDir() / "boxes.txt");
        answer(c.script);
        CViewrView* view = open(document({c.sheet}),
                                c.k ? std::vector<std::string>{"-k"} : std::vector<std::string>{});
        ASSERT_TRUE(view);
        // Confirms that the option arrived, so that a wrong size below points at the shrink rule
        // and not at the command line.
        ASSERT_EQ(app_->m_bK, c.k);
        view->OnFilePrintDirect();
        ASSERT_EQ(printed().size(), 1u);
        EXPECT_EQ(questions(), c.questions);
        const QRect box = inkBox(printed()[0], 1, tempDir());
        EXPECT_NEAR(box.width(), c.width, 1.5);
        EXPECT_NEAR(box.height(), c.height, 1.5);
        // open() builds the new application before the assignment to app_ destroys the old one.
        // Resetting here keeps two from existing at once.
        app_.reset();
    }
}

TEST_F(Print, TheQuestionComesOncePerJob) {
    answer("default Yes\n");
    // All three pages are too large by the same amount, so a question asked per page would be
    // counted three times.
    CViewrView* view = open(document({{2897, 3473, 300}, {2897, 3473, 300}, {2897, 3473, 300}}));
    ASSERT_TRUE(view);
    view->OnFilePrintDirect();
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(pdfPages(printed()[0]).size(), 3u);
    EXPECT_EQ(questions(), 1);
    view->OnFilePrintDirect();  // a new job asks again
    // The transcript still holds the first job's question, hence 2 and not 1.
    EXPECT_EQ(questions(), 2);
    // The main window must accept input again once a job is over; the cancelled and the failed job
    // are held to the same rule below.
    EXPECT_TRUE(app_->m_pMainFrame->GetWidget()->isEnabled());
}

TEST_F(Print, OnTheDeviceInTheOrderGivenAndWithinTheDocument) {
    setEnv("PELX_PRINT_TO", "");
    // Pages one, two and three inches wide.
    CViewrView* view =
        open(document({{100, 300, 100}, {200, 300, 100}, {300, 300, 100}}, "three.tif"));
    ASSERT_TRUE(view);
    pelx::vdi::DeviceControl device;
    pelx::vdi::DeviceControl::PrintTarget target;
    ASSERT_TRUE(device.printTarget(&target, nullptr));
    ASSERT_FALSE(target.pdf.empty()) << "the simulated device prints into its output folder";
    // A first page above the last prints backwards: 3, 2, 1. The differing widths reveal the
    // order, as 300 pixels at 100 dpi are 3 inches or 216 points, then 144, then 72.
    ASSERT_TRUE(view->PrintOnDevice(3, 1));
    ASSERT_TRUE(fs::exists(target.pdf));
    ASSERT_EQ(pdfPages(target.pdf).size(), 3u);
    EXPECT_NEAR(inkBox(target.pdf, 1, tempDir()).width(), 216, 1.5);
    EXPECT_NEAR(inkBox(target.pdf, 2, tempDir()).width(), 144, 1.5);
    EXPECT_NEAR(inkBox(target.pdf, 3, tempDir()).width(), 72, 1.5);
    EXPECT_NE(device.report().find("pages printed: 3"), std::string::npos) << device.report();

    // An end of 0xFFFF ("all pages") stops at the last page; the command
    // prints every page.
    ASSERT_TRUE(device.printTarget(&target, nullptr));
    ASSERT_TRUE(view->PrintOnDevice(2, 0xFFFF));
    EXPECT_EQ(pdfPages(target.pdf).size(), 2u);
    ASSERT_TRUE(device.printTarget(&target, nullptr));
    view->OnCmdMsg(ID_FILE_PRINT_DEVICE, nullptr);
    EXPECT_EQ(pdfPages(target.pdf).size(), 3u);
    // The device's counter runs on over the jobs: 3 + 2 + 3 pages.
    EXPECT_NE(device.report().find("pages printed: 8"), std::string::npos) << device.report();
}

TEST_F(Print, EscapeDropsTheJobAndLeavesNothingBehind) {
    CViewrView* view = open(document({{100, 100, 100}, {100, 100, 100}, {100, 100, 100}}));
    ASSERT_TRUE(view);
    // The request is made before the job starts, so the job has to notice a cancel that is already
    // pending.
    app_->m_pMainFrame->RequestCancel();  // as Escape does while the job runs
    view->OnFilePrintDirect();
    // No partly written PDF may remain in the folder.
    EXPECT_TRUE(printed().empty());
    ASSERT_TRUE(view->GetDocument());
    EXPECT_EQ(view->GetDocument()->GetCurrentPage(), 1);  // back on the page shown
    EXPECT_TRUE(app_->m_pMainFrame->GetWidget()->isEnabled());
    // The next job runs whole.
    view->OnFilePrintDirect();
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(pdfPages(printed()[0]).size(), 3u);
}

TEST_F(Print, FromTheCommandLineEveryFileIsPrintedAndWithXDeleted) {
    // The files differ in page count, so the checks below can tell that each PDF holds its own
    // document.
    const fs::path first = document({{100, 100, 100}, {100, 100, 100}}, "first.tif");
    const fs::path second = document({{200, 100, 100}}, "second.tif");
    app_ = std::make_unique<CViewrApp>(
        std::vector<std::string>{"pelvwr03", "-p", first.string(), "-a", second.string(), "-x"});
    EXPECT_FALSE(app_->InitInstance()) << "printing from the command line ends the program";
    const auto files = printed();
    ASSERT_EQ(files.size(), 2u);
    // The PDF's name contains the document's name, and "first" sorts before "second", so the
    // sorted list matches the order of the command line.
    EXPECT_NE(files[0].filename().string().find("first.tif"), std::string::npos);
    EXPECT_EQ(pdfPages(files[0]).size(), 2u);
    EXPECT_NE(files[1].filename().string().find("second.tif"), std::string::npos);
    EXPECT_EQ(pdfPages(files[1]).size(), 1u);
    // The documents themselves are deleted by -x, while their PDFs stay.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(Print, FaxPrintingFreesEachPageWhenTheNextOneIsPrinted) {
    for (bool fax : {false, true}) {
        SCOPED_TRACE(fax ? "-j" : "plain");
        CViewrView* view = open(document({{100, 100, 100}, {100, 100, 100}, {100, 100, 100}}),
                                fax ? std::vector<std::string>{"-j"} : std::vector<std::string>{});
        ASSERT_TRUE(view);
        CViewrDoc* doc = view->GetDocument();
        view->OnFilePrintDirect();
        EXPECT_EQ(doc->GetCurrentPage(), 1);  // back on the page shown
        // Page 2 is the one that tells: page 1 is current again after the job, and page 3 has no
        // following page whose printing would free it. With -j its image must be gone; without -j
        // it must still be loaded.
        EXPECT_EQ(doc->LoadedPageImage(2) == nullptr, fax);
        app_.reset();
    }
}

TEST_F(Print, PrintIsOffInTheFaxPreviewAndWhileAPanelIsOpen) {
    // Asks the view for a command's state the way a menu does, by sending an update through a
    // CCmdUI and reading the flag back.
    const auto enabled = [](CViewrView* view, UINT id) {
        CCmdUI ui(id);
        ui.DoUpdate(view);
        return ui.m_bEnabled;
    };
    CViewrView* view = open(document({{100, 100, 100}}));
    ASSERT_TRUE(view);
    EXPECT_TRUE(enabled(view, ID_FILE_PRINT));
    EXPECT_TRUE(enabled(view, ID_FILE_PRINT_DEVICE));
    app_->m_bPanelOpen = true;
    EXPECT_FALSE(enabled(view, ID_FILE_PRINT));
    // The panel flag is cleared first, so that the run mode alone can be what disables the command
    // in the last check.
    app_->m_bPanelOpen = false;
    app_->m_nRunMode = pelx::viewer::kModeFaxPreview;
    EXPECT_FALSE(enabled(view, ID_FILE_PRINT));
}

TEST_F(Print, AJobThatCannotStartSaysSoAndPrintsNothing) {
    // The print folder is a file: no PDF can be made there.
    std::ofstream(tempDir() / "notafolder") << "x";
    setEnv("PELX_PRINT_TO", (tempDir() / "notafolder").string());
    CViewrView* view = open(document({{100, 100, 100}}));
    ASSERT_TRUE(view);
    view->OnFilePrintDirect();
    // The failure has to reach the user as message 61702, which the transcript records.
    EXPECT_NE(transcript().find("61702"), std::string::npos) << transcript();
    // Printing on the device has to report failure to its caller under the same setting.
    EXPECT_FALSE(view->PrintOnDevice(1, 1));
    EXPECT_TRUE(app_->m_pMainFrame->GetWidget()->isEnabled());
}

TEST_F(Print, DrawingObjectsAreBurnedIntoThePrintNotIntoTheDocument) {
    // A white letter page at 100 dpi with a black box one inch from the corner.
    CViewrView* view = open(document({{850, 1100, 100, 0xFFFFFF}}));
    ASSERT_TRUE(view);
    CViewrDoc* doc = view->GetDocument();
    // At 100 dpi the corner at 100 pixels lies 72 points in, and the 200 pixel sides are 144
    // points long. The tolerances below leave room for the outline.
    auto* box = new CDrawRect({100, 100, 300, 300});
    box->m_logbrush.colour = 0x000000;
    box->m_logpen.colour = 0x000000;
    doc->AddObject(box);
    // Adding the object may count as a change, so the flag is cleared here; the check at the end
    // then speaks of printing alone.
    doc->SetModifiedFlag(false);
    view->OnFilePrintDirect();
    ASSERT_EQ(printed().size(), 1u);
    const QRect ink = inkBox(printed()[0], 1, tempDir());
    EXPECT_NEAR(ink.left(), 72, 2);
    EXPECT_NEAR(ink.top(), 72, 2);
    EXPECT_NEAR(ink.width(), 144, 3);
    EXPECT_NEAR(ink.height(), 144, 3);
    // The page and its objects are as they were.
    const pelx::imaging::ImageRecord* page = doc->CurrentImage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->bitsPerPixel, 1);
    // This pixel lies in the middle of the box. It must still be white, because the box may be
    // drawn into the printed image but not into the page.
    EXPECT_EQ(pelx::imaging::pixelRgb(*page, 200, 200), 0xFFFFFFu);
    ASSERT_TRUE(doc->CurrentObjects());
    EXPECT_EQ(doc->CurrentObjects()->GetCount(), 1);
    EXPECT_FALSE(doc->IsModified());
}

// A scheduler of the test's own: configuration, spool, socket and programs
// in the test's folder. Its one backend, "capture", writes each job into
// the file its device names ("capture:/path"); it is private to the user
// running the test (0700), so the scheduler runs it as that user.
class OwnScheduler {
public:
    explicit OwnScheduler(const fs::path& dir) : dir_(dir) {
        for (const char* d : {"spool", "tmp", "cache", "state", "logs", "bin/backend"})
            fs::create_directories(dir / d);
        // The scheduler looks for its helper programs under ServerBin. The system's folders are
        // linked in, but the backend folder is a real one, so that it holds nothing but "capture".
        for (const char* d : {"filter", "daemon", "notifier", "monitor", "cgi-bin", "driver"})
            fs::create_directory_symlink(fs::path("/usr/lib/cups") / d, dir / "bin" / d);
        const fs::path capture = dir / "bin/backend/capture";
        // Called without arguments, a backend lists its devices. For a job, the sixth argument
        // names the file, and without it the data comes on standard input. Writing to a .part file
        // and renaming it means that the output path appears only when the copy is complete.
        std::ofstream(capture) << "#!/bin/sh\n"
                                  "[ $# -eq 0 ] && { echo 'file capture \"Unknown\" \"Capture\"'; "
                                  "exit 0; }\n"
                                  "out=${DEVICE_URI#capture:}\n"
                                  "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out.part\" "
                                  "&& mv \"$out.part\" \"$out\"\n";
        fs::permissions(capture, fs::perms::owner_all, fs::perm_options::replace);
        // The scheduler listens on a socket in its own folder and asks for no login, so lpadmin
        // can create a queue without a password.
        std::ofstream(dir / "cupsd.conf") << "Listen " << socket().string()
                                          << "\nLogLevel warn\nWebInterface No\n"
                                             "DefaultAuthType None\n<Location />\n  Order "
                                             "allow,deny\n  Allow all\n</Location>\n"
                                             "<Policy default>\n  <Limit All>\n    Order "
                                             "allow,deny\n    Allow all\n  </Limit>\n"
                                             "</Policy>\n";
        std::ofstream files(dir / "cups-files.conf");
        files << "ServerRoot " << dir.string() << "\nRequestRoot " << (dir / "spool").string()
              << "\nTempDir " << (dir / "tmp").string() << "\nCacheDir " << (dir / "cache").string()
              << "\nStateDir " << (dir / "state").string() << "\nErrorLog "
              << (dir / "logs/error_log").string() << "\nAccessLog "
              << (dir / "logs/access_log").string() << "\nPageLog "
              << (dir / "logs/page_log").string() << "\nServerBin " << (dir / "bin").string()
              << "\nSandboxing Relaxed\n";
        // Unlike the temporaries above, this stream would stay open, and its text might still be
        // buffered when the scheduler reads the file.
        files.close();
        pid_ = fork();
        if (pid_ == 0) {
            // With -f the scheduler stays in the foreground, so pid_ is the scheduler itself and
            // the destructor can stop it.
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir / "cupsd.conf").c_str(), "-s",
                  (dir / "cups-files.conf").c_str(), static_cast<char*>(nullptr));
            // Reached only if the program could not be started. _exit leaves without running the
            // exit handlers or flushing the buffers copied from the test process.
            _exit(127);
        }
        // Waits at most 100 times 50 ms, about 5 seconds. A timeout is not reported here, so the
        // caller checks for the socket.
        for (int i = 0; i < 100 && !fs::exists(socket()); ++i)
            usleep(50000);
    }
    ~OwnScheduler() {
        if (pid_ > 0) {
            // The guard matters: after a failed fork pid_ is -1, and kill would take that as every
            // process it may signal. Waiting then reaps the child and makes sure that it no longer
            // uses the folder.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    fs::path socket() const { return dir_ / "cups.sock"; }
    // A prefix for shell commands, with its closing blank, which sends the CUPS tools to this
    // scheduler instead of the system's.
    std::string env() const { return "CUPS_SERVER='" + socket().string() + "' "; }

private:
    fs::path dir_;
    pid_t pid_ = -1;
};

TEST_F(Print, ThroughARealSchedulerIntoAFileQueue) {
    if (!fs::exists("/usr/sbin/cupsd"))
        GTEST_SKIP() << "the scheduler (package cups) is not installed";
    const fs::path dir = tempDir() / "cups";
    OwnScheduler cups(dir);
    ASSERT_TRUE(fs::exists(cups.socket()))
        << run("cat '" + (dir / "logs/error_log").string() + "'");
    const fs::path out = tempDir() / "queue-output.prn";
    // After -p, the -E enables the queue and lets it accept jobs. The result is checked through
    // lpstat in the next statement.
    run(cups.env() + "lpadmin -p ViewerTest -v 'capture:" + out.string() + "' -E 2>&1");
    ASSERT_NE(run(cups.env() + "lpstat -p ViewerTest 2>&1").find("idle"), std::string::npos);
    const fs::path two = document({{850, 1100, 100}, {850, 550, 100}}, "two.tif");
    const fs::path viewer = pelx::executablePath()->parent_path() / "pelvwr03";
    setEnv("PELX_PRINT_TO", "");
    // The viewer runs as a separate process and finds the private scheduler through this inherited
    // variable.
    setEnv("CUPS_SERVER", cups.socket().string());
    const std::string said = run("QT_QPA_PLATFORM=offscreen '" + viewer.string() + "' -pt '" +
                                 two.string() + "' ViewerTest 2>&1; echo status $?");
    // The job completes and the file holds both pages.
    bool done = false;
    for (int i = 0; i < 200 && !done; ++i) {
        // Both conditions are needed, because the list of unfinished jobs is also empty before the
        // job has been queued. The loop allows 200 pauses of 100 ms, 20 seconds plus the time of
        // the commands.
        done = run(cups.env() + "lpstat -W not-completed -o ViewerTest 2>/dev/null").empty() &&
               !run(cups.env() + "lpstat -W completed -o ViewerTest 2>/dev/null").empty();
        if (!done)
            usleep(100000);
    }
    EXPECT_TRUE(done) << run(cups.env() + "lpstat -W all -o 2>&1");
    ASSERT_TRUE(fs::exists(out)) << said << transcript()
                                 << run("cat '" + (dir / "logs/error_log").string() + "' '" +
                                        (dir / "logs/access_log").string() + "'; ls -R '" +
                                        dir.string() + "'");
    EXPECT_EQ(pdfPages(out).size(), 2u) << run("head -c 200 '" + out.string() + "'");
}

// The print dialog and the print preview of a three-page document, grabbed
// at 100 % and 200 % into $PELX_SHOTS_DIR (when set).
TEST_F(Print, DialogAndPreviewScreenshots) {
    const char* dir = std::getenv("PELX_SHOTS_DIR");
    if (!dir)
        GTEST_SKIP() << "PELX_SHOTS_DIR names the folder of the screenshots";
    setEnv("PELX_PRINT_TO", "");
    // Black pages of 4.25 x 5.5, 8.5 x 2 and 2 x 2 inches.
    CViewrView* view =
        open(document({{425, 550, 100}, {850, 200, 100}, {200, 200, 100}}, "three.tif"));
    ASSERT_TRUE(view);
    std::vector<std::string> grabbed;
    // The hook receives each modal dialog in place of a user. It tells the two apart by order
    // alone: the first is saved as the preview, the second as the dialog, so the commands below
    // must keep their order.
    pelx::afx::SetModalHook([&](QDialog& d) {
        if (grabbed.empty())
            d.resize(760, 560);
        d.show();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        const std::string name = grabbed.empty() ? "preview" : "dialog";
        for (int ratio : {1, 2}) {
            // The image has ratio times the pixels but the same logical size: 760 x 560 at ratio 2
            // becomes 1520 x 1120 pixels, and the dialog is drawn sharp instead of enlarged.
            QImage image(d.size() * ratio, QImage::Format_ARGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            d.render(&image);
            image.save(QString::fromStdString(std::string(dir) + "/print-" + name +
                                              (ratio == 1 ? "-100" : "-200") + ".png"));
        }
        grabbed.push_back(name);
        return 0;  // cancelled
    });
    view->OnCmdMsg(ID_FILE_PRINT_PREVIEW, nullptr);
    view->OnCmdMsg(ID_FILE_PRINT, nullptr);
    // The hook refers to local variables of this test, so it must be removed before they go out of
    // scope.
    pelx::afx::SetModalHook(nullptr);
    EXPECT_EQ(grabbed.size(), 2u);
}

// Sets the device's paper-size object.
void setDevicePaper(WORD value) {
    HVDICLIENT c = vdiRegisterClient("PrintTest", 0);
    // A fatal check leaves just this helper; the calling test goes on and shows the failure in its
    // own checks.
    ASSERT_NE(c, 0u);
    ASSERT_NE(vdiDOXRegister(c, 0, 0), 0);
    // The 2 is the size in bytes of the WORD passed in.
    EXPECT_GT(
        vdiDOXSetObjectValue(c, VDI_OBJ_PAPER_SIZE, &value, VDI_TYPE_ENUM, 2, nullptr, 0, nullptr),
        0);
    vdiDOXUnRegister(c);
    vdiUnregisterClient(c);
}

TEST_F(Print, FaxPrintingTakesTheDevicePaperPortraitOneCopy) {
    setDevicePaper(26);
    EXPECT_EQ(pelx::viewer::devicePaperCode(), pelx::viewer::kPaperA4);
    // The preparation step overrides whatever the printer was set to.
    CViewrView* view = open(document({{850, 1100, 100}}), {"-j"});
    ASSERT_TRUE(view);
    ASSERT_TRUE(app_->m_bJ);
    // Paper, orientation and copies are all set to something other than what is expected, so that
    // each of them has to be changed by OnPreparePrinting.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Legal));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCopyCount(3);
    CPrintInfo info;
    info.m_bDirect = true;
    info.m_nCopies = 3;
    info.m_pPrinter = &printer;
    ASSERT_TRUE(view->OnPreparePrinting(&info));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(printer.copyCount(), 1);
    // The copy count is kept in the printer and in the print info, and both must agree on 1.
    EXPECT_EQ(info.m_nCopies, 1);
    app_.reset();

    // From the command line: print to the named printer with -j, then exit.
    const fs::path two = document({{850, 1100, 100}, {850, 1100, 100}}, "fax.tif");
    app_ = std::make_unique<CViewrApp>(
        std::vector<std::string>{"pelvwr03", "-pt", two.string(), "FaxPrinter", "-j"});
    EXPECT_FALSE(app_->InitInstance());
    ASSERT_EQ(printed().size(), 1u);
    const auto pages = pdfPages(printed()[0]);
    ASSERT_EQ(pages.size(), 2u);
    // A4 is 210 x 297 mm, about 595 x 842 points. The document's pages are letter size, so this
    // paper can only come from the device setting made above.
    for (const PdfPage& p : pages) {
        EXPECT_NEAR(p.width, 595, 1);
        EXPECT_NEAR(p.height, 842, 1);
    }
    // A device value of legal, and one the table does not know.
    setDevicePaper(3);
    EXPECT_EQ(pelx::viewer::devicePaperCode(), pelx::viewer::kPaperLegal);
    // A value without an entry in the table falls back to letter.
    setDevicePaper(9);
    EXPECT_EQ(pelx::viewer::devicePaperCode(), pelx::viewer::kPaperLetter);
}

}  // namespace
