// Page objects to annotation records and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>

#include "fakes.h"
#include "pelann03.h"
#include "pelvwr/draw/annconvert.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelx/imaging/fileio.h"
#include "pelx/testing/isolatedtest.h"

namespace img = pelx::imaging;
namespace fs = std::filesystem;

namespace {

// Pages are numbered from 1 while the array starts at 0. Any other number gives null, which lets
// the conversion ask for pages that do not exist.
struct Pages {
    CDrawObjList lists[3];
    CDrawObjList* at(int page) { return page >= 1 && page <= 3 ? &lists[page - 1] : nullptr; }
};

// One object of every kind, as the view shows them at 200 %.
void Fill(Pages& pages, const fs::path& picture, FakeDocument* doc) {
    auto* line = new CDrawRect({400, 300, 100, 60});  // drawn from bottom right
    line->m_nShape = SHAPE_LINE;
    line->m_logpen.width = {5, 5};
    line->m_logpen.colour = RGB(1, 2, 3);
    auto* highlight = new CDrawRect({10, 10, 200, 50});
    highlight->m_nShape = SHAPE_HIGHLIGHT;
    highlight->m_bBrush = 1;
    highlight->m_logbrush.colour = 0xFF00FF;
    auto* rect = new CDrawRect({300, 200, 100, 100});  // drawn backwards: stored normalised
    rect->SetBorderKind(2);
    rect->m_displayType = 3;
    pages.lists[0].AddTail(line);
    pages.lists[0].AddTail(highlight);
    pages.lists[0].AddTail(rect);

    auto* bmp = new CDrawBitmap({20, 40, 220, 140});
    bmp->m_pDocument = doc;
    bmp->m_path = picture.string();
    // The font size is held as text in points; the numeric height is worked out from it when
    // needed.
    auto* text = new CDrawText({0, 0, 400, 100}, 0.5f);
    text->m_face = "DejaVu Sans";
    text->m_size = "12";
    text->m_bBold = text->m_bUnderline = 1;
    text->m_displayType = 1;
    // The CR LF pair and the count of 2 both have to come back, since the text and the number of
    // lines are compared separately.
    text->SetText("first\r\nsecond", 2);
    text->m_logbrush.colour = RGB(9, 8, 7);
    pages.lists[1].AddTail(bmp);
    pages.lists[1].AddTail(text);

    auto* note = new CDrawText({40, 40, 240, 240}, 0.5f);
    note->m_nTextKind = TEXT_NOTE;
    note->m_bItalic = 1;
    note->SetText("remember", 1);
    auto* field = new CDrawCVField({500, 20, 700, 60}, 0.5f);
    // Kind 12 is the field whose built-in label is "Subject". Its stored text never shows when
    // drawn, yet it must still pass through the records.
    field->m_nTextKind = 12;
    field->SetText("kept, not drawn", 1);
    pages.lists[2].AddTail(note);
    pages.lists[2].AddTail(field);
    // A position scale of 0.5 belongs to the 200 % zoom of both contexts: 400 on the view times
    // 0.5 is 200 page pixels. It is set last so that it reaches all the objects, whatever their
    // constructors chose.
    for (auto& list : pages.lists)
        for (CDrawObj* obj : list)
            obj->m_posScale = obj->m_drawScale = 0.5f;
}

// The page callback holds a reference to pages, so pages must outlive the context. The pages are
// reported as one-bit, which the picture tests below depend on. The inform and report callbacks
// are left for the tests that need them.
ObjectsToRecordsContext SaveContext(Pages& pages, bool coverTemplate, const fs::path& folder) {
    ObjectsToRecordsContext ctx;
    ctx.pageCount = 3;
    ctx.coverTemplate = coverTemplate;
    ctx.zoomPercent = 200;
    ctx.pageList = [&pages](int page) -> const CDrawObjList* { return pages.at(page); };
    ctx.pageBitsPerPixel = [](int) { return 1; };
    ctx.folder = folder;
    return ctx;
}

// Uses the same zoom as SaveContext, so that positions halved on the way out are doubled on the
// way back. The lists of pages are filled through the reference and must outlive the context.
RecordsToObjectsContext OpenContext(Pages& pages, bool coverTemplate, FakeDocument* doc) {
    RecordsToObjectsContext ctx;
    ctx.pageCount = 3;
    ctx.coverTemplate = coverTemplate;
    ctx.zoomPercent = 200;
    ctx.document = doc;
    ctx.pageList = [&pages](int page) { return pages.at(page); };
    return ctx;
}

// Compares the lists pairwise, so the order of the objects counts too. A failed ASSERT leaves just
// this helper; the calling test goes on with its next page.
void ExpectSameObjects(const CDrawObjList& a, const CDrawObjList& b) {
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (int i = 0; i < a.GetCount(); ++i) {
        const CDrawObj* x = a.GetAt(i);
        const CDrawObj* y = b.GetAt(i);
        SCOPED_TRACE(std::string(x->GetRuntimeClass()->name) + " " + std::to_string(i));
        // The classes must agree before anything else, because the casts of y below rely on it.
        ASSERT_EQ(x->GetRuntimeClass(), y->GetRuntimeClass());
        CRect want = x->m_position;
        // This needs each object in the lists to be a CDrawRect or derived from it.
        const auto* xr = static_cast<const CDrawRect*>(x);
        // A line keeps the direction it was drawn in, while the other kinds are expected back with
        // ordered corners.
        if (xr->m_nShape != SHAPE_LINE)
            want.NormalizeRect();
        EXPECT_EQ(y->m_position, want);
        EXPECT_EQ(y->m_borderKind, x->m_borderKind);
        EXPECT_EQ(y->m_bPen, x->m_bPen);
        EXPECT_EQ(y->m_displayType, x->m_displayType);
        EXPECT_EQ(y->m_logbrush.colour, x->m_logbrush.colour);
        EXPECT_EQ(y->m_posScale, 0.5f);
        if (x->IsKindOf(DRAW_CLASS(CDrawBitmap))) {
            EXPECT_EQ(static_cast<const CDrawBitmap*>(y)->m_path,
                      static_cast<const CDrawBitmap*>(x)->m_path);
            // An allocated picture shows that opening read the image file and did not merely copy
            // its path.
            EXPECT_TRUE(static_cast<const CDrawBitmap*>(y)->m_picture.allocated());
        } else if (x->IsKindOf(DRAW_CLASS(CDrawText))) {
            const auto* xt = static_cast<const CDrawText*>(x);
            const auto* yt = static_cast<const CDrawText*>(y);
            EXPECT_EQ(yt->m_nTextKind, xt->m_nTextKind);
            EXPECT_EQ(yt->m_text, xt->m_text);
            EXPECT_EQ(yt->m_nLines, xt->m_nLines);
            EXPECT_EQ(yt->m_face, xt->m_face);
            // Compared as a number of points, so the size strings themselves may differ.
            EXPECT_EQ(yt->GetFontSize(), xt->GetFontSize());
            EXPECT_EQ(yt->m_bBold, xt->m_bBold);
            EXPECT_EQ(yt->m_bItalic, xt->m_bItalic);
            EXPECT_EQ(yt->m_bUnderline, xt->m_bUnderline);
        } else {
            // The shape, the brush switch and the pen's colour and width are compared for plain
            // rectangles and lines alone, not for bitmaps or texts.
            EXPECT_EQ(static_cast<const CDrawRect*>(y)->m_nShape, xr->m_nShape);
            EXPECT_EQ(y->m_bBrush, x->m_bBrush);
            EXPECT_EQ(y->m_logpen.colour, x->m_logpen.colour);
            EXPECT_EQ(y->m_logpen.width.x, x->m_logpen.width.x);
        }
    }
}

}  // namespace

