/*
 * Turns mouse, key and command input on a page view into the creating, selecting, moving and
 * sizing of drawing objects. DrawToolMouse picks the tool for the current s_nToolState and passes
 * the event on. A press by a creating tool adds an empty object to the document, selects it and
 * sets up a sizing drag, which the select tool then carries out as the mouse moves. The drag lives
 * in the static s_drag, shared by the tools, so a press must fill it before moves and the release
 * read it. Commands reach the same static state through a command target made for a view.
 */
#include "viewrtools.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelvwr/drawui/drawediting.h"
#include "pelx/afx/cmdtarget.h"
#include "pelx/afx/dc.h"
#include "pelx/afx/view.h"
#include "viewrcommands.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

// One drag for the whole program, not one per view or tool: the creating tools fill it and the
// select tool reads it, so it cannot be split up without changing how they hand over.
CDrawTool::DragState CDrawTool::s_drag;
// Read by CFieldTool when it makes an object. It stays at kind 1 until a field command stores
// another.
int CDrawTool::s_nFieldKind = 1;

namespace {

// Orders the corners, since a drag may run up or to the left: a press at (50,80) and a pointer at
// (20,90) give left 20, top 80, right 50, bottom 90.
CRect Normalised(CPoint a, CPoint b) {
    return CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// Mouse points arrive in client coordinates, while object positions and hit tests here work in
// document coordinates.
CPoint ToDoc(const CViewrView& view, CPoint client) {
    return static_cast<const IDrawView&>(view).ClientToDoc(client);
}

// The shape is stored in the view even when there is no paint widget to show it.
void SetCursor(CViewrView& view, Qt::CursorShape shape) {
    view.m_cursor = shape;
    if (QWidget* w = view.GetPaintWidget())
        w->setCursor(shape);
}

// The captured flag is what the tools and DrawToolKey test to know that a press is under way, so
// it is set even without a widget. It must be paired with Release, or the widget keeps the mouse
// grab.
void Capture(CViewrView& view) {
    CDrawTool::s_drag.captured = true;
    if (QWidget* w = view.GetPaintWidget())
        w->grabMouse();
}

void Release(CViewrView& view) {
    CDrawTool::s_drag.captured = false;
    if (QWidget* w = view.GetPaintWidget())
        w->releaseMouse();
}

// Takes client coordinates. The callers wipe a frame by drawing the same rectangle a second time,
// so they must pass exactly the corners used for the last drawing.
void FocusRect(CViewrView& view, const CRect& r) {
    CClientDC dc(&view);
    dc.DrawFocusRect(r);
}

// Accepts null and answers false for it. The kind is tested before the cast, so other object kinds
// are not read as bitmaps.
bool IsFloating(const CDrawObj* obj) {
    return obj && obj->IsKindOf(DRAW_CLASS(CDrawBitmap)) &&
           static_cast<const CDrawBitmap*>(obj)->IsFloating();
}

// Takes a new object off the page again and deletes it.
void Drop(CViewrView& view, CDrawObj* obj) {
    if (!obj)
        return;
    // The selection, the document's list and s_drag.created must let go of the object before
    // Destroy, or they would keep a dangling pointer. The whole selection is cleared, not just
    // this object.
    view.ClearSelection();
    if (CViewrDoc* doc = view.GetDocument())
        doc->RemoveObject(obj);
    if (CDrawTool::s_drag.created == obj)
        CDrawTool::s_drag.created = nullptr;
    obj->Destroy();
}

// --- select -----------------------------------------------------------------

class CSelectTool : public CDrawTool {
public:
    CSelectTool() : CDrawTool(TOOL_SELECT) {}

    // Decides what the drag will do, in order of preference: a handle of the single selected
    // object gives SIZE, an object under the point gives MOVE, and empty page gives NET, the
    // selection frame.
    void OnLButtonDown(CViewrView& view, UINT flags, CPoint point) override {
        CDrawTool::OnLButtonDown(view, flags, point);
        const CPoint p = ToDoc(view, point);
        s_drag.mode = NONE;
        CDrawObj* pending = nullptr;
        const auto& selection = view.Selection();
        if (selection.size() == 1) {
            CDrawObj* obj = selection.front();
            if (IsFloating(obj))
                pending = obj;
            else if (obj->IsKindOf(DRAW_CLASS(CDrawBitmap)))
                SetCursor(view, Qt::ArrowCursor);
            // HitTest gives a handle number, with 0 for no handle. A floating picture is kept out
            // of sizing, so a press on its handles is treated as a move or as a press beside it.
            if (const int n = obj->HitTest(p, &view, true); n && !IsFloating(obj)) {
                s_drag.mode = SIZE;
                s_drag.handle = n;
            }
        }
        if (s_drag.mode == NONE) {
            CViewrDoc* doc = view.GetDocument();
            if (CDrawObj* obj = doc ? doc->ObjectAt(p, &view) : nullptr) {
                s_drag.mode = MOVE;
                // An object that is already selected keeps the selection as it is, so a drag moves
                // the whole group. Shift or Control adds a new object to the selection instead of
                // replacing it.
                if (!view.IsSelected(obj))
                    view.Select(obj, (flags & (MK_SHIFT | MK_CONTROL)) != 0);
                // The press hit the floating picture itself, which is therefore dragged and not
                // merged.
                if (obj == pending)
                    pending = nullptr;
            }
        }
        if (s_drag.mode == NONE) {
            if (!(flags & MK_SHIFT))
                view.ClearSelection();
            s_drag.mode = NET;
            // Draws the empty starting frame, because the first move begins by wiping the frame
            // between down and last.
            FocusRect(view, CRect(point.x, point.y, point.x, point.y));
        }
        if (pending) {
            // A click beside a pasted picture puts it into the page.
            if (s_drag.mode == NET)
                FocusRect(view, CRect(point.x, point.y, point.x, point.y));
            // The press is used up by the merge, also when it hit another object: the drag is
            // ended and the capture given back first. With TOOL_NONE the coming release goes to
            // the page view's own handling.
            s_drag.mode = NONE;
            Release(view);
            view.MergeFloatingPicture();
            CViewrView::s_nToolState = TOOL_NONE;
            SetCursor(view, Qt::CrossCursor);
        }
        s_drag.lastDoc = p;
    }

    // Serves both hovering and dragging, and also runs for the creating tools, which forward their
    // moves here. The checks of s_nToolState keep it from changing the cursor those tools have
    // set.
    void OnMouseMove(CViewrView& view, UINT flags, CPoint point) override {
        const auto& selection = view.Selection();
        if (!s_drag.captured) {
            if (CViewrView::s_nToolState != TOOL_SELECT)
                return;
            if (selection.size() == 1 && IsFloating(selection.front()))
                return;  // its cursor is left alone
            // Handles count only with a single selected object; with none or several the cursor is
            // the plain arrow.
            const int n = selection.size() == 1
                              ? selection.front()->HitTest(ToDoc(view, point), &view, true)
                              : 0;
            SetCursor(view, n ? selection.front()->HandleCursor(n) : Qt::ArrowCursor);
            return;
        }
        const CPoint p = ToDoc(view, point);
        switch (s_drag.mode) {
            case NET:
                // The old frame is wiped with the last point before the new one is drawn. The base
                // method then stores the new point, so it has to come after both.
                FocusRect(view, Normalised(s_drag.down, s_drag.last));
                FocusRect(view, Normalised(s_drag.down, point));
                CDrawTool::OnMouseMove(view, flags, point);
                s_drag.lastDoc = p;
                return;
            case MOVE: {
                // The step is measured from the previous move, not from the press. With lastDoc at
                // (100,100) and the pointer at (107,96) the objects shift by 7 and -4, and the
                // next step counts from (107,96).
                const int dx = p.x - s_drag.lastDoc.x, dy = p.y - s_drag.lastDoc.y;
                // Loops over a copy, so a change of the selection during MoveToRect cannot
                // invalidate the iteration.
                for (CDrawObj* obj : std::vector<CDrawObj*>(selection)) {
                    CRect r = obj->m_position;
                    r.OffsetRect(dx, dy);
                    obj->MoveToRect(r, &view);
                }
                break;
            }
            case SIZE:
                for (CDrawObj* obj : std::vector<CDrawObj*>(selection))
                    obj->MoveHandle(s_drag.handle, p, &view);
                // Returns before the base method, which would replace the handle's cursor with the
                // arrow. The two points it would have left current are therefore stored here.
                if (CViewrView::s_nToolState == TOOL_SELECT && !selection.empty()) {
                    SetCursor(view, selection.front()->HandleCursor(s_drag.handle));
                    s_drag.last = point;
                    s_drag.lastDoc = p;
                    return;
                }
                break;
            default:
                break;
        }
        s_drag.lastDoc = p;
        if (CViewrView::s_nToolState != TOOL_SELECT) {
            s_drag.last = point;
            return;  // the creating tool's cursor stays
        }
        CDrawTool::OnMouseMove(view, flags, point);
    }

    // Commits the drag. When Escape has already ended it, captured is false and neither the
    // selection nor the document is touched.
    void OnLButtonUp(CViewrView& view, UINT flags, CPoint point) override {
        if (s_drag.captured) {
            if (s_drag.mode == NET) {
                // Uses the last point drawn and not the release point, because the frame on screen
                // ends there and must be wiped exactly.
                FocusRect(view, Normalised(s_drag.down, s_drag.last));
                view.SelectWithinRect(Normalised(s_drag.down, s_drag.last), true);
            } else if (s_drag.mode == MOVE || s_drag.mode == SIZE) {
                if (CViewrDoc* doc = view.GetDocument()) {
                    doc->UpdateAllViews(nullptr, pelx::viewer::HINT_OBJECT_LIST);
                    doc->SetModifiedFlag(true);
                }
            }
        }
        // Cleared before the base method gives the capture back, so no later release can commit
        // the same drag again.
        s_drag.mode = NONE;
        CDrawTool::OnLButtonUp(view, flags, point);
    }

    // With Shift the object under the point leaves the selection; otherwise a single selected
    // object is opened. Several selected objects are left alone.
    void OnLButtonDblClk(CViewrView& view, UINT flags, CPoint point) override {
        if (flags & MK_SHIFT) {
            CViewrDoc* doc = view.GetDocument();
            if (CDrawObj* obj = doc ? doc->ObjectAt(ToDoc(view, point), &view) : nullptr)
                view.Deselect(obj);
            return;
        }
        if (view.Selection().size() == 1)
            view.Selection().front()->Open(&view);
    }

    void OnEditProperties(CViewrView& view) override {
        if (view.Selection().size() == 1 && CViewrView::s_nToolState == TOOL_SELECT)
            view.Selection().front()->EditProperties();
    }

    void OnEditText(CViewrView& view) override {
        if (view.Selection().size() == 1 && CViewrView::s_nToolState == TOOL_SELECT)
            view.Selection().front()->EditText(&view);
    }
};

// The cast and the unchecked dereference hold because Tools() registers a CSelectTool under
// TOOL_SELECT. Removing that entry would break the creating tools.
CSelectTool& SelectTool() {
    return static_cast<CSelectTool&>(*CDrawTool::FindTool(TOOL_SELECT));
}

// --- creating tools ---------------------------------------------------------------

class CCreateTool : public CDrawTool {
public:
    using CDrawTool::CDrawTool;

    // Starts a new object of no size at the press and poses as a sizing drag of its handle 1, so
    // the select tool's move code stretches it with the pointer.
    void OnLButtonDown(CViewrView& view, UINT flags, CPoint point) override {
        CDrawTool::OnLButtonDown(view, flags, point);
        CViewrDoc* doc = view.GetDocument();
        if (!doc)
            return;
        const CPoint p = ToDoc(view, point);
        // The inverse of the zoom: at 50 percent the scale is 2, at 200 percent 0.5. The lower
        // bound of 1 prevents a division by zero.
        const float scale = 100.0f / float(std::max(1, view.ZoomPercent()));
        CDrawObj* obj = Make(CRect(p.x, p.y, p.x, p.y), scale);
        obj->m_posScale = scale;
        doc->AddObject(obj);
        // The select tool sizes whatever is selected, so the new object has to be the sole
        // selection before the first move.
        view.Select(obj, false);
        s_drag.created = obj;
        s_drag.mode = SIZE;
        s_drag.handle = 1;
        s_drag.last = s_drag.down = point;
        s_drag.lastDoc = p;
    }

    void OnMouseMove(CViewrView& view, UINT flags, CPoint point) override {
        SetCursor(view, Qt::CrossCursor);
        SelectTool().OnMouseMove(view, flags, point);
    }

protected:
    // Must return a new object, not null: the press handler uses the result at once. Kinds that do
    // not need the scale ignore it, as the caller stores it in m_posScale anyway.
    virtual CDrawObj* Make(const CRect& at, float scale) const = 0;

    // A click gives a 100 x 50 object; a box narrower than 20 becomes 100 wide.
    static CPoint Sized(CPoint q, CPoint d) {
        // The sizes are in client pixels, before the conversion to document coordinates. A short
        // drag to the left also turns to the right: from (200,200) to (190,260) the end becomes
        // (300,260). The height of a real drag is left alone.
        if (q == d)
            return CPoint(d.x + 100, d.y + 50);
        if (std::abs(q.x - d.x) < 20)
            q.x = d.x + 100;
        return q;
    }
    void Finish(CViewrView& view, UINT flags, CPoint q) {
        // The end point may have been adjusted after the last move, so one more move brings the
        // object there. It must run while the mouse is still captured and the mode is SIZE, hence
        // before the release.
        if (q != s_drag.last)
            OnMouseMove(view, flags, q);
        SelectTool().OnLButtonUp(view, flags, q);
        // From here the object is an ordinary one, and a later Escape must not delete it. The tool
        // works once, then selecting is current again.
        s_drag.created = nullptr;
        CViewrView::s_nToolState = TOOL_SELECT;
        SetCursor(view, Qt::ArrowCursor);
    }
};

// One class for the line, rectangle and highlight tools, which differ in the shape number given to
// the object and in how the end point is adjusted.
class CShapeTool : public CCreateTool {
public:
    CShapeTool(int state, int shape) : CCreateTool(state), shape_(shape) {}

    void OnLButtonUp(CViewrView& view, UINT flags, CPoint point) override {
        if (!s_drag.created) {
            CDrawTool::OnLButtonUp(view, flags, point);
            return;
        }
        const CPoint d = s_drag.down;
        CPoint q = point;
        // A dragged line skips the minimum width, which would make a vertical line impossible.
        // Instead it snaps when nearly straight: from (100,100) to (102,180) it ends at (100,180).
        // A mere click still gets the default size.
        if (shape_ != SHAPE_LINE || q == d) {
            q = Sized(q, d);
        } else if (std::abs(q.x - d.x) < 3) {
            q.x = d.x;  // vertical
        } else if (std::abs(q.y - d.y) < 3) {
            q.y = d.y;  // horizontal
        }
        Finish(view, flags, q);
    }

protected:
    CDrawObj* Make(const CRect& at, float) const override {
        auto* obj = new CDrawRect(at);
        obj->m_nShape = shape_;
        if (shape_ == SHAPE_HIGHLIGHT) {
            obj->SetBorderKind(0);
            obj->m_bPen = 0;
            obj->m_bBrush = 1;
            obj->m_logbrush.colour = 0x00FFFF;
        }
        return obj;
    }

private:
    int shape_;
};

// Makes plain text or a note, then opens the text for editing as soon as the box is drawn.
class CTextTool : public CCreateTool {
public:
    CTextTool(int state, int kind) : CCreateTool(state), kind_(kind) {}

    void OnLButtonUp(CViewrView& view, UINT flags, CPoint point) override {
        // Kept in a local variable because Finish clears s_drag.created.
        CDrawObj* obj = s_drag.created;
        if (!obj) {
            CDrawTool::OnLButtonUp(view, flags, point);
            return;
        }
        Finish(view, flags, Sized(point, s_drag.down));
        // Editing starts after Finish, when the mouse is no longer grabbed. If EditText returns
        // false, the new object is taken off the page again.
        if (!obj->EditText(&view))
            Drop(view, obj);
    }

protected:
    CDrawObj* Make(const CRect& at, float scale) const override {
        auto* obj = new CDrawText(at, scale);
        obj->m_nTextKind = kind_;
        if (kind_ == TEXT_NOTE) {
            obj->m_logbrush.colour = 0x00FFFF;
        } else {
            obj->m_bBrush = 0;
            obj->m_displayType = 1;
        }
        return obj;
    }

private:
    int kind_;
};

// Pictures and fields: a click without a drag makes nothing and selects.
class CFrameTool : public CCreateTool {
public:
    using CCreateTool::CCreateTool;

    void OnLButtonUp(CViewrView& view, UINT flags, CPoint point) override {
        CDrawObj* obj = s_drag.created;
        if (!obj) {
            CDrawTool::OnLButtonUp(view, flags, point);
            return;
        }
        // The click is replayed as a press of the select tool, so it selects what lies under the
        // point. The empty object must be dropped first, or it could be found there itself.
        if (point == s_drag.down) {
            Drop(view, obj);
            obj = nullptr;
            CViewrView::s_nToolState = TOOL_SELECT;
            SelectTool().OnLButtonDown(view, flags, point);
        }
        // Ends either the replayed press or the sizing drag. The end point is not adjusted here,
        // so the frame keeps the size from the last move.
        SelectTool().OnLButtonUp(view, flags, point);
        s_drag.created = nullptr;
        // Called after the release, so a follow-up such as asking for a file does not run with the
        // mouse grabbed.
        if (obj)
            Created(view, obj);
        if (CViewrView::s_nToolState != TOOL_NONE)
            CViewrView::s_nToolState = TOOL_SELECT;
        SetCursor(view, Qt::ArrowCursor);
    }

protected:
    virtual void Created(CViewrView&, CDrawObj*) {}
};

// Draws the frame first and asks for the picture file afterwards; m_bNeedsFile marks a frame that
// has no file yet.
class CPictureTool : public CFrameTool {
public:
    CPictureTool() : CFrameTool(TOOL_PICTURE) {}

protected:
    CDrawObj* Make(const CRect& at, float) const override {
        auto* obj = new CDrawBitmap(at);
        obj->m_bNeedsFile = 1;
        return obj;
    }
    void Created(CViewrView& view, CDrawObj* obj) override {
        auto* picture = static_cast<CDrawBitmap*>(obj);
        if (!picture->m_bNeedsFile)
            return;
        std::string path;
        // Without a chosen file the empty frame is removed from the page.
        if (!AskPictureFile(path, view.GetWidget())) {
            Drop(view, obj);
            return;
        }
        // LoadPicture takes no argument, so the path has to be in the object before the call.
        picture->m_path = path;
        picture->LoadPicture();
        picture->m_bNeedsFile = 0;
        view.InvalObj(picture);
    }
};

// The kind is taken from s_nFieldKind at the press, so the command must have stored it before
// drawing begins.
class CFieldTool : public CFrameTool {
public:
    CFieldTool() : CFrameTool(TOOL_FIELD) {}

protected:
    CDrawObj* Make(const CRect& at, float scale) const override {
        auto* obj = new CDrawCVField(at, scale);
        obj->m_nTextKind = s_nFieldKind;
        return obj;
    }
};

// Built on first use and kept for the rest of the run, so the plain pointers from FindTool stay
// usable. A new tool needs an entry here, or its state finds no tool and the mouse falls through
// to the page view.
std::vector<std::unique_ptr<CDrawTool>>& Tools() {
    static std::vector<std::unique_ptr<CDrawTool>> tools = [] {
        std::vector<std::unique_ptr<CDrawTool>> t;
        t.push_back(std::make_unique<CSelectTool>());
        t.push_back(std::make_unique<CShapeTool>(TOOL_LINE, SHAPE_LINE));
        t.push_back(std::make_unique<CShapeTool>(TOOL_RECTANGLE, SHAPE_RECTANGLE));
        t.push_back(std::make_unique<CShapeTool>(TOOL_HIGHLIGHT, SHAPE_HIGHLIGHT));
        t.push_back(std::make_unique<CPictureTool>());
        t.push_back(std::make_unique<CTextTool>(TOOL_TEXT, TEXT_PLAIN));
        t.push_back(std::make_unique<CTextTool>(TOOL_NOTE, TEXT_NOTE));
        t.push_back(std::make_unique<CFieldTool>());
        return t;
    }();
    return tools;
}

// --- commands ------------------------------------------------------------------

struct ToolCommand {
    UINT id;
    int state;
};
// Field commands are not listed: they share the state TOOL_FIELD and are told apart by their kind.
constexpr ToolCommand kToolCommands[] = {{ID_TOOL_SELECT, TOOL_SELECT},
                                         {ID_TOOL_LINE, TOOL_LINE},
                                         {ID_TOOL_RECTANGLE, TOOL_RECTANGLE},
                                         {ID_TOOL_HIGHLIGHT, TOOL_HIGHLIGHT},
                                         {ID_TOOL_PICTURE, TOOL_PICTURE},
                                         {ID_TOOL_TEXT, TOOL_TEXT},
                                         {ID_TOOL_NOTE, TOOL_NOTE}};

int ToolOfCommand(UINT id) {
    for (const ToolCommand& c : kToolCommands)
        if (c.id == id)
            return c.state;
    // A kind of 0 means that the id is no field command either, which gives TOOL_NONE.
    return FieldKindOfCommand(id) ? TOOL_FIELD : TOOL_NONE;
}

class CDrawToolCommands : public CCmdTarget {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CDrawToolCommands(CViewrView& view) : view_(view) {}

    void OnTool(UINT id) {
        const int state = ToolOfCommand(id);
        // An unknown id leaves the region, the pan mode and the current tool untouched.
        if (state == TOOL_NONE)
            return;
        if (state == TOOL_FIELD)
            CDrawTool::s_nFieldKind = FieldKindOfCommand(id);
        view_.ClearRegion(true);
        // Pan mode must go off, as DrawToolMouse leaves new presses to the page view while it is
        // on.
        view_.m_bPanMode = false;
        CViewrView::s_nToolState = state;
        SetCursor(view_, state == TOOL_SELECT ? Qt::ArrowCursor : Qt::CrossCursor);
    }
    void OnUpdateTool(CCmdUI* ui) {
        const int state = ToolOfCommand(ui->m_nID);
        ui->Enable(view_.PageImage() != nullptr && !view_.PanelOpen());
        bool on = CViewrView::s_nToolState == state;
        // The field commands share one state, so the kind decides as well: with kind 3 stored,
        // 36277 is marked and 36278 is not.
        if (state == TOOL_FIELD)
            on = on && CDrawTool::s_nFieldKind == FieldKindOfCommand(ui->m_nID);
        ui->SetRadio(on && !view_.PanelOpen());
    }
    // Goes through the select tool whatever tool is current; its handler checks again for one
    // selected object and TOOL_SELECT.
    void OnProperties() {
        if (CDrawTool* tool = CDrawTool::FindTool(TOOL_SELECT))
            tool->OnEditProperties(view_);
    }
    void OnEditText() {
        if (CDrawTool* tool = CDrawTool::FindTool(TOOL_SELECT))
            tool->OnEditText(view_);
    }
    void OnUpdateOneObject(CCmdUI* ui) {
        ui->Enable(view_.Selection().size() == 1 && CViewrView::s_nToolState == TOOL_SELECT &&
                   !view_.PanelOpen());
    }

private:
    CViewrView& view_;
};

// OnTool needs to know which command was chosen, so even a single command is registered as a range
// of one id. A new tool command needs its two entries here as well as its line in kToolCommands.
const CMessageMap* CDrawToolCommands::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CDrawToolCommands>(CCmdTarget::ThisMap())
            .CommandRange(ID_TOOL_SELECT, ID_TOOL_SELECT, &CDrawToolCommands::OnTool)
            .CommandRange(ID_TOOL_LINE, ID_TOOL_LINE, &CDrawToolCommands::OnTool)
            .CommandRange(ID_TOOL_RECTANGLE, ID_TOOL_RECTANGLE, &CDrawToolCommands::OnTool)
            .CommandRange(ID_TOOL_HIGHLIGHT, ID_TOOL_HIGHLIGHT, &CDrawToolCommands::OnTool)
            .CommandRange(ID_TOOL_PICTURE, ID_TOOL_PICTURE, &CDrawToolCommands::OnTool)
            .CommandRange(ID_TOOL_TEXT, ID_TOOL_TEXT, &CDrawToolCommands::OnTool)
            .CommandRange(ID_TOOL_NOTE, ID_TOOL_NOTE, &CDrawToolCommands::OnTool)
            .CommandRange(ID_TOOL_FIELD_FIRST, ID_TOOL_FIELD_LAST, &CDrawToolCommands::OnTool)
            .UpdateUIRange(ID_TOOL_SELECT, ID_TOOL_SELECT, &CDrawToolCommands::OnUpdateTool)
            .UpdateUIRange(ID_TOOL_LINE, ID_TOOL_LINE, &CDrawToolCommands::OnUpdateTool)
            .UpdateUIRange(ID_TOOL_RECTANGLE, ID_TOOL_RECTANGLE, &CDrawToolCommands::OnUpdateTool)
            .UpdateUIRange(ID_TOOL_HIGHLIGHT, ID_TOOL_HIGHLIGHT, &CDrawToolCommands::OnUpdateTool)
            .UpdateUIRange(ID_TOOL_PICTURE, ID_TOOL_PICTURE, &CDrawToolCommands::OnUpdateTool)
            .UpdateUIRange(ID_TOOL_TEXT, ID_TOOL_TEXT, &CDrawToolCommands::OnUpdateTool)
            .UpdateUIRange(ID_TOOL_NOTE, ID_TOOL_NOTE, &CDrawToolCommands::OnUpdateTool)
            .UpdateUIRange(ID_TOOL_FIELD_FIRST, ID_TOOL_FIELD_LAST,
                           &CDrawToolCommands::OnUpdateTool)
            .Command(ID_OBJECT_PROPERTIES, &CDrawToolCommands::OnProperties)
            .Command(ID_OBJECT_EDIT_TEXT, &CDrawToolCommands::OnEditText)
            .UpdateUI(ID_OBJECT_PROPERTIES, &CDrawToolCommands::OnUpdateOneObject)
            .UpdateUI(ID_OBJECT_EDIT_TEXT, &CDrawToolCommands::OnUpdateOneObject);
    return &map;
}

// The target keeps a reference to the view, so the view must outlive it.
std::unique_ptr<CCmdTarget> MakeDrawToolCommands(CViewrView& view) {
    return std::make_unique<CDrawToolCommands>(view);
}

}  // namespace

