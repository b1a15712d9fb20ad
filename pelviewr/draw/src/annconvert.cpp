/*
 * Carries drawing objects between a CAnnFile and the object lists of the pages, in both
 * directions. Reading turns each usable record into an object through MakeObject, hands it to its
 * page's list and finally empties the file; writing empties the file first and refills it page by
 * page in list order. Records hold positions at 100 percent while objects hold them at the current
 * zoom, so both directions bound the zoom with SaneZoom and derive the same factor from it. For
 * cover templates the font sizes change unit as well, and writing may save a picture to a new
 * file.
 */
#include "pelvwr/draw/annconvert.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <string>

#include "pelann03.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelvwr/draw/geometry.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"

using namespace pelvwr::draw;
namespace img = pelx::imaging;

namespace {

constexpr int kTemplateDpi = 200;
// What a damaged or foreign file may say is kept within what any dialog
// offers, so that no record asks for a pen or font of millions of pixels.
constexpr int kMaxLineWidth = 255;
constexpr int kMaxFontPoints = 1638;

// Zero and negative zooms count as 100, 1 to 4 become 5, and anything above 1600 becomes 1600. The
// result is thus never 0, and the callers can divide by it.
int SaneZoom(int zoom) {
    return zoom < 5 ? (zoom <= 0 ? 100 : 5) : zoom > 1600 ? 1600 : zoom;
}

// Builds the object for one record, or returns nullptr for a field type it does not handle. The
// caller takes ownership and still has to set the border and display type.
CDrawObj* MakeObject(const CAnnObject& rec, const RECT& rc, const RecordsToObjectsContext& ctx) {
    const CRect r(rc.left, rc.top, rc.right, rc.bottom);
    switch (rec.GetFieldType()) {
        case FT_BITMAP: {
            const auto& b = static_cast<const CAnnBitmapObject&>(rec);
            auto* obj = new CDrawBitmap(r);
            // The document must be set before LoadPicture, which takes the view and the page depth
            // from it.
            obj->m_pDocument = ctx.document;
            obj->m_path = b.GetBitmapPath();
            if (ctx.loadPictures && !obj->m_path.empty())
                obj->LoadPicture();
            return obj;
        }
        case FT_DRAW: {
            const auto& d = static_cast<const CAnnDrawObject&>(rec);
            auto* obj = new CDrawRect(r);
            obj->m_nShape = d.GetType();
            obj->m_bBrush = d.GetFill() != 0;
            obj->m_logpen.colour = d.GetColor();
            obj->m_logbrush.colour = d.GetFillColor();
            const int width = std::clamp<int>(d.GetLineWidth(), 0, kMaxLineWidth);
            obj->m_logpen.width = {width, width};
            return obj;
        }
        case FT_TEXT: {
            const auto& t = static_cast<const CAnnTextObject&>(rec);
            // Kinds below TEXT_PLAIN become cover-page fields, the rest plain text objects; both
            // share the settings that follow.
            CDrawText* obj =
                t.GetType() < TEXT_PLAIN ? new CDrawCVField(r, 1.0f) : new CDrawText(r, 1.0f);
            obj->m_nTextKind = t.GetType();
            obj->m_bItalic = t.GetFontAttrItalic();
            obj->m_bBold = t.GetFontAttrBold();
            obj->m_bUnderline = t.GetFontAttrULine();
            int size = t.GetFontHeight();
            // A template record keeps the font height in dots, not points: 50 dots on a 200 dpi
            // page give 50 * 72 / 200 = 18 points. Other records already hold points.
            if (ctx.coverTemplate)
                size =
                    MulDiv(size, 72, ctx.pageYResolution > 0 ? ctx.pageYResolution : kTemplateDpi);
            size = std::clamp(size, 0, kMaxFontPoints);
            obj->SetFont(t.GetFontName(), std::to_string(size), ctx.view);
            obj->SetText(t.GetText(), t.GetNumLines());
            obj->m_logbrush.colour = t.GetBackGroundColor();
            return obj;
        }
        default:
            return nullptr;
    }
}

// Writes a picture of a 1-bit template at its own depth to a new bmapN file.
void ConvertPicture(CDrawBitmap& obj, CAnnBitmapObject& rec, const ObjectsToRecordsContext& ctx) {
    if (ctx.inform)
        ctx.inform(kMsgPictureConverted);
    const std::filesystem::path name = CreateBitmapFileName(ctx.folder);
    int rc = img::kErrFailure;
    if (!name.empty()) {
        img::SaveOptions options;
        options.format = img::kFormatTiff;
        options.bitsPerPixel = obj.m_picture.bitsPerPixel;
        rc = img::saveFile(name, obj.m_picture, options);
        // CreateBitmapFileName has already put an empty file under this name, so a failed save
        // must not leave it behind.
        if (rc != img::kSuccess) {
            std::error_code ec;
            std::filesystem::remove(name, ec);  // only the file made here
        }
    }
    // Reached both when no name could be had and when the save failed, since rc starts as a
    // failure. The record then names no picture, while the object keeps its own path.
    if (rc != img::kSuccess) {
        if (ctx.report)
            ctx.report(rc, kPictureSaveContext);
        rec.SetBitmapPath("");
        return;
    }
    obj.m_path = name.string();
    rec.SetBitmapPath(obj.m_path.c_str());
}

}  // namespace

