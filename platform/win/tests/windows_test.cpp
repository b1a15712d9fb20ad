// Windows of one process: creation, destruction, relations, state, text, longs.

#include <string>
#include <vector>

#include "wintest.h"

using namespace pelx::win;
using namespace pelx::win::testing;

namespace {

class WindowsTest : public WinTest {};

LRESULT plain(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

TEST_F(WindowsTest, CreationHandsTheParameterToCreateAndKeepsExtraBytes) {
    WNDCLASS wc{};
    // A lambda without captures converts to the plain function pointer WNDPROC, so all it needs
    // must come through the window or the message.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
            // What the scan window does: keep its client handle in the extra bytes.
            SetWindowLong(h, 0, static_cast<LONG>(reinterpret_cast<uintptr_t>(cs->lpCreateParams)));
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    };
    // Room for exactly one 4-byte LONG: offset 0 covers bytes 0 to 3, while a read at offset 4
    // lies wholly outside and gives 0.
    wc.cbWndExtra = 4;
    wc.lpszClassName = "ScanAPIWnd";
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(RegisterClass(&wc), 0) << "a name is registered once";

    // The lower-case name must find the class registered as ScanAPIWnd. The last argument is a
    // number dressed as a pointer; it is stored and compared but never followed.
    HWND hwnd = CreateWindow("scanapiwnd", "", WS_POPUP, 0, 0, CW_USEDEFAULT, 0, 0, 0, 0,
                             reinterpret_cast<void*>(uintptr_t{0x1234}));
    ASSERT_NE(hwnd, 0u);
    EXPECT_GT(hwnd, 0xFFFFu) << "handles never collide with small numbers or HWND_BROADCAST";
    EXPECT_LT(hwnd, 0x80000000u) << "prints as a positive %d";
    EXPECT_EQ(GetWindowLong(hwnd, 0), 0x1234);
    EXPECT_EQ(GetWindowLong(hwnd, 4), 0) << "outside the extra bytes";
    EXPECT_TRUE(IsWindow(hwnd));
    // The class can go only after its last window, so the same call fails here and succeeds after
    // DestroyWindow.
    EXPECT_FALSE(UnregisterClass("ScanAPIWnd", 0)) << "windows of the class still exist";
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(GetWindowLong(hwnd, 0), 0);
    EXPECT_TRUE(UnregisterClass("ScanAPIWnd", 0));
}

TEST_F(WindowsTest, FailedCreationLeavesNoWindow) {
    std::vector<UINT> seen;
    HWND created = 0;
    Handler refuse = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back(m);
        if (m == WM_CREATE) {
            // The only chance to learn the handle, since the failed creation returns 0 to the
            // caller.
            created = h;
            // -1 from WM_CREATE refuses the window.
            return -1;
        }
        return DefWindowProc(h, m, w, l);
    };
    EXPECT_EQ(makeWindow("Refuser", "x", &refuse), 0u);
    EXPECT_NE(created, 0u);
    EXPECT_FALSE(IsWindow(created));
    // The destroy messages still arrive after the refusal, so a procedure can release there what
    // it took during WM_NCCREATE.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
}

