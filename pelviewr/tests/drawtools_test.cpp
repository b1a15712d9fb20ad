// The drawing tools driven by mouse events on the page view: each tool makes
// its object, clicks and narrow drags get their corrections, and the select
// tool selects, moves and resizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "childframes.h"
#include "mainframe.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelvwr/drawui/drawdialogs.h"
#include "pelx/afx/prompts.h"
#include "pelx/afx/view.h"
#include "pelx/afx/wnd.h"
#include "pelx/config/firstrun.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/paint.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewreditvw.h"
#include "viewrtools.h"
#include "viewrview.h"

namespace fs = std::filesystem;
namespace img = pelx::imaging;

namespace {

// The folder the test program runs from. SetUp hands it to the installer as the program folder, so
// the product files must lie beside the test program.
fs::path binDir() {
    return pelx::executablePath()->parent_path();
}

// Answers the dialogs the tools open: OK with the text or path given, or Cancel.
struct DialogAnswer {
    // When false, Answer rejects every dialog and never touches its fields.
    bool ok = true;
    std::string text = "Hello";
    std::string path;
    // Counts each dialog that reaches Answer, cancelled ones too, because the count goes up before
    // the choice between OK and Cancel. Tests that check it set it to 0 first.
    int shown = 0;
};

// Pictures the main window at 100 % and 200 % as drawui-NAME-100/200.png
// when PELX_SHOTS_DIR names a folder; `over` (if any) is drawn centred on it
// with a shadow, as a dialog open over the window.
void Shot(QWidget* main, const std::string& name, QWidget* over = nullptr) {
    const char* dir = std::getenv("PELX_SHOTS_DIR");
    if (!dir)
        return;
    for (int ratio : {1, 2}) {
        // The image has ratio times the pixels, but its device pixel ratio keeps the painter in
        // window units. A 900 x 700 window at ratio 2 fills 1800 x 1400 pixels, and the offsets
        // below need no scaling.
        QImage image(main->size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        main->render(&image);
        if (over) {
            QPainter p(&image);
            const QPoint at((main->width() - over->width()) / 2,
                            (main->height() - over->height()) / 2);
            // The shadow goes down first, shifted by 4 units right and down, so that the dialog
            // painted next leaves only its right and bottom edges showing.
            p.fillRect(QRect(at + QPoint(4, 4), over->size()), QColor(0, 0, 0, 60));
            over->render(&p, at);
        }
        image.save(QString::fromStdString(std::string(dir) + "/drawui-" + name + "-" +
                                          std::to_string(ratio * 100) + ".png"));
    }
}

// Runs the real application on a small page in an installation of its own for each test. Tests
// choose a tool with Command, send mouse events to the paint widget with Send, Drag or Click, then
// look at the page objects and the selection. Dialogs opened on the way go to Answer through the
// modal hook.
class DrawTools : public pelx::testing::IsolatedTest {
protected:
    // The order matters: the product is installed and the pictures are written before the
    // application starts, since it opens page.bmp from its arguments. The modal hook comes last,
    // so dialogs shown during the start never reach Answer.
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = binDir();
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the environment variable names it.
        std::ofstream(tempDir() / "answers.txt") << "default OK\n";
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "answers.txt").string());
        // A 600 x 400 page at 100 dpi and a small picture.
        img::ImageRecord page;
        img::allocateImage(page, 600, 400, 24);
        img::fillImage(page, 0xFFFFFF);
        page.xResolution = page.yResolution = 100;
        img::SaveOptions bmp;
        bmp.format = img::kFormatBmp;
        ASSERT_EQ(img::saveFile(tempDir() / "page.bmp", page, bmp), 1);
        img::ImageRecord picture;
        img::allocateImage(picture, 40, 30, 24);
        img::fillImage(picture, 0x3060C0);
        ASSERT_EQ(img::saveFile(tempDir() / "picture.bmp", picture, bmp), 1);
        answer.path = (tempDir() / "picture.bmp").string();

