#pragma once
// The process-side state of the window layer: window records, classes, the
// message queue of each thread, and the session (table and transport) they
// live in. Internal to pelx_win.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace pelx::win::detail {

using Clock = std::chrono::steady_clock;
class Dispatcher;
class Transport;
class WindowTable;
struct ThreadQueue;

constexpr size_t kQueueLimit = 10000;        // posted messages a thread may hold (local posts)
constexpr size_t kRemoteQueueLimit = 65536;  // frames from other programs are held up to here

// A message sent to a thread from another thread or program, run there.
struct IncomingSend {
    HWND hwnd = 0;
    std::function<LRESULT(bool& ok)> run;
    std::function<void(bool ok, LRESULT result)> complete;  // empty: nobody waits
    bool done = false;
    void finish(bool ok, LRESULT result) {
        if (done)
            return;
        done = true;
        if (complete)
            complete(ok, result);
    }
};

// A sender waiting for the answer; settled by the receiver or the transport.
struct PendingReply {
    std::shared_ptr<ThreadQueue> waiter;
    bool done = false;  // these three under waiter->m
    bool ok = false;
    LRESULT result = 0;
    void settle(bool ok, LRESULT result);
};

struct Timer {
    HWND hwnd;
    uintptr_t id;
    UINT interval;
    TIMERPROC proc;
    Clock::time_point due;
};

struct ThreadQueue {
    DWORD tid = 0;
    std::thread::id threadId;

    std::mutex m;  // guards the fields down to `alive`
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<IncomingSend>> sends;
    bool quit = false;
    int quitCode = 0;
    bool alive = true;
    uint64_t arrivals = 0;  // counts everything queued, so a wait knows what is new

    // Owner thread only.
    std::vector<Timer> timers;
    uintptr_t nextThreadTimer = 0x7F000001;
    int pumpDepth = 0;  // > 0 while GetMessage/PeekMessage/pumpUntil runs: the Qt side keeps out
    bool quitExitRequested = false;
    std::vector<IncomingSend*> inSend;
    MessageFilter filter;
    DWORD lastTime = 0;

    std::atomic<Dispatcher*> dispatcher{nullptr};
    std::mutex dispatcherMutex;  // a wake-up is posted, or the dispatcher dropped, under it
    std::atomic<bool> wakePosted{false};

    // The owner's own waits (not in Qt) sleep in poll over the process's
    // sockets and this eventfd, which others signal while `sleeping`.
    int wakeFd = -1;  // made by the owner on its first such wait
    std::atomic<bool> sleeping{false};

    ThreadQueue() = default;
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;
    ~ThreadQueue();

