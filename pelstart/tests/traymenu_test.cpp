// The tray menu posts the hot spots' requests to the start window.

#include <QAction>
#include <QMenu>

#include "startfixture.h"
#include "traymenu.h"

namespace pelx::start::testing {
namespace {

class TrayMenuTest : public StartTest {};

TEST_F(TrayMenuTest, EachActionPostsItsRequest) {
    // The test's requester window plays the start window here.
    QMenu menu;
    fillTrayMenu(&menu, 0, requester(), requester());
    int count = 0;
    const TrayAction* actions = trayActions(&count);
    for (int i = 0; i < count; ++i) {
        auto* action = menu.findChild<QAction*>(actions[i].name);
        if (!action)
            for (QAction* a : menu.actions())
                if (a->objectName() == actions[i].name)
                    action = a;
        ASSERT_NE(action, nullptr) << actions[i].name;
        action->trigger();
        ASSERT_TRUE(waitForReplies(i + 1)) << actions[i].name;
        const Reply& r = replies().back();
        EXPECT_EQ(r.message, actions[i].request) << actions[i].name;
        if (actions[i].request == SWM_REQUEST_SHUTDOWN) {
            EXPECT_EQ(r.word, 0u);
        } else {
            EXPECT_EQ(r.word, requester());
            EXPECT_EQ(r.value, static_cast<LPARAM>(kTrayReply));
        }
    }
    EXPECT_EQ(count, 5);
}

}  // namespace
}  // namespace pelx::start::testing
