// The shipped fax cover page: its fields read back, and an edited copy saved
// and reopened with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "fakes.h"
#include "pelann03.h"
#include "pelvwr/draw/annconvert.h"
#include "pelvwr/draw/drawhost.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelx/imaging/fileio.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"

namespace fs = std::filesystem;
namespace img = pelx::imaging;

namespace {

// A 1-bit page at 200 dpi, as cover pages are.
FakeDocument FaxPage() {
    // FakeDocument starts at 200 dpi and 24 bits, so the depth alone needs changing.
    FakeDocument d;
    d.bpp = 1;
    return d;
}

// Turns a template's records into drawing objects and back without a viewer window. The page
// document is a member, so it outlives the object lists, which are locals of the tests.
class ShippedCoverPage : public pelx::testing::IsolatedTest {
protected:
    // The templates are looked for in CoverPgs beside the test program, so the build has to put
    // them there.
    fs::path shipped() const { return pelx::executablePath()->parent_path() / "CoverPgs"; }
    // Reads a template into objects of page 1 at 100 %.
    bool Open(const fs::path& cvr, CDrawObjList& list, std::string* base = nullptr) {
        CAnnFile file;
        if (!file.Read(0, cvr.c_str()))
            return false;
        if (base)
            *base = file.GetBaseImage();
        RecordsToObjectsContext ctx;
        ctx.pageCount = 1;
        ctx.coverTemplate = true;
        ctx.document = &page;
        // There is a single page, so the number is ignored. The lambda refers to the caller's
        // list, which receives the objects during the call below.
        ctx.pageList = [&](int) { return &list; };
        ctx.loadPictures = false;
        RecordsToObjects(file, ctx);
        return true;
    }
    bool Save(const fs::path& cvr, const CDrawObjList& list, const fs::path& base) {
        CAnnFile file;
        ObjectsToRecordsContext ctx;
        ctx.pageCount = 1;
        ctx.coverTemplate = true;
        ctx.pageList = [&](int) -> const CDrawObjList* { return &list; };
        ctx.pageBitsPerPixel = [](int) { return 1; };
        ctx.folder = cvr.parent_path();
        ObjectsToRecords(file, ctx);
        // The background image is kept as a path beside the records, so it must be set before
        // Write.
        file.SetBaseImage(base.c_str());
        return file.Write(0, cvr.c_str());
    }
    // A multiset, so that a field read twice shows up as a difference while the order of the
    // objects does not matter.
    static std::multiset<int> FieldKinds(const CDrawObjList& list) {
        std::multiset<int> kinds;
        for (CDrawObj* obj : list)
            if (obj->IsKindOf(DRAW_CLASS(CDrawCVField)))
                kinds.insert(static_cast<CDrawCVField*>(obj)->m_nTextKind);
        return kinds;
    }
    FakeDocument page = FaxPage();
};

TEST_F(ShippedCoverPage, HoldsTheFieldsOfAFaxOnABlankFaxPage) {
    CDrawObjList list;
    std::string base;
    ASSERT_TRUE(Open(shipped() / "template.cvr", list, &base));
    EXPECT_EQ(fs::path(base), shipped() / "template.tif");
    // To, company, fax number; from, date, pages; subject; comments.
    EXPECT_EQ(FieldKinds(list), (std::multiset<int>{1, 5, 6, 7, 10, 11, 12, 13}));
    bool title = false;
    for (CDrawObj* obj : list) {
        const CRect& r = obj->m_position;
        EXPECT_TRUE(r.left >= 0 && r.right <= 1728 && r.top >= 0 && r.bottom <= 2200);
        // A field is a CDrawText as well and is left out here, so that the title has to be a plain
        // text object.
        if (obj->IsKindOf(DRAW_CLASS(CDrawText)) && !obj->IsKindOf(DRAW_CLASS(CDrawCVField)))
            title |= static_cast<CDrawText*>(obj)->m_text == "FAX";
    }
    EXPECT_TRUE(title);
    img::ImageRecord page;
    ASSERT_EQ(img::loadFile(base, page), 1);
    EXPECT_EQ(page.bitsPerPixel, 1);
    EXPECT_EQ(page.width, 1728);
    EXPECT_EQ(page.height, 2200);
    EXPECT_EQ(page.xResolution, 200);
    EXPECT_EQ(page.yResolution, 200);
}

TEST_F(ShippedCoverPage, EditedSavedAndReopenedKeepsItsFields) {
    const fs::path dir = tempDir() / "covers";
    fs::create_directories(dir);
    // The edited copy gets its own background, which leaves the shipped files untouched and lets
    // the reopened path be told from the shipped one.
    fs::copy_file(shipped() / "template.tif", dir / "template.tif");
    CDrawObjList list;
    ASSERT_TRUE(Open(shipped() / "template.cvr", list));
    const int count = list.GetCount();
    // Move the subject field, make it bold 16 points, and add a time field.
    CDrawCVField* subject = nullptr;
    for (CDrawObj* obj : list)
        if (obj->IsKindOf(DRAW_CLASS(CDrawCVField)) &&
            static_cast<CDrawCVField*>(obj)->m_nTextKind == 12)
            subject = static_cast<CDrawCVField*>(obj);
    ASSERT_NE(subject, nullptr);
    subject->MoveToRect({420, 700, 1500, 770}, nullptr);
    subject->ApplyFieldProperties("DejaVu Serif", "16", true, false, false, 1);
    // A field made by hand needs its document and kind set before use. The list takes it over at
    // AddTail, so it is not deleted here.
    auto* time = new CDrawCVField({1000, 1980, 1578, 2040}, 1.0f);
    time->m_pDocument = &page;
    time->m_nTextKind = 9;
    list.AddTail(time);
    ASSERT_TRUE(Save(dir / "mine.cvr", list, dir / "template.tif"));

    CDrawObjList again;
    std::string base;
    ASSERT_TRUE(Open(dir / "mine.cvr", again, &base));
    EXPECT_EQ(fs::path(base), dir / "template.tif");
    // An ASSERT, because the loop below indexes both lists by the same number.
    ASSERT_EQ(again.GetCount(), count + 1);
    EXPECT_EQ(FieldKinds(again), (std::multiset<int>{1, 5, 6, 7, 9, 10, 11, 12, 13}));
    // Objects are compared position by position, so saving has to keep their order too: the time
    // field, added at the tail, must come back last.
    for (int i = 0; i < again.GetCount(); ++i) {
        CDrawObj* a = list.GetAt(i);
        CDrawObj* b = again.GetAt(i);
        EXPECT_EQ(a->GetRuntimeClass(), b->GetRuntimeClass()) << i;
        EXPECT_EQ(a->m_position, b->m_position) << i;
        EXPECT_EQ(a->m_borderKind, b->m_borderKind) << i;
        if (a->IsKindOf(DRAW_CLASS(CDrawText))) {
            auto* ta = static_cast<CDrawText*>(a);
            auto* tb = static_cast<CDrawText*>(b);
            EXPECT_EQ(ta->m_nTextKind, tb->m_nTextKind) << i;
            EXPECT_EQ(ta->m_face, tb->m_face) << i;
            EXPECT_EQ(ta->GetFontSize(), tb->GetFontSize()) << i;
            EXPECT_EQ(ta->m_bBold, tb->m_bBold) << i;
            EXPECT_EQ(ta->m_text, tb->m_text) << i;
        }
    }
}

}  // namespace
