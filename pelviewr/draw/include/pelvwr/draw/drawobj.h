#pragma once
// Drawing objects placed on a page: the common base and the class test that
// other parts of the viewer use to tell the kinds apart.

#include <Qt>

#include "pelx/afx/types.h"

class CDC;
class IDrawDocument;
class IDrawView;

// Run-time class information: a name and the base class.
struct CDrawClass {
    const char* name;
    const CDrawClass* base;
};
#define DRAW_CLASS(name) (&name::classCDraw)

constexpr int PS_INSIDEFRAME = 6;

struct LOGPEN {
    int style = PS_INSIDEFRAME;
    CPoint width{2, 2};
    COLORREF colour = 0;
};
struct LOGBRUSH {
    int style = 0;  // BS_SOLID
    COLORREF colour = 0xC0C0C0;
    int hatch = 0;
};

// Selection states passed to DrawHandles.
enum { DRAW_NORMAL = 0, DRAW_SELECTED = 1, DRAW_ACTIVE = 2 };

class CDrawObj {
public:
    static const CDrawClass classCDraw;
    explicit CDrawObj(const CRect& position);
    virtual ~CDrawObj() = default;
    CDrawObj(const CDrawObj&) = delete;
    CDrawObj& operator=(const CDrawObj&) = delete;

    virtual const CDrawClass* GetRuntimeClass() const { return &classCDraw; }
    bool IsKindOf(const CDrawClass* cls) const;

    virtual int HandleCount() const { return 8; }
    virtual CPoint HandlePoint(int n) const;
    virtual Qt::CursorShape HandleCursor(int n) const;
    void SetPenColor(COLORREF colour, bool repaint);
    void SetFillColor(COLORREF colour, bool repaint);
    virtual void SetBorderKind(int kind);
    // Draws on a screen or, with burnIn, into a page image at image pixels.
    virtual void Draw(CDC* dc, IDrawView* view, bool burnIn);
    void DrawHandles(CDC* dc, int state) const;
    void MoveToRect(const CRect& r, IDrawView* view);
    int HitTest(CPoint point, IDrawView* view, bool selected) const;
    virtual bool IntersectsRect(const CRect& r) const;
    virtual void MoveHandle(int n, CPoint point, IDrawView* view);
    void Open(IDrawView* view);
    // The property dialogs belong to the dialog layer, reached through the
    // hook; without one nothing happens.
    virtual bool EditProperties();
    virtual bool EditText(IDrawView*) { return false; }
    void Destroy() { delete this; }
    void ScaleToImage(CRect& r) const;
    virtual void Rescale(float newScale, float oldScale);

    // The area a handle answers to, in view units.
    CRect HandleHitRect(int n, IDrawView* view) const;
    // The fill-and-border dialog's choices, as given to and taken from it.
    int FillChoice() const;
    void ApplyFillChoice(int fillChoice, int borderKind);
    // Repaints in every view (or in the one given) and marks the document
    // modified.
    void Invalidate(IDrawView* view = nullptr);

    CRect m_position;
    IDrawDocument* m_pDocument = nullptr;
    int m_bPen = 1;
    LOGPEN m_logpen;
    int m_bBrush = 1;
    LOGBRUSH m_logbrush;
    int m_borderKind = 0;
    float m_drawScale = 1.0f;
    float m_posScale = 1.0f;
    int m_displayType = 0;

protected:
    // Selects pen and brush as the object says; restores in the destructor.
    class Tools;
};

// Hook the dialog layer sets: runs the object's property dialog, true on OK.
using DrawPropertyEditor = bool (*)(CDrawObj& obj);
void SetDrawPropertyEditor(DrawPropertyEditor editor);
DrawPropertyEditor GetDrawPropertyEditor();

// Shape kinds of CDrawRect.
enum { SHAPE_LINE = 17, SHAPE_HIGHLIGHT = 19, SHAPE_RECTANGLE = 20 };

class CDrawRect : public CDrawObj {
public:
    static const CDrawClass classCDraw;
    explicit CDrawRect(const CRect& position);
    const CDrawClass* GetRuntimeClass() const override { return &classCDraw; }

    int HandleCount() const override;
    CPoint HandlePoint(int n) const override;
    Qt::CursorShape HandleCursor(int n) const override;
    void SetBorderKind(int kind) override;
    void Draw(CDC* dc, IDrawView* view, bool burnIn) override;
    bool IntersectsRect(const CRect& r) const override;
    void MoveHandle(int n, CPoint point, IDrawView* view) override;

    // The line width dialog's result: pen width on both axes.
    void ApplyLineWidth(int width);

    int m_nShape = SHAPE_RECTANGLE;
};