// --- the base tool ---------------------------------------------------------------

void CDrawTool::OnLButtonDown(CViewrView& view, UINT, CPoint point) {
    // Derived tools call this first: it grabs the mouse and sets both points to the press, from
    // which a click is later told from a drag.
    Capture(view);
    s_drag.down = s_drag.last = point;
}

void CDrawTool::OnLButtonDblClk(CViewrView&, UINT, CPoint) {}

void CDrawTool::OnLButtonUp(CViewrView& view, UINT, CPoint point) {
    Release(view);
    // A release exactly at the press counts as a click and returns to selecting; after a drag the
    // state is left to the derived tool.
    if (point == s_drag.down)
        CViewrView::s_nToolState = TOOL_SELECT;
}

void CDrawTool::OnMouseMove(CViewrView& view, UINT, CPoint point) {
    s_drag.last = point;
    SetCursor(view, Qt::ArrowCursor);
}

void CDrawTool::OnEditProperties(CViewrView&) {}
void CDrawTool::OnEditText(CViewrView&) {}

void CDrawTool::OnCancel(CViewrView&) {
    CViewrView::s_nToolState = TOOL_SELECT;
}

// Gives null for a state that has no tool, such as TOOL_NONE. The tool still belongs to the list.
CDrawTool* CDrawTool::FindTool(int toolState) {
    for (const auto& tool : Tools())
        if (tool->m_nToolState == toolState)
            return tool.get();
    return nullptr;
}