TEST_F(WindowsTest, DestructionOrderCoversChildrenAndOwnedWindows) {
    std::vector<std::string> log;
    // Builds a handler that notes the two destruction messages under a name. It refers to log,
    // which must therefore outlive the windows.
    auto logger = [&](const char* name) {
        return Handler([&log, name](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_DESTROY)
                log.push_back(std::string("destroy ") + name);
            if (m == WM_NCDESTROY)
                log.push_back(std::string("ncdestroy ") + name);
            return DefWindowProc(h, m, w, l);
        });
    };
    // makeWindow keeps only the address of a handler, so these need to be variables that outlive
    // their windows.
    Handler top = logger("top"), child = logger("child"), grandchild = logger("grandchild"),
            owned = logger("owned");
    HWND hTop = makeWindow("Logger", "top", &top);
    HWND hChild = makeWindow("Logger", "child", &child, WS_CHILD, hTop);
    HWND hGrand = makeWindow("Logger", "grandchild", &grandchild, WS_CHILD, hChild);
    HWND hOwned = makeWindow("Logger", "owned", &owned, WS_POPUP, hChild);  // owner is top
    ASSERT_TRUE(hTop && hChild && hGrand && hOwned);
    EXPECT_EQ(GetParent(hChild), hTop);
    EXPECT_EQ(GetParent(hOwned), hTop) << "the owner is the top-level ancestor";
    EXPECT_EQ(GetWindow(hOwned, GW_OWNER), hTop);
    EXPECT_TRUE(IsChild(hTop, hGrand));
    // Being owned does not make a window a child: hOwned is tied to hTop for destruction but is
    // not inside it.
    EXPECT_FALSE(IsChild(hTop, hOwned));

    DestroyWindow(hTop);
    // The owned window goes completely first. Then WM_DESTROY runs from parent to child and
    // WM_NCDESTROY back from child to parent, so a parent gets its last message after its children
    // are gone.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy owned", "ncdestroy owned", "destroy top",
                                             "destroy child", "destroy grandchild",
                                             "ncdestroy grandchild", "ncdestroy child",
                                             "ncdestroy top"}));
    for (HWND h : {hTop, hChild, hGrand, hOwned})
        EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowsTest, DestroyInsideItsOwnDestroyHappensOnce) {
    int destroys = 0;
    Handler again = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DESTROY) {
            ++destroys;
            // The nested call must not send WM_DESTROY again, or the handler would call itself
            // without end.
            DestroyWindow(h);
            EXPECT_TRUE(IsWindow(h)) << "valid until the destruction ends";
        }
        return DefWindowProc(h, m, w, l);
    };
    HWND h = makeWindow("Again", "", &again);
    // Never pumped, so it is still queued when the window is destroyed; the PeekMessage at the end
    // shows that it was removed.
    PostMessage(h, WM_USER, 0, 0);
    SendMessage(h, WM_CLOSE, 0, 0);  // the default closes by destroying
    EXPECT_EQ(destroys, 1);
    EXPECT_FALSE(IsWindow(h));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "its queued messages went with it";
}

TEST_F(WindowsTest, EnumerationAndFindFollowCreationOrder) {
    // An empty function: the windows' shared procedure then passes everything to DefWindowProc.
    Handler h;
    HWND a = makeWindow("Enum", "A", &h);
    HWND b = makeWindow("Enum", "B", &h);
    HWND a1 = makeWindow("Enum", "A1", &h, WS_CHILD, a);
    HWND a2 = makeWindow("Enum", "A2", &h, WS_CHILD, a);
    HWND a11 = makeWindow("Enum", "A11", &h, WS_CHILD, a1);
    HWND c = makeWindow("Other", "C", &h);

    std::vector<HWND> seen;
    // The callback cannot capture, so the vector travels as the LPARAM. Returning TRUE keeps the
    // enumeration going.
    auto collect = [](HWND w, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
        return TRUE;
    };
    EnumWindows(collect, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{a, b, c}));
    seen.clear();
    EnumChildWindows(a, collect, reinterpret_cast<LPARAM>(&seen));
    // All descendants are listed, not just direct children, and each comes before its own: a11
    // follows a1 and precedes a2.
    EXPECT_EQ(seen, (std::vector<HWND>{a1, a11, a2}));

    EXPECT_EQ(FindWindow("ENUM", nullptr), a) << "class names ignore case";
    EXPECT_EQ(FindWindow(nullptr, "b"), b);
    // Class and title must both fit the same window; C exists, but its class is Other.
    EXPECT_EQ(FindWindow("Enum", "C"), 0u);
    EXPECT_EQ(FindWindow("Enum", "A1"), 0u) << "only top-level windows";
    // With 0 as second argument the search starts at the first child; with a window there it goes
    // on after that one. A parent of 0 searches the top-level windows.
    EXPECT_EQ(FindWindowEx(a, 0, nullptr, nullptr), a1);
    EXPECT_EQ(FindWindowEx(a, a1, nullptr, nullptr), a2);
    EXPECT_EQ(FindWindowEx(0, a, "Enum", nullptr), b);
    EXPECT_EQ(GetWindow(a, GW_CHILD), a1);
    EXPECT_EQ(GetWindow(a1, GW_HWNDNEXT), a2);

    DestroyWindow(b);
    seen.clear();
    EnumWindows(collect, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{a, c}));
}

