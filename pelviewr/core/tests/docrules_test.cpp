// The document's rules without a window: base image names, cover-page and
// resampled sizes (in 64 bits), the Save As list with our PDF entry, the
// cover-page folder test, temporary names.

#include <gtest/gtest.h>

#include <climits>

#include "pelx/viewer/docrules.h"
#include "pelx/viewer/doctypes.h"

using namespace pelx::viewer;

namespace {

// Eight description and pattern pairs. The text ends in a single bar, so another list can be put
// straight behind it, while kAll and kMore close with a double bar.
const std::string kOnePage =
    "Cover Page (*.cvr)|*.cvr|TIFF (*.tif)|*.tif;*.tiff|Bitmap (*.bmp)|*.bmp|Multi-page PCX "
    "(*.dcx)|*.dcx|PCX (*.pcx)|*.pcx|JPEG (*.jpg)|*.jpg;*.jpeg|GIF (*.gif)|*.gif|FlashPix "
    "(*.fpx)|*.fpx|";
const std::string kAll = "All Images|*.dcx;*.tif|All Files (*.*)|*.*||";
const std::string kMore = "TIFF (*.tif)|*.tif;*.tiff|Multi-page PCX (*.dcx)|*.dcx||";

// The offset points at the first letter of the extension, 7 for the "cvr" of "/d/fax.cvr". One
// that doesn't fit the name is worked out anew. For a cover page the depth decides: 1 bit gives a
// TIFF, 24 bits a JPEG. The other documents here get a .dcx at 1 and at 8 bits alike.
TEST(DocRules, BaseImageNames) {
    struct Case {
        const char* save;
        int offset;
        bool cover;
        int bpp;
        const char* base;
    } cases[] = {
        {"/d/fax.cvr", 7, true, 1, "/d/fax.tif"},
        {"/d/fax.cvr", 7, true, 24, "/d/fax.jpg"},
        {"/d/notes.ann", 9, false, 8, "/d/notes.dcx"},
        {"/d/notes.ann", 0, false, 1, "/d/notes.dcx"},   // offset found again
        {"/d/notes.ann", 40, false, 1, "/d/notes.dcx"},  // beyond the name
        {"/d.x/noext", 4, false, 1, "/d.x/noext.dcx"},   // a "." of the folder is no extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(baseImageName(c.save, c.offset, c.cover, c.bpp), c.base) << c.save;
}

// The last row differs from the one above it in the image: opened and saved names agree there too,
// but the base image has the very name being saved, so a new one is needed.
TEST(DocRules, NewBaseImageWhenNeeded) {
    struct Case {
        const char *image, *opened, *save;
        bool needed;
    } cases[] = {
        {"", "/d/a.ann", "/d/a.ann", true},           // no base image yet
        {"/d/a.dcx", "", "/d/a.ann", true},           // never opened from a file
        {"/d/a.dcx", "/d/a.ann", "/d/b.ann", true},   // saved under another name
        {"/d/a.dcx", "/d/A.ANN", "/d/a.ann", false},  // the same name, case ignored
        {"/d/a.ann", "/d/a.ann", "/d/a.ann", true},   // its own base image
    };
    for (const auto& c : cases)
        EXPECT_EQ(needsNewBaseImage(c.image, c.opened, c.save), c.needed) << c.save;
}

TEST(DocRules, SizesIn64Bits) {
    // The height is scaled to a width of 1728: 3508 * 1728 / 2480 = 2444.28, which gives 2444. A
    // page already 1728 wide keeps its height, and a width of zero returns the height unchanged
    // instead of dividing by it.
    EXPECT_EQ(coverPageHeight(2480, 3508), 2444);
    EXPECT_EQ(coverPageHeight(1728, 2200), 2200);
    EXPECT_EQ(coverPageHeight(1, 2000000000), INT32_MAX);  // clamped, never wrapped
    EXPECT_EQ(coverPageHeight(0, 100), 100);
    // The last argument is the new resolution: 2550 * 200 / 300 = 1700 and 3300 * 200 / 300 =
    // 2200.
    const PageSize third = resampledSize(2550, 3300, 300, 300, 200);
    EXPECT_EQ(third.width, 1700);
    EXPECT_EQ(third.height, 2200);
    const PageSize big = resampledSize(60000, 60000, 72, 72, 1200);  // 10^6: above 16 bits
    EXPECT_EQ(big.width, 1000000);
    // A page without a resolution gives no ratio to scale by, so it keeps its size in pixels.
    const PageSize kept = resampledSize(100, 50, 0, 0, 200);
    EXPECT_EQ(kept.width, 100);
    EXPECT_EQ(kept.height, 50);
}

TEST(DocRules, ProposalsForSaveAs) {
    EXPECT_EQ(proposedSaveType(kTypeTiff, true, kTypeTiff), kTypeTiff);
    // With the flag set, JPEG is replaced by BMP, whereas TIFF and PCX stay. The next line clears
    // the flag and JPEG stays too.
    EXPECT_EQ(proposedSaveType(kTypeJpeg, true, kTypeTiff), kTypeBmp);
    EXPECT_EQ(proposedSaveType(kTypeJpeg, false, kTypeTiff), kTypeJpeg);
    EXPECT_EQ(proposedSaveType(kTypePcx, true, kTypePcx), kTypePcx);
    // The proposal is cut at the first "#", ";" or "/", and a name with none of them passes whole.
    EXPECT_EQ(saveNameProposal("scan3#2"), "scan3");
    EXPECT_EQ(saveNameProposal("a;b"), "a");
    EXPECT_EQ(saveNameProposal("x/y"), "x");
    EXPECT_EQ(saveNameProposal("plain"), "plain");
}

TEST(DocRules, PdfEntryFollowsTheListsEntries) {
    // One page: eight entries and the two "all" entries come first.
    EXPECT_EQ(pdfFilterIndex(1, kOnePage, kAll, kMore), 11);
    // With several pages kMore alone is counted: two entries, so PDF is the third.
    EXPECT_EQ(pdfFilterIndex(4, kOnePage, kAll, kMore), 3);
    const std::string one = saveAsFilter(1, kOnePage, kAll, kMore);
    // The PDF entry with its closing double bar is 20 characters long, so finding it at size - 20
    // proves that it ends the list.
    EXPECT_EQ(one.rfind("|PDF (*.pdf)|*.pdf||"), one.size() - 20) << one;
    EXPECT_NE(one.find("*.fpx|All Images|"), std::string::npos) << one;
    const std::string more = saveAsFilter(2, kOnePage, kAll, kMore);
    // Comparing the whole text also shows that the double bar of kMore was reduced to one before
    // the PDF entry and that kAll stays out of this list.
    EXPECT_EQ(more, "TIFF (*.tif)|*.tif;*.tiff|Multi-page PCX (*.dcx)|*.dcx|PDF (*.pdf)|*.pdf||");
}

// Extension and index can disagree: index 2 is TIFF for one page, yet "a.PDF" gives PDF. Without
// an extension the index decides, as in the rows with "/d/a". Under an "all" entry (9 or 10) an
// extension that isn't known gives kTypeUnknown.
TEST(DocRules, TypeChosenInSaveAs) {
    struct Case {
        int index, pages;
        const char* path;
        int type;
    } cases[] = {
        {1, 1, "/d/a.cvr", kTypeCoverPage},  {2, 1, "/d/a.tif", kTypeTiff},
        {5, 1, "/d/a.pcx", kTypePcx},        {1, 3, "/d/a.tif", kTypeTiff},
        {2, 3, "/d/a.dcx", kTypeMultiPcx},   {9, 1, "/d/a.gif", kTypeGif},  // by extension
        {2, 1, "/d/a.ann", kTypeAnnotation},  // "ann" whatever the index
        {11, 1, "/d/a", kTypePdf},           {3, 3, "/d/a", kTypePdf},
        {2, 1, "/d/a.PDF", kTypePdf},        {10, 1, "/d/a.xyz", kTypeUnknown},
    };
    // The last argument is the place of the PDF entry, 3 or 11, the same values that
    // pdfFilterIndex gives for the lists above.
    for (const auto& c : cases)
        EXPECT_EQ(typeFromSaveAs(c.index, c.pages, c.path, c.pages > 1 ? 3 : 11), c.type)
            << c.index << " " << c.path;
}

TEST(DocRules, CoverFolderHoldsWholeComponents) {
    EXPECT_TRUE(liesInFolder("/p/Cover/fax.cvr", "/p/cover"));
    EXPECT_TRUE(liesInFolder("/p/cover/fax.cvr", "/p/cover/"));
    EXPECT_TRUE(liesInFolder("/p/cover/old/fax.cvr", "/p/cover"));
    // A plain prefix comparison would accept this one, since "/p/coverx" begins with "/p/cover".
    EXPECT_FALSE(liesInFolder("/p/coverx/fax.cvr", "/p/cover"));
    EXPECT_FALSE(liesInFolder("/p/fax.cvr", "/p/cover"));
    // The path begins with the folder but its ".." leads out again, so it counts as outside. An
    // empty folder name holds nothing.
    EXPECT_FALSE(liesInFolder("/p/cover/../fax.cvr", "/p/cover"));
    EXPECT_FALSE(liesInFolder("/p/fax.cvr", ""));
}

TEST(DocRules, TemporaryNameBesideTheTarget) {
    // Two calls for one target must differ, so that two temporary files don't collide. The name
    // keeps the target's folder, stem and extension.
    const std::string a = temporaryBeside("/d/e/page.dcx");
    const std::string b = temporaryBeside("/d/e/page.dcx");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("/d/e/.~page-", 0), 0u) << a;
    EXPECT_TRUE(a.ends_with(".dcx")) << a;
}

}  // namespace