// Returns 0 for an id that is no field command, which callers use as false, so no kind may be 0.
// The table is needed because the ids do not follow the order of the kinds: 36275 gives 1, but
// 36271 gives 5.
int FieldKindOfCommand(UINT id) {
    static constexpr struct {
        UINT id;
        int kind;
    } kFields[] = {{36275, 1},  {36276, 2},  {36277, 3}, {36278, 4}, {36271, 5},
                   {36272, 6},  {36273, 7},  {36274, 8}, {36283, 9}, {36280, 10},
                   {36279, 11}, {36281, 12}, {36282, 13}};
    for (const auto& f : kFields)
        if (f.id == id)
            return f.kind;
    return 0;
}

// Returns true when the event is used up and false when the page view should handle it. A drag
// already captured stays with its tool even if pan mode is on.
bool DrawToolMouse(CViewrView& view, ToolMouse event, UINT flags, CPoint point) {
    const int state = CViewrView::s_nToolState;
    if (state == TOOL_NONE || (view.m_bPanMode && !CDrawTool::s_drag.captured))
        return false;  // the page view's own handling: regions, panning
    CDrawTool* tool = CDrawTool::FindTool(state);
    if (!tool)
        return false;
    // Presses, releases and moves only while the page can be edited; a
    // release still ends a press that began before a panel opened.
    const bool editable = !view.PanelOpen() && view.PageImage() != nullptr;
    switch (event) {
        case ToolMouse::Down:
            // Reported as handled though nothing is done, so the press does not reach the page
            // view instead.
            if (!editable)
                return true;
            tool->OnLButtonDown(view, flags, point);
            return true;
        case ToolMouse::Up:
            if (!editable && !CDrawTool::s_drag.captured)
                return true;
            tool->OnLButtonUp(view, flags, point);
            return true;
        case ToolMouse::Move:
            if (editable)
                tool->OnMouseMove(view, flags, point);
            return true;
        case ToolMouse::DoubleClick:
            tool->OnLButtonDblClk(view, flags, point);
            return true;
    }
    return false;
}