TEST_F(WindowsTest, StateTextAndNotifications) {
    std::vector<std::pair<UINT, WPARAM>> notes;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_SHOWWINDOW || m == WM_ENABLE)
            notes.emplace_back(m, wp);
        return DefWindowProc(w, m, wp, lp);
    };
    HWND top = makeWindow("State", "Start", &h);
    HWND child = makeWindow("State", "", &h, WS_CHILD | WS_VISIBLE, top);
    ASSERT_TRUE(top && child);
    // Drops whatever creation sent, for instance for the child made with WS_VISIBLE, so that the
    // list below starts with ShowWindow.
    notes.clear();

    EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
    // ShowWindow answers whether the window was visible before, not whether the call worked.
    // EnableWindow likewise answers whether it was disabled before.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_MINIMIZE)) << "was visible";
    EXPECT_TRUE(IsIconic(top));
    ShowWindow(top, SW_RESTORE);
    EXPECT_FALSE(IsIconic(top));
    EXPECT_FALSE(EnableWindow(top, FALSE)) << "was enabled";
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_TRUE(EnableWindow(top, TRUE)) << "was disabled";
    // Both windows log here, so the three entries also show that the child is not notified when
    // its parent is shown or disabled, and that minimizing and restoring add nothing.
    EXPECT_EQ(notes, (std::vector<std::pair<UINT, WPARAM>>{
                         {WM_SHOWWINDOW, TRUE}, {WM_ENABLE, FALSE}, {WM_ENABLE, TRUE}}));
    EXPECT_EQ(GetWindowLong(top, GWL_STYLE) & WS_VISIBLE, static_cast<LONG>(WS_VISIBLE));

    char buf[8];
    EXPECT_EQ(GetWindowText(top, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Start");
    // The literal is split because a hex escape takes every hex digit that follows, and the e
    // after 9F is one.
    EXPECT_TRUE(SetWindowText(top,
                              "Gr\xC3\xBC\xC3\x9F"
                              "e Welt"));
    // Lengths count UTF-8 bytes: 2 for Gr, 2 each for the two escaped letters and 6 for the rest
    // make 12.
    EXPECT_EQ(GetWindowTextLength(top), 12);
    // A size of 4 leaves 3 bytes beside the terminator. The third would be the first half of a
    // two-byte letter, so only Gr is copied.
    EXPECT_EQ(GetWindowText(top, buf, 4), 2) << "a character is never cut in half";
    EXPECT_STREQ(buf, "Gr");
    EXPECT_EQ(FindWindow("State",
                         "Gr\xC3\xBC\xC3\x9F"
                         "e Welt"),
              top);
    EXPECT_EQ(GetClassName(top, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "State");
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(top, &pid), 0u);
    EXPECT_EQ(pid, windowProcess(top));
}

TEST_F(WindowsTest, WindowLongsAndSubclassing) {
    HWND w = makeWindow("Longs", "", nullptr);
    ASSERT_NE(w, 0u);
    // The setter returns the value it replaces, and fresh extra bytes are zero. makeWindow's
    // classes have 8 of them, just enough for one LONG_PTR at offset 0.
    EXPECT_EQ(SetWindowLongPtr(w, 0, LONG_PTR{0x1122334455667788}), 0);
    EXPECT_EQ(GetWindowLongPtr(w, 0), LONG_PTR{0x1122334455667788});
    EXPECT_EQ(GetWindowLongPtr(w, 1), 0) << "8 bytes from offset 1 pass the end";

    // Static so that the lambda can use it without a capture; with one it would not convert to a
    // WNDPROC.
    static WNDPROC previous = nullptr;
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
        w, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER + 7)
                return 77;
            // The replaced procedure has to be called for all other messages, or the window would
            // lose its handler and the default treatment.
            return CallWindowProc(previous, h, m, wp, lp);
        })));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(SendMessage(w, WM_USER + 7, 0, 0), 77);
    EXPECT_EQ(SendMessage(w, WM_GETTEXTLENGTH, 0, 0), 0) << "the old procedure still answers";
    (void)plain;
}

}  // namespace
