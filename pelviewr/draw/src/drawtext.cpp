/*
 * Draws boxes of text, notes with a shadow, and fields that show a label instead of their stored
 * text. Both Draw methods turn the point size into pixels, either at the resolution of the page
 * being burnt into or divided by the draw scale for the screen. The screen font is kept in the
 * object, so the methods here that change its face, size, style or scale discard it and the next
 * Draw makes it again. Editing goes through one entry function shared by all text objects, which
 * must be set before EditText can succeed.
 */
#include "pelvwr/draw/drawtext.h"

#include <QPainter>
#include <charconv>
#include <cmath>

#include "drawpaint.h"
#include "pelvwr/draw/drawhost.h"
#include "pelvwr/draw/geometry.h"
#include "pelvwr/draw/pagedc.h"

using namespace pelvwr::draw;

const CDrawClass CDrawText::classCDraw{"CDrawText", &CDrawRect::classCDraw};

namespace {
DrawTextEntry g_textEntry = nullptr;

constexpr COLORREF kLightGrey = 0xC0C0C0;

// Text written at (x, y), clipped to the box.
void ClippedText(CDC* dc, int x, int y, const std::string& text, const CRect& box) {
    // dc is used without a test, so callers must have checked it, as both Draw methods do.
    QPainter* p = dc->GetPainter();
    if (!p || box.right <= box.left || box.bottom <= box.top)
        return;
    p->save();
    // Intersecting keeps a clip already set on the painter in force.
    p->setClipRect(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top),
                   Qt::IntersectClip);
    dc->TextOut(x, y, text);
    p->restore();
}

// The 64-bit sums keep corners near the int limits from wrapping. A box smaller than twice the
// inset comes out inverted, which ClippedText takes as empty.
CRect Shrunk(const CRect& r, int dx, int dy) {
    return {ClampToInt(int64_t(r.left) + dx), ClampToInt(int64_t(r.top) + dy),
            ClampToInt(int64_t(r.right) - dx), ClampToInt(int64_t(r.bottom) - dy)};
}
}  // namespace

void SetDrawTextEntry(DrawTextEntry entry) {
    g_textEntry = entry;
}