// Returns true when the key is used up. Escape counts just during a press, and the arrow keys just
// between presses, with the select tool and something selected.
bool DrawToolKey(CViewrView& view, UINT key, UINT flags) {
    if (key == static_cast<UINT>(Qt::Key_Escape) || key == 0x1B) {
        // Escape during a press cancels the tool; an object being drawn goes.
        if (!CDrawTool::s_drag.captured || CViewrView::s_nToolState == TOOL_NONE)
            return false;
        // The frame is wiped while the mode and both points still describe it.
        if (CDrawTool::s_drag.mode == CDrawTool::NET)
            FocusRect(view, Normalised(CDrawTool::s_drag.down, CDrawTool::s_drag.last));
        // Does nothing when the drag created no object, as with a selection frame.
        Drop(view, CDrawTool::s_drag.created);
        CDrawTool::s_drag.mode = CDrawTool::NONE;
        Release(view);
        // The cancel handler sets the state back to TOOL_SELECT, so the tool is looked up by the
        // state it had during the press.
        if (CDrawTool* tool = CDrawTool::FindTool(CViewrView::s_nToolState))
            tool->OnCancel(view);
        SetCursor(view, Qt::ArrowCursor);
        return true;
    }
    if (CViewrView::s_nToolState != TOOL_SELECT || view.Selection().empty() ||
        CDrawTool::s_drag.captured)
        return false;
    // Key messages carry no modifier flags here: ask the keyboard.
    const bool shift =
        (flags & MK_SHIFT) || (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    // Steps are in document units: Shift with the up arrow gives dy = -10, the left arrow alone dx
    // = -1.
    const int step = shift ? 10 : 1;
    int dx = 0, dy = 0;
    switch (key) {
        case Qt::Key_Left:
            dx = -step;
            break;
        case Qt::Key_Right:
            dx = step;
            break;
        case Qt::Key_Up:
            dy = -step;
            break;
        case Qt::Key_Down:
            dy = step;
            break;
        default:
            return false;
    }
    for (CDrawObj* obj : std::vector<CDrawObj*>(view.Selection())) {
        CRect r = obj->m_position;
        r.OffsetRect(dx, dy);
        obj->MoveToRect(r, &view);
    }
    return true;
}

// The result is ignored: when no tool takes the double-click, nothing else happens here.
void CViewrView::OnLButtonDblClk(UINT flags, CPoint point) {
    DrawToolMouse(*this, ToolMouse::DoubleClick, flags, point);
}

// Hands over the factory and not a finished target, because a target is bound to one view.
void RegisterDrawToolCommands() {
    RegisterViewCommands(&MakeDrawToolCommands);
}
