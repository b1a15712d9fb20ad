// Annotation files: records kept whole and in order, the base image kept
// beside its file, and damaged or foreign files refused without a change.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <sstream>
#include <string>

#include "pelann03.h"
#include "pelx/testing/isolatedtest.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, which then fails the caller's check.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the test goes on to read it.
void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Gives the tests a known set of three records in a fixed order: text, draw, bitmap. Several tests
// rely on the count of 3 and on these positions, so a record added or moved in fill() has to be
// followed there.
class AnnFileTest : public pelx::testing::IsolatedTest {
protected:
    // One record of each class, every field set to a value of its own.
    void fill(CAnnFile& f) {
        // Adding returns a position, not the object; the getter for the matching class turns it
        // into the pointer that the setters need.
        POSITION p = f.AddTextObject(ANN_TEXT_NOTE, RECT{10, 20, 310, 120});
        CAnnTextObject* t = f.GetTextObject(p);
        t->SetDisplayType(2);
        t->SetBorder(ANN_BORDER_THICK);
        t->SetPageNumber(2);
        t->SetRotation(7);
        t->SetBackGroundColor(0x0080FFFF);
        t->SetFontName("DejaVu Sans");
        t->SetFontHeight(50);
        t->SetFontAttrBold(true);
        t->SetFontAttrULine(true);
        t->SetReserved(99);
        // The CR LF inside the text checks that control characters survive the trip through the
        // JSON file.
        t->SetText("Call me\r\nabout the invoice");
        t->SetNumLines(2);

        // A line keeps its direction: right to left, bottom to top.
        p = f.AddDrawObject(ANN_DRAW_LINE, RECT{400, 500, 100, 50});
        CAnnDrawObject* d = f.GetDrawObject(p);
        d->SetColor(0x000000FF);
        d->SetFillColor(0x0000FF00);
        d->SetFill(TRUE);
        d->SetLineWidth(3);
        d->SetPageNumber(1);

        p = f.AddBitmapObject(RECT{0, 0, 64, 32});
        CAnnBitmapObject* b = f.GetBitmapObject(p);
        // Neither this picture nor the base image below is ever created, so writing and reading
        // have to work on the names alone.
        b->SetBitmapPath((tempDir() / "logo.tif").string().c_str());
        b->SetBitmapAttr(5);
        b->SetPageNumber(3);

        f.SetBaseImage((tempDir() / "letter.dcx").string().c_str());
        f.SetDescription("Fax to the office");
    }
};

TEST_F(AnnFileTest, RecordsComeBackWholeAndInFileOrder) {
    CAnnFile out(1234);
    fill(out);
    const fs::path file = tempDir() / "letter.ann";
    ASSERT_TRUE(out.Write(0, file.string().c_str())) << out.GetLastError();

    // A second object does the reading, so every value checked below can only have come from the
    // file.
    CAnnFile in;
    ASSERT_TRUE(in.Read(0, file.string().c_str())) << in.GetLastError();
    // This has to stop the test on a mismatch, because the code below dereferences three records
    // without a null check.
    ASSERT_EQ(in.GetCount(), 3);
    EXPECT_EQ(fs::path(in.GetBaseImage()), tempDir() / "letter.dcx");
    EXPECT_STREQ(in.GetDescription(), "Fax to the office");

    // GetNext returns the record at pos and moves pos on. After the third record pos is null, and
    // one more call must give null instead of wrapping round.
    POSITION pos = in.GetHeadPos();
    CAnnObject* r = in.GetNext(pos);
    // The static_cast below checks nothing at run time, so the class is asserted first; going on
    // with the wrong one would be undefined behaviour.
    ASSERT_EQ(r->GetFieldType(), FT_TEXT);
    auto* t = static_cast<CAnnTextObject*>(r);
    RECT rc{};
    t->GetDimensions(&rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 20);
    EXPECT_EQ(rc.right, 310);
    EXPECT_EQ(rc.bottom, 120);
    EXPECT_EQ(t->GetType(), ANN_TEXT_NOTE);
    EXPECT_EQ(t->GetDisplayType(), 2);
    EXPECT_EQ(t->GetBorder(), ANN_BORDER_THICK);
    EXPECT_EQ(t->GetPageNumber(), 2);
    EXPECT_EQ(t->GetRotation(), 7);
    EXPECT_EQ(t->GetBackGroundColor(), 0x0080FFFFu);
    EXPECT_STREQ(t->GetFontName(), "DejaVu Sans");
    EXPECT_EQ(t->GetFontHeight(), 50);
    EXPECT_TRUE(t->GetFontAttrBold());
    // fill() never sets italic, so this catches a flag mixed up with bold or underline, which are
    // both set.
    EXPECT_FALSE(t->GetFontAttrItalic());
    EXPECT_TRUE(t->GetFontAttrULine());
    EXPECT_EQ(t->GetReserved(), 99);
    EXPECT_STREQ(t->GetText(), "Call me\r\nabout the invoice");
    EXPECT_EQ(t->GetNumLines(), 2);

    r = in.GetNext(pos);
    ASSERT_EQ(r->GetFieldType(), FT_DRAW);
    auto* d = static_cast<CAnnDrawObject*>(r);
    d->GetDimensions(&rc);
    // Left stays greater than right. Sorting the edges into 100 to 400 would lose the end at which
    // the line starts.
    EXPECT_EQ(rc.left, 400);
    EXPECT_EQ(rc.right, 100) << "a line keeps its direction";
    EXPECT_EQ(rc.bottom, 50);
    EXPECT_EQ(d->GetType(), ANN_DRAW_LINE);
    EXPECT_EQ(d->GetColor(), 0x000000FFu);
    EXPECT_EQ(d->GetFillColor(), 0x0000FF00u);
    EXPECT_EQ(d->GetFill(), TRUE);
    EXPECT_EQ(d->GetLineWidth(), 3);

    r = in.GetNext(pos);
    ASSERT_EQ(r->GetFieldType(), FT_BITMAP);
    auto* b = static_cast<CAnnBitmapObject*>(r);
    EXPECT_EQ(fs::path(b->GetBitmapPath()), tempDir() / "logo.tif");
    EXPECT_EQ(b->GetBitmapAttr(), 5);
    EXPECT_EQ(b->GetPageNumber(), 3);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(in.GetNext(pos), nullptr);
}