// Breaks at CR, LF or the pair until maxLines is reached; the last line then keeps the breaks left
// in it. With a limit of 2, "a\nb\nc" gives "a" and "b\nc". Empty text gives one empty line.
std::vector<std::string> SplitTextLines(std::string_view text, int maxLines) {
    std::vector<std::string> lines;
    if (maxLines <= 0)
        return lines;
    size_t start = 0;
    while (int(lines.size()) < maxLines - 1) {
        const size_t brk = text.find_first_of("\r\n", start);
        if (brk == std::string_view::npos)
            break;  // no further break: the rest is the last line found
        lines.emplace_back(text.substr(start, brk - start));
        // A CR LF pair counts as one break, or an empty line would appear between the two. After a
        // break at the very end, start equals the text size, where substr still gives an empty
        // line.
        start =
            brk + ((text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1);
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

CDrawText::CDrawText(const CRect& position, float drawScale) : CDrawRect(position) {
    m_bPen = 1;
    m_bBrush = 1;
    m_nShape = SHAPE_RECTANGLE;
    m_borderKind = 1;
    m_logbrush.colour = 0xFFFFFF;
    m_drawScale = drawScale;
}

// The announced count is stored as it is, even if fewer lines are found. Draw uses it to choose
// between one line and several; a count below 2 means one.
void CDrawText::SetText(const std::string& text, int lineCount) {
    m_text = text;
    m_nLines = lineCount;
    if (lineCount >= 2)
        m_lines = SplitTextLines(text, lineCount);
    else
        m_lines = {text};  // one line: the whole text in one call
}

void CDrawText::SetFont(const std::string& face, const std::string& size, IDrawView*) {
    m_face = face;
    m_size = size;
    // Made again by Draw at the height it draws with, so that the screen
    // shows the text at the size it is burnt in.
    DiscardScreenFont();
}

// from_chars does not skip blanks, so that is done first. Digits are read up to the first other
// character: " 12" gives 12, while an empty or unreadable size gives 0.
int CDrawText::GetFontSize() const {
    int v = 0;
    const char* b = m_size.data();
    while (b != m_size.data() + m_size.size() && *b == ' ')
        ++b;
    std::from_chars(b, m_size.data() + m_size.size(), v);
    return v;
}

CFont CDrawText::MakeFont(int height) const {
    return CFont(height, m_bBold ? 700 : 400, m_bItalic != 0, m_bUnderline != 0, m_face);
}

// The page's own resolution counts just for burning in; otherwise the document's is used, or 200
// without a positive one. CDrawText asks for the vertical value and CDrawCVField for the
// horizontal one, which matters where the two differ.
int CDrawText::Resolution(const CDC* dc, bool burnIn, bool horizontal) const {
    if (const auto* page = dynamic_cast<const CPageDC*>(dc); page && burnIn)
        return horizontal ? page->XResolution() : page->YResolution();
    int res = 0;
    if (m_pDocument)
        res = horizontal ? m_pDocument->PageXResolution() : m_pDocument->PageYResolution();
    return res > 0 ? res : 200;
}

// The kept font's height was divided by the old scale, so it has to go before the scale changes.
void CDrawText::Rescale(float newScale, float oldScale) {
    if (newScale == m_drawScale)
        return;
    DiscardScreenFont();
    CDrawRect::Rescale(newScale, oldScale);
}

void CDrawText::Draw(CDC* dc, IDrawView*, bool burnIn) {
    if (!dc || !dc->GetPainter())
        return;
    const int res = Resolution(dc, burnIn, false);
    // 12 points at 200 dpi are 2400 / 72, rounded to 33 pixels.
    int h = MulDiv(GetFontSize(), res, 72);
    int m = 3, ix = 5, iy = 4;
    CRect r = Normalized(m_position);
    CFont font;
    if (burnIn) {
        ScaleToImage(r);
        font = MakeFont(h);
        // The margins are points on a page but plain pixels on the screen: at 200 dpi 3, 5 and 4
        // become 8, 14 and 11.
        m = MulDiv(3, res, 72), ix = MulDiv(5, res, 72), iy = MulDiv(4, res, 72);
    } else {
        // At a draw scale of 0.5 a height of 33 becomes 66. h is worked out even when the font is
        // already there, because it is also the distance between lines.
        h = ClampToInt(std::trunc(double(h) / (m_drawScale > 0 ? m_drawScale : 1.0f)));
        if (!m_hasScreenFont) {
            m_screenFont = MakeFont(h);
            m_hasScreenFont = true;
        }
        font = m_screenFont;
    }
    RectPaint body;
    body.pen = m_bPen != 0;
    body.penWidth = m_logpen.width.x;
    body.penColour = m_logpen.colour;
    body.fill = m_bBrush != 0;
    body.fillColour = IsTwoColourTarget(dc) ? kLightGrey : m_logbrush.colour;
    // The body gives up m pixels at the right and bottom. The shadow strips start m in from the
    // left and m down from the top, and share the bottom right corner.
    if (m_nTextKind == TEXT_NOTE) {
        PaintRect(dc,
                  CRect(r.left, r.top, ClampToInt(int64_t(r.right) - m),
                        ClampToInt(int64_t(r.bottom) - m)),
                  body);
        // The shadow is black whatever the pen says.
        RectPaint shadow;
        shadow.fill = true;
        shadow.fillColour = 0;
        PaintRect(dc,
                  CRect(ClampToInt(int64_t(r.left) + m), ClampToInt(int64_t(r.bottom) - m), r.right,
                        r.bottom),
                  shadow);
        PaintRect(dc,
                  CRect(ClampToInt(int64_t(r.right) - m), ClampToInt(int64_t(r.top) + m), r.right,
                        r.bottom),
                  shadow);
    } else {
        PaintRect(dc, r, body);
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldBk = dc->SetBkColor(m_logbrush.colour);
    const CFont oldFont = dc->SelectObject(font);
    const CRect box = Shrunk(r, ix, iy);
    // Line i starts i times h below the top inset, so 33-pixel text has lines at 0, 33 and 66;
    // what passes the bottom is clipped.
    if (m_nLines <= 1) {
        ClippedText(dc, box.left, box.top, m_text, box);
    } else {
        // Only the lines actually found, however many were announced.
        for (size_t i = 0; i < m_lines.size(); ++i)
            ClippedText(dc, box.left, ClampToInt(int64_t(box.top) + int64_t(i) * h), m_lines[i],
                        box);
    }
    dc->SelectObject(oldFont);
    dc->SetBkColor(oldBk);
    dc->SetBkMode(oldMode);
}

bool CDrawText::EditText(IDrawView* view) {
    if (!g_textEntry)
        return false;
    // The entry function works on copies, so a refused edit leaves the object as it was.
    std::string text = m_text;
    int lines = m_nLines;
    if (!g_textEntry(text, lines))
        return false;
    SetText(text, lines);
    if (view)
        view->InvalObj(this);
    else if (m_pDocument)
        m_pDocument->UpdateObject(this);
    return true;
}

void CDrawText::ApplyProperties(const std::string& face, const std::string& size, bool bold,
                                bool underline, bool italic, int borderKind,
                                const std::string& text, int lineCount) {
    SetBorderKind(borderKind);
    m_size = size;
    m_face = face;
    m_bBold = bold, m_bUnderline = underline, m_bItalic = italic;
    SetText(text, lineCount);
    DiscardScreenFont();
    Invalidate();
}

// ---- CDrawCVField

const CDrawClass CDrawCVField::classCDraw{"CDrawCVField", &CDrawText::classCDraw};

CDrawCVField::CDrawCVField(const CRect& position, float drawScale)
    : CDrawText(position, drawScale) {
    m_logbrush.colour = 0xC0C0C0;
}

unsigned CDrawCVField::LabelStringId(int kind) {
    static constexpr unsigned ids[13] = {7406, 7407, 7408, 7409, 7402, 7403, 7404,
                                         7405, 7414, 7410, 7411, 7412, 7413};
    // The range test guards the index, and kinds start at 1: kind 1 gives 7406, "From", and kind 9
    // gives 7414, "Time". The table is not in ascending order.
    return kind >= TEXT_FIELD_FIRST && kind <= TEXT_FIELD_LAST ? ids[kind - 1] : 0;
}

std::string CDrawCVField::DefaultLabel(unsigned id) {
    switch (id) {
        case 7402:
            return "To";
        case 7403:
            return "To company";
        case 7404:
            return "To fax number";
        case 7405:
            return "To phone number";
        case 7406:
            return "From";
        case 7407:
            return "From company";
        case 7408:
            return "From fax number";
        case 7409:
            return "From phone number";
        case 7410:
            return "Date";
        case 7411:
            return "Number of pages";
        case 7412:
            return "Subject";
        case 7413:
            return "Comments";
        case 7414:
            return "Time";
        default:
            return {};
    }
}

// The document's string comes first, and the English text stands in when it is empty or there is
// no document.
void CDrawCVField::LoadLabel() {
    const unsigned id = LabelStringId(m_nTextKind);
    if (m_pDocument)
        m_label = m_pDocument->LoadString(id);
    if (m_label.empty())
        m_label = DefaultLabel(id);
}

void CDrawCVField::ApplyFieldProperties(const std::string& face, const std::string& size, bool bold,
                                        bool underline, bool italic, int borderKind) {
    SetBorderKind(borderKind);
    m_size = size;
    m_face = face;
    m_bBold = bold, m_bUnderline = underline, m_bItalic = italic;
    DiscardScreenFont();
    Invalidate();
}

void CDrawCVField::Draw(CDC* dc, IDrawView*, bool burnIn) {
    if (!dc || !dc->GetPainter())
        return;
    // A field takes its height from the horizontal resolution, unlike CDrawText, and keeps its
    // brush colour on one-bit pages.
    const int res = Resolution(dc, burnIn, true);
    int h = MulDiv(GetFontSize(), res, 72);
    int m = 2;
    CRect r = Normalized(m_position);
    CFont font;
    if (burnIn) {
        ScaleToImage(r);
        font = MakeFont(h);
        m = MulDiv(2, res, 72);
    } else {
        h = ClampToInt(std::trunc(double(h) / (m_drawScale > 0 ? m_drawScale : 1.0f)));
        if (!m_hasScreenFont) {
            m_screenFont = MakeFont(h);
            m_hasScreenFont = true;
        }
        font = m_screenFont;
    }
    RectPaint body;
    body.pen = m_bPen != 0;
    body.penWidth = m_logpen.width.x;
    body.penColour = m_logpen.colour;
    body.fill = m_bBrush != 0;
    body.fillColour = m_logbrush.colour;
    PaintRect(dc, r, body);
    // Loaded at the first drawing; a label set beforehand is kept.
    if (m_label.empty())
        LoadLabel();
    const COLORREF oldBk = dc->SetBkColor(m_logbrush.colour);
    const CFont oldFont = dc->SelectObject(font);
    ClippedText(dc, ClampToInt(int64_t(r.left) + m), ClampToInt(int64_t(r.top) + m), m_label,
                Shrunk(r, m, m));
    dc->SelectObject(oldFont);
    dc->SetBkColor(oldBk);
}