    void wake();        // any thread: something was queued
    void wakeWaiter();  // any thread: ends the owner's own wait only
    // Queues a posted message; false when the queue holds `limit` already.
    bool post(const MSG& msg, size_t limit);
    void pushSend(std::shared_ptr<IncomingSend> send);
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> currentQueue();
bool isOwnerThread(const ThreadQueue& q);
std::shared_ptr<ThreadQueue> queueOfThread(DWORD tid);

// Owner thread of `q`:
void processSends(ThreadQueue& q);
// Looks for a message; posted first, then WM_QUIT, then due timers.
// `seen` (when given) gets the arrival count the search covered.
bool takeMessage(ThreadQueue& q, MSG* msg, HWND hwndFilter, UINT min, UINT max, bool remove,
                 uint64_t* seen = nullptr);
bool takeTimer(ThreadQueue& q, MSG* msg, const std::function<bool(HWND)>& windowMatches,
               bool remove);
bool takeDueTimer(ThreadQueue& q, MSG* msg);  // any due timer, removed
std::vector<MSG> queuedMatching(ThreadQueue& q, HWND hwndFilter, UINT min, UINT max);
// Waits until something arrived after `seen`, a timer falls due, a Qt event
// came, or `until`.
void waitForWork(ThreadQueue& q, uint64_t seen, std::optional<Clock::time_point> until);
// Owner thread: one wait outside Qt, unless `ready` (checked under q.m)
// holds; reads the sockets when they are ready. `looksAfter`: the caller
// takes from its queue afterwards, so what the reading queues for this
// thread needs no wake-up.
void sleepOwner(ThreadQueue& q, std::optional<Clock::time_point> until,
                const std::function<bool()>& ready, bool looksAfter);
// The Qt event loop's delivery: sends, a batch of posted messages, due timers, quit.
void deliverQueued(ThreadQueue& q);
void rearmTimers(ThreadQueue& q);
bool qtLoopAvailable(ThreadQueue& q);
void processQtEvents(ThreadQueue& q);  // non-blocking
void dropTimersOf(ThreadQueue& q, HWND hwnd);

// Called when the outermost pump of a thread returns: what it left (filtered
// out) is for the Qt loop again.
void pumpEnded(ThreadQueue& q);

struct DepthGuard {
    explicit DepthGuard(ThreadQueue& q) : q(q) { ++q.pumpDepth; }
    ~DepthGuard() {
        if (--q.pumpDepth == 0)
            pumpEnded(q);
    }
    ThreadQueue& q;
};

// What a widget host does for the calls on its window.
struct HostHooks {
    virtual ~HostHooks() = default;
    virtual void show(int command) = 0;
    virtual void enable(bool enabled) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual bool close() = 0;  // false: no close slot, destroy the window
    virtual void windowGone() = 0;
};

struct WindowClass {
    std::string name;
    std::string menuName;
    WNDCLASS wc{};
    ATOM atom = 0;
    int windows = 0;
};

using Procedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct Window {
    HWND hwnd = 0;
    std::shared_ptr<ThreadQueue> queue;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    std::shared_ptr<const Procedure> handler;  // a hosted window's (proc is then the trampoline)
    std::shared_ptr<HostHooks> host;
    std::vector<uint8_t> extra;
    LONG_PTR userData = 0;
    uintptr_t id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = 0;
    HWND owner = 0;
    std::string text;
    uint64_t seq = 0;
    uint32_t hInstance = 0;
    std::atomic<uint32_t> flags{0};  // kFlag* of the table; read from any thread
    bool destroying = false;
};

struct Session {
    std::string dir;  // the layer's folder in the session directory
    std::unique_ptr<WindowTable> table;
    std::unique_ptr<Transport> transport;
    std::mutex atomMutex;
    std::unordered_map<std::string, UINT> registered;  // lower-cased name -> number
    ~Session();
};

struct Process {
    std::mutex m;  // windows, classes, threads
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
    std::unordered_map<std::string, std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> threads;

    std::mutex sessionMutex;
    std::shared_ptr<Session> session;
    std::string sessionKey;
};

Process& process();  // never destroyed: the I/O thread may run until exit
std::shared_ptr<Window> localWindow(HWND hwnd);
std::shared_ptr<Session> currentSession();   // made on first use; null when impossible
std::shared_ptr<Session> existingSession();  // null when none was made

LRESULT callProc(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT hostTrampoline(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Creates a window; for widget hosts `host` and `handler` are set.
HWND createWindow(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                  int y, int width, int height, HWND parent, uintptr_t menu, uint32_t instance,
                  void* param, std::shared_ptr<HostHooks> host, Procedure handler);
// Drops a window without calling its procedure (its widget went away).
void dropWindowQuietly(HWND hwnd);
// Mirror of a hosted widget's state into the record and the table.
void setHostState(HWND hwnd, uint32_t setFlags, uint32_t clearFlags);
void setHostTitle(HWND hwnd, const std::string& title);

// Frames from other programs, called on the transport's thread.
struct Connection;
struct FrameHeader;
void deliverFrame(const FrameHeader& h, std::vector<uint8_t> payload,
                  const std::shared_ptr<Connection>& from);

// Runs `fn` on the window's thread and waits for it (handling messages sent
// to this thread meanwhile). False when the window or its thread went away.
bool runOnOwner(const std::shared_ptr<Window>& w, std::function<LRESULT()> fn, LRESULT* out);
// A state call on a window of another process; false when it could not be made.
bool remoteCall(HWND hwnd, uint32_t op, WPARAM arg, const std::string& text, LRESULT* out);

DWORD currentThreadId();
DWORD nowMs();
pid_t selfPid();  // getpid() without a system call (kept right across fork)

}  // namespace pelx::win::detail