// Claims the first free name from bmap0 to bmap9999 by creating an empty file, which the caller
// has to fill or remove. An empty path means that no file could be created.
std::filesystem::path CreateBitmapFileName(const std::filesystem::path& folder) {
    for (int n = 0; n <= 9999; ++n) {
        const std::filesystem::path name = folder / ("bmap" + std::to_string(n));
        // O_EXCL makes the test and the creation one step, so two writers cannot claim the same
        // name.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a taken name is worth another try; any other error ends the search.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// Returns the number of objects made. Records with a page out of range, no list or an unhandled
// type are passed over, yet they leave the file with the others at the end.
int RecordsToObjects(CAnnFile& file, const RecordsToObjectsContext& ctx) {
    int made = 0;
    // A zoom of 50 gives scale 2, and Rescale divides by it: from a position scale of 1, a
    // record's x of 200 becomes 100.
    const float scale = 100.0f / float(SaneZoom(ctx.zoomPercent));
    POSITION pos = file.GetHeadPos();
    while (pos) {
        const CAnnObject* rec = file.GetNext(pos);
        const int page = rec ? rec->GetPageNumber() : 0;
        if (!rec || page < 1 || page > ctx.pageCount)
            continue;
        CDrawObjList* list = ctx.pageList ? ctx.pageList(page) : nullptr;
        if (!list)
            continue;
        // Right and bottom in 64 bits: x + width may not fit.
        const RECT rc{rec->GetX(), rec->GetY(), ClampToInt(int64_t(rec->GetX()) + rec->GetWidth()),
                      ClampToInt(int64_t(rec->GetY()) + rec->GetHeight())};
        CDrawObj* obj = MakeObject(*rec, rc, ctx);
        if (!obj)
            continue;
        // From here on the list owns the object.
        list->AddTail(obj);
        obj->m_pDocument = ctx.document;
        obj->SetBorderKind(rec->GetBorder());
        obj->Rescale(scale, 1.0f);
        obj->m_displayType = rec->GetDisplayType();
        ++made;
    }
    file.RemoveAll();
    return made;
}

int ObjectsToRecords(CAnnFile& file, const ObjectsToRecordsContext& ctx) {
    file.RemoveAll();
    // The inverse of the step on reading: at zoom 50 the factor is 2, so an x of 100 is written as
    // 200.
    const double toPage = 100.0 / double(SaneZoom(ctx.zoomPercent));
    int written = 0;
    for (int page = 1; page <= ctx.pageCount; ++page) {
        const CDrawObjList* list = ctx.pageList ? ctx.pageList(page) : nullptr;
        if (!list)
            continue;
        for (CDrawObj* obj : *list) {
            const auto* asRect =
                obj->IsKindOf(DRAW_CLASS(CDrawRect)) ? static_cast<CDrawRect*>(obj) : nullptr;
            CRect r = obj->m_position;
            if (!asRect || asRect->m_nShape != SHAPE_LINE)
                r.NormalizeRect();  // a line keeps its direction
            r = ScaleRect(r, toPage);
            const RECT rc{r.left, r.top, r.right, r.bottom};
            CAnnObject* rec = nullptr;
            // Pictures and texts are CDrawRects too, so they must be tested before the plain shape
            // branch, which would otherwise take them.
            if (obj->IsKindOf(DRAW_CLASS(CDrawBitmap))) {
                auto* bmp = static_cast<CDrawBitmap*>(obj);
                CAnnBitmapObject* b = file.GetBitmapObject(file.AddBitmapObject(rc));
                b->SetBitmapPath(bmp->m_path.c_str());
                const int depth = ctx.pageBitsPerPixel ? ctx.pageBitsPerPixel(page) : 0;
                // In a template, a loaded picture of another depth than its 1-bit page gets a new
                // file, and ConvertPicture replaces the path set just above.
                if (ctx.coverTemplate && depth == 1 && !bmp->m_bSameDepth &&
                    bmp->m_picture.allocated())
                    ConvertPicture(*bmp, *b, ctx);
                rec = b;
            } else if (obj->IsKindOf(DRAW_CLASS(CDrawText))) {
                auto* text = static_cast<CDrawText*>(obj);
                CAnnTextObject* t = file.GetTextObject(file.AddTextObject(text->m_nTextKind, rc));
                t->SetFontName(text->m_face.c_str());
                const int size = text->GetFontSize();
                // Points go back to dots at 200 dpi: 18 points are written as 50.
                t->SetFontHeight(ctx.coverTemplate ? MulDiv(size, kTemplateDpi, 72) : size);
                t->SetFontAttrBold(text->m_bBold);
                t->SetFontAttrItalic(text->m_bItalic);
                t->SetFontAttrULine(text->m_bUnderline);
                t->SetText(text->m_text.c_str());
                t->SetNumLines(text->m_nLines);
                t->SetBackGroundColor(text->m_logbrush.colour);
                rec = t;
            } else if (asRect) {
                CAnnDrawObject* d = file.GetDrawObject(file.AddDrawObject(asRect->m_nShape, rc));
                d->SetFill(asRect->m_bBrush);
                d->SetColor(asRect->m_logpen.colour);
                d->SetFillColor(asRect->m_logbrush.colour);
                d->SetLineWidth(asRect->m_logpen.width.x);
                rec = d;
            }
            if (!rec)
                continue;
            rec->SetBorder(obj->m_borderKind);
            rec->SetPageNumber(SHORT(page));
            rec->SetDisplayType(SHORT(obj->m_displayType));
            ++written;
        }
    }
    return written;
}