        app = std::make_unique<CViewrApp>(
            std::vector<std::string>{"pelvwr03", (tempDir() / "page.bmp").string()});
        ASSERT_TRUE(app->InitInstance());
        app->m_pMainFrame->GetWidget()->resize(900, 700);
        for (QMdiSubWindow* child : app->m_pMainFrame->GetWidget()->findChildren<QMdiSubWindow*>())
            child->showMaximized();
        settle();
        view = dynamic_cast<CViewrView*>(app->m_pMainFrame->GetActiveView());
        ASSERT_NE(view, nullptr);
        doc = view->GetDocument();
        ASSERT_NE(doc, nullptr);
        // At 100 % an object drawn or placed gets a position scale of 1, which several tests count
        // on. Tests that need another zoom set it themselves.
        view->SetZoom(100);
        settle();
        pelx::afx::SetModalHook([this](QDialog& d) { return Answer(d); });
    }
    // The hook holds this fixture's pointer and must go before the fixture does. The tool state is
    // static and would otherwise carry over into the next test. The check on app covers a SetUp
    // that stopped before creating it.
    void TearDown() override {
        pelx::afx::SetModalHook({});
        CViewrView::s_nToolState = TOOL_NONE;
        if (app)
            app->ExitInstance();
        app.reset();
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // Stands in for the user in a modal dialog. It fills whichever known fields the dialog has,
    // found by control id, and clicks the button with id 1, so the dialog's own OK handling runs
    // and sets the result returned here.
    int Answer(QDialog& d) {
        ++answer.shown;
        if (!answer.ok) {
            d.reject();
            return d.result();
        }
        for (QWidget* w : d.findChildren<QWidget*>()) {
            // The casts are unchecked: the two ids must belong to a plain text edit and a line
            // edit in every dialog that comes through here.
            if (CWnd::GetDlgCtrlID(w) == IDC_DRAW_TEXT)
                static_cast<QPlainTextEdit*>(w)->setPlainText(QString::fromStdString(answer.text));
            if (CWnd::GetDlgCtrlID(w) == IDC_DRAW_PATH)
                static_cast<QLineEdit*>(w)->setText(QString::fromStdString(answer.path));
        }
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (CWnd::GetDlgCtrlID(b) == 1)
                b->click();
        return d.result();
    }
    // Runs several rounds of events, because handling one event can post others, such as layout
    // and paint requests after a resize.
    void settle() {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
    // Builds one left-button mouse event and delivers it directly to the paint widget, so the
    // handlers have run when this returns. The position is in the widget's pixels.
    void Send(QEvent::Type type, CPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF p(at.x, at.y);
        // Follows Qt's rules: a release no longer lists its button as held, and a move names no
        // button of its own. Every move sent here reports the left button as held, even when no
        // press came before it.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, p, view->GetPaintWidget()->mapToGlobal(p), button, held, mods);
        QApplication::sendEvent(view->GetPaintWidget(), &e);
    }
    // A press, moves on the way and a release, in client coordinates.
    void Drag(CPoint from, CPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, from, mods);
        // Four equal steps in whole pixels, the last one exactly at `to`. From (260, 20) to (140,
        // 56) the moves go to (230, 29), (200, 38), (170, 47) and (140, 56).
        for (int i = 1; i <= 4; ++i)
            Send(QEvent::MouseMove,
                 CPoint(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4), mods);
        Send(QEvent::MouseButtonRelease, to, mods);
    }
    // Sends no move at all, so a tool sees a press and a release at the same point.
    void Click(CPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, at, mods);
        Send(QEvent::MouseButtonRelease, at, mods);
    }
    // A failed assertion here only leaves this helper; the calling test is marked as failed but
    // runs on.
    void Command(UINT id) { ASSERT_TRUE(view->OnCmdMsg(id, nullptr)) << id; }
    // Asks the view on every call, so it follows `view` when a test points that at another window.
    CDrawObjList& Objects() { return *view->PageObjects(); }
    // Converts with the zoom and scroll position of the moment. Expected values must therefore be
    // worked out after the view has been zoomed and scrolled.
    CPoint Doc(CPoint client) const { return static_cast<IDrawView*>(view)->ClientToDoc(client); }
    // Orders the corners after converting them, so the two points may be given in any order.
    CRect DocRect(CPoint a, CPoint b) const {
        const CPoint p = Doc(a), q = Doc(b);
        return CRect(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x),
                     std::max(p.y, q.y));
    }
    // Swaps sides where needed, for objects whose stored rectangle runs backwards because they
    // were drawn from right to left or from the bottom up.
    static CRect Norm(CRect r) {
        return CRect(std::min(r.left, r.right), std::min(r.top, r.bottom),
                     std::max(r.left, r.right), std::max(r.top, r.bottom));
    }
    // A rectangle placed directly, as if drawn before.
    CDrawRect* Place(const CRect& at) {
        auto* r = new CDrawRect(at);
        // Positions are in units of the current zoom, and the scale takes them back to 100 %. At
        // 400 % it is 0.25, at 50 % it is 2.
        r->m_posScale = r->m_drawScale = 100.0f / float(view->ZoomPercent());
        doc->AddObject(r);
        return r;
    }

    std::unique_ptr<CViewrApp> app;
    // The view and document pointers are borrowed from the running application. A test that
    // replaces `app` must set both again before it uses the helpers.
    CViewrView* view = nullptr;
    CViewrDoc* doc = nullptr;
    DialogAnswer answer;
};