TEST_F(AnnFileTest, WrongClassAccessorsAndEmptyListGiveNothing) {
    CAnnFile f;
    EXPECT_EQ(f.GetHeadPos(), nullptr);
    // With a draw record at p, the getters of the other two classes must return null, not a
    // pointer of the wrong type.
    POSITION p = f.AddDrawObject(ANN_DRAW_RECTANGLE, RECT{0, 0, 1, 1});
    EXPECT_EQ(f.GetTextObject(p), nullptr);
    EXPECT_EQ(f.GetBitmapObject(p), nullptr);
    EXPECT_NE(f.GetDrawObject(p), nullptr);
    f.RemoveAll();
    EXPECT_EQ(f.GetCount(), 0);
    // p has outlived its record here, so the getter has to recognise a stale position.
    EXPECT_EQ(f.GetDrawObject(p), nullptr);
}

TEST_F(AnnFileTest, TheFileIsPlainJsonWithRelativeNames) {
    CAnnFile out;
    fill(out);
    const fs::path file = tempDir() / "letter.ann";
    ASSERT_TRUE(out.Write(0, file.string().c_str()));
    // Parsed with Qt and not with CAnnFile, so that a mistake made alike in Write and Read cannot
    // hide.
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(slurp(file)));
    ASSERT_TRUE(json.isObject());
    const QJsonObject top = json.object();
    EXPECT_EQ(top.value("format").toString(), "pelx-annotations");
    EXPECT_EQ(top.value("version").toInt(), 1);
    // fill() set full paths in the folder of the annotation file; only the bare names may be
    // stored.
    EXPECT_EQ(top.value("baseImage").toString(), "letter.dcx");
    const QJsonArray records = top.value("records").toArray();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(0).toObject().value("class").toString(), "text");
    EXPECT_EQ(records.at(2).toObject().value("bitmapPath").toString(), "logo.tif");
}

TEST_F(AnnFileTest, AFolderMovedWholeStillFindsItsBaseImage) {
    CAnnFile out;
    fill(out);
    fs::create_directories(tempDir() / "a");
    // Replaces the base image from fill(), which lies outside "a". The bitmap path still points
    // outside, and Write is expected to accept that.
    out.SetBaseImage((tempDir() / "a" / "page.tif").string().c_str());
    ASSERT_TRUE(out.Write(0, (tempDir() / "a" / "x.cvr").string().c_str()));
    fs::rename(tempDir() / "a", tempDir() / "b");
    CAnnFile in;
    ASSERT_TRUE(in.Read(0, (tempDir() / "b" / "x.cvr").string().c_str()));
    EXPECT_EQ(fs::path(in.GetBaseImage()), tempDir() / "b" / "page.tif");
}

TEST_F(AnnFileTest, ABaseImageOutsideTheFolderIsNeitherWrittenNorRead) {
    fs::create_directories(tempDir() / "docs");
    const fs::path file = tempDir() / "docs" / "x.ann";
    // The old contents show whether a refused Write leaves an existing file untouched.
    spit(file, "keep me");
    CAnnFile out;
    out.SetBaseImage((tempDir() / "elsewhere.tif").string().c_str());
    EXPECT_FALSE(out.Write(0, file.string().c_str()));
    EXPECT_EQ(slurp(file), "keep me") << "nothing is written";

    // One name climbs out, one is absolute, and one starts inside: in "a/../../x.tif" the first
    // ".." cancels "a" and the second leaves the folder.
    for (const char* planted : {"../../etc/passwd", "/etc/passwd", "a/../../x.tif"}) {
        // All other fields are valid, so the base image is the sole ground for refusal, which the
        // check of the error text confirms.
        QJsonObject top{{"format", "pelx-annotations"},
                        {"version", 1},
                        {"baseImage", planted},
                        {"description", ""},
                        {"records", QJsonArray()}};
        spit(file, QJsonDocument(top).toJson().toStdString());
        CAnnFile in;
        in.SetBaseImage("before");
        EXPECT_FALSE(in.Read(0, file.string().c_str())) << planted;
        EXPECT_STREQ(in.GetBaseImage(), "before") << planted;
        EXPECT_NE(std::string(in.GetLastError()).find("base image"), std::string::npos);
    }
}

