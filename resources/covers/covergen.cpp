// Makes the default fax cover page that the first run puts into the
// cover-page folder: template.cvr (its drawing objects and fields) and
// template.tif (its base image, a blank 1-bit page at 200 dpi).
//   pelcovergen OUTPUT_DIR              writes both
//   pelcovergen --render CVR PNG        reads a template back and writes its
//                                       page with the objects burnt in
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "pelann03.h"
#include "pelvwr/draw/annconvert.h"
#include "pelvwr/draw/drawhost.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/paint.h"

namespace fs = std::filesystem;
namespace img = pelx::imaging;

namespace {

constexpr int kDpi = 200;
constexpr int kWidth = 1728;   // the fax line's width at 200 dpi
constexpr int kHeight = 2200;  // 11 inches
// The margins leave 1728 - 2 * 150 = 1428 pixels between x = 150 and x = 1578.
constexpr int kLeft = 150, kRight = kWidth - 150;
constexpr const char* kFace = "DejaVu Sans";

// Tells the drawing objects the page's resolution and depth. There is no view to refresh, so
// change notices do nothing and FirstView gives null. Captions and fields keep a pointer to it, so
// it has to outlive them.
struct Page : IDrawDocument {
    int PageXResolution() const override { return kDpi; }
    int PageYResolution() const override { return kDpi; }
    int PageBitsPerPixel() const override { return 1; }
    void SetModifiedFlag(bool) override {}
    void UpdateObject(CDrawObj*) override {}
    IDrawView* FirstView() override { return nullptr; }
    std::string LoadString(unsigned) const override { return {}; }
};

// Builds a text object without border and appends it to the list. `r` is in page pixels, `points`
// is the type size, which the object holds as text.
CDrawText* Caption(CDrawObjList& list, Page& page, const CRect& r, const char* text, int points,
                   bool bold) {
    auto* t = new CDrawText(r, 1.0f);
    t->m_pDocument = &page;
    t->m_face = kFace;
    t->m_size = std::to_string(points);
    t->m_bBold = bold;
    t->m_bBrush = 0;
    t->SetBorderKind(0);
    t->SetText(text, 1);
    list.AddTail(t);
    return t;
}

// Adds a placeholder for data instead of fixed text. `kind` selects which data; CoverPage pairs
// each number with its caption, for example 5 with "To:". The numbers are stored in the template,
// so a caption and its kind must be changed together.
void Field(CDrawObjList& list, Page& page, const CRect& r, int kind, int border) {
    auto* f = new CDrawCVField(r, 1.0f);
    f->m_pDocument = &page;
    f->m_nTextKind = kind;
    f->m_face = kFace;
    f->m_size = "14";
    f->m_logbrush.colour = 0xFFFFFF;  // the data is sent on white
    f->SetBorderKind(border);
    list.AddTail(f);
}

// The rectangle's top and bottom are both `y`, which makes the line horizontal, from margin to
// margin.
void Rule(CDrawObjList& list, int y, int width) {
    auto* line = new CDrawRect({kLeft, y, kRight, y});
    line->m_nShape = SHAPE_LINE;
    line->m_logpen.width = {width, width};
    list.AddTail(line);
}

// Lays the page out from top to bottom in pixels at 200 dpi. The positions below the rows are
// worked out from one another, but the message frame's bottom and the closing note are fixed, so
// moving the upper blocks changes the height of the message area.
void CoverPage(CDrawObjList& list, Page& page) {
    Caption(list, page, {kLeft - 5, 110, kRight, 310}, "FAX", 60, true);
    Rule(list, 320, 8);
    // Who to and who from, in two columns; each caption with its field.
    const int column = (kRight - kLeft) / 2;
    // `kind` goes to Field; `col` and `row` are the place in the grid, counted from 0.
    const struct Row {
        const char* caption;
        int kind;
        int col;
        int row;
    } rows[] = {{"To:", 5, 0, 0},   {"Company:", 6, 0, 1}, {"Fax:", 7, 0, 2},
                {"From:", 1, 1, 0}, {"Date:", 10, 1, 1},   {"Pages:", 11, 1, 2}};
    for (const Row& r : rows) {
        // A column is 1428 / 2 = 714 wide, so the second starts at 150 + 734 = 884. Its fields end
        // at 884 + 714 - 20 = 1578, exactly the right margin; those of the first end at 844, which
        // leaves a gap of 40.
        const int x = kLeft + r.col * (column + 20);
        const int y = 350 + r.row * 90;
        Caption(list, page, {x, y, x + 270, y + 64}, r.caption, 14, true);
        // A field writes closer to its top than a caption: one baseline.
        Field(list, page, {x + 270, y + 6, x + column - 20, y + 70}, r.kind, 0);
    }
    // Below the three rows of 90, with 20 extra: 350 + 270 + 20 = 640. The rule then falls at 740,
    // the "Message" caption at 780 and its frame at 855.
    const int subjectY = 350 + 3 * 90 + 20;
    Caption(list, page, {kLeft, subjectY, kLeft + 270, subjectY + 64}, "Subject:", 14, true);
    Field(list, page, {kLeft + 270, subjectY + 6, kRight, subjectY + 70}, 12, 0);
    Rule(list, subjectY + 100, 3);
    // The message: the sender's comments in a framed area.
    const int noteY = subjectY + 140;
    Caption(list, page, {kLeft, noteY, kRight, noteY + 64}, "Message", 14, true);
    Field(list, page, {kLeft, noteY + 75, kRight, 1930}, 13, 1);
    Caption(list, page, {kLeft, 1975, kRight, 2040},
            "If you did not receive all pages, please call the sender.", 10, false);
}

// Writes the blank page that the objects are later drawn on. The imaging calls report success as
// 1, so any other result counts as failure.
bool MakeBase(const fs::path& file) {
    img::ImageRecord base;
    base.xResolution = base.yResolution = kDpi;
    // The fill runs only if the allocation succeeded, as it needs the pixels.
    if (img::allocateImage(base, kWidth, kHeight, 1) != 1 || img::fillImage(base, 0xFFFFFF) != 1)
        return false;
    // Set again after the allocation, so that the saved file carries 200 dpi whatever the
    // allocation left in these members.
    base.xResolution = base.yResolution = kDpi;
    img::SaveOptions options;
    options.format = img::kFormatTiffG4;
    return img::saveFile(file, base, options) == 1;
}

// Writes the base image first and then the template that names it. Returns the program's exit
// status.
int Make(const fs::path& dir) {
    std::error_code ec;
    // The error is not looked at here: without the folder the base image cannot be written, and
    // that is reported below.
    fs::create_directories(dir, ec);
    const fs::path base = dir / "template.tif";
    if (!MakeBase(base)) {
        std::fprintf(stderr, "pelcovergen: cannot write %s\n", base.c_str());
        return 1;
    }
    // Declared before the list, so it is destroyed after it; the list's objects point to this
    // page.
    Page page;
    CDrawObjList list;
    CoverPage(list, page);
    CAnnFile file(0);
    ObjectsToRecordsContext ctx;
    ctx.pageCount = 1;
    ctx.coverTemplate = true;
    // There is a single page, so the page number is ignored. The list is captured by reference and
    // must be filled before the conversion runs.
    ctx.pageList = [&](int) -> const CDrawObjList* { return &list; };
    ctx.pageBitsPerPixel = [](int) { return 1; };
    ctx.folder = dir;
    ObjectsToRecords(file, ctx);
    // Render gets the background's path from this entry.
    file.SetBaseImage(base.c_str());
    file.SetDescription("Fax cover page");
    const fs::path cvr = dir / "template.cvr";
    if (!file.Write(0, cvr.c_str())) {
        std::fprintf(stderr, "pelcovergen: cannot write %s: %s\n", cvr.c_str(),
                     file.GetLastError());
        return 1;
    }
    return 0;
}

// The way back from Make: reads the records, loads the base image they name, turns the records
// into objects and draws these into the image. Returns the exit status.
int Render(const fs::path& cvr, const fs::path& png) {
    CAnnFile file(0);
    if (!file.Read(0, cvr.c_str())) {
        std::fprintf(stderr, "pelcovergen: %s: %s\n", cvr.c_str(), file.GetLastError());
        return 1;
    }
    img::ImageRecord base;
    if (img::loadFile(file.GetBaseImage(), base) != 1)
        return 1;
    Page page;
    CDrawObjList list;
    RecordsToObjectsContext ctx;
    ctx.pageCount = 1;
    ctx.coverTemplate = true;
    // Comes from the loaded image, so the conversion follows the base's real resolution.
    ctx.pageYResolution = base.yResolution;
    ctx.document = &page;
    ctx.pageList = [&](int) { return &list; };
    ctx.loadPictures = false;
    RecordsToObjects(file, ctx);
    // Draws into `base` itself, which is then the finished page to save.
    if (BurnIn(list, base, nullptr, true) != 1)
        return 1;
    // Qt picks the image format from the file name's extension.
    return img::toQImage(base).save(QString::fromStdString(png.string())) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before any text is drawn, since Qt's fonts depend on it. It also takes Qt's own
    // options out of argc and argv, so the arguments are counted afterwards.
    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--render") == 0)
        return Render(argv[2], argv[3]);
    // Exit status 2 means wrong usage, 1 a failed read or write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelcovergen OUTPUT_DIR | --render CVR PNG\n");
        return 2;
    }
    return Make(argv[1]);
}