TEST_F(DrawTools, EachToolDrawsItsObjectByDragging) {
    struct Row {
        UINT command;
        const CDrawClass* cls;
        int kind;  // shape or text kind
        int dialogs;
    } rows[] = {
        {ID_TOOL_LINE, DRAW_CLASS(CDrawRect), SHAPE_LINE, 0},
        {ID_TOOL_RECTANGLE, DRAW_CLASS(CDrawRect), SHAPE_RECTANGLE, 0},
        {ID_TOOL_HIGHLIGHT, DRAW_CLASS(CDrawRect), SHAPE_HIGHLIGHT, 0},
        {ID_TOOL_PICTURE, DRAW_CLASS(CDrawBitmap), SHAPE_RECTANGLE, 1},
        {ID_TOOL_TEXT, DRAW_CLASS(CDrawText), TEXT_PLAIN, 1},
        {ID_TOOL_NOTE, DRAW_CLASS(CDrawText), TEXT_NOTE, 1},
        {36280, DRAW_CLASS(CDrawCVField), 10, 0},  // the date field
        {36271, DRAW_CLASS(CDrawCVField), 5, 0},   // the "to" field
    };
    int y = 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        // A new object goes to the end of the list, so the old count is also its index.
        const int before = Objects().GetCount();
        answer.shown = 0;
        Command(row.command);
        EXPECT_NE(CViewrView::s_nToolState, TOOL_SELECT);
        // The drag starts at x 260 and ends at x 140, 36 pixels further down the widget, so an
        // unordered rectangle would show up in the checks.
        const CPoint from(260, y), to(140, y + 36);  // drawn right to left, upwards
        Drag(from, to);
        ASSERT_EQ(Objects().GetCount(), before + 1);
        CDrawObj* obj = Objects().GetAt(before);
        EXPECT_EQ(obj->GetRuntimeClass(), row.cls);
        EXPECT_EQ(answer.shown, row.dialogs);
        // The tool falls back to selecting after one object, which is why each row has to send its
        // command again.
        EXPECT_EQ(CViewrView::s_nToolState, TOOL_SELECT);
        EXPECT_EQ(view->Selection(), std::vector<CDrawObj*>{obj});
        EXPECT_FLOAT_EQ(obj->m_posScale, 1.0f);
        if (row.kind == SHAPE_LINE) {
            // A line keeps its direction: it ends where it was started.
            EXPECT_EQ(obj->m_position, CRect(Doc(to).x, Doc(to).y, Doc(from).x, Doc(from).y));
        } else {
            EXPECT_EQ(Norm(obj->m_position), DocRect(from, to));
        }
        if (obj->IsKindOf(DRAW_CLASS(CDrawText))) {
            auto* text = static_cast<CDrawText*>(obj);
            EXPECT_EQ(text->m_nTextKind, row.kind);
            // Asks for the exact class, because IsKindOf also lets in derived ones. Only the text
            // and note rows take their words from the dialog.
            if (row.cls == DRAW_CLASS(CDrawText))
                EXPECT_EQ(text->m_text, "Hello");
            if (row.kind == TEXT_PLAIN) {
                EXPECT_EQ(text->m_bBrush, 0);
                EXPECT_EQ(text->m_displayType, 1);
            }
            if (row.kind == TEXT_NOTE)
                EXPECT_EQ(text->m_logbrush.colour, 0x00FFFFu);
        } else if (obj->IsKindOf(DRAW_CLASS(CDrawBitmap))) {
            auto* picture = static_cast<CDrawBitmap*>(obj);
            EXPECT_EQ(picture->m_path, answer.path);
            // The picture must already be loaded from the path given in the dialog, not merely
            // remembered by name.
            EXPECT_EQ(picture->m_bNeedsFile, 0);
            EXPECT_FALSE(picture->m_dib.isNull());
        } else {
            auto* shape = static_cast<CDrawRect*>(obj);
            EXPECT_EQ(shape->m_nShape, row.kind);
            if (row.kind == SHAPE_HIGHLIGHT) {
                EXPECT_EQ(shape->m_bPen, 0);
                EXPECT_EQ(shape->m_bBrush, 1);
                EXPECT_EQ(shape->m_borderKind, 0);
                EXPECT_EQ(shape->m_logbrush.colour, 0x00FFFFu);
            }
        }
        // Each stroke is 36 pixels high, so a step of 45 leaves 9 free between neighbours; the
        // last one runs from 335 to 371.
        y += 45;
    }
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DrawTools, ClicksAndNarrowDragsAreCorrected) {
    struct Row {
        UINT command;
        CPoint from, to;
        // True means 400 % zoom with the view scrolled to (333, 217), false means 100 % at the
        // origin. The expected sizes are the same in both, since positions are kept in units of
        // the current zoom: 100 pixels of mouse travel stay 100.
        bool scrolled;
        int count;     // objects made
        CRect expect;  // normalised, relative to `from` in view units
    } rows[] = {
        // A click gives 100 x 50 with its top left at the click.
        {ID_TOOL_RECTANGLE, {50, 50}, {50, 50}, false, 1, {0, 0, 100, 50}},
        {ID_TOOL_HIGHLIGHT, {50, 50}, {50, 50}, false, 1, {0, 0, 100, 50}},
        {ID_TOOL_TEXT, {50, 50}, {50, 50}, false, 1, {0, 0, 100, 50}},
        // A drag 10 wide becomes 100 wide, of the dragged height.
        {ID_TOOL_RECTANGLE, {50, 50}, {60, 120}, false, 1, {0, 0, 100, 70}},
        // Lines within 2 pixels of straight become straight, also scrolled.
        {ID_TOOL_LINE, {50, 50}, {52, 150}, false, 1, {0, 0, 0, 100}},
        {ID_TOOL_LINE, {50, 50}, {48, 150}, true, 1, {0, 0, 0, 100}},
        {ID_TOOL_LINE, {50, 50}, {200, 52}, true, 1, {0, 0, 150, 0}},
        {ID_TOOL_LINE, {50, 50}, {53, 150}, false, 1, {0, 0, 3, 100}},
        // A click with the picture or field tool makes nothing.
        {ID_TOOL_PICTURE, {50, 50}, {50, 50}, false, 0, {}},
        {36282, {50, 50}, {50, 50}, false, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.command << " to " << row.to.x << "," << row.to.y);
        // Starts every row with an empty page, so the new object is at index 0. The selection
        // holds plain pointers to objects and is emptied together with the list.
        Objects().RemoveAll();
        view->ClearSelection();
        view->SetZoom(row.scrolled ? 400 : 100);
        view->ScrollToPosition(row.scrolled ? CPoint(333, 217) : CPoint());
        settle();
        Command(row.command);
        Drag(row.from, row.to);
        ASSERT_EQ(Objects().GetCount(), row.count);
        // Holds for the rows that make nothing as well: a click with the picture tool still ends
        // that tool.
        EXPECT_EQ(CViewrView::s_nToolState, TOOL_SELECT);
        if (!row.count)
            continue;
        // Sides are put in order first, then the start point is taken off. The drag from (50, 50)
        // to (60, 120) thus compares as (0, 0, 100, 70), its width of 10 raised to 100 and its
        // height of 70 kept.
        CRect r = Norm(Objects().GetAt(0)->m_position);
        const CPoint origin = Doc(row.from);
        r.OffsetRect(-origin.x, -origin.y);
        EXPECT_EQ(r, row.expect);
    }
}

