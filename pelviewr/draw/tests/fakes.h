/*
 * Answers the calls that drawing objects make to their document and view with values a test can
 * set, and records the repaints and changes they ask for. A test points m_pDocument at the
 * document, passes the view to a call and then reads the counters and lists. The PrintTo overloads
 * make GoogleTest show coordinates in its failure messages.
 */
#pragma once
// A document and a page view as small as the objects need.

#include <vector>

#include "pelvwr/draw/drawhost.h"

struct FakeDocument : IDrawDocument {
    int xres = 200, yres = 200, bpp = 24;
    int modified = 0;
    std::vector<CDrawObj*> updated;
    IDrawView* view = nullptr;
    int PageXResolution() const override { return xres; }
    int PageYResolution() const override { return yres; }
    int PageBitsPerPixel() const override { return bpp; }
    // Counts the calls that set the flag; clearing it leaves the count alone.
    void SetModifiedFlag(bool m) override { modified += m ? 1 : 0; }
    void UpdateObject(CDrawObj* obj) override { updated.push_back(obj); }
    IDrawView* FirstView() override { return view; }
    // An empty string makes a field fall back to its built-in label.
    std::string LoadString(unsigned) const override { return {}; }
};

struct FakeView : IDrawView {
    int zoom = 100;
    CPoint scroll;
    std::vector<CDrawObj*> invalidated;
    int ZoomPercent() const override { return zoom; }
    void InvalObj(CDrawObj* obj) override { invalidated.push_back(obj); }
    CPoint ScrollPosition() const override { return scroll; }
};

#include <ostream>

inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const CPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