// Gives each test a small 24-bit PNG on disk, for the bitmap object to point at, and a fake
// document.
class AnnConvert : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        picture = tempDir() / "logo.png";
        img::ImageRecord image;
        img::allocateImage(image, 8, 4, 24);
        img::fillImage(image, 0x336699);
        img::SaveOptions options;
        options.format = img::kFormatPng;
        // saveFile returns 1 on success. A fatal failure in SetUp keeps the test body from running
        // without its picture.
        ASSERT_EQ(img::saveFile(picture, image, options), 1);
    }
    fs::path picture;
    FakeDocument doc;
};

// Saves, writes, reads and opens the same objects twice, once as annotations and once as a cover
// template.
TEST_F(AnnConvert, EveryKindOnThreePagesSurvivesAFile) {
    for (bool coverTemplate : {false, true}) {
        SCOPED_TRACE(coverTemplate ? "template" : "annotations");
        Pages saved;
        Fill(saved, picture, &doc);
        // With 0 here, the picture of a one-bit template is expected to be written out under a new
        // name, which a later test covers.
        static_cast<CDrawBitmap*>(saved.lists[1].GetAt(0))->m_bSameDepth = 1;
        CAnnFile out;
        // Three objects on the first page and two on each of the others make 7.
        ASSERT_EQ(ObjectsToRecords(out, SaveContext(saved, coverTemplate, tempDir())), 7);
        out.SetBaseImage((tempDir() / "page.tif").c_str());
        const fs::path file = tempDir() / (coverTemplate ? "t.cvr" : "a.ann");
        ASSERT_TRUE(out.Write(0, file.c_str())) << out.GetLastError();

        CAnnFile in;
        ASSERT_TRUE(in.Read(0, file.c_str())) << in.GetLastError();
        Pages opened;
        EXPECT_EQ(RecordsToObjects(in, OpenContext(opened, coverTemplate, &doc)), 7);
        // Opening uses up the records, so none are left in the file object.
        EXPECT_EQ(in.GetCount(), 0);
        for (int p = 0; p < 3; ++p)
            ExpectSameObjects(saved.lists[p], opened.lists[p]);
    }
}

