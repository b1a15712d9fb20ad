#pragma once
// Windows, window classes, messages and timers with the Windows names and
// shapes, for one process and between the programs of the user's session.
//
// Handles. An HWND is a 32-bit number, never 0, unique among the live windows
// of the session, printable in decimal (" -h %d") and valid in every process
// of the session. When a window is destroyed, or its process dies, IsWindow()
// is false for it at once in every process and FindWindow() no longer finds it.
//
// Threads and loops. A window belongs to the thread that created it; its
// window procedure runs only on that thread. Posted messages, sent messages
// from other threads or programs and WM_TIMER are delivered by the thread's Qt
// event loop (a QCoreApplication is enough), or by the program's own
// GetMessage/DispatchMessage loop, or by a pumping wait (pelx/win/pump.h).
// Like the original nested message loops, any of these may dispatch
// re-entrantly inside a window procedure.
//
// Between programs. Posting to a window of another process sends a frame to
// that process's socket in the session directory; the order of the messages
// one process posts to another is kept. A message sent to another process
// waits for the answer; while it waits, messages sent to this thread are
// handled, so two programs sending to each other do not deadlock. A dead peer
// fails the call at once. Only processes of the same user can talk.
//
// The rule for parameters across processes. wParam and lParam travel as
// plain 64-bit integers: for WM_USER and above (WM_USER+n, WM_APP+n and
// registered messages) they must never hold a pointer, only numbers and
// handles (HWND, scan client handles ...). WM_COPYDATA is the way to pass
// bytes: its block is copied to the receiver, which sees a COPYDATASTRUCT of
// its own that lives until its window procedure returns. The system messages
// whose parameters are pointers (WM_CREATE, WM_NCCREATE, WM_SETTEXT,
// WM_GETTEXT, WM_GETMINMAXINFO, WM_WINDOWPOS*, WM_NCCALCSIZE, WM_DRAWITEM,
// WM_MEASUREITEM, WM_DELETEITEM, WM_COMPAREITEM, WM_NOTIFY, WM_HELP,
// WM_STYLECHANG*, WM_MOVING, WM_SIZING, WM_MDICREATE, WM_SETTINGCHANGE,
// WM_DEVMODECHANGE, WM_DEVICECHANGE, WM_DROPFILES, WM_TIMER with a TIMERPROC)
// are refused across processes: PostMessage gives FALSE and SendMessage 0.
// WM_COPYDATA can only be sent, never posted.
//
// Texts are UTF-8. Class names and FindWindow's comparisons ignore ASCII case.

#include <cstdint>

#include "pelx/win/messages.h"
#include "pelx/wintypes.h"

using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND hwnd, UINT message, uintptr_t idEvent, DWORD time);
using WNDENUMPROC = BOOL (*)(HWND hwnd, LPARAM lParam);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // milliseconds of a monotonic clock when the message was queued
    struct {
        LONG x;
        LONG y;
    } pt;  // always 0, 0: there is no pointer position here
};

// Window class. hInstance (a module handle) and the icon, cursor and brush
// handles are kept as given and have no effect; menus are not supported.
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;  // extra bytes read with GetWindowLong(hwnd, offset)
    uint32_t hInstance;
    uintptr_t hIcon;
    uintptr_t hCursor;
    uintptr_t hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

// Handed to WM_NCCREATE and WM_CREATE in lParam; lpCreateParams is the
// creation parameter of CreateWindowEx.
struct CREATESTRUCT {
    void* lpCreateParams;
    uint32_t hInstance;
    uintptr_t hMenu;  // a child window's identifier
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

// WM_COPYDATA's block. Across processes dwData travels as 64 bits and the
// cbData bytes at lpData are copied (at most 4 MiB).
struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    void* lpData;
};

// --- Classes ---------------------------------------------------------------------
// Per process. A second registration of a name fails (0); UnregisterClass
// fails while windows of the class exist.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, uint32_t hInstance);
BOOL GetClassInfo(uint32_t hInstance, const char* className, WNDCLASS* wc);

// --- Windows -----------------------------------------------------------------------
// With WS_CHILD, hWndParent is the parent (a window of the calling thread) and
// hMenu the child's identifier; otherwise hWndParent is the owner (0 for none) and
// the window is top-level. The window procedure gets WM_NCCREATE (FALSE fails
// the creation) and WM_CREATE (-1 fails it; the window is then destroyed) with
// a CREATESTRUCT. WS_VISIBLE shows the window after WM_CREATE. 0 on failure.
HWND CreateWindowEx(DWORD dwExStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND hWndParent, uintptr_t hMenu,
                    uint32_t hInstance, void* lpParam);
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
                  int width, int height, HWND hWndParent, uintptr_t hMenu, uint32_t hInstance,
                  void* lpParam);
