#pragma once
// The drawing tools of the page view: select, move and resize objects, and
// create lines, rectangles, highlights, pictures, text boxes, notes and
// cover-page fields with the mouse. The page view offers its mouse messages
// to the tool of the current tool state (CViewrView::s_nToolState); the
// tool commands, the object properties and the in-place text editing are a
// command table of their own, registered with RegisterViewCommands.

#include <vector>

#include "pelx/afx/types.h"

class CDrawObj;
class CViewrView;

// Tool states and the commands that choose them.
enum : int {
    TOOL_NONE = 0,
    TOOL_SELECT = 1,
    TOOL_LINE = 2,
    TOOL_RECTANGLE = 3,
    TOOL_HIGHLIGHT = 5,
    TOOL_PICTURE = 6,
    TOOL_TEXT = 7,
    TOOL_NOTE = 8,
    TOOL_FIELD = 9,
};
enum : UINT {
    ID_TOOL_SELECT = 36356,
    ID_TOOL_LINE = 36264,
    ID_TOOL_RECTANGLE = 36288,
    ID_TOOL_HIGHLIGHT = 36286,
    ID_TOOL_PICTURE = 36265,
    ID_TOOL_TEXT = 36258,
    ID_TOOL_NOTE = 36297,
    ID_TOOL_FIELD_FIRST = 36271,
    ID_TOOL_FIELD_LAST = 36283,
    ID_OBJECT_PROPERTIES = 36295,
    ID_OBJECT_EDIT_TEXT = 36296,
};

// The field kind a field command stands for (0 for other commands).
int FieldKindOfCommand(UINT id);

enum class ToolMouse { Down, Up, Move, DoubleClick };

// Offered by the page view while the tool state is not 0; true when a tool
// took the message.
bool DrawToolMouse(CViewrView& view, ToolMouse event, UINT flags, CPoint point);
// Arrow keys move the selected objects (by 10 with Shift); true when taken.
bool DrawToolKey(CViewrView& view, UINT key, UINT flags);

// A tool: one per tool state, found by number.
class CDrawTool {
public:
    explicit CDrawTool(int toolState) : m_nToolState(toolState) {}
    virtual ~CDrawTool() = default;

    virtual void OnLButtonDown(CViewrView& view, UINT flags, CPoint point);
    virtual void OnLButtonDblClk(CViewrView& view, UINT flags, CPoint point);
    virtual void OnLButtonUp(CViewrView& view, UINT flags, CPoint point);
    virtual void OnMouseMove(CViewrView& view, UINT flags, CPoint point);
    virtual void OnEditProperties(CViewrView& view);
    virtual void OnEditText(CViewrView& view);
    virtual void OnCancel(CViewrView& view);

    // The first tool registered under the tool state; null for none.
    static CDrawTool* FindTool(int toolState);

    const int m_nToolState;

    // What the current press does (select mode).
    enum SelectMode { NONE = 0, NET = 1, MOVE = 2, SIZE = 3 };
    struct DragState {
        CPoint down;     // client coordinates of the last press
        CPoint last;     // last mouse point, client coordinates
        CPoint lastDoc;  // last point in view units
        int mode = NONE;
        int handle = 0;
        bool captured = false;
        CDrawObj* created = nullptr;  // the object the current press made
    };
    static DragState s_drag;
    // The field kind the field tool creates (1..13).
    static int s_nFieldKind;
};

// Registers the tools' command table with the page view; the viewer calls it
// once at start-up.
void RegisterDrawToolCommands();