TEST_F(DrawTools, CancelledTextOrPictureLeavesNothing) {
    // Stays in force for all three tools. The drag is a real one of 100 x 60, because a mere click
    // with the picture tool makes nothing even when the dialog is accepted.
    answer.ok = false;
    for (UINT command : {ID_TOOL_TEXT, ID_TOOL_NOTE, ID_TOOL_PICTURE}) {
        Command(command);
        Drag({100, 100}, {200, 160});
        EXPECT_EQ(Objects().GetCount(), 0) << command;
        EXPECT_TRUE(view->Selection().empty());
    }
}

TEST_F(DrawTools, SelectMoveAndResizeAtEveryZoom) {
    for (int zoom : {50, 100, 400}) {
        SCOPED_TRACE(zoom);
        Objects().RemoveAll();
        view->ClearSelection();
        view->SetZoom(zoom);
        view->ScrollToPosition(CPoint());
        settle();
        Command(ID_TOOL_SELECT);
        // The corners are client pixels converted at the current zoom, so the same mouse points
        // hit the rectangle at 50, 100 and 400 %.
        const CPoint a(40, 40), b(120, 90);
        CDrawRect* rect = Place(DocRect(a, b));
        // A click on it selects it.
        Click({80, 60});
        ASSERT_EQ(view->Selection(), std::vector<CDrawObj*>{rect});
        // A drag from inside moves it by the mouse's way.
        const CRect before = rect->m_position;
        Drag({80, 60}, {110, 75});
        CRect moved = before;
        // The way moved is the difference of the converted points, not the mouse distance itself,
        // so the expectation rests on the view's own conversion at each zoom.
        moved.OffsetRect(Doc({110, 75}).x - Doc({80, 60}).x, Doc({110, 75}).y - Doc({80, 60}).y);
        EXPECT_EQ(rect->m_position, moved);
        // Each handle drags its own sides.
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(n);
            // Read again in every round, because each drag builds on the size the one before it
            // left. The small steps keep the 80 x 50 rectangle from turning inside out on the way.
            const CRect start = rect->m_position;
            const CPoint h = rect->HandlePoint(n);
            const CPoint client = static_cast<IDrawView*>(view)->DocToClient(h);
            Drag(client, {client.x + 7, client.y + 5});
            CRect want = start;
            // The dragged side lands on the release point itself, so the expected edge is that
            // point converted and not the old edge plus an offset.
            const CPoint to = Doc({client.x + 7, client.y + 5});
            if (n == 1 || n == 7 || n == 8)
                want.left = to.x;
            if (n == 3 || n == 4 || n == 5)
                want.right = to.x;
            if (n == 1 || n == 2 || n == 3)
                want.top = to.y;
            if (n == 5 || n == 6 || n == 7)
                want.bottom = to.y;
            EXPECT_EQ(rect->m_position, want);
            EXPECT_EQ(view->Selection(), std::vector<CDrawObj*>{rect});
        }
    }
}

