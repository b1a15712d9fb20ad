#pragma once
// Annotation files: a list of annotation records (text, picture and drawing
// records, each on a page of a document) and the name of the base image file
// that holds the pages. The viewer keeps its drawing objects and its
// cover-page templates in these files.
//
// The file is a versioned JSON document (see README.md beside this header's
// folder). Writes go to a temporary file that is renamed over the target, so
// a failed write leaves the old file; a damaged, foreign or newer file is
// refused whole and leaves the object as it was.
//
// The base image is kept beside its annotation file: it is stored as a name
// relative to the annotation file's folder, and a stored name that is absolute
// or leaves that folder makes Read fail. GetBaseImage gives the resolved path.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

#if defined(PELANN03_BUILD)
#define PELANN03_API __attribute__((visibility("default")))
#else
#define PELANN03_API
#endif

// The class of a record.
enum FieldType : int32_t { FT_UNKNOWN = 0, FT_TEXT = 1, FT_BITMAP = 2, FT_DRAW = 3 };

// Text record kinds: 1-13 cover-page fields, 14 plain text, 15 note.
constexpr int32_t ANN_TEXT_FIRST_FIELD = 1;
constexpr int32_t ANN_TEXT_LAST_FIELD = 13;
constexpr int32_t ANN_TEXT_PLAIN = 14;
constexpr int32_t ANN_TEXT_NOTE = 15;
// Draw record kinds.
constexpr int32_t ANN_DRAW_LINE = 17;
constexpr int32_t ANN_DRAW_HIGHLIGHT = 19;
constexpr int32_t ANN_DRAW_RECTANGLE = 20;
// Border kinds.
constexpr int32_t ANN_BORDER_NONE = 0;
constexpr int32_t ANN_BORDER_THIN = 1;
constexpr int32_t ANN_BORDER_THICK = 2;
// Text attribute bits.
constexpr WORD ANN_ATTR_ITALIC = 0x1;
constexpr WORD ANN_ATTR_BOLD = 0x2;
constexpr WORD ANN_ATTR_UNDERLINE = 0x4;

// Longest face name kept, in bytes (the record holds 50 with the end).
constexpr size_t ANN_FONT_NAME_MAX = 49;

using COLORREF = DWORD;  // 0x00BBGGRR

// An opaque place in a file's record list; nullptr past the end.
struct AnnPosition;
using POSITION = AnnPosition*;

class PELANN03_API CAnnObject {
public:
    virtual ~CAnnObject();
    virtual FieldType GetFieldType() const = 0;
    virtual std::unique_ptr<CAnnObject> Clone() const = 0;

    // Dimensions as a rectangle: left, top, left + width, top + height.
    void GetDimensions(RECT* rect) const;
    void SetDimensions(const RECT& rect);
    void SetDimensions(POINT topLeft, POINT bottomRight);

    void SetPosition(LONG x, LONG y) { m_x = x, m_y = y; }
    void SetPosition(POINT p) { SetPosition(p.x, p.y); }
    void SetSize(LONG width, LONG height) { m_width = width, m_height = height; }
    void SetWidth(LONG width) { m_width = width; }
    void SetHeight(LONG height) { m_height = height; }
    void SetBorder(int32_t border) { m_border = border; }
    void SetPageNumber(SHORT page) { m_page = page; }
    void SetRotation(int32_t rotation) { m_rotation = rotation; }
    void SetDisplayType(SHORT displayType) { m_displayType = displayType; }
    void SetType(int32_t type) { m_type = type; }

    int32_t GetType() const { return m_type; }
    LONG GetX() const { return m_x; }
    LONG GetY() const { return m_y; }
    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    int32_t GetBorder() const { return m_border; }
    SHORT GetPageNumber() const { return m_page; }
    int32_t GetRotation() const { return m_rotation; }
    SHORT GetDisplayType() const { return m_displayType; }

protected:
    CAnnObject() = default;
    CAnnObject(const CAnnObject&) = default;
    CAnnObject& operator=(const CAnnObject&) = default;

private:
    SHORT m_displayType = 0;
    int32_t m_type = 0;
    LONG m_x = 0;
    LONG m_y = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    int32_t m_border = ANN_BORDER_NONE;
    SHORT m_page = 1;
    int32_t m_rotation = 0;
};

class PELANN03_API CAnnTextObject : public CAnnObject {
public:
    CAnnTextObject() = default;
    CAnnTextObject(const CAnnTextObject&) = default;
    CAnnTextObject& operator=(const CAnnTextObject&) = default;
    FieldType GetFieldType() const override { return FT_TEXT; }
    std::unique_ptr<CAnnObject> Clone() const override;

    void SetBackGroundColor(COLORREF colour) { m_background = colour; }
    void SetAttribute(WORD attribute) { m_attribute = attribute; }
    // Keeps at most ANN_FONT_NAME_MAX bytes, never splitting a character.
    void SetFontName(const char* name);
    void SetFontHeight(int32_t height) { m_fontHeight = height; }
    void SetFontAttrBold(bool on) { setBit(ANN_ATTR_BOLD, on); }
    void SetFontAttrItalic(bool on) { setBit(ANN_ATTR_ITALIC, on); }
    void SetFontAttrULine(bool on) { setBit(ANN_ATTR_UNDERLINE, on); }
    void SetReserved(int32_t value) { m_reserved = value; }
    // Lines separated by CR LF.
    void SetText(const char* text) { m_text = text ? text : ""; }
    void SetNumLines(int32_t lines) { m_lines = lines; }

