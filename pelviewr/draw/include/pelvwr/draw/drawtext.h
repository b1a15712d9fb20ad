#pragma once
// Text boxes, notes (a text box with a drop shadow) and cover-page fields
// (a label standing for data filled in when the cover page is sent).

#include <string>
#include <string_view>
#include <vector>

#include "pelvwr/draw/drawobj.h"
#include "pelx/afx/dc.h"

// Text kinds: 1..13 cover-page fields, then plain text and note.
enum { TEXT_FIELD_FIRST = 1, TEXT_FIELD_LAST = 13, TEXT_PLAIN = 14, TEXT_NOTE = 15 };

// The lines of text as drawn: split at CR LF, a lone CR or a lone LF, at
// most maxLines of them; fewer when the text has fewer breaks.
std::vector<std::string> SplitTextLines(std::string_view text, int maxLines);

// Hook the dialog layer sets: the text entry dialog, true on OK with the
// text and its line count.
using DrawTextEntry = bool (*)(std::string& text, int& lines);
void SetDrawTextEntry(DrawTextEntry entry);

class CDrawText : public CDrawRect {
public:
    static const CDrawClass classCDraw;
    CDrawText(const CRect& position, float drawScale);
    const CDrawClass* GetRuntimeClass() const override { return &classCDraw; }

    void Draw(CDC* dc, IDrawView* view, bool burnIn) override;
    bool EditText(IDrawView* view) override;
    void Rescale(float newScale, float oldScale) override;

    void SetText(const std::string& text, int lineCount);
    void SetFont(const std::string& face, const std::string& size, IDrawView* view);
    int GetFontSize() const;
    // The text dialog's results.
    void ApplyProperties(const std::string& face, const std::string& size, bool bold,
                         bool underline, bool italic, int borderKind, const std::string& text,
                         int lineCount);
    // The lines found in the text, never more than the line count.
    const std::vector<std::string>& Lines() const { return m_lines; }
    void DiscardScreenFont() { m_hasScreenFont = false; }

    int m_nTextKind = TEXT_PLAIN;
    int m_nLines = 1;
    std::string m_text;
    std::string m_face = "Arial";
    std::string m_size = "18";
    int m_bBold = 0, m_bUnderline = 0, m_bItalic = 0;

protected:
    CFont MakeFont(int height) const;
    // The page's resolution for this drawing (dots per inch).
    int Resolution(const CDC* dc, bool burnIn, bool horizontal) const;

    std::vector<std::string> m_lines;
    CFont m_screenFont;
    bool m_hasScreenFont = false;
};

class CDrawCVField : public CDrawText {
public:
    static const CDrawClass classCDraw;
    CDrawCVField(const CRect& position, float drawScale);
    const CDrawClass* GetRuntimeClass() const override { return &classCDraw; }

    void Draw(CDC* dc, IDrawView* view, bool burnIn) override;
    void LoadLabel();
    // The field dialog's results (the text is kept as it is).
    void ApplyFieldProperties(const std::string& face, const std::string& size, bool bold,
                              bool underline, bool italic, int borderKind);
    // The resource string that labels a field kind; 0 for none.
    static unsigned LabelStringId(int kind);
    static std::string DefaultLabel(unsigned stringId);

    std::string m_label;
};
