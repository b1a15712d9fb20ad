// What the property dialogs and the picture loading do to an object.
#include <gtest/gtest.h>

#include "fakes.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawtext.h"
#include "pelx/imaging/fileio.h"
#include "pelx/testing/isolatedtest.h"

namespace img = pelx::imaging;

// Choice 0 turns the brush off and keeps the colour, 1 fills with white and 2 with black.
// FillChoice() must find the same choice again from the brush and the colour.
TEST(FillAndBorder, ChoicesGoBothWays) {
    struct Row {
        int choice;
        int brushOn;
        COLORREF colour;
    } rows[] = {{0, 0, 0x123456}, {1, 1, 0xFFFFFF}, {2, 1, 0}};
    for (const Row& row : rows) {
        // A new document for each row starts the counters at zero, so the checks below see exactly
        // one change and one repaint per call.
        FakeDocument doc;
        CDrawRect rect({0, 0, 10, 10});
        rect.m_pDocument = &doc;
        rect.m_logbrush.colour = 0x123456;
        // The second argument is the border kind; 2 makes the pen 4 wide.
        rect.ApplyFillChoice(row.choice, 2);
        EXPECT_EQ(rect.m_bBrush, row.brushOn) << row.choice;
        EXPECT_EQ(rect.m_logbrush.colour, row.colour) << row.choice;
        EXPECT_EQ(rect.FillChoice(), row.choice);  // the dialog opens as it was closed
        EXPECT_EQ(rect.m_borderKind, 2);
        EXPECT_EQ(rect.m_logpen.width, CPoint(4, 4));
        EXPECT_EQ(doc.modified, 1);
        EXPECT_EQ(doc.updated.size(), 1u);
    }
}

namespace {
// The answer the two callbacks below give, true for OK. Their signatures leave no room to pass it
// in, so the test sets it here before each round.
bool g_accept = false;
bool Editor(CDrawObj& obj) {
    obj.m_logbrush.colour = 0xABCDEF;
    return g_accept;
}
// Fills in the new text even when it then answers false. EditText() must therefore keep the result
// only after a true answer, which the test sees in m_text staying empty.
bool Entry(std::string& text, int& lines) {
    text = "new\r\ntext";
    lines = 2;
    return g_accept;
}
}  // namespace

TEST(Dialogs, OkRepaintsAndMarksModifiedCancelDoesNot) {
    SetDrawPropertyEditor(Editor);
    SetDrawTextEntry(Entry);
    for (bool ok : {false, true}) {
        g_accept = ok;
        FakeDocument doc;
        FakeView view;
        CDrawText text({0, 0, 10, 10}, 1.0f);
        text.m_pDocument = &doc;
        text.Open(&view);
        EXPECT_EQ(doc.modified, ok ? 1 : 0);
        EXPECT_EQ(text.EditText(&view), ok);
        EXPECT_EQ(text.m_text, ok ? "new\r\ntext" : "");
        EXPECT_EQ(text.Lines().size(), ok ? 2u : 0u);
        // The text entry repaints but does not mark the document modified.
        EXPECT_EQ(doc.modified, ok ? 1 : 0);
        // The view outlives both Open() and EditText(), so this one entry is the total for the two
        // calls.
        EXPECT_EQ(view.invalidated.size(), ok ? 1u : 0u);
    }
    // The callbacks are held outside the objects and would stay in force for later tests. Without
    // an editor EditProperties() returns false.
    SetDrawPropertyEditor(nullptr);
    SetDrawTextEntry(nullptr);
    CDrawRect rect({0, 0, 1, 1});
    EXPECT_FALSE(rect.EditProperties());
}

namespace {
// Adds a record of how a picture load brackets its work. ConvertToPageFormat() only counts and
// reports success with 1; the image keeps its depth.
struct RecordingView : FakeView {
    int begun = 0, converted = 0;
    std::vector<std::pair<int, int>> ended;
    void BeginOperation() override { ++begun; }
    void EndOperation(int result, int context) override { ended.emplace_back(result, context); }
    int ConvertToPageFormat(img::ImageRecord&) override {
        ++converted;
        return 1;
    }
};
}  // namespace