TEST_F(DrawTools, NetSelectionReplacesOrAddsWithShift) {
    Command(ID_TOOL_SELECT);
    CDrawRect* left = Place(DocRect({20, 20}, {60, 60}));
    CDrawRect* middle = Place(DocRect({100, 20}, {140, 60}));
    CDrawRect* right = Place(DocRect({300, 20}, {340, 60}));
    // This net encloses the first two rectangles and ends at x 160, well short of the third at
    // 300.
    Drag({10, 10}, {160, 80});
    EXPECT_EQ(view->Selection(), (std::vector<CDrawObj*>{left, middle}));
    // Without Shift a new net starts afresh; with Shift it adds.
    Drag({280, 10}, {360, 80});
    EXPECT_EQ(view->Selection(), (std::vector<CDrawObj*>{right}));
    Drag({10, 10}, {70, 80}, Qt::ShiftModifier);
    // The selection keeps the order in which objects were added, so the older rectangle comes
    // second here.
    EXPECT_EQ(view->Selection(), (std::vector<CDrawObj*>{right, left}));
    // Shift-clicking empty space keeps the selection.
    Click({200, 200}, Qt::ShiftModifier);
    EXPECT_EQ(view->Selection().size(), 2u);
    Click({200, 200});
    EXPECT_TRUE(view->Selection().empty());
    // A Ctrl click on an object adds it.
    Click({40, 40});
    Click({120, 40}, Qt::ControlModifier);
    EXPECT_EQ(view->Selection(), (std::vector<CDrawObj*>{left, middle}));
}

TEST_F(DrawTools, ArrowKeysMoveTheSelection) {
    Command(ID_TOOL_SELECT);
    CDrawRect* rect = Place(DocRect({20, 20}, {60, 60}));
    Click({40, 40});
    const CRect before = rect->m_position;
    // Each press moves the object by one unit: two to the right and one down make the offset of
    // (2, 1) expected below.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view->GetPaintWidget(), &press);
    }
    CRect want = before;
    want.OffsetRect(2, 1);
    EXPECT_EQ(rect->m_position, want);
}

TEST_F(DrawTools, EscapeWhileDrawingDropsTheNewObject) {
    Command(ID_TOOL_RECTANGLE);
    Send(QEvent::MouseButtonPress, {100, 100});
    Send(QEvent::MouseMove, {160, 140});
    // The object is on the page from the time of the drag, before the button is released. Escape
    // therefore has to take it out of the list again, not just stop the drawing.
    ASSERT_EQ(Objects().GetCount(), 1);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view->GetPaintWidget(), &escape);
    EXPECT_EQ(Objects().GetCount(), 0);
    EXPECT_TRUE(view->Selection().empty());
    EXPECT_EQ(CViewrView::s_nToolState, TOOL_SELECT);
    Send(QEvent::MouseButtonRelease, {160, 140});  // the release finds nothing to finish
    EXPECT_EQ(Objects().GetCount(), 0);
}

