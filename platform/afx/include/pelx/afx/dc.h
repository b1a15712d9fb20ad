#pragma once
// Device contexts over QPainter: the screen (a view's painting), images
// (memory bitmaps) and printers. Pens, brushes and fonts are selected as
// objects; the previous one comes back from SelectObject. Raster operations
// copy, NOT, XOR and NOT-XOR are exact on images and printers' pages; on the
// screen, outlines drawn outside painting (CClientDC) go to the view's
// overlay, so drawing them twice removes them.

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "pelx/afx/region.h"
#include "pelx/afx/types.h"

class CView;

// Pen styles, brush kinds, background modes, raster operations, text flags,
// device capabilities.
enum { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5 };
enum { TRANSPARENT = 1, OPAQUE = 2 };
enum { R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_NOTXORPEN = 10, R2_COPYPEN = 13, R2_WHITE = 16 };
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr UINT DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400;
constexpr int LOGPIXELSX = 88, LOGPIXELSY = 90, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
              RASTERCAPS = 38, PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111;
constexpr int RC_PALETTE = 0x100;

struct CPen {
    int style = PS_SOLID;
    int width = 0;  // 0: one device pixel
    COLORREF colour = 0;
    CPen() = default;
    CPen(int s, int w, COLORREF c) : style(s), width(w), colour(c) {}
};

struct CBrush {
    bool null = false;
    COLORREF colour = 0xFFFFFF;
    CBrush() = default;
    explicit CBrush(COLORREF c) : colour(c) {}
    static CBrush Null() {
        CBrush b;
        b.null = true;
        return b;
    }
};

struct CFont {
    int height = 0;  // pixels; negative: character height, as positive here
    int weight = 400;
    bool italic = false;
    bool underline = false;
    std::string face;
    CFont() = default;
    CFont(int h, int w, bool i, bool u, std::string f)
        : height(h), weight(w), italic(i), underline(u), face(std::move(f)) {}
};

// A memory bitmap.
struct CBitmap {
    QImage image;
    bool CreateCompatibleBitmap(int cx, int cy) {
        image = QImage(cx, cy, QImage::Format_RGB32);
        image.fill(Qt::white);
        return !image.isNull();
    }
};

// A palette: on true-colour displays selecting and realising change
// nothing, but the calls answer as on a palette display and the entries are
// kept.
struct CPalette {
    std::vector<COLORREF> entries;
    bool CreatePalette(const std::vector<COLORREF>& e) {
        entries = e;
        return !e.empty();
    }
};

class CDC {
public:
    enum Kind { Screen, Image, Printer };

    CDC(QPainter* painter, Kind kind);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    Kind GetKind() const { return kind_; }
    bool IsPrinting() const { return kind_ == Printer; }
    QPainter* GetPainter() const { return painter_; }

    CPen SelectObject(const CPen& pen);
    CBrush SelectObject(const CBrush& brush);
    CFont SelectObject(const CFont& font);
    CPalette* SelectPalette(CPalette* palette, bool background);
    UINT RealizePalette();

    COLORREF SetTextColor(COLORREF c);
    COLORREF SetBkColor(COLORREF c);
    int SetBkMode(int mode);
    int SetROP2(int rop);
    int GetROP2() const { return rop2_; }

    CPoint MoveTo(int x, int y);
    bool LineTo(int x, int y);
    bool Rectangle(int l, int t, int r, int b);
    bool Rectangle(const CRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    bool Ellipse(int l, int t, int r, int b);
    bool Polygon(const CPoint* pts, int count);
    void FillSolidRect(const CRect& r, COLORREF c);
    void FillRect(const CRect& r, const CBrush& b);
    void FrameRect(const CRect& r, const CBrush& b);
    // The dotted focus rectangle, drawn by inverting: twice removes it.
    void DrawFocusRect(const CRect& r);
    void InvertRect(const CRect& r);
    bool TextOut(int x, int y, const std::string& text);
    // Returns the text's height; with DT_CALCRECT only measures into r.
    int DrawText(const std::string& text, CRect* r, UINT format);
    CSize GetTextExtent(const std::string& text) const;

    bool BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
    bool StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh,
                    DWORD rop);
    bool DrawImage(const CRect& dest, const QImage& image);

    bool FillRgn(const CRgn& rgn, const CBrush& brush);
    bool PaintRgn(const CRgn& rgn);
    int SelectClipRgn(const CRgn* rgn);

    // Origins and scaling: logical (x, y) lands on device
    // ((x - windowOrg) * viewportExt / windowExt + viewportOrg).
    CPoint SetViewportOrg(int x, int y);
    CPoint SetWindowOrg(int x, int y);
    CSize SetWindowExt(int cx, int cy);
    CSize SetViewportExt(int cx, int cy);
    CPoint GetViewportOrg() const { return vpOrg_; }
    int GetDeviceCaps(int index) const;
    void SaveDC();
    void RestoreDC();

protected:
    void applyTransform();
    void applyRop();
    QPen qpen() const;
    QBrush qbrush() const;
    QImage* targetImage() const;

    QPainter* painter_;
    Kind kind_;
    CPen pen_;
    CBrush brush_;
    CFont font_;
    CPalette* palette_ = nullptr;
    COLORREF text_ = 0, bk_ = 0xFFFFFF;
    int bkMode_ = OPAQUE;
    int rop2_ = R2_COPYPEN;
    CPoint pos_;
    CPoint vpOrg_, winOrg_;
    CSize winExt_{1, 1}, vpExt_{1, 1};
};

// A DC on an image of its own (CreateCompatibleDC + a selected bitmap) or on
// a given image.
class CImageDC : public CDC {
public:
    explicit CImageDC(QImage* image);
    ~CImageDC() override;
    QImage* GetImage() const { return image_; }

private:
    QImage* image_;
    std::unique_ptr<QPainter> own_;
};

// Drawing on a view outside its painting: outlines drawn with the XOR family
// go to the view's overlay, where drawing them twice removes them.
class CClientDC : public CImageDC {
public:
    explicit CClientDC(CView* view);
    ~CClientDC() override;

private:
    CView* view_;
};