// Walks the records in the order Fill added them, page by page: line, highlight, rectangle,
// bitmap, text.
TEST_F(AnnConvert, RecordsKeepPagePixelsLineDirectionAndTemplateFontHeight) {
    Pages pages;
    Fill(pages, picture, &doc);
    CAnnFile file;
    ObjectsToRecords(file, SaveContext(pages, true, tempDir()));
    POSITION pos = file.GetHeadPos();
    const CAnnObject* line = file.GetNext(pos);
    RECT r{};
    line->GetDimensions(&r);
    EXPECT_EQ(r.left, 200);  // 400 at 200 % is 200 page pixels
    EXPECT_EQ(r.top, 150);
    // Right is less than left and bottom less than top, so the record still tells which end the
    // line was drawn from.
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(line->GetPageNumber(), 1);
    // Steps over the highlight, so that the next record is the rectangle.
    file.GetNext(pos);
    file.GetNext(pos)->GetDimensions(&r);
    EXPECT_EQ(r.left, 50);  // the rectangle drawn backwards: normalised
    EXPECT_EQ(r.right, 150);
    // Steps over the bitmap, the first object of the second page.
    file.GetNext(pos);
    const auto* text = static_cast<const CAnnTextObject*>(file.GetNext(pos));
    EXPECT_EQ(text->GetFontHeight(), 33);  // 12 pt at 200 dpi
    EXPECT_EQ(text->GetPageNumber(), 2);

    // 18 points: 50 pixels at 200 dpi, and 18 again on a 200-dpi page; a
    // 300-dpi page reads the same height as 12 points.
    CAnnFile one;
    RECT box{0, 0, 10, 10};
    CAnnTextObject* rec = one.GetTextObject(one.AddTextObject(ANN_TEXT_PLAIN, box));
    rec->SetFontHeight(50);
    for (auto [res, points] : {std::pair{200, 18}, {300, 12}}) {
        // The conversion empties the file it is given, so each pass works on a copy and the second
        // still finds its record.
        CAnnFile copy(one);
        Pages opened;
        auto ctx = OpenContext(opened, true, &doc);
        // 50 pixels are 50 * 72 / 200 = 18 points on the first pass and 50 * 72 / 300 = 12 on the
        // second.
        ctx.pageYResolution = res;
        RecordsToObjects(copy, ctx);
        ASSERT_EQ(opened.lists[0].GetCount(), 1);
        EXPECT_EQ(static_cast<CDrawText*>(opened.lists[0].GetAt(0))->GetFontSize(), points) << res;
    }
}

