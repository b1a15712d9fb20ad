// Command routing and update-UI without a window: a chain of five targets
// that passes on what it does not take, as view, document, child frame,
// main frame and application do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelx/afx/cmdtarget.h"

namespace {

std::vector<std::string> g_calls;

class Link : public CCmdTarget {
    PELX_DECLARE_MESSAGE_MAP()
public:
    Link(std::string name, Link* next) : name_(std::move(name)), next_(next) {}
    bool OnCmdMsg(UINT id, CCmdUI* ui) override {
        return HandleOwn(id, ui) || (next_ && next_->OnCmdMsg(id, ui));
    }
    void OnShared() { g_calls.push_back(name_ + ":shared"); }
    void OnRange(UINT id) { g_calls.push_back(name_ + ":" + std::to_string(id)); }
    void OnUpdateShared(CCmdUI* ui) { ui->SetCheck(name_ == "view" ? 1 : 2); }
    void OnUpdatePassOn(CCmdUI* ui) { ui->m_bContinueRouting = true; }
    LRESULT OnPing(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) + l; }

    std::string name_;
    Link* next_;
};

// Every link of the chain has the same table; which one answers depends on
// how far the command travels.
class View : public Link {
    PELX_DECLARE_MESSAGE_MAP()
public:
    using Link::Link;
    void OnViewOnly() { g_calls.push_back("view:only"); }
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(false); }
};

const CMessageMap* Link::ThisMap() {
    static const CMessageMap map = MessageMapOf<Link>(CCmdTarget::ThisMap())
                                       .Command(100, &Link::OnShared)
                                       .UpdateUI(100, &Link::OnUpdateShared)
                                       .CommandRange(200, 209, &Link::OnRange)
                                       .UpdateUI(300, &Link::OnUpdatePassOn)
                                       .Message(0x401, &Link::OnPing);
    return &map;
}

const CMessageMap* View::ThisMap() {
    static const CMessageMap map = MessageMapOf<View>(Link::ThisMap())
                                       .Command(150, &View::OnViewOnly)
                                       .UpdateUI(151, &View::OnUpdateDisabled);
    return &map;
}

class Plain : public Link {
public:
    using Link::Link;
};

struct Chain {
    Plain app{"app", nullptr};
    Plain main{"main", &app};
    Plain child{"child", &main};
    Plain doc{"doc", &child};
    View view{"view", &doc};
};

TEST(CommandRouting, FirstTargetOnTheRouteWins) {
    Chain c;
    g_calls.clear();
    EXPECT_TRUE(c.view.OnCmdMsg(100, nullptr));
    EXPECT_TRUE(c.doc.OnCmdMsg(205, nullptr));
    EXPECT_TRUE(c.view.OnCmdMsg(150, nullptr));
    EXPECT_FALSE(c.doc.OnCmdMsg(150, nullptr));   // only the view has it
    EXPECT_FALSE(c.view.OnCmdMsg(210, nullptr));  // outside the range
    EXPECT_EQ(g_calls, (std::vector<std::string>{"view:shared", "doc:205", "view:only"}));
}

TEST(CommandRouting, UpdateUiDefaultsFollowTheHandlers) {
    Chain c;
    struct Case {
        UINT id;
        bool enabled;
        int check;
    };
    // 100: the view's update handler checks it; 150: handler, no update
    // handler: enabled; 151: disabled by its handler; 300: every handler
    // passes it on and there is no command: disabled; 999: nobody: disabled.
    for (const Case k : {Case{100, true, 1}, Case{150, true, 0}, Case{151, false, 0},
                         Case{300, false, 0}, Case{999, false, 0}, Case{205, true, 0}}) {
        CCmdUI ui(k.id);
        ui.DoUpdate(&c.view);
        EXPECT_EQ(ui.m_bEnabled, k.enabled) << k.id;
        EXPECT_EQ(ui.m_nCheck, k.check) << k.id;
    }
    CCmdUI fromDoc(100);
    fromDoc.DoUpdate(&c.doc);
    EXPECT_EQ(fromDoc.m_nCheck, 2);  // the document's handler answered
}

TEST(CommandRouting, ProbingForAHandlerRunsNothing) {
    Chain c;
    g_calls.clear();
    EXPECT_TRUE(c.view.HasCommandHandler(205));
    EXPECT_FALSE(c.view.HasCommandHandler(999));
    EXPECT_TRUE(g_calls.empty());
}

TEST(CommandRouting, WindowMessagesGoThroughTheTable) {
    View v{"view", nullptr};
    LRESULT r = 0;
    EXPECT_TRUE(v.HandleMessage(0x401, 2, 40, r));
    EXPECT_EQ(r, 42);
    EXPECT_FALSE(v.HandleMessage(0x402, 0, 0, r));
}

}  // namespace
