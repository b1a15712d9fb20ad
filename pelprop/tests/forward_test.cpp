// The forwarding exports, loaded and looked up by name as the auto-prompt's
// hot spots do, against a stand-in start window in this process.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"
#include "startmessages.h"
#include "startrequests.h"

namespace {

using namespace std::chrono_literals;

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by the window procedure, which has no access to the fixture, and cleared before each
// test.
std::vector<Posted> g_posted;

// Leaves out messages below WM_USER, so that window creation adds nothing to the count of
// forwarded requests.
LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER)
        g_posted.push_back({message, wParam, lParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

struct ExportCase {
    const char* name;
    bool takesWindow;
    UINT request;
};
// GoogleTest finds this by the argument's type and prints the export's name in failures instead of
// the struct's bytes.
void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.name;
}

using WindowExport = LRESULT (*)(HWND, UINT);
using PlainExport = LRESULT (*)();

// Each test below runs once for each export in the table, with a fresh session and the library
// loaded anew in SetUp.
class ForwardTest : public pelx::testing::IsolatedTest,
                    public ::testing::WithParamInterface<ExportCase> {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        g_posted.clear();
        std::string error;
        module_ = pelx::Module::load(PELPRP03_PATH, &error);
        ASSERT_TRUE(module_) << error;
    }
    void TearDown() override {
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }

    HWND makeStartWindow(const char* className, const char* title) {
        WNDCLASS wc{};
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = className;
        RegisterClass(&wc);
        return CreateWindow(className, title, 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    }

    // The flag selects the signature, which must match the export's real one. A missing export
    // gives -1: the test without a start window fails on that at once, the other when no message
    // arrives.
    LRESULT call(const ExportCase& c, HWND window, UINT reply) {
        if (c.takesWindow) {
            auto fn = module_->function<WindowExport>(c.name);
            return fn ? fn(window, reply) : -1;
        }
        auto fn = module_->function<PlainExport>(c.name);
        return fn ? fn() : -1;
    }

    std::optional<pelx::Module> module_;
};

TEST_P(ForwardTest, PostsItsRequestWithTheCallersWindowAndReply) {
    const ExportCase& c = GetParam();
    HWND start = makeStartWindow("PELStartClass", "PELStartWindow");
    ASSERT_NE(start, 0u);
    // An invented handle is enough, because the export only has to pass it on.
    const HWND caller = 0x12345;
    EXPECT_NE(call(c, caller, 3029), 0);
    pelx::win::pumpUntil([] { return !g_posted.empty(); }, 5s);
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].message, c.request);
    // Exports that take no arguments have no caller to name, so both parameters must be 0.
    EXPECT_EQ(g_posted[0].wParam, c.takesWindow ? caller : 0u);
    EXPECT_EQ(g_posted[0].lParam, c.takesWindow ? 3029 : 0);
}

// Shows that class and title must both match before anything is posted, and that the caller learns
// of the failure from the 0.
TEST_P(ForwardTest, ReturnsZeroAndPostsNothingWithoutAStartWindow) {
    const ExportCase& c = GetParam();
    // A window of the right class but another title is not the start window.
    ASSERT_NE(makeStartWindow("PELStartClass", "Something else"), 0u);
    EXPECT_EQ(call(c, 0x12345, 3029), 0);
    // Posted messages wait in a queue. Without this pump the list would be empty even if a request
    // had been sent wrongly.
    pelx::win::pumpPending();
    EXPECT_TRUE(g_posted.empty());
}

using namespace pelx::start;
// Each row names the export, whether it takes a window and a reply number, and the request it must
// post. A new forwarding export needs a row here.
INSTANTIATE_TEST_SUITE_P(
    Exports, ForwardTest,
    ::testing::Values(ExportCase{"PROP_StartFax", true, SWM_FAX_ADF},
                      ExportCase{"PROP_StartCopy", true, SWM_COPY},
                      ExportCase{"PROP_StartScan", true, SWM_SCAN},
                      ExportCase{"PROP_StartEmailScan", true, SWM_EMAIL_SCAN},
                      ExportCase{"PROP_CloseAutoPrompt", false, SWM_CLOSE_PROMPT},
                      ExportCase{"PROP_MinimizeAutoPrompt", false, SWM_MINIMIZE_PROMPT}),
    [](const auto& info) { return std::string(info.param.name); });

// The library keeps its own copy of the protocol's numbers.
static_assert(pelx::prop::kFaxAdfRequest == SWM_FAX_ADF && pelx::prop::kCopyRequest == SWM_COPY &&
              pelx::prop::kScanRequest == SWM_SCAN &&
              pelx::prop::kEmailScanRequest == SWM_EMAIL_SCAN &&
              pelx::prop::kClosePromptRequest == SWM_CLOSE_PROMPT &&
              pelx::prop::kMinimizePromptRequest == SWM_MINIMIZE_PROMPT);
// Comparing through string_view checks the characters at compile time; comparing two char pointers
// would compare addresses.
static_assert(std::string_view(pelx::prop::kStartClass) == kClassName &&
              std::string_view(pelx::prop::kStartTitle) == kWindowTitle);

}  // namespace