TEST_F(DrawTools, HoveringAHandleShowsItsCursor) {
    Command(ID_TOOL_SELECT);
    CDrawRect* rect = Place(DocRect({100, 100}, {200, 160}));
    Click({150, 130});
    // Opposite corners share a diagonal cursor, so 1 and 5 have the same shape, as do the left and
    // right handles 8 and 4.
    const struct {
        int handle;
        Qt::CursorShape shape;
    } rows[] = {{1, Qt::SizeFDiagCursor}, {2, Qt::SizeVerCursor},   {3, Qt::SizeBDiagCursor},
                {4, Qt::SizeHorCursor},   {5, Qt::SizeFDiagCursor}, {8, Qt::SizeHorCursor}};
    for (const auto& row : rows) {
        const CPoint h = static_cast<IDrawView*>(view)->DocToClient(rect->HandlePoint(row.handle));
        // No press came before this move, so it counts as hovering although Send reports the left
        // button as held.
        Send(QEvent::MouseMove, h);
        EXPECT_EQ(view->GetPaintWidget()->cursor().shape(), row.shape) << row.handle;
    }
    Send(QEvent::MouseMove, {150, 130});  // the body, no handle
    EXPECT_EQ(view->GetPaintWidget()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DrawTools, DoubleClickOpensThePropertiesAndToolsReachTheDialogs) {
    Command(ID_TOOL_SELECT);
    CDrawRect* rect = Place(DocRect({20, 20}, {80, 60}));
    Click({40, 40});
    answer.shown = 0;
    // The second press of a double click arrives as its own event type and still needs its
    // release. The earlier Click has already selected the object.
    Send(QEvent::MouseButtonDblClick, {40, 40});
    Send(QEvent::MouseButtonRelease, {40, 40});
    EXPECT_EQ(answer.shown, 1);  // the fill and border dialog
    // Properties and text editing through the commands.
    CCmdUI ui(ID_OBJECT_PROPERTIES);
    // With a CCmdUI the call only asks for the command's state and opens nothing. The dialog count
    // therefore reaches 2 only through the Command that follows.
    ASSERT_TRUE(view->OnCmdMsg(ID_OBJECT_PROPERTIES, &ui));
    Command(ID_OBJECT_PROPERTIES);
    EXPECT_EQ(answer.shown, 2);
    (void)rect;
}

TEST_F(DrawTools, FloatingPictureMergesOnAClickBesideItAndCannotBeResized) {
    Command(ID_TOOL_SELECT);
    // Client points on the page: its top left corner plus (x, y).
    const CPoint o = view->ImageToClient(CPoint(0, 0));
    auto at = [&](int x, int y) { return CPoint(o.x + x, o.y + y); };
    // The rectangle is 60 x 40, the size of the pixels it is given, so nothing has to be stretched
    // when it merges into the page.
    auto* floating = new CDrawBitmap(DocRect(at(20, 20), at(80, 60)));
    QImage pixels(60, 40, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    floating->SetDeviceBitmap(pixels);
    doc->AddObject(floating);
    // Adding the object does not make it the floating one; the view has to be told through this
    // pointer.
    view->m_pFloating = floating;
    view->Select(floating, false);
    // Its handles do not drag: a press on one, inside the picture, moves it.
    CPoint corner = static_cast<IDrawView*>(view)->DocToClient(floating->HandlePoint(5));
    corner.x -= 2, corner.y -= 2;
    // Makes sure that the press really falls on handle 5, the bottom right one. Otherwise the move
    // below would prove nothing about the handles.
    ASSERT_EQ(floating->HitTest(Doc(corner), view, true), 5);
    const CRect before = floating->m_position;
    Drag(corner, {corner.x - 10, corner.y - 10});
    CRect moved = before;
    moved.OffsetRect(-10, -10);
    EXPECT_EQ(floating->m_position, moved);
    // A click beside it puts it into the page, at its place.
    Click(at(300, 300));
    EXPECT_EQ(Objects().GetCount(), 0);
    EXPECT_EQ(view->m_pFloating, nullptr);
    EXPECT_EQ(CViewrView::s_nToolState, TOOL_NONE);
    const QImage page = img::toQImage(*view->PageImage());
    // After the move the picture covers the page from (10, 10) to (70, 50). Two points just inside
    // must be red, and (71, 51), just past the corner, must still be white.
    EXPECT_EQ(QColor(page.pixel(12, 12)), QColor(Qt::red));
    EXPECT_EQ(QColor(page.pixel(69, 49)), QColor(Qt::red));
    EXPECT_EQ(QColor(page.pixel(71, 51)), QColor(Qt::white));
}

TEST_F(DrawTools, CommandsMarkTheCurrentTool) {
    Command(36279);  // the page count field
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it.
    for (UINT id : {UINT(ID_TOOL_SELECT), UINT(ID_TOOL_LINE), 36279u, 36280u}) {
        CCmdUI ui(id);
        ASSERT_TRUE(view->OnCmdMsg(id, &ui)) << id;
    }
    // Asking for the state of the other tools must not switch to them: the field tool chosen at
    // the start is still current, with its kind.
    EXPECT_EQ(CViewrView::s_nToolState, TOOL_FIELD);
    EXPECT_EQ(CDrawTool::s_nFieldKind, 11);
    EXPECT_EQ(FieldKindOfCommand(36283), 9);
    EXPECT_EQ(FieldKindOfCommand(ID_TOOL_LINE), 0);
}

// One object of every kind drawn with the tools, all selected: a picture of
// the window at 100 % and 200 % when PELX_SHOTS_DIR names a folder.
TEST_F(DrawTools, EveryKindSelectedOnThePage) {
    const CPoint o = view->ImageToClient(CPoint(0, 0));
    // Turns page pixels into client points, as the page need not start at the widget's corner. The
    // strokes below can then be written as places on the 600 x 400 page.
    auto at = [&](int x, int y) { return CPoint(o.x + x, o.y + y); };
    answer.text = "Call before noon";
    const struct {
        UINT command;
        CPoint from, to;
    } strokes[] = {{ID_TOOL_LINE, {30, 30}, {570, 30}},
                   {ID_TOOL_RECTANGLE, {30, 50}, {200, 140}},
                   {ID_TOOL_HIGHLIGHT, {230, 60}, {560, 90}},
                   {ID_TOOL_PICTURE, {230, 110}, {330, 190}},
                   {ID_TOOL_TEXT, {350, 110}, {570, 160}},
                   {ID_TOOL_NOTE, {350, 190}, {570, 260}},
                   {36271, {30, 180}, {300, 210}},
                   {36280, {30, 230}, {300, 260}}};
    for (const auto& s : strokes) {
        Command(s.command);
        Drag(at(s.from.x, s.from.y), at(s.to.x, s.to.y));
    }
    ASSERT_EQ(Objects().GetCount(), 8);
    Command(ID_TOOL_SELECT);
    view->OnSelectAll();
    EXPECT_EQ(view->Selection().size(), 8u);
    settle();
    Shot(app->m_pMainFrame->GetWidget(), "tools");
}

// The shipped cover page opens with its fields as objects that the select
// tool can pick.
TEST_F(DrawTools, ShippedCoverPageOpensWithItsFields) {
    const fs::path cvr = rootPath() / "CoverPgs" / "template.cvr";
    ASSERT_TRUE(fs::exists(cvr));
    // Opens a second document in the running application. `view` and `doc` still belong to the
    // first one, so the checks below go through `cover` and not through Objects().
    auto* coverDoc = dynamic_cast<CViewrDoc*>(app->OpenDocumentFile(cvr.c_str()));
    ASSERT_NE(coverDoc, nullptr);
    settle();
    CViewrView* cover = coverDoc->FirstPageView();
    ASSERT_NE(cover, nullptr);
    for (QMdiSubWindow* child : app->m_pMainFrame->GetWidget()->findChildren<QMdiSubWindow*>())
        child->showMaximized();
    settle();
    cover->SetZoom(25);
    settle();
    int fields = 0;
    for (CDrawObj* obj : *cover->PageObjects())
        fields += obj->IsKindOf(DRAW_CLASS(CDrawCVField));
    EXPECT_EQ(fields, 8);
    EXPECT_EQ(cover->PageImage()->bitsPerPixel, 1);
    settle();
    Shot(app->m_pMainFrame->GetWidget(), "coverpage-viewer");
}

// The cover-page editor starts from the shipped template; its Draw menu
// offers the tools and the fields, and a field drawn with it joins the page.
TEST_F(DrawTools, CoverEditorStartsFromTheShippedTemplate) {
    // The old application must finish before the next one starts. Until they are set again below,
    // `view` and `doc` still point into the old one.
    app->ExitInstance();
    app = std::make_unique<CViewrApp>(std::vector<std::string>{"pelvwr03", "-c"});
    ASSERT_TRUE(app->InitInstance());
    app->m_pMainFrame->GetWidget()->resize(900, 700);
    for (QMdiSubWindow* child : app->m_pMainFrame->GetWidget()->findChildren<QMdiSubWindow*>())
        child->showMaximized();
    settle();
    view = dynamic_cast<CViewrView*>(app->m_pMainFrame->GetActiveView());
    ASSERT_NE(view, nullptr);
    doc = view->GetDocument();
    EXPECT_EQ(CViewrView::s_nToolState, TOOL_SELECT);
    int fields = 0;
    for (CDrawObj* obj : Objects())
        fields += obj->IsKindOf(DRAW_CLASS(CDrawCVField));
    EXPECT_EQ(fields, 8);
    // The Draw menu holds the field commands.
    QMenu* draw = nullptr;
    // The menu is found by its raw text, including the ampersand that marks the shortcut letter.
    for (QAction* a : app->m_pMainFrame->GetWidget()->findChild<QMenuBar*>()->actions())
        if (a->text() == "&Draw")
            draw = a->menu();
    ASSERT_NE(draw, nullptr);
    int fieldCommands = 0;
    for (QAction* a : draw->actions())
        if (a->menu())
            fieldCommands += int(a->menu()->actions().size()) - 2;  // less the separators
    EXPECT_EQ(fieldCommands, 13);
    view->SetZoom(30);
    settle();
    Command(36283);  // the time field
    const CPoint o = view->ImageToClient(CPoint(0, 0));
    // A real drag is needed, because a click with a field tool makes nothing.
    Drag({o.x + 330, o.y + 600}, {o.x + 470, o.y + 615});
    EXPECT_EQ(fields + 1, [&] {
        int n = 0;
        for (CDrawObj* obj : Objects())
            n += obj->IsKindOf(DRAW_CLASS(CDrawCVField));
        return n;
    }());
    app->DoIdle();
    settle();
    Shot(app->m_pMainFrame->GetWidget(), "covereditor");
}

// A text box being written: the new box on the page with the text entry
// over the window, pictured when PELX_SHOTS_DIR names a folder.
TEST_F(DrawTools, TextBoxBeingWritten) {
    const CPoint o = view->ImageToClient(CPoint(0, 0));
    bool seen = false;
    // Replaces the fixture's hook with one that refers to locals of this test. TearDown clears it
    // before anything else, so it is not called after they are gone.
    pelx::afx::SetModalHook([&](QDialog& d) {
        seen = true;
        for (QWidget* w : d.findChildren<QWidget*>())
            if (CWnd::GetDlgCtrlID(w) == IDC_DRAW_TEXT) {
                auto* edit = static_cast<QPlainTextEdit*>(w);
                // This text serves only the picture. Answer, called at the end, overwrites it with
                // answer.text before clicking OK.
                edit->setPlainText("Please call me\nbefore noon.");
                edit->moveCursor(QTextCursor::End);
            }
        if (std::getenv("PELX_SHOTS_DIR")) {
            d.adjustSize();
            d.show();
            settle();
            for (QPlainTextEdit* e : d.findChildren<QPlainTextEdit*>())
                e->verticalScrollBar()->setValue(0);
            Shot(app->m_pMainFrame->GetWidget(), "textedit", &d);
        }
        return Answer(d);
    });
    Command(ID_TOOL_TEXT);
    Drag({o.x + 40, o.y + 40}, {o.x + 300, o.y + 120});
    // Without this check the test could pass although no dialog had come up.
    EXPECT_TRUE(seen);
    ASSERT_EQ(Objects().GetCount(), 1);
}

TEST(SidePane, ButtonsFollowTheModeThePagesAndTheTemporaryFlag) {
    // Splits the button list into two parallel vectors, commands and steps, so that a mismatch
    // shows which of the two is wrong. It needs no window, hence the plain TEST.
    auto commands = [](int mode, int pages, bool saveAs) {
        std::vector<UINT> ids;
        std::vector<int> steps;
        for (const PaneButton& b : PaneButtonSet(mode, pages, saveAs))
            ids.push_back(b.command), steps.push_back(b.step);
        return std::make_pair(ids, steps);
    };
    using V = std::vector<UINT>;
    using S = std::vector<int>;
    struct Row {
        // The page count matters only in some modes: mode 2 with 4 pages and mode 0 with 2 gain
        // 36257 and 36256, while mode 5 with 3 pages does not.
        int mode, pages;
        // In mode 3 this swaps 57603 for 57604 in the same place and leaves the steps alone.
        bool saveAs;
        V ids;
        // The distance from the top of one button to the top of the next, 40 where a gap follows.
        // In mode 2 the step of 36262 grows from 30 to 40 once the two page buttons come after it.
        S steps;
    } rows[] = {
        {5, 3, false, {36261, 36262}, {30, 30}},
        {2, 1, false, {36352, 36261, 36262}, {40, 30, 30}},
        {2, 4, false, {36352, 36261, 36262, 36257, 36256}, {40, 30, 40, 30, 30}},
        {1, 1, false, {57603, 57607, 36261, 36262, 57643}, {30, 40, 30, 40, 30}},
        {3,
         1,
         false,
         {36314, 57612, 36259, 57603, 57607, 36261, 36262, 57643},
         {30, 30, 40, 30, 40, 30, 40, 30}},
        {3,
         1,
         true,
         {36314, 57612, 36259, 57604, 57607, 36261, 36262, 57643},
         {30, 30, 40, 30, 40, 30, 40, 30}},
        {0,
         2,
         false,
         {36314, 57612, 36259, 57603, 57607, 36261, 36262, 36257, 36256, 57643},
         {30, 30, 40, 30, 40, 30, 40, 30, 40, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << ", " << row.pages << " pages");
        const auto [ids, steps] = commands(row.mode, row.pages, row.saveAs);
        EXPECT_EQ(ids, row.ids);
        EXPECT_EQ(steps, row.steps);
    }
}

TEST_F(DrawTools, SidePaneEnablesItsButtonsAndGivesWayToAPanel) {
    auto* frame = dynamic_cast<CSplitterFrame*>(view->GetParentFrame());
    if (!frame)
        GTEST_SKIP() << "the document is shown in a plain child frame";
    auto* pane = dynamic_cast<CViewrEditVw*>(frame->GetSidePane());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Buttons().size(), 8u);  // one page, the viewer's own mode
    // Finds a button by its position in the set, because the widgets carry running child ids and
    // not their commands. This works only if mode, page count and flag are the ones the pane was
    // built with; here the page count is 1.
    auto button = [&](UINT command) -> QPushButton* {
        const auto set = PaneButtonSet(app->m_nRunMode, 1, app->m_bTemporary);
        for (size_t i = 0; i < set.size(); ++i)
            if (set[i].command == command)
                return pane->Buttons()[i];
        return nullptr;
    };
    EXPECT_EQ(button(57603)->text(), "Save");
    EXPECT_EQ(button(36261)->text(), "Zoom in");
    EXPECT_EQ(CWnd::GetDlgCtrlID(pane->Buttons().front()), CViewrEditVw::kFirstChildId);
    // Command 57607 has a step of 40 in the set, and the button after it must lie that far below
    // it.
    EXPECT_EQ(button(36261)->geometry().top() - button(57607)->geometry().top(), 40);
    pane->UpdateButtons();
    EXPECT_FALSE(button(57603)->isEnabled());  // nothing changed yet
    EXPECT_FALSE(button(57643)->isEnabled());
    Command(ID_TOOL_RECTANGLE);
    // A click with the rectangle tool makes an object of the standard size, which is enough to
    // mark the document as changed and let Save be used.
    Click(view->ImageToClient(CPoint(20, 20)));
    pane->UpdateButtons();
    EXPECT_TRUE(button(57603)->isEnabled());
    // A zoom button sends its command to the main window.
    const int zoom = view->ZoomPercent();
    button(36261)->click();
    settle();
    EXPECT_GT(view->ZoomPercent(), zoom);
    // While a panel is open the buttons are hidden.
    auto* panel = new QWidget;
    {
        auto* rows = new QVBoxLayout(panel);
        auto* title = new QLabel("Brightness and contrast", panel);
        title->setWordWrap(true);
        rows->addWidget(title);
        for (const char* name : {"Brightness", "Contrast"}) {
            rows->addWidget(new QLabel(name, panel));
            auto* slider = new QSlider(Qt::Horizontal, panel);
            slider->setRange(-100, 100);
            rows->addWidget(slider);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                             Qt::Vertical, panel);
        rows->addWidget(buttons);
        rows->addStretch(1);
    }
    view->ShowPanel(panel);
    pane->UpdateButtons();
    EXPECT_FALSE(button(36261)->isVisible());
    settle();
    Shot(app->m_pMainFrame->GetWidget(), "panel");
    // The panel was shown directly and not through its command, so the number is set by hand.
    // Closing the panel has to bring it back to 0.
    app->m_pMainFrame->m_nActivePanel = 36335;  // hue and saturation
    view->ShowPanel(nullptr);
    pane->UpdateButtons();
    // Qt reports a widget as visible only when all its parents are too, so this also shows that
    // the pane itself is back.
    EXPECT_TRUE(button(36261)->isVisible());
    EXPECT_EQ(app->m_pMainFrame->m_nActivePanel, 0);  // told that no panel is open
}

}  // namespace
