// A widget that owns a window of the layer.

#include <QWidget>
#include <memory>

#include "pelx/win/windowhost.h"
#include "wintest.h"

using namespace pelx::win;
using namespace pelx::win::testing;

namespace {

class WindowHostTest : public WinTest {};

TEST_F(WindowHostTest, TheHandleReachesTheWidgetAndMirrorsIt) {
    // Held by pointer so that the test can delete the widget while the host, declared later, still
    // exists.
    auto widget = std::make_unique<QWidget>();
    widget->setWindowTitle("Page View");
    std::vector<UINT> got;
    WindowHost host(widget.get(), "PELPageView", "",
                    [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                        // Records only the test's own messages; others, such as those for showing
                        // and enabling, would upset the count of two awaited below.
                        if (m >= WM_USER)
                            got.push_back(m);
                        if (m == WM_USER + 3)
                            return 1027;
                        return DefWindowProc(h, m, w, l);
                    });
    const HWND h = host.hwnd();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(FindWindow("PELPageView", "Page View"), h) << "the widget's title is the window's";

    EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
    EXPECT_EQ(SendMessage(h, WM_USER + 3, 0, 0), 1027);
    ASSERT_TRUE(pumpFor([&] { return got.size() == 2; }));
    // The sent message comes first although it was issued second: SendMessage runs the procedure
    // at once, while the posted one lies in the queue until pumpFor.
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 3, WM_USER + 1}));

    // Calls on the handle change the widget...
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(widget->isVisible());
    EnableWindow(h, FALSE);
    EXPECT_FALSE(widget->isEnabled());
    SetWindowText(h, "Scan 1");
    EXPECT_EQ(widget->windowTitle(), "Scan 1");
    // ...and the widget's own changes show through the handle.
    widget->setEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(h));
    widget->hide();
    EXPECT_FALSE(IsWindowVisible(h));
    widget->setWindowTitle("Scan 2");
    EXPECT_EQ(FindWindow(nullptr, "Scan 2"), h);

    widget->show();
    // Nothing happens until pumpFor dispatches it. The handler has no case for WM_CLOSE, so it
    // falls through to DefWindowProc.
    PostMessage(h, WM_CLOSE, 0, 0);  // the default closes the widget
    ASSERT_TRUE(pumpFor([&] { return !widget->isVisible(); }));
    EXPECT_TRUE(IsWindow(h)) << "closing hides; the window lives as long as its widget";
    // The widget goes before its host here, so the host has to drop its handle and must not touch
    // the widget when it is destroyed itself.
    widget.reset();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(host.hwnd(), 0u);
}

TEST_F(WindowHostTest, TheHostGoingFirstDestroysTheWindowWithMessages) {
    QWidget widget;
    // Declared outside the block because the handler writes to it while the host is being
    // destroyed, and the test reads it afterwards.
    bool destroyed = false;
    HWND h;
    {
        // The reverse order of the test above: the block ends the host while the widget lives on.
        WindowHost host(&widget, "HostClass", "t",
                        [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                            if (m == WM_DESTROY)
                                destroyed = true;
                            return DefWindowProc(w, m, wp, lp);
                        });
        h = host.hwnd();
        ASSERT_TRUE(IsWindow(h));
    }
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(h));
    // The same widget can be given a new host after the first is gone, and a null handler still
    // yields a window.
    WindowHost second(&widget, "HostClass", "t", nullptr);  // the class is reused
    EXPECT_NE(second.hwnd(), 0u);
}

}  // namespace