// Destroys owned windows first, then sends WM_DESTROY to the window and its
// children (parent first) and WM_NCDESTROY (children first); kills the
// windows' timers and drops their queued messages. Only the owning thread can
// destroy a window. A second call during the destruction does nothing.
BOOL DestroyWindow(HWND hwnd);
// WM_CLOSE destroys the window, WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH keep
// the window text, WM_NCCREATE and WM_QUERYENDSESSION answer TRUE, the rest 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// True for a live window of any process of the session. Cheap (no lock).
BOOL IsWindow(HWND hwnd);

// Extra bytes (index >= 0, within cbWndExtra) and GWL_* values. Windows of
// this process only (0 otherwise). The Ptr forms read 8 bytes of extra data.
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// Parent for a child window, owner for an owned top-level window, else 0.
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);  // GW_OWNER, GW_CHILD, GW_HWNDNEXT, GW_HWNDPREV
BOOL IsChild(HWND parent, HWND hwnd);      // hwnd is a descendant of parent

// Top-level windows of the whole session, then the descendants of one window
// (depth first), both in creation order. The callback returns FALSE to stop.
// Windows destroyed during the walk are skipped.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);

// Top-level windows of any process; a null class or title matches any.
HWND FindWindow(const char* className, const char* windowName);
// Children of parent (0: top-level windows) after childAfter (0: from the start).
HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName);

// Text: in this process through WM_SETTEXT / WM_GETTEXT; for a window of
// another process the text kept in the session table (at most 255 bytes) is
// read, and SetWindowText is carried to the owner.
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int size);
int GetWindowTextLength(HWND hwnd);
int GetClassName(HWND hwnd, char* buffer, int size);
// Thread and process of the window's owner; 0 for no window.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// State. ShowWindow returns whether the window was visible, EnableWindow
// whether it was disabled. Windows of another process are changed by their
// owner (the call waits for it). IsWindowVisible needs the ancestors visible too.
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);

// --- Messages --------------------------------------------------------------------
// Queues a message for the window's thread and returns at once; hwnd 0 posts
// to the calling thread, HWND_BROADCAST to every top-level window of the
// session. FALSE for no such window, a full queue (10000 messages), a refused
// message (see the rule above) or a peer that cannot be reached.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's loop to end: GetMessage returns 0 with WM_QUIT and
// the exit code in wParam once no other posted message is waiting; the Qt
// event loop of the main thread exits with the code.
void PostQuitMessage(int exitCode);

// Calls the window procedure and returns its result. Same thread: a direct
// call. Another thread or program: waits for the answer, handling messages
// sent to this thread meanwhile; 0 when the window is gone, the message is
// refused or the peer dies.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// As SendMessage with a limit in milliseconds. Returns nonzero and stores the
// result when answered; 0 on time-out, refusal, a gone window or dead peer.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeoutMs, ULONG_PTR* result);
// Posts like PostMessage but for the calling thread's windows delivers at
// once; for another thread or program it does not wait for the answer.
BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Inside a window procedure that handles a message sent by another thread or
// program: lets the sender go on with this result. TRUE when there was one.
BOOL ReplyMessage(LRESULT result);
BOOL InSendMessage();

// Waits for a message of the calling thread and removes it. Messages sent to
// the thread are handled inside. hwnd 0: any message of the thread; a window:
// messages of it and its descendants; (HWND)-1: thread messages only.
// Min/max 0/0: any number, else the inclusive range; WM_QUIT always matches.
// Returns 0 for WM_QUIT, -1 for a bad window filter, else nonzero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// As GetMessage without waiting: TRUE when a message was found (and removed
// with PM_REMOVE). Posted messages come first, then WM_QUIT, then due timers.
// Unless PM_NOYIELD is given, pending Qt events are processed first.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until a message is queued for the calling thread.
BOOL WaitMessage();
// Calls the window procedure (or a WM_TIMER's TIMERPROC); 0 for thread messages
// and windows that are gone.
LRESULT DispatchMessage(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);  // no keyboard translation here; FALSE
DWORD GetMessageTime();                 // time of the last message retrieved

// The same number for the same name (ASCII case ignored) in every process of
// the session, in 0xC000..0xFFFF; 0 for an empty name or a full table.
UINT RegisterWindowMessage(const char* name);

// --- Timers --------------------------------------------------------------------------
// Per window of the calling thread and identifier: a new interval replaces the
// old one. WM_TIMER (wParam the identifier) is generated when the thread's queue
// has no posted message waiting, at most one pending per timer. With hwnd 0 a
// thread timer with a new identifier is made. Returns the identifier
// (nonzero), 0 on failure. Intervals below 10 ms count as 10 ms.
uintptr_t SetTimer(HWND hwnd, uintptr_t idEvent, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, uintptr_t idEvent);
