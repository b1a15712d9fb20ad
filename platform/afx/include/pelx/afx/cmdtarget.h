#pragma once
// Commands by number. Every object that handles commands is a CCmdTarget with
// one handler table per class (its message map), chained to the table of its
// base class. A command is offered along a route of targets (view, document,
// child frame, main frame, application); the first target whose table has a
// handler takes it. Update-UI asks the same route who sets the state of a
// menu item, tool button or status pane.
//
//   const CMessageMap* CMyView::ThisMap() {
//       static const CMessageMap map = MessageMapOf<CMyView>(CScrollView::ThisMap())
//           .Command(ID_ZOOM_IN, &CMyView::OnZoomIn)
//           .UpdateUI(ID_ZOOM_IN, &CMyView::OnUpdateZoomIn)
//           .CommandRange(ID_TOOL_FIRST, ID_TOOL_LAST, &CMyView::OnTool)
//           .Message(WM_USER + 7, &CMyView::OnMyMessage);
//       return &map;
//   }

#include <functional>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

class CCmdTarget;
class CCmdUI;

// One row of a handler table.
struct CMessageMapEntry {
    enum class Kind { Command, UpdateUI, Message };
    Kind kind;
    UINT first;
    UINT last;
    std::function<void(CCmdTarget&, UINT id)> command;
    std::function<void(CCmdTarget&, CCmdUI*)> update;
    std::function<LRESULT(CCmdTarget&, WPARAM, LPARAM)> message;
};

class CMessageMap {
public:
    explicit CMessageMap(const CMessageMap* base = nullptr) : base_(base) {}
    const CMessageMap* Base() const { return base_; }
    const std::vector<CMessageMapEntry>& Entries() const { return entries_; }
    // The first entry of this table or its bases for the number, or null.
    const CMessageMapEntry* Find(CMessageMapEntry::Kind kind, UINT id) const;

protected:
    const CMessageMap* base_;
    std::vector<CMessageMapEntry> entries_;
};

// Builds the table of class T from pointers to its member functions.
template <class T>
class MessageMapOf : public CMessageMap {
public:
    explicit MessageMapOf(const CMessageMap* base) : CMessageMap(base) {}
    MessageMapOf&& Command(UINT id, void (T::*fn)()) && {
        add({CMessageMapEntry::Kind::Command,
             id,
             id,
             [fn](CCmdTarget& t, UINT) { (static_cast<T&>(t).*fn)(); },
             {},
             {}});
        return std::move(*this);
    }
    MessageMapOf&& CommandRange(UINT first, UINT last, void (T::*fn)(UINT)) && {
        add({CMessageMapEntry::Kind::Command,
             first,
             last,
             [fn](CCmdTarget& t, UINT id) { (static_cast<T&>(t).*fn)(id); },
             {},
             {}});
        return std::move(*this);
    }
    MessageMapOf&& UpdateUI(UINT id, void (T::*fn)(CCmdUI*)) && {
        return std::move(*this).UpdateUIRange(id, id, fn);
    }
    MessageMapOf&& UpdateUIRange(UINT first, UINT last, void (T::*fn)(CCmdUI*)) && {
        add({CMessageMapEntry::Kind::UpdateUI,
             first,
             last,
             {},
             [fn](CCmdTarget& t, CCmdUI* ui) { (static_cast<T&>(t).*fn)(ui); },
             {}});
        return std::move(*this);
    }
    MessageMapOf&& Message(UINT msg, LRESULT (T::*fn)(WPARAM, LPARAM)) && {
        add({CMessageMapEntry::Kind::Message,
             msg,
             msg,
             {},
             {},
             [fn](CCmdTarget& t, WPARAM w, LPARAM l) { return (static_cast<T&>(t).*fn)(w, l); }});
        return std::move(*this);
    }

private:
    void add(CMessageMapEntry e) { entries_.push_back(std::move(e)); }
};

// Declares the two members every class with a handler table has.
#define PELX_DECLARE_MESSAGE_MAP()                      \
public:                                                 \
    static const CMessageMap* ThisMap();                \
    const CMessageMap* GetMessageMap() const override { \
        return ThisMap();                               \
    }

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    static const CMessageMap* ThisMap();
    virtual const CMessageMap* GetMessageMap() const { return ThisMap(); }

    // Offers a command (ui null) or an update-UI request along this target's
    // route; true when a handler took it. Targets that pass commands on
    // (views to their document, frames to their view) override it.
    virtual bool OnCmdMsg(UINT id, CCmdUI* ui);

    // Only this target's own table, without routing.
    bool HandleOwn(UINT id, CCmdUI* ui);
    // A window message through the table; false when no entry has it.
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Whether any handler on the route would take the command.
    bool HasCommandHandler(UINT id);
};

// The state one update-UI pass gives a command's user interface. The
// framework's menus, tool bars and status panes derive from it; tests may use
// it as it is and read the state back.
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool on = true);
    virtual void SetCheck(int check = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(bool on = true);
    virtual void SetText(const std::string& text);

    // Asks the route of `target`; when nobody sets the state, the item is
    // enabled exactly when some handler takes the command (when
    // disableIfNoHandler is set).
    void DoUpdate(CCmdTarget* target, bool disableIfNoHandler = true);

    UINT m_nID;
    bool m_bEnabled = true;
    int m_nCheck = 0;
    bool m_bRadio = false;
    std::string m_strText;
    bool m_bTextSet = false;
    bool m_bEnableChanged = false;    // a handler called Enable
    bool m_bContinueRouting = false;  // a handler may set it to let later targets see it

protected:
    friend class CCmdTarget;
    bool probe_ = false;  // asks only "is there a command handler?"
};