// Of the seven page numbers just 1 and 3 lie within the three pages. Zero, the negative ones and
// those past the end must be dropped without being moved to a neighbouring page.
TEST_F(AnnConvert, RecordsOffTheDocumentsPagesAreSkipped) {
    CAnnFile file;
    const RECT box{0, 0, 10, 10};
    for (SHORT page : {SHORT(0), SHORT(-1), SHORT(1), SHORT(3), SHORT(4), SHORT(5), SHORT(-32768)})
        file.GetDrawObject(file.AddDrawObject(ANN_DRAW_RECTANGLE, box))->SetPageNumber(page);
    Pages opened;
    EXPECT_EQ(RecordsToObjects(file, OpenContext(opened, false, &doc)), 2);
    EXPECT_EQ(opened.lists[0].GetCount(), 1);
    EXPECT_EQ(opened.lists[1].GetCount(), 0);
    EXPECT_EQ(opened.lists[2].GetCount(), 1);
}

// The search takes the first free number. The second call gets bmap3 although the test wrote
// nothing to bmap2, so the first call must have created that file itself. A folder that does not
// exist gives an empty path.
TEST_F(AnnConvert, BitmapNamesAreTakenExclusively) {
    std::ofstream(tempDir() / "bmap0") << "keep";
    std::ofstream(tempDir() / "bmap1") << "keep";
    EXPECT_EQ(CreateBitmapFileName(tempDir()), tempDir() / "bmap2");
    EXPECT_EQ(CreateBitmapFileName(tempDir()), tempDir() / "bmap3");  // bmap2 is now taken
    EXPECT_TRUE(CreateBitmapFileName(tempDir() / "missing").empty());
}

// A picture that is not to keep its depth is saved again for a one-bit template. It must land in a
// free name, leave the two existing files out of it and tell the user once.
TEST_F(AnnConvert, PictureOfAOneBitTemplateIsWrittenToTheNextFreeName) {
    std::ofstream(tempDir() / "bmap0") << "keep";
    std::ofstream(tempDir() / "bmap1") << "keep";
    Pages pages;
    Fill(pages, picture, &doc);
    auto* bmp = static_cast<CDrawBitmap*>(pages.lists[1].GetAt(0));
    // The picture is loaded beforehand, so that there are pixels to write out; 1 means success.
    ASSERT_EQ(bmp->LoadPicture(), 1);
    bmp->m_bSameDepth = 0;
    std::vector<unsigned> shown;
    auto ctx = SaveContext(pages, true, tempDir());
    ctx.inform = [&](unsigned m) { shown.push_back(m); };
    CAnnFile file;
    ObjectsToRecords(file, ctx);
    EXPECT_EQ(shown, std::vector<unsigned>{kMsgPictureConverted});
    const fs::path bmap2 = tempDir() / "bmap2";
    // The object itself is pointed at the new file, and the record checked below must name the
    // same one.
    EXPECT_EQ(bmp->m_path, bmap2.string());
    POSITION pos = file.GetHeadPos();
    // The three records of the first page come before the bitmap.
    for (int i = 0; i < 3; ++i)
        file.GetNext(pos);
    EXPECT_STREQ(file.GetBitmapObject(pos)->GetBitmapPath(), bmap2.c_str());
    img::FileInfo info;
    ASSERT_EQ(img::fileInfo(bmap2, info), 1);
    EXPECT_EQ(info.format, img::kFormatTiff);
    EXPECT_EQ(info.bitsPerPixel, 24);  // the picture's own depth
}