    COLORREF GetBackGroundColor() const { return m_background; }
    WORD GetAttribute() const { return m_attribute; }
    const char* GetFontName() const { return m_fontName.c_str(); }
    int32_t GetFontHeight() const { return m_fontHeight; }
    bool GetFontAttrBold() const { return (m_attribute & ANN_ATTR_BOLD) != 0; }
    bool GetFontAttrItalic() const { return (m_attribute & ANN_ATTR_ITALIC) != 0; }
    bool GetFontAttrULine() const { return (m_attribute & ANN_ATTR_UNDERLINE) != 0; }
    int32_t GetReserved() const { return m_reserved; }
    const char* GetText() const { return m_text.c_str(); }
    int32_t GetNumLines() const { return m_lines; }

private:
    void setBit(WORD bit, bool on) {
        m_attribute = on ? (m_attribute | bit) : (m_attribute & ~bit);
    }

    COLORREF m_background = 0x00FFFFFF;
    WORD m_attribute = 0;
    std::string m_fontName;
    int32_t m_fontHeight = 0;
    int32_t m_reserved = 0;
    std::string m_text;
    int32_t m_lines = 0;
};

class PELANN03_API CAnnDrawObject : public CAnnObject {
public:
    CAnnDrawObject() = default;
    CAnnDrawObject(const CAnnDrawObject&) = default;
    CAnnDrawObject& operator=(const CAnnDrawObject&) = default;
    FieldType GetFieldType() const override { return FT_DRAW; }
    std::unique_ptr<CAnnObject> Clone() const override;

    void SetColor(COLORREF colour) { m_colour = colour; }
    void SetFillColor(COLORREF colour) { m_fillColour = colour; }
    void SetFill(BOOL fill) { m_fill = fill ? TRUE : FALSE; }
    void SetLineWidth(int32_t width) { m_lineWidth = width; }

    COLORREF GetColor() const { return m_colour; }
    COLORREF GetFillColor() const { return m_fillColour; }
    BOOL GetFill() const { return m_fill; }
    int32_t GetLineWidth() const { return m_lineWidth; }

private:
    COLORREF m_colour = 0;
    COLORREF m_fillColour = 0x00FFFFFF;
    BOOL m_fill = FALSE;
    int32_t m_lineWidth = 1;
};

class PELANN03_API CAnnBitmapObject : public CAnnObject {
public:
    CAnnBitmapObject() = default;
    CAnnBitmapObject(const CAnnBitmapObject&) = default;
    CAnnBitmapObject& operator=(const CAnnBitmapObject&) = default;
    FieldType GetFieldType() const override { return FT_BITMAP; }
    std::unique_ptr<CAnnObject> Clone() const override;

    void SetBitmapAttr(int32_t attribute) { m_attribute = attribute; }
    void SetBitmapPath(const char* path) { m_path = path ? path : ""; }
    int32_t GetBitmapAttr() const { return m_attribute; }
    const char* GetBitmapPath() const { return m_path.c_str(); }

private:
    int32_t m_attribute = 0;
    std::string m_path;
};

class PELANN03_API CAnnFile {
public:
    explicit CAnnFile(HWND window = 0);
    CAnnFile(const CAnnFile& other);
    CAnnFile& operator=(const CAnnFile& other);
    ~CAnnFile();

    // Reads `path`. Nonzero on success; then the records, the base image and
    // the description are those of the file. On failure nothing changes and
    // GetLastError says why. The module handle is accepted for the callers'
    // sake; the library shows no boxes.
    BOOL Read(uint32_t resourceModule, const char* path);
    // Writes the records, base image and description to `path`, atomically.
    // Fails (nothing written) when the base image is not in `path`'s folder.
    BOOL Write(uint32_t resourceModule, const char* path);

    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_records.size()); }
    POSITION GetHeadPos() const;
    // The record at `pos`; `pos` moves to the next one (nullptr after the last).
    CAnnObject* GetNext(POSITION& pos) const;

    POSITION AddTextObject(int32_t textType, const RECT& rect);
    POSITION AddDrawObject(int32_t drawType, const RECT& rect);
    POSITION AddBitmapObject(const RECT& rect);

    // The record at `pos` when it is of that class, else nullptr.
    CAnnTextObject* GetTextObject(POSITION pos) const;
    CAnnDrawObject* GetDrawObject(POSITION pos) const;
    CAnnBitmapObject* GetBitmapObject(POSITION pos) const;

    void SetBaseImage(const char* path) { m_baseImage = path ? path : ""; }
    const char* GetBaseImage() const { return m_baseImage.c_str(); }
    void SetDescription(const char* text) { m_description = text ? text : ""; }
    const char* GetDescription() const { return m_description.c_str(); }
    HWND GetWindow() const { return m_window; }

    // Why the last Read or Write failed (empty after a success).
    const char* GetLastError() const { return m_lastError.c_str(); }

private:
    CAnnObject* at(POSITION pos) const;
    POSITION append(std::unique_ptr<CAnnObject> record, const RECT& rect);

    HWND m_window;
    std::vector<std::unique_ptr<CAnnObject>> m_records;
    std::string m_baseImage;
    std::string m_description;
    std::string m_lastError;
};
