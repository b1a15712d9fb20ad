// The process's registry of windows and the session it belongs to.

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core.h"
#include "log.h"
#include "pelx/sessiondir.h"
#include "transport.h"
#include "windowtable.h"

namespace pelx::win::detail {

namespace {

// The variables that name the session directory, compared without copying.
bool sameEnvironment(const std::string& key) {
    const char* a = std::getenv("PELX_SESSION_DIR");
    const char* b = std::getenv("XDG_RUNTIME_DIR");
    const size_t la = a ? std::strlen(a) : 0;
    const size_t lb = b ? std::strlen(b) : 0;
    // The length is compared first, so key[la] is a valid index when it is read. With "/tmp/s" and
    // "/run" the key must have 6 + 1 + 4 = 11 characters, with the newline at index 6 and the
    // second value from index 7.
    return key.size() == la + 1 + lb && key.compare(0, la, a ? a : "") == 0 && key[la] == '\n' &&
           key.compare(la + 1, lb, b ? b : "") == 0;
}

// The newline keeps the two values apart, so moving characters from one variable to the other
// still changes the key. An unset variable gives the same key as an empty one. sameEnvironment
// must be kept in step with this layout.
std::string envKey() {
    const char* a = std::getenv("PELX_SESSION_DIR");
    const char* b = std::getenv("XDG_RUNTIME_DIR");
    return std::string(a ? a : "") + '\n' + (b ? b : "");
}

Process* g_process = nullptr;

void shutdownAtExit() {
    Process& p = process();
    std::shared_ptr<Session> s;
    {
        std::lock_guard lk(p.sessionMutex);
        // Moved out under the lock but released after it, so the teardown in ~Session does not run
        // while sessionMutex is held.
        s = std::move(p.session);
    }
    // Our entries go and our socket is removed; nobody waits for our answers.
    s.reset();
}

void removeDeadSocket(pid_t pid, void* context) {
    Transport::removeSocketOf(*static_cast<const std::string*>(context), pid);
}

}  // namespace

Process& process() {
    // A forked child starts with a registry of its own: the parent's windows
    // and session are not the child's (the old one is left untouched).
    static const bool registered = [] {
        ::pthread_atfork(nullptr, nullptr, [] { g_process = nullptr; });
        return true;
    }();
    (void)registered;
    if (!g_process)
        g_process = new Process;
    return *g_process;
}

// The transport goes first: that fails its outstanding requests and removes the socket before this
// process's entries leave the table. The table may be null when opening it failed.
Session::~Session() {
    transport.reset();
    if (table)
        table->removeAllOfProcess(::getpid());
}

// The returned pointer keeps the window object alive after the lock is released, even if the
// window leaves the registry meanwhile. Null for handle 0 and for windows this process does not
// hold.
std::shared_ptr<Window> localWindow(HWND hwnd) {
    if (hwnd == 0)
        return nullptr;
    Process& p = process();
    std::lock_guard lk(p.m);
    auto it = p.windows.find(hwnd);
    return it == p.windows.end() ? nullptr : it->second;
}

// Unlike currentSession this opens nothing: the result is null until a session has been set up,
// and it does not check the environment.
std::shared_ptr<Session> existingSession() {
    Process& p = process();
    std::lock_guard lk(p.sessionMutex);
    return p.session;
}

// Reuses the session while the environment is unchanged, otherwise opens a new one. sessionMutex
// is held throughout, so two threads cannot open two sessions. The session is stored only after
// every step has succeeded; a failure returns null and the next call tries again.
std::shared_ptr<Session> currentSession() {
    Process& p = process();
    std::lock_guard lk(p.sessionMutex);
    if (p.session && sameEnvironment(p.sessionKey))
        return p.session;
    const std::string key = envKey();
    if (p.session) {
        bool busy;
        {
            // Taken inside sessionMutex, so code that holds p.m must not ask for the session, or
            // the two locks are taken in opposite orders.
            std::lock_guard wl(p.m);
            busy = !p.windows.empty();
        }
        if (busy) {
            PELX_WIN_WARN_ONCE(
                Once::SessionChanged,
                "the session directory changed while windows exist; keeping the old one");
            return p.session;
        }
        p.session.reset();
    }
    std::string error;
    auto dir = pelx::sessionSubdir("win", &error);
    if (!dir) {
        qCWarning(lcWin, "no session for windows: %s", error.c_str());
        return nullptr;
    }
    auto s = std::make_shared<Session>();
    s->dir = dir->string();
    s->table = WindowTable::open(*dir, &error);
    if (!s->table) {
        qCWarning(lcWin, "no window table: %s", error.c_str());
        return nullptr;
    }
    s->table->snapshot(removeDeadSocket, &s->dir);  // reclaim what dead programs left
    s->transport = Transport::start(s->dir, &error);
    if (!s->transport) {
        qCWarning(lcWin, "no socket for messages: %s", error.c_str());
        return nullptr;
    }
    static const bool atExit = [] {
        std::atexit(shutdownAtExit);
        return true;
    }();
    (void)atExit;
    p.session = s;
    p.sessionKey = key;
    return s;
}

}  // namespace pelx::win::detail

namespace pelx::win {

using namespace detail;

// Drops the windows while the session still exists, then clears the classes and the calling
// thread's queue, and lets go of the session last. Queues of other threads are not touched.
void resetSession() {
    Process& p = process();
    std::vector<HWND> all;
    {
        std::lock_guard lk(p.m);
        for (auto& [h, w] : p.windows)
            all.push_back(h);
    }
    for (HWND h : all)
        dropWindowQuietly(h);
    {
        std::lock_guard lk(p.m);
        p.classes.clear();
    }
    auto q = currentQueue();
    std::deque<std::shared_ptr<IncomingSend>> sends;
    {
        std::lock_guard lk(q->m);
        q->posted.clear();
        sends.swap(q->sends);
        q->quit = false;
    }
    // The senders are released with a failure, outside the queue's lock, so that they do not wait
    // for an answer that will not come.
    for (auto& s : sends)
        s->finish(false, 0);
    q->timers.clear();
    q->quitExitRequested = false;
    q->filter = nullptr;
    rearmTimers(*q);
    // Declared outside the block so that the session is released after sessionMutex.
    std::shared_ptr<Session> old;
    {
        std::lock_guard lk(p.sessionMutex);
        old = std::move(p.session);
        p.sessionKey.clear();
    }
}

DWORD windowProcess(HWND hwnd) {
    if (localWindow(hwnd))
        return static_cast<DWORD>(::getpid());
    auto s = currentSession();
    return s ? s->table->ownerOf(hwnd) : 0;
}

bool isLocalWindow(HWND hwnd) {
    return localWindow(hwnd) != nullptr;
}

}  // namespace pelx::win
