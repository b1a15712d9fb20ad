// The prompt as the start window creates it through its hooks, and a hot
// spot's request making the round trip through the property library and the
// start window back to the prompt.

#include <QCoreApplication>
#include <QEvent>

#include "autoprompt.h"
#include "pelx/win/pump.h"
#include "promptmessages.h"
#include "promptwindow.h"
#include "startfixture.h"
#include "startwindow.h"

namespace pelx::autoprompt {
namespace {

class StartHookTest : public pelx::start::testing::StartTest {
protected:
    void SetUp() override {
        StartTest::SetUp();
        // What pelstr03's start does.
        auto& hooks = pelx::start::startState().hooks;
        hooks.createAutoPrompt = [](const pelx::start::AutoPromptRequest& r) {
            return createAutoPrompt(r.instance, r.resModule, r.productIni, r.section,
                                    r.showOnDemand, r.closed);
        };
        hooks.showAutoPrompt = [](HWND prompt) { showAutoPrompt(prompt); };
    }
    void TearDown() override {
        pelx::start::destroyAutoPrompt();
        auto& hooks = pelx::start::startState().hooks;
        hooks.createAutoPrompt = nullptr;
        hooks.showAutoPrompt = nullptr;
        StartTest::TearDown();
    }
};

TEST_F(StartHookTest, TheCloseHotSpotClosesThePromptThroughTheStartWindow) {
    startWindow(true);
    const HWND h = pelx::start::startState().autoPrompt;
    PromptWindow* p = promptWindowOf(h);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->isVisible());
    const auto& spots = p->skins().skins[kFloating].hotSpots;
    int close = -1;
    for (std::size_t i = 0; i < spots.size(); ++i)
        if (spots[i].command.function == "PROP_CloseAutoPrompt")
            close = static_cast<int>(i);
    ASSERT_GE(close, 0);
    PostMessage(h, APM_RUN_HOTSPOT, static_cast<WPARAM>(close), 0);
    ASSERT_TRUE(pumpUntil([&] { return !p->isVisible(); }));
    // Closed on demand with prompting still enabled: hidden, not destroyed.
    EXPECT_FALSE(p->onDemand());
    EXPECT_FALSE(p->busy());
    EXPECT_TRUE(IsWindow(h));
}

TEST_F(StartHookTest, DestroyingFromTheStartWindowEndsThePrompt) {
    startWindow(true);
    const HWND h = pelx::start::startState().autoPrompt;
    ASSERT_TRUE(promptWindowOf(h));
    pelx::start::destroyAutoPrompt();
    pelx::win::pumpPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(promptWindowOf(h), nullptr);
}

}  // namespace
}  // namespace pelx::autoprompt
