// The page view in the running viewer: zoom and fits, the region with its
// ants and measurement, the image commands with undo, the clipboard and the
// floating picture, crop, and the thumbnail frame. Screenshots go to
// $PELX_SHOTS_DIR when it is set.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "childframes.h"
#include "letterpage.h"
#include "mainframe.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelx/afx/clipboard.h"
#include "pelx/afx/ids.h"
#include "pelx/config/firstrun.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrthumbvw.h"
#include "viewrtransitions.h"
#include "viewrview.h"

namespace fs = std::filesystem;
using namespace pelx::imaging;
using namespace pelx::viewer;

namespace {

using pelx::testing::lettersOf;

// Each letter becomes a block of scale x scale pixels: four rows of eight letters at scale 100
// make a page of 800 x 400.
ImageRecord drawn(const std::vector<std::string>& rows, int scale = 1) {
    return pelx::testing::letterPage(rows, scale);
}

// The way back from drawn(). It must get the scale the page was drawn with, or the blocks and the
// letters no longer match.
std::vector<std::string> letters(const ImageRecord& image, int scale = 1) {
    return lettersOf(image, scale);
}

// Runs the viewer on a fresh install with scripted message boxes. A test writes a TIFF with
// file(), starts the viewer on it with open(), then drives it through command(), drag() and direct
// calls on the view, and checks the view, the document and the application settings. The
// measurement override and the zoom hook are static in CViewrView and outlive the viewer, so
// TearDown() resets them for the next test.
class PageViewTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = pelx::executablePath()->parent_path();
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        std::ofstream(tempDir() / "answers.txt") << "default OK\n";
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "answers.txt").string());
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());
        // With 1 the measurement reads in inches and with 0 in centimetres, so the expected texts
        // do not depend on the machine's locale. TearDown() sets -1 again.
        CViewrView::SetMeasurementOverride(1);
    }
    void TearDown() override {
        // The viewer is missing when a test ended before open(), but present when InitInstance()
        // failed, so it is closed in that case too.
        if (app_)
            app_->ExitInstance();
        app_.reset();
        CViewrView::SetMeasurementOverride(-1);
        CViewrView::SetZoomAsk(nullptr);
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // A file of `pages` pages, each `image`.
    fs::path file(const std::string& name, const ImageRecord& image, int pages = 1) {
        return file(name, std::vector<ImageRecord>(std::size_t(pages), image));
    }
    // Saves page after page into one file under the test's directory. The page number in the
    // options counts from 1 and has to move on with each save.
    fs::path file(const std::string& name, const std::vector<ImageRecord>& pages) {
        const fs::path out = tempDir() / name;
        SaveOptions o;
        o.format = kFormatTiffLzw;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            o.page = int(p) + 1;
            EXPECT_EQ(saveFile(out, pages[p], o), kSuccess);
        }
        return out;
    }
    // The sample letter (A4, 300 dpi) as a fax page.
    static ImageRecord letterPage() {
        ImageRecord page;
        EXPECT_EQ(loadFile(pelx::executablePath()->parent_path() / "samples" / "letter.png", page),
                  kSuccess);
        EXPECT_EQ(convertToBlackWhite(page), kSuccess);
        // Sets the resolution by hand, whatever the picture file says, because the inch
        // measurements and the true size zoom are worked out from it.
        page.xResolution = page.yResolution = 300;
        return page;
    }
    // Starts the viewer with the file as its argument and gives the first page view, or null when
    // the start fails or no CViewrDoc is active. It also sets doc_, which the tests use
    // afterwards. The window size matters to the tests of fitting, scrolling and thumbnails in
    // view.
    CViewrView* open(const fs::path& path, QSize window = QSize(1000, 760)) {
        app_ = std::make_unique<CViewrApp>(std::vector<std::string>{"pelvwr03", path.string()});
        if (!app_->InitInstance())
            return nullptr;
        app_->m_pMainFrame->GetWidget()->resize(window);
        app_->m_pMainFrame->GetWidget()->show();
        settle();
        doc_ = dynamic_cast<CViewrDoc*>(app_->m_pMainFrame->GetActiveDocument());
        return doc_ ? doc_->FirstPageView() : nullptr;
    }
    // Lets idle work and queued events run before a test looks at the result. The number of rounds
    // is fixed, so a repeating timer such as that of the ants cannot keep it here.
    void settle() {
        app_->DoIdle();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    void shot(const std::string& name) {
        const char* dir = std::getenv("PELX_SHOTS_DIR");
        if (!dir)
            return;
        QWidget* w = app_->m_pMainFrame->GetWidget();
        // Renders the window twice, at device pixel ratios 1 and 2. The second image has twice the
        // pixels for the same layout, so "fit" gives view-fit-100.png and view-fit-200.png.
        for (int ratio : {1, 2}) {
            QImage image(w->size() * ratio, QImage::Format_ARGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            w->render(&image);
            image.save(QString::fromStdString(std::string(dir) + "/view-" + name +
                                              (ratio == 1 ? "-100" : "-200") + ".png"));
        }
    }
    void command(UINT id) {
        app_->m_pMainFrame->OnCommand(id);
        settle();
    }
    // Asks the view's own update handling for the command's state at this moment. The answer
    // changes with region, selection and undo, so tests ask again after each step.
    bool enabled(CViewrView* view, UINT id) {
        CCmdUI ui(id);
        ui.DoUpdate(view);
        return ui.m_bEnabled;
    }
    // Drags a region in page pixels.
    void drag(CViewrView* view, CPoint from, CPoint to) {
        // The points are converted with the zoom and scroll position in force at each call. Equal
        // start and end points make a plain click, which clears the region.
        view->OnLButtonDown(MK_LBUTTON, view->ImageToClient(from));
        view->OnMouseMove(MK_LBUTTON, view->ImageToClient(to));
        view->OnLButtonUp(0, view->ImageToClient(to));
    }
    std::unique_ptr<CViewrApp> app_;
    // Not owned here: open() sets it from the viewer's active document, so it is good only while
    // app_ lives.
    CViewrDoc* doc_ = nullptr;
};

TEST_F(PageViewTest, ZoomStepsFitsAndLimits) {
    ImageRecord page = letterPage();
    ASSERT_EQ(page.height, 3508);
    CViewrView* view = open(file("letter.tif", page));
    ASSERT_NE(view, nullptr);
    EXPECT_LT(view->ZoomPercent(), 100);  // the first display fits the page
    shot("fit");
    // The address block as the region, with its ants and measurement.
    view->SetRegion(CRect(280, 280, 1300, 620));
    settle();
    shot("region");
    // The region is 1020 x 340 pixels; at 300 dpi that is 3.40 x 1.133 inches, shown with two
    // decimals.
    EXPECT_EQ(view->MeasurementText(), "3.40 x 1.13 in");
    view->ClearRegion(true);
    view->ApplyZoom(100);
    // 1135 % would make the page 39 816 pixels high: the zoom stops below.
    for (int expected : {150, 225, 337, 505, 757, 933, 933}) {
        // Each step multiplies by 3/2 and drops the fraction: 225 gives 337.5, so 337, and then
        // 505. The second 933 shows that a further step at the limit changes nothing.
        command(ID_ZOOM_IN);
        EXPECT_EQ(view->ZoomPercent(), expected);
    }
    view->ApplyZoom(100);
    for (int expected : {66, 44, 29, 19, 12, 8, 5, 5}) {
        // Each step takes two thirds and drops the fraction: 44 gives 29, then 19, 12, 8 and 5.
        // The next would be 3, but the command stays at 5, although ApplyZoom() itself goes down
        // to 1.
        command(ID_ZOOM_OUT);
        EXPECT_EQ(view->ZoomPercent(), expected);
    }
    // What reaches the page rectangle stays within 1..1600.
    view->ApplyZoom(0);
    EXPECT_EQ(view->ZoomPercent(), 1);
    EXPECT_GT(view->PageRect().Width(), 0);
    // A value this large times the page height would not fit in 32 bits, so it has to be limited
    // before the page rectangle is computed. The result is 933 and not 1600, because the page's
    // own size sets the lower limit here.
    view->ApplyZoom(1 << 30);
    EXPECT_EQ(view->ZoomPercent(), 933);
    // A page 2480 pixels wide at 933 % gives 23138.4, cut to 23138.
    EXPECT_EQ(view->PageRect().Width(), 23138);
    command(ID_ZOOM_100);
    EXPECT_EQ(view->ZoomPercent(), 100);
    command(ID_TRUE_SIZE);
    // This is 100 x screen dpi / 300 rounded to the nearest whole number. At 96 dpi it is (19200 +
    // 300) / 600, which gives 32.
    EXPECT_EQ(view->ZoomPercent(), (200 * view->GetPaintWidget()->logicalDpiX() + 300) / 600);
    command(ID_FIT_WINDOW);
    EXPECT_LE(int64_t(3508) * view->ZoomPercent() / 100, view->GetWidget()->height());
    // The zoom dialog's value is applied as given.
    CViewrView::SetZoomAsk([](QWidget*, int& value) {
        // This hook takes the place of the dialog: it writes the value through the reference and
        // returns true to have it applied.
        value = 400;
        return true;
    });
    command(ID_ZOOM_DIALOG);
    EXPECT_EQ(view->ZoomPercent(), 400);
    // At 400 % the page is far larger than the window, so both scroll bars must show.
    view->ScrollToPosition(CPoint(1500, 2000));
    settle();
    auto* area = static_cast<QAbstractScrollArea*>(view->GetWidget());
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    shot("zoom400");
}

TEST_F(PageViewTest, RegionDragReleaseSelectAllAndClear) {
    ImageRecord page = drawn({"........", "........", "........", "........"}, 100);
    CViewrView* view = open(file("page.tif", page));
    ASSERT_NE(view, nullptr);
    // At 50 % one window pixel covers two page pixels, so a dragged edge can be off by a pixel or
    // two. That is why the checks below allow 2 for a position and 3 for a size, while regions set
    // directly are compared exactly.
    view->ApplyZoom(50);
    drag(view, CPoint(100, 100), CPoint(500, 300));
    ASSERT_TRUE(view->HasRegion());
    const CRect r = view->RegionRect();
    EXPECT_NEAR(r.left, 100, 2);
    EXPECT_NEAR(r.top, 100, 2);
    EXPECT_NEAR(r.Width(), 400, 3);
    EXPECT_NEAR(r.Height(), 200, 3);
    EXPECT_TRUE(view->m_bAntsRunning);
    // 400 x 200 pixels at 100 dpi: 4 x 2 inches, or 10.16 x 5.08 cm.
    view->SetRegion(CRect(100, 100, 500, 300));
    EXPECT_EQ(view->MeasurementText(), "4.00 x 2.00 in");
    const int phase = view->m_nAntsPhase;
    // The phase moves by a timer, so the test runs the event loop until it changes, for two
    // seconds at most. The check after it tells a change from a timeout.
    pelx::win::pumpUntil([&] { return view->m_nAntsPhase != phase; }, std::chrono::seconds(2));
    EXPECT_NE(view->m_nAntsPhase, phase);  // the ants march
    CViewrView::SetMeasurementOverride(0);
    // Sets the same region again so that the text is made anew with the override just changed.
    view->SetRegion(view->RegionRect());
    EXPECT_EQ(view->MeasurementText(), "10.16 x 5.08 cm");
    // The ants stop without the focus.
    view->OnKillFocus();
    EXPECT_FALSE(view->m_bAntsRunning);
    // The region outlived the loss of focus, so the ants start again with no new drag.
    view->OnSetFocus();
    EXPECT_TRUE(view->m_bAntsRunning);
    // A click without moving clears the region.
    drag(view, CPoint(200, 200), CPoint(200, 200));
    EXPECT_FALSE(view->HasRegion());
    EXPECT_FALSE(view->m_bAntsRunning);
    EXPECT_EQ(view->MeasurementText(), "");
    command(ID_SELECT_ALL);
    EXPECT_EQ(view->RegionRect(), CRect(0, 0, 800, 400));
    // A drag past the page's edge stops at it.
    drag(view, CPoint(700, 300), CPoint(5000, 5000));
    // The mouse went to 5000, 5000, but the region has to stay inside the 800 x 400 page.
    EXPECT_LE(view->RegionRect().right, 800);
    EXPECT_LE(view->RegionRect().bottom, 400);
    command(ID_REGION_MODE);
    EXPECT_FALSE(view->HasRegion());
}

// A triangle with an empty right column and bottom row. It has no symmetry that would hide a wrong
// direction: on the whole page the five commands give five different pictures.
const std::vector<std::string> kPicture{"#...", "##..", "###.", "...."};

// One command with the page it must give. The name becomes part of the test's name, so it has to
// be unique and made of letters and digits. With region set, the command works on the top-left 3 x
// 3 blocks and the rest of the page must stay white.
struct ImageCase {
    const char* name;
    UINT command;
    bool region;
    std::vector<std::string> expected;
};

class ImageCommandTest : public PageViewTest, public ::testing::WithParamInterface<ImageCase> {};

// Checks a command and its undo in one go: the page changes and the document counts as modified,
// then undo brings back the first picture. Undo is a single step here and does not turn into a
// redo, so the command is disabled again afterwards.
TEST_P(ImageCommandTest, GivesThePageAndUndoesIt) {
    const ImageCase& c = GetParam();
    CViewrView* view = open(file("small.tif", drawn(kPicture, 10)));
    ASSERT_NE(view, nullptr);
    if (c.region)
        view->SetRegion(CRect(0, 0, 30, 30));  // the top-left 3 x 3 blocks
    EXPECT_FALSE(enabled(view, ID_EDIT_UNDO));
    command(c.command);
    EXPECT_EQ(letters(*doc_->CurrentImage(), 10), c.expected);
    EXPECT_TRUE(doc_->IsModified());
    ASSERT_TRUE(enabled(view, ID_EDIT_UNDO));
    command(ID_EDIT_UNDO);
    EXPECT_EQ(letters(*doc_->CurrentImage(), 10), kPicture);
    EXPECT_FALSE(view->HasRegion());
    EXPECT_EQ(doc_->m_pBackupImage, nullptr);  // swapped back, nothing left over
    EXPECT_FALSE(enabled(view, ID_EDIT_UNDO));
}

// Rotate90 turns clockwise: the first column read from the bottom up, ".###", becomes the first
// row. Within the 3 x 3 region the triangle is symmetric about a diagonal, so Flip and Rotate90
// look alike there, as do Mirror and Rotate270; the whole-page cases tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Commands, ImageCommandTest,
    ::testing::Values(
        ImageCase{"Flip", ID_FLIP, false, {"....", "###.", "##..", "#..."}},
        ImageCase{"Mirror", ID_MIRROR, false, {"...#", "..##", ".###", "...."}},
        ImageCase{"Rotate90", ID_ROTATE_90, false, {".###", ".##.", ".#..", "...."}},
        ImageCase{"Rotate180", ID_ROTATE_180, false, {"....", ".###", "..##", "...#"}},
        ImageCase{"Rotate270", ID_ROTATE_270, false, {"....", "..#.", ".##.", "###."}},
        ImageCase{"FlipRegion", ID_FLIP, true, {"###.", "##..", "#...", "...."}},
        ImageCase{"MirrorRegion", ID_MIRROR, true, {"..#.", ".##.", "###.", "...."}},
        ImageCase{"Rotate90Region", ID_ROTATE_90, true, {"###.", "##..", "#...", "...."}},
        ImageCase{"Rotate180Region", ID_ROTATE_180, true, {"###.", ".##.", "..#.", "...."}},
        ImageCase{"Rotate270Region", ID_ROTATE_270, true, {"..#.", ".##.", "###.", "...."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows one red block through copy, paste, move and merge, then checks crop, cut and undo on the
// same page. A pasted picture floats as the one selected object and sets the tool state to 1; the
// page's pixels change when it is merged, which also sets the state back to 0.
TEST_F(PageViewTest, CopyPasteMergesAtTheMovedPlaceAndCropAndUndo) {
    CViewrView* view = open(file("small.tif", drawn({"r...", "....", "....", "...."}, 10)));
    ASSERT_NE(view, nullptr);
    // Without a region: message 3402, nothing copied.
    pelx::afx::SetClipboardImage(QImage());
    command(ID_EDIT_COPY);
    view->SetRegion(CRect(0, 0, 10, 10));
    command(ID_EDIT_COPY);
    const QImage copied = pelx::afx::GetClipboardImage();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(10, 10));
    // Pixel 5, 5 is the middle of the copied block. The mask drops the alpha byte, so just the red
    // is compared.
    EXPECT_EQ(copied.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    view->ClearRegion(true);
    ASSERT_TRUE(enabled(view, ID_EDIT_PASTE));
    command(ID_EDIT_PASTE);
    ASSERT_TRUE(view->HasFloatingPicture());
    ASSERT_EQ(view->Selection().size(), 1u);
    EXPECT_EQ(CViewrView::s_nToolState, 1);
    // Moved to block (2, 3) and merged there.
    CDrawObj* picture = view->Selection().front();
    // Object positions are in zoomed pixels, while the block is given in page pixels, so each edge
    // is scaled. At 150 % the block from 20, 30 to 30, 40 would lie at 30, 45 to 45, 60.
    const int z = view->ZoomPercent();
    picture->m_position = CRect(20 * z / 100, 30 * z / 100, 30 * z / 100, 40 * z / 100);
    view->MergeFloatingPicture();
    EXPECT_FALSE(view->HasFloatingPicture());
    EXPECT_EQ(CViewrView::s_nToolState, 0);
    EXPECT_EQ(letters(*doc_->CurrentImage(), 10),
              (std::vector<std::string>{"r...", "....", "....", "..r."}));
    // A single undo takes the whole merge back, though the picture was pasted and moved before it.
    command(ID_EDIT_UNDO);
    EXPECT_EQ(letters(*doc_->CurrentImage(), 10),
              (std::vector<std::string>{"r...", "....", "....", "...."}));
    // Crop to the top-left block, then undo gives the whole page back.
    view->SetRegion(CRect(0, 0, 20, 10));
    command(ID_CROP);
    // The region was two blocks wide and one high, so 20 x 10 pixels remain, and it does not
    // survive the crop.
    EXPECT_EQ(doc_->CurrentImage()->width, 20);
    EXPECT_EQ(doc_->CurrentImage()->height, 10);
    EXPECT_FALSE(view->HasRegion());
    command(ID_EDIT_UNDO);
    EXPECT_EQ(doc_->CurrentImage()->width, 40);
    // Cut leaves white behind.
    view->SetRegion(CRect(0, 0, 10, 10));
    command(ID_EDIT_CUT);
    // Reads the middle of the block that was red until the cut.
    EXPECT_EQ(pixelRgb(*doc_->CurrentImage(), 5, 5), 0xFFFFFFu);
}

TEST_F(PageViewTest, ClipboardRefusesARegionAboveTheLimit) {
    // 2400 x 2300 at 24 bits is 16 560 000 bytes.
    ImageRecord big;
    // Size alone matters here, so the page gets no picture. A row takes 7200 bytes, a multiple of
    // four, so row padding adds nothing to the sums.
    allocateImage(big, 2400, 2300, 24);
    big.xResolution = big.yResolution = 300;
    CViewrView* view = open(file("big.tif", big));
    ASSERT_NE(view, nullptr);
    command(ID_SELECT_ALL);
    EXPECT_EQ(view->CopyRegionToClipboard(), kErrFailure);
    view->SetRegion(CRect(0, 0, 2400, 2200));  // 15 840 000 bytes
    // One size is refused and the other accepted, so the two regions enclose the limit from both
    // sides. A change of the limit within that span would not be noticed here.
    EXPECT_EQ(view->CopyRegionToClipboard(), kSuccess);
}

TEST_F(PageViewTest, PanModeScrollsAndPaintsNormalWhileDragging) {
    CViewrView* view = open(file("fax.tif", letterPage()));
    ASSERT_NE(view, nullptr);
    // Starts from a setting other than normal, so the switch during the drag and the return after
    // it can both be seen.
    app_->m_settings.blackWhiteView = kBwGray;
    view->ApplyZoom(100);
    command(ID_PAN_MODE);
    EXPECT_TRUE(view->m_bPanMode);
    view->ScrollToPosition(CPoint(300, 300));
    view->OnLButtonDown(MK_LBUTTON, CPoint(200, 200));
    // The press changes the application's own setting, so the release has to put the former value
    // back, or the view would stay in normal painting.
    EXPECT_EQ(app_->m_settings.blackWhiteView, kBwNormal);
    view->OnMouseMove(MK_LBUTTON, CPoint(150, 100));
    // The page follows the mouse: it moved 50 left and 100 up from the press, so the scroll
    // position grows from 300, 300 to 350, 400.
    EXPECT_EQ(view->GetScrollPosition(), CPoint(350, 400));
    view->OnMouseMove(MK_LBUTTON, CPoint(900, 900));
    // Moving 700 right and down from the press would give -400, which is held at 0.
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));  // never below 0
    view->OnMouseMove(MK_LBUTTON, CPoint(100, 100));
    settle();
    shot("pan");
    view->OnLButtonUp(0, CPoint(100, 100));
    EXPECT_EQ(app_->m_settings.blackWhiteView, kBwGray);
    EXPECT_FALSE(view->HasRegion());  // panning makes no region
}

// The parameter is the orientation setting itself: 1 puts the thumbnails in a row, 0 in a column.
class ThumbnailFrameTest : public PageViewTest, public ::testing::WithParamInterface<int> {};

TEST_P(ThumbnailFrameTest, StripOfTenPagesGoesToTheClickedPage) {
    const bool horizontal = GetParam() == 1;
    // Ten pages told apart by a count of bars.
    std::vector<ImageRecord> pages;
    // Page i has i bars in rows 1 to i, black and red in turn, so ten bars still leave row 11 for
    // the footer, blue on every third page and green on the others. At 20 pixels a letter the
    // pages are 160 x 240.
    for (int i = 1; i <= 10; ++i) {
        std::vector<std::string> rows(12, std::string(8, '.'));
        for (int b = 0; b < i; ++b)
            rows[std::size_t(1 + b)] = b % 2 ? ".rrrrr.." : ".######.";
        rows[11] = i % 3 == 0 ? "bbbbbbbb" : "gggggggg";
        pages.push_back(drawn(rows, 20));
    }
    CViewrView* view = open(file("ten.tif", pages));
    ASSERT_NE(view, nullptr);
    // Set before the command, because the strip takes its direction when the frame is made.
    app_->m_settings.thumbnailOrientation = GetParam();
    ASSERT_TRUE(enabled(view, ID_THUMBNAILS));
    command(ID_THUMBNAILS);
    settle();
    EXPECT_TRUE(app_->m_bThumbnailsShown);
    EXPECT_EQ(app_->m_nFrameKind, 2);
    auto* frame = dynamic_cast<CThumbnailFrame*>(app_->m_pMainFrame->MDIGetActive());
    ASSERT_NE(frame, nullptr);
    CViewrThumbVw* strip = frame->GetThumbView();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->m_nCount, 10);
    EXPECT_EQ(strip->m_bHorizontal, horizontal);
    // The strip's list is indexed by page number, so entry 3 is page 3 and not the fourth
    // thumbnail.
    const QRect third = strip->m_thumbs[3]->geometry();
    EXPECT_EQ(third.size(), QSize(102, 125));
    // The place is checked along the direction in which the strip runs: from the left in a row,
    // from the top in a column.
    EXPECT_EQ(horizontal ? third.left() : third.top(), horizontal ? 273 : 355);
    // Only the thumbnails in view are made.
    EXPECT_GT(strip->m_nMade, 0);
    EXPECT_LT(strip->m_nMade, 10);
    shot(horizontal ? "thumbs-horizontal" : "thumbs-vertical");
    // The thumbnail frame has its own page view, so the pointer from open() is replaced before the
    // region and the crop below.
    view = frame->GetPageView();
    ASSERT_NE(view, nullptr);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press goes straight to the thumbnail's widget, without a release, so the page must
    // change on the press alone.
    QApplication::sendEvent(strip->m_thumbs[3].data(), &click);
    settle();
    EXPECT_EQ(doc_->GetCurrentPage(), 3);
    // Cropping the page shown: its thumbnail is made from the page as it is
    // now (the page's old pixels are gone).
    view->SetRegion(CRect(0, 0, 160, 40));  // 4 x 1
    command(ID_CROP);
    settle();
    // The cropped page is 160 x 40 and is scaled by 96 / 160 to 96 x 24. A picture left from the
    // old 160 x 240 page would be about 79 x 119, so a stale thumbnail fails here.
    const QImage* picture = strip->Thumbnail(3, QSize(96, 119), 1.0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 96);
    EXPECT_EQ(picture->height(), 24);
    // Off again: the splitter frame.
    command(ID_THUMBNAILS);
    settle();
    // Frame kind 2 is the one with thumbnails and 1 the splitter frame; the same command switches
    // both ways.
    EXPECT_EQ(app_->m_nFrameKind, 1);
    EXPECT_FALSE(app_->m_bThumbnailsShown);
    EXPECT_NE(dynamic_cast<CSplitterFrame*>(app_->m_pMainFrame->MDIGetActive()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Orientations, ThumbnailFrameTest, ::testing::Values(1, 0),
                         [](const auto& info) {
                             return std::string(info.param ? "Horizontal" : "Vertical");
                         });

// Walks two rectangles through aligning, sizing, deleting, undo and stacking. The object selected
// first is the reference: the others are fitted to it and it keeps its place.
TEST_F(PageViewTest, SelectionAlignsSizesDeletesAndUndoes) {
    CViewrView* view = open(file("small.tif", drawn(kPicture, 50)));
    ASSERT_NE(view, nullptr);
    auto* a = new CDrawRect(CRect(10, 10, 60, 40));
    auto* b = new CDrawRect(CRect(100, 80, 120, 130));
    // The objects are handed to the document and not deleted here.
    doc_->AddObject(a);
    doc_->AddObject(b);
    EXPECT_FALSE(enabled(view, ID_ALIGN_LEFT));
    // False starts a new selection with this object, true adds to the one there is. The order
    // counts, as it makes a the reference for the commands below.
    view->Select(a, false);
    view->Select(b, true);
    view->Select(b, true);  // already selected: nothing more
    ASSERT_EQ(view->Selection().size(), 2u);
    EXPECT_TRUE(enabled(view, ID_ALIGN_LEFT));
    EXPECT_FALSE(enabled(view, ID_BRING_TO_FRONT));  // exactly one object
    EXPECT_FALSE(enabled(view, ID_EDIT_COPY));       // objects are selected
    command(ID_ALIGN_LEFT);
    // The left edge comes from a, at 10, and the width of 20 is kept, so the right edge becomes
    // 30.
    EXPECT_EQ(b->m_position, CRect(10, 80, 30, 130));  // width kept
    command(ID_SAME_SIZE);
    // b takes a's 50 x 30 and keeps its top-left corner at 10, 80.
    EXPECT_EQ(b->m_position, CRect(10, 80, 60, 110));
    command(ID_ALIGN_BOTTOM);
    // The bottom edge moves to a's 40 and the height of 30 is kept, so the top becomes 10 and both
    // rectangles coincide.
    EXPECT_EQ(b->m_position, CRect(10, 10, 60, 40));
    EXPECT_EQ(a->m_position, CRect(10, 10, 60, 40));  // the reference stays
    // Delete keeps them for undo; undo puts them back on the page.
    command(ID_DELETE_OBJECTS);
    EXPECT_TRUE(view->Selection().empty());
    EXPECT_EQ(doc_->CurrentObjects()->GetCount(), 0);
    ASSERT_TRUE(enabled(view, ID_EDIT_UNDO));
    command(ID_EDIT_UNDO);
    // The same objects come back, not copies: the pointer b is used again below.
    EXPECT_EQ(doc_->CurrentObjects()->GetCount(), 2);
    // Send to back moves the object to the head of the list.
    view->Select(b, false);
    command(ID_SEND_TO_BACK);
    EXPECT_EQ(doc_->CurrentObjects()->GetAt(0), b);
    command(ID_BRING_TO_FRONT);
    EXPECT_EQ(doc_->CurrentObjects()->GetAt(1), b);
}

TEST_F(PageViewTest, OnePageDocumentCannotShowThumbnails) {
    CViewrView* view = open(file("one.tif", drawn({"#."}, 50)));
    ASSERT_NE(view, nullptr);
    // The file has one page; the ten-page test above shows the same command enabled.
    EXPECT_FALSE(enabled(view, ID_THUMBNAILS));
}

// Needs no running viewer: it fills each effect's shape into a small picture, where white is the
// part of the new page already shown. At time 0 almost nothing may be white and at 1 almost
// everything, and halfway no two effects may give the same picture.
TEST(Transitions, EveryEffectIsItsOwnAndEndsWithTheWholePage) {
    const QRectF page(0, 0, 64, 48);
    auto mask = [&](int effect, double t) {
        QImage m(64, 48, QImage::Format_Grayscale8);
        m.fill(0);
        QPainter p(&m);
        p.fillPath(TransitionShape(effect, t, page), Qt::white);
        return m;
    };
    // The share of pixels that are more white than black. The page has 3072 pixels, so the 3 %
    // allowed at either end is about 92 of them, room for rough edges.
    auto coverage = [](const QImage& m) {
        int on = 0;
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                on += qGray(m.pixel(x, y)) > 127;
        return double(on) / (m.width() * m.height());
    };
    std::vector<QImage> halfway;
    for (int e = 1; e <= kTransitionCount; ++e) {
        SCOPED_TRACE(e);
        halfway.push_back(mask(e, 0.5));
        EXPECT_GT(coverage(mask(e, 1.0)), 0.97);
        EXPECT_LT(coverage(mask(e, 0.0)), 0.03);
        // Effects count from 1 and the list from 0, hence the shift by one. Comparing with the
        // earlier effects is enough to cover every pair.
        for (int other = 1; other < e; ++other)
            EXPECT_NE(halfway[std::size_t(other - 1)], halfway.back()) << "same as " << other;
    }
}

TEST_F(PageViewTest, TransitionDemonstrationEndsInNormalPainting) {
    CViewrView* view = open(file("small.tif", drawn(kPicture, 10)));
    ASSERT_NE(view, nullptr);
    // The pause is static, so it is set to 0 for a quick run and back to 1000 right after the
    // command, before a check can end the test.
    CViewrView::s_nTransitionPauseMs = 0;
    command(ID_TRANSITIONS);
    CViewrView::s_nTransitionPauseMs = 1000;
    // Effect 0 stands for normal painting, so the demonstration must have finished by the time the
    // command returns.
    EXPECT_EQ(view->m_nEffect, 0);
    EXPECT_EQ(letters(*doc_->CurrentImage(), 10), kPicture);  // painting changes no pixel
}

TEST_F(PageViewTest, OpenPanelTurnsPageInteractionOff) {
    // Two pages, so that the next-page command has somewhere to go and is disabled by the panel
    // alone.
    CViewrView* view = open(file("small.tif", drawn(kPicture, 10), 2));
    ASSERT_NE(view, nullptr);
    auto* panel = new QWidget;
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel("Brightness"));
    layout->addWidget(new QSlider(Qt::Horizontal));
    layout->addStretch();
    view->ShowPanel(panel);
    EXPECT_TRUE(view->PanelOpen());
    // The open panel is known to both the view and the application, and closing it has to clear
    // the application's flag as well.
    EXPECT_TRUE(app_->m_bPanelOpen);
    for (UINT id : {ID_ZOOM_IN, ID_FIT_WINDOW, ID_PAGE_NEXT, ID_SELECT_ALL, ID_THUMBNAILS})
        EXPECT_FALSE(enabled(view, id)) << id;
    // Not every zoom command is off: 100 % stays available beside the panel.
    EXPECT_TRUE(enabled(view, ID_ZOOM_100));
    // No region is dragged while the panel is open.
    drag(view, CPoint(5, 5), CPoint(30, 30));
    EXPECT_FALSE(view->HasRegion());
    EXPECT_TRUE(panel->isVisible());
    settle();
    shot("panel");
    // A null panel closes the open one, and the page commands work again.
    view->ShowPanel(nullptr);
    EXPECT_FALSE(app_->m_bPanelOpen);
    EXPECT_TRUE(enabled(view, ID_PAGE_NEXT));
}

}  // namespace