struct Damaged {
    const char* name;
    std::string bytes;
};
// Called by GoogleTest to describe a parameter. Printing the name keeps the bytes, up to 17 MiB of
// them, out of the test output.
void PrintTo(const Damaged& d, std::ostream* os) {
    *os << d.name;
}

// Wraps the record text in an otherwise valid file, so that a case is wrong in one chosen detail.
// An empty record gives an empty list.
std::string recordFile(const std::string& record, int version = 1) {
    return R"({"format":"pelx-annotations","version":)" + std::to_string(version) +
           R"(,"baseImage":"","description":"","records":[)" + record + "]}";
}
// Has neither braces nor a page, so that each case can leave the page out or add a bad one.
const std::string kDraw =
    R"("class":"draw","displayType":0,"type":20,"x":1,"y":2,"width":3,"height":4,)"
    R"("border":0,"rotation":0,"color":0,"fillColor":0,"fill":false,"lineWidth":1)";

class AnnDamagedTest : public pelx::testing::IsolatedTest,
                       public ::testing::WithParamInterface<Damaged> {};

TEST_P(AnnDamagedTest, IsRefusedWholeAndChangesNothing) {
    const fs::path file = tempDir() / "bad.ann";
    spit(file, GetParam().bytes);
    CAnnFile f;
    // Gives the object a record and a base image to lose; a Read that cleared or filled it before
    // finding the damage would fail the checks below.
    f.AddTextObject(ANN_TEXT_PLAIN, RECT{0, 0, 5, 5});
    f.SetBaseImage("kept");
    EXPECT_FALSE(f.Read(0, file.string().c_str()));
    EXPECT_EQ(f.GetCount(), 1);
    EXPECT_STREQ(f.GetBaseImage(), "kept");
    EXPECT_STRNE(f.GetLastError(), "");
}

// The 60 characters of "truncated" end inside the "description" key, before any record.
// "newer_version" has no records, so only its version 2 can be refused. The names use just
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Files, AnnDamagedTest,
    ::testing::Values(Damaged{"empty", ""}, Damaged{"not_json", "II*\0 a TIFF"},
                      Damaged{"truncated", recordFile("{" + kDraw + ",\"page\":1}").substr(0, 60)},
                      Damaged{"foreign_json", R"({"format":"something-else","version":1})"},
                      Damaged{"array_at_top", "[1,2,3]"},
                      Damaged{"newer_version", recordFile("", 2)},
                      Damaged{"missing_page", recordFile("{" + kDraw + "}")},
                      Damaged{"page_too_large", recordFile("{" + kDraw + ",\"page\":70000}")},
                      Damaged{"fraction", recordFile("{" + kDraw + ",\"page\":1.5}")},
                      Damaged{"unknown_class", recordFile(R"({"class":"sound","page":1})")},
                      Damaged{"record_not_object", recordFile("42")},
                      Damaged{"too_large", std::string(17u << 20, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnnFileTest, ALongFontNameIsCutWithoutSplittingACharacter) {
    CAnnTextObject t;
    std::string name(48, 'a');
    // A cut after 49 bytes would keep the first half of a character. The whole character has to
    // go, which leaves the 48 letters.
    name += "\xC3\xA9\xC3\xA9";  // two two-byte characters across the limit
    t.SetFontName(name.c_str());
    EXPECT_EQ(std::string(t.GetFontName()), std::string(48, 'a'));
}

TEST_F(AnnFileTest, CopiesAreDeep) {
    CAnnFile a;
    fill(a);
    CAnnFile b(a);
    CAnnFile c;
    c = a;
    // Changed only after both the copy constructor and the assignment have run; a record shared
    // with either copy would show the new text there.
    a.GetTextObject(a.GetHeadPos())->SetText("changed");
    EXPECT_STREQ(b.GetTextObject(b.GetHeadPos())->GetText(), "Call me\r\nabout the invoice");
    EXPECT_STREQ(c.GetTextObject(c.GetHeadPos())->GetText(), "Call me\r\nabout the invoice");
    EXPECT_EQ(c.GetCount(), 3);
    EXPECT_STREQ(c.GetBaseImage(), a.GetBaseImage());
}

}  // namespace