class PictureLoad : public pelx::testing::IsolatedTest {
protected:
    // A failed ASSERT leaves just this helper, not the test that called it, so a test would go on
    // without its file.
    void Save(const std::string& name, int bpp) {
        img::ImageRecord image;
        img::allocateImage(image, 6, 4, bpp);
        img::SaveOptions options;
        options.format = img::kFormatBmp;
        ASSERT_EQ(img::saveFile(tempDir() / name, image, options), 1);
    }
    FakeDocument doc;
    RecordingView view;
};

TEST_F(PictureLoad, ConvertsWhatDiffersFromThePageAndBracketsTheWork) {
    Save("grey.bmp", 8);
    Save("colour.bmp", 24);
    // LoadPicture() takes no view, so the recording view has to be reachable through the document.
    doc.view = &view;
    doc.bpp = 24;
    // The page has 24 bits per pixel: the 8-bit file differs and is converted once, the 24-bit
    // file is taken as it is.
    struct Row {
        const char* file;
        int sameDepth;
        int conversions;
    } rows[] = {{"grey.bmp", 0, 1}, {"colour.bmp", 1, 0}};
    for (const Row& row : rows) {
        // Reset for each file, whereas begun and ended add up over both and are checked after the
        // loop.
        view.converted = 0;
        CDrawBitmap bmp({0, 0, 10, 10});
        bmp.m_pDocument = &doc;
        bmp.m_path = (tempDir() / row.file).string();
        EXPECT_EQ(bmp.LoadPicture(), 1) << row.file;
        EXPECT_EQ(bmp.m_bSameDepth, row.sameDepth) << row.file;
        EXPECT_EQ(view.converted, row.conversions) << row.file;
        EXPECT_FALSE(bmp.m_dib.isNull());
    }
    EXPECT_EQ(view.begun, 2);
    EXPECT_EQ(view.ended, (std::vector<std::pair<int, int>>{{1, 504400}, {1, 504400}}));
}

TEST_F(PictureLoad, AMissingFileLeavesAFrameAndReportsWithItsContext) {
    doc.view = &view;
    CDrawBitmap bmp({0, 0, 10, 10});
    bmp.m_pDocument = &doc;
    // An earlier bitmap is put in first, to show that a failed load clears it instead of leaving
    // the old picture on the screen.
    bmp.m_dib = QImage(2, 2, QImage::Format_RGB32);
    bmp.m_path = (tempDir() / "gone.png").string();
    const int rc = bmp.LoadPicture();
    EXPECT_NE(rc, 1);
    EXPECT_TRUE(bmp.m_dib.isNull());
    EXPECT_FALSE(bmp.m_picture.allocated());
    ASSERT_EQ(view.ended.size(), 1u);
    // The operation is closed on failure too, with the very code that LoadPicture() returns.
    EXPECT_EQ(view.ended[0], std::make_pair(rc, 504400));
}

TEST(FloatingPicture, HandsItsPlaceToTheView) {
    struct View : FakeView {
        CRect where;
        bool MergeFloatingPicture(CDrawObj*, const CRect& r) override {
            where = r;
            return true;
        }
    } view;
    // The corners are given in reverse order; the view must receive them sorted, as (10, 20)-(50,
    // 40).
    CDrawBitmap pasted({50, 40, 10, 20});
    EXPECT_FALSE(pasted.MergeFloatingPicture(&view));  // no device bitmap yet
    pasted.SetDeviceBitmap(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_TRUE(pasted.MergeFloatingPicture(&view));
    EXPECT_EQ(view.where, CRect(10, 20, 50, 40));
    // The device bitmap is still there, so the path alone makes the difference.
    pasted.m_path = "/some/file.png";
    EXPECT_FALSE(pasted.MergeFloatingPicture(&view));  // a picture from a file stays
}
