// Hot spots that call the property library's exports, found by module key:
// the module stays loaded only while an answer is awaited.

#include <dlfcn.h>

#include <QTest>

#include "pelvdi03.h"
#include "pelx/win/pump.h"
#include "promptmessages.h"
#include "promptwindow.h"
#include "scanfixture.h"

namespace pelx::autoprompt {
namespace {

// Global because a window procedure is a plain function with no test object at hand; SetUp empties
// it so that requests do not carry over between tests.
std::vector<std::pair<UINT, WPARAM>> g_requests;
LRESULT startProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER)
        g_requests.emplace_back(message, wParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool libraryLoaded() {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, but that handle
    // adds a reference. Without the dlclose below, the probe itself would keep the library loaded
    // and spoil later checks.
    void* h = dlopen(PELPRP03_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

class CommandsTest : public pelx::scan::testing::ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        g_requests.clear();
        // The client is registered only to ask for the product ini's name and is released before
        // the skins are read.
        HVDICLIENT c = vdiRegisterClient("TEST", 0);
        char ini[520] = {};
        vdiGetProdIniFileName(c, ini, sizeof ini);
        vdiUnregisterClient(c);
        auto read = readSkinSet(iniSkinSource(ini, "AutoPrompt", 0));
        ASSERT_TRUE(read.skins) << read.error;
        skins_ = *read.skins;
    }
    std::unique_ptr<PromptWindow> make(SkinSet skins) {
        PromptSetup setup;
        // Only the key PropertyPages leads to a library; any other key resolves to an empty path.
        setup.resolveModule = [](const std::string& key) {
            return key == "PropertyPages" ? std::string(PELPRP03_PATH) : std::string();
        };
        auto p = std::make_unique<PromptWindow>(setup, std::move(skins));
        // EXPECT instead of ASSERT, since gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(p->connectDevice());
        SendMessage(p->hwnd(), APM_SET_ON_DEMAND, 1, 0);
        p->showStep();
        return p;
    }
    HWND startWindow() {
        WNDCLASS wc{};
        wc.lpfnWndProc = startProc;
        wc.lpszClassName = "PELStartClass";
        RegisterClass(&wc);
        return CreateWindow("PELStartClass", "PELStartWindow", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    }
    SkinSet skins_;
};

TEST_F(CommandsTest, AnExportThatReturnsZeroIsUnloadedAtOnce) {
    auto p = make(skins_);
    // Checked first, because the unload check at the end would mean nothing if something else held
    // the library.
    ASSERT_FALSE(libraryLoaded());
    PostMessage(p->hwnd(), APM_RUN_HOTSPOT, 0, 0);  // scan, with no start window
    pelx::win::pumpPending();
    EXPECT_FALSE(p->busy());
    EXPECT_FALSE(p->commandModuleLoaded());
    EXPECT_FALSE(libraryLoaded());
}

TEST_F(CommandsTest, AnExportThatWillAnswerStaysLoadedUntilTheAnswer) {
    // The start window has to exist before the hot spot runs; the previous test shows that without
    // it the prompt does not stay busy.
    const HWND start = startWindow();
    ASSERT_NE(start, 0u);
    auto p = make(skins_);
    PostMessage(p->hwnd(), APM_RUN_HOTSPOT, 0, 0);
    ASSERT_TRUE(pumpUntil([] { return !g_requests.empty(); }));
    EXPECT_EQ(g_requests[0].first, 3028u);  // the scan request
    EXPECT_EQ(g_requests[0].second, p->hwnd());
    EXPECT_TRUE(p->busy());
    EXPECT_TRUE(libraryLoaded());
    // While busy a click or Enter runs nothing more.
    QTest::keyClick(p.get(), Qt::Key_Tab);
    QTest::keyClick(p.get(), Qt::Key_Return);
    pelx::win::pumpPending();
    // Still the one request from the first run: Tab and Return added none while the answer was
    // pending.
    EXPECT_EQ(g_requests.size(), 1u);

    // Sent, not posted, so the prompt has handled the answer by the time the next line checks it.
    SendMessage(p->hwnd(), APM_COMMAND_DONE, 1, 1);
    EXPECT_FALSE(p->busy());
    EXPECT_FALSE(p->commandModuleLoaded());
    EXPECT_FALSE(libraryLoaded());
    DestroyWindow(start);
}

TEST_F(CommandsTest, ASkinWithoutHotSpotsIgnoresTabAndEnter) {
    SkinSet skins = skins_;
    // Only the floating skin is emptied, in a local copy; the other two keep their hot spots.
    skins.skins[kFloating].hotSpots.clear();
    auto p = make(skins);
    ASSERT_TRUE(p->isVisible());
    QTest::keyClick(p.get(), Qt::Key_Tab);
    QTest::keyClick(p.get(), Qt::Key_Return);
    pelx::win::pumpPending();
    EXPECT_EQ(p->highlight(), -1);
    EXPECT_FALSE(p->busy());
}

}  // namespace
}  // namespace pelx::autoprompt