// With bmap0 to bmap9999 all present no name is left. The save must report the failure once, leave
// the record's path empty and keep the object on its old picture.
TEST_F(AnnConvert, AllNamesTakenRefusesAndOverwritesNothing) {
    for (int n = 0; n <= 9999; ++n)
        std::ofstream(tempDir() / ("bmap" + std::to_string(n))) << "keep";
    Pages pages;
    Fill(pages, picture, &doc);
    auto* bmp = static_cast<CDrawBitmap*>(pages.lists[1].GetAt(0));
    ASSERT_EQ(bmp->LoadPicture(), 1);
    bmp->m_bSameDepth = 0;
    std::vector<int> contexts;
    auto ctx = SaveContext(pages, true, tempDir());
    // The first argument is ignored; the test checks just the context, and that there is a single
    // report.
    ctx.report = [&](int, int context) { contexts.push_back(context); };
    CAnnFile file;
    ObjectsToRecords(file, ctx);
    EXPECT_EQ(contexts, std::vector<int>{kPictureSaveContext});
    POSITION pos = file.GetHeadPos();
    for (int i = 0; i < 3; ++i)
        file.GetNext(pos);
    EXPECT_STREQ(file.GetBitmapObject(pos)->GetBitmapPath(), "");
    EXPECT_EQ(bmp->m_path, picture.string());
    // The first, a middle and the last file stand for all 10000.
    for (int n : {0, 5000, 9999}) {
        std::ifstream in(tempDir() / ("bmap" + std::to_string(n)));
        std::string s;
        in >> s;
        EXPECT_EQ(s, "keep") << n;
    }
}

// Extreme values are limited rather than refused, so all three records still become objects.
TEST_F(AnnConvert, OutlandishRecordValuesAreKeptInBounds) {
    CAnnFile file;
    const RECT box{0, 0, 10, 10};
    CAnnDrawObject* line = file.GetDrawObject(file.AddDrawObject(ANN_DRAW_LINE, box));
    line->SetLineWidth(INT32_MAX);
    // Adding the width of 100 to this left edge would pass the int limit, so the right edge must
    // stop at INT32_MAX. The negative height is kept, as the line runs upwards.
    line->SetPosition(INT32_MAX - 5, 0);
    line->SetSize(100, -100);
    file.GetDrawObject(file.AddDrawObject(ANN_DRAW_LINE, box))->SetLineWidth(-40);
    CAnnTextObject* text = file.GetTextObject(file.AddTextObject(ANN_TEXT_PLAIN, box));
    text->SetFontHeight(INT32_MAX);
    Pages opened;
    auto ctx = OpenContext(opened, false, &doc);
    // At 100 % the record's pixels are the object's coordinates, so the expected values need no
    // doubling.
    ctx.zoomPercent = 100;
    ASSERT_EQ(RecordsToObjects(file, ctx), 3);
    const auto* wide = static_cast<const CDrawRect*>(opened.lists[0].GetAt(0));
    EXPECT_EQ(wide->m_logpen.width.x, 255);
    EXPECT_EQ(wide->m_position, CRect(INT32_MAX - 5, 0, INT32_MAX, -100));  // no wrap-around
    // A negative width ends at 0, the other end of the range whose top is 255.
    EXPECT_EQ(static_cast<const CDrawRect*>(opened.lists[0].GetAt(1))->m_logpen.width.x, 0);
    EXPECT_EQ(static_cast<const CDrawText*>(opened.lists[0].GetAt(2))->GetFontSize(), 1638);
}
