/*
 * Gives each thread a queue for posted messages, incoming sends, a pending quit and timers, and
 * hands its contents either to a pump or, from the Qt loop, to the window procedures. currentQueue
 * makes the queue at first use; post and pushSend add to it under its mutex, count the arrival and
 * wake the owner through an eventfd or an event posted to its Dispatcher. A pump takes work with
 * processSends and takeMessage, then gives the arrival count it saw to waitForWork, so that
 * nothing arriving in between is slept through. When no pump is running, the Dispatcher calls
 * deliverQueued instead.
 */
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>

#include "core.h"
#include "dispatcher.h"
#include "transport.h"

namespace pelx::win::detail {

DWORD currentThreadId() {
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

namespace {
std::atomic<pid_t> g_selfPid{0};
}

// The pid is cached after the first call. The fork handler stores the child's own pid in the
// child, so the cached value does not go stale there.
pid_t selfPid() {
    pid_t pid = g_selfPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        static const bool registered = [] {
            ::pthread_atfork(nullptr, nullptr, [] { g_selfPid.store(::getpid()); });
            return true;
        }();
        (void)registered;
        pid = ::getpid();
        g_selfPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

// The cast keeps the low bits of the millisecond count. With a 32-bit DWORD it wraps to 0 after
// 4294967296 ms, about 49.7 days, so a later time can be a smaller number.
DWORD nowMs() {
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
}

namespace {
// Set while the owner thread reads the sockets and looks at its queue
// afterwards itself: what the reading queues for it needs no wake-up.
thread_local bool t_ownerLooks = false;
// Puts back the earlier value instead of false, so a nested scope does not end the outer one.
struct OwnerLooks {
    OwnerLooks() : was(t_ownerLooks) { t_ownerLooks = true; }
    ~OwnerLooks() { t_ownerLooks = was; }
    bool was;
};
}  // namespace

// --- Dispatcher -------------------------------------------------------------------

Dispatcher::Dispatcher(std::weak_ptr<ThreadQueue> queue) : queue_(std::move(queue)) {
    if (const int fd = socketsFd(); fd >= 0) {
        sockets_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        QObject::connect(sockets_, &QSocketNotifier::activated, this, [this] { socketsReady(); });
    }
    // Two one-shot timers with different jobs: timers_ fires when a window timer falls due and
    // delivers it, wake_ only ends a wait of waitForWork that has reached its time limit.
    timers_.setSingleShot(true);
    timers_.setTimerType(Qt::PreciseTimer);
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timers_, &QTimer::timeout, this, [this] { deliver(); });
    QObject::connect(&wake_, &QTimer::timeout, this, [] {
        if (auto* d = QAbstractEventDispatcher::instance())
            d->interrupt();
    });
}

int Dispatcher::wakeEventType() {
    static const int type = QEvent::registerEventType();
    return type;
}

bool Dispatcher::event(QEvent* e) {
    if (e->type() == static_cast<QEvent::Type>(wakeEventType())) {
        // Cleared before delivering: a message that arrives while deliver runs then posts a new
        // event. Cleared afterwards, that wake-up would be lost.
        if (auto q = queue_.lock())
            q->wakePosted.store(false);
        deliver();
        return true;
    }
    return QObject::event(e);
}

// The Qt loop reads the sockets itself. Inside one of our pumps the pump
// takes what came when Qt returns; otherwise it is delivered here.
void Dispatcher::socketsReady() {
    auto q = queue_.lock();
    if (!q)
        return;
    // The reading below suppresses wake-ups, so the change in the arrival count is the only sign
    // that it queued something for this thread.
    uint64_t before;
    {
        std::lock_guard lk(q->m);
        before = q->arrivals;
    }
    {
        OwnerLooks looks;
        readSockets(true);
    }
    if (q->pumpDepth > 0)
        return;
    bool arrived;
    {
        std::lock_guard lk(q->m);
        arrived = q->arrivals != before;
    }
    if (arrived)
        deliverQueued(*q);
}

void Dispatcher::stopWatchingSockets() {
    delete sockets_;
    sockets_ = nullptr;
}

void Dispatcher::deliver() {
    auto q = queue_.lock();
    if (!q)
        return;
    if (q->pumpDepth > 0) {
        // One of our pumps waits in Qt and takes the messages itself: end its
        // wait (a Qt dispatcher may go on waiting after events were handled).
        if (auto* d = QAbstractEventDispatcher::instance())
            d->interrupt();
        return;
    }
    deliverQueued(*q);
}

// The cast cuts off fractions, so 1 is added to avoid firing early: 4.7 ms left gives 4 + 1 = 5. A
// time 3.2 ms in the past gives -3 + 1 = -2, which is raised to 0. The upper bound is the largest
// value a 32-bit int holds.
static int msUntil(Clock::time_point at) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()).count() + 1;
    return static_cast<int>(std::clamp<long long>(ms, 0, 0x7FFFFFFF));
}

void Dispatcher::armTimers(std::optional<Clock::time_point> due) {
    if (!due) {
        timers_.stop();
        return;
    }
    timers_.start(msUntil(*due));
}

void Dispatcher::armWake(Clock::time_point at) {
    wake_.start(msUntil(at));
}

// --- Queues ------------------------------------------------------------------------

void PendingReply::settle(bool success, LRESULT value) {
    {
        // The waiter's queue mutex guards the result, because sleepOwner tests its condition under
        // that same mutex. The first call decides; later ones, such as a lost connection after an
        // answer, change nothing.
        std::lock_guard lk(waiter->m);
        if (done)
            return;
        done = true;
        ok = success;
        result = value;
    }
    waiter->wakeWaiter();
}

ThreadQueue::~ThreadQueue() {
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void ThreadQueue::wakeWaiter() {
    // The owner itself (reading the sockets inside its wait) looks anyway.
    if (sleeping.load() && !isOwnerThread(*this)) {
        // The eventfd keeps its count until it is read, so a write made just before the owner
        // starts to poll still ends that poll.
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
}

// Wakes an owner asleep in sleepOwner through the eventfd, and one in the Qt loop through a posted
// event. wakePosted merges wake-ups: if ten messages arrive before the event is handled, the first
// call posts it and the other nine return early.
void ThreadQueue::wake() {
    if (t_ownerLooks && isOwnerThread(*this))
        return;
    wakeWaiter();
    if (!dispatcher.load() || wakePosted.exchange(true))
        return;
    // The dispatcher is read again under the mutex that dropDispatcher takes to unset it. Holding
    // the mutex over postEvent keeps the object from being deleted in between.
    std::lock_guard lk(dispatcherMutex);
    if (Dispatcher* d = dispatcher.load())
        QCoreApplication::postEvent(
            d, new QEvent(static_cast<QEvent::Type>(Dispatcher::wakeEventType())));
    else
        wakePosted.store(false);
}

// On the queue's thread, when its Qt side ends (the thread finishes, or the
// application goes): no wake-up can reach the dispatcher once it is unset.
static void dropDispatcher(ThreadQueue& q) {
    Dispatcher* d;
    {
        std::lock_guard lk(q.dispatcherMutex);
        d = q.dispatcher.exchange(nullptr);
    }
    delete d;
}

// Refuses the message when the thread has ended or when limit messages are waiting already: with a
// limit of 3, the fourth is refused. The count goes up under the same lock as the push, so a
// reader sees both or neither.
bool ThreadQueue::post(const MSG& msg, size_t limit) {
    {
        std::lock_guard lk(m);
        if (!alive || posted.size() >= limit)
            return false;
        posted.push_back(msg);
        ++arrivals;
    }
    wake();
    return true;
}

// Sends have no size limit. A successful push resets the local pointer, so one that is still set
// after the block means the queue was no longer alive.
void ThreadQueue::pushSend(std::shared_ptr<IncomingSend> send) {
    {
        std::lock_guard lk(m);
        if (alive) {
            ++arrivals;
            sends.push_back(send);
            send.reset();
        }
    }
    if (send) {
        send->finish(false, 0);  // the thread has ended
        return;
    }
    wake();
}

namespace {

// Raised by one in every forked child. A slot filled under an older number belongs to the parent
// and is replaced by currentQueue.
std::atomic<uint64_t> g_forkGeneration{0};

struct QueueSlot {
    std::shared_ptr<ThreadQueue> queue;
    uint64_t generation = 0;
    ~QueueSlot();
};
thread_local QueueSlot t_slot;

// The thread ends: its windows go (quietly, as nothing can run them now) and
// whoever waits on it is let go.
QueueSlot::~QueueSlot() {
    // In a forked child this may still be the parent's queue, whose windows and senders must not
    // be touched here.
    if (!queue || generation != g_forkGeneration.load())
        return;
    dropDispatcher(*queue);
    std::deque<std::shared_ptr<IncomingSend>> sends;
    {
        // Once alive is false under the lock, post and pushSend refuse new work. No send can
        // therefore slip in after the swap and leave its sender waiting.
        std::lock_guard lk(queue->m);
        queue->alive = false;
        sends.swap(queue->sends);
        queue->posted.clear();
    }
    for (auto& s : sends)
        s->finish(false, 0);
    // The handles are collected under the registry lock and the windows dropped after it, so
    // p.windows is not walked while it changes.
    std::vector<HWND> mine;
    {
        Process& p = process();
        std::lock_guard lk(p.m);
        for (auto& [h, w] : p.windows)
            if (w->queue == queue)
                mine.push_back(h);
        p.threads.erase(queue->tid);
    }
    for (HWND h : mine)
        dropWindowQuietly(h);
}

void afterForkInChild() {
    g_forkGeneration.fetch_add(1);
}

}  // namespace

// Returns the calling thread's queue, making and registering it on the first call and again after
// a fork. The thread's slot owns the queue; the registry holds a weak reference, which is why
// queueOfThread can come back empty for a thread that has ended.
std::shared_ptr<ThreadQueue> currentQueue() {
    static const bool registered = [] {
        ::pthread_atfork(nullptr, nullptr, afterForkInChild);
        return true;
    }();
    (void)registered;
    const uint64_t gen = g_forkGeneration.load();
    if (!t_slot.queue || t_slot.generation != gen) {
        // In a forked child the parent's dispatcher must not watch the
        // parent's sockets any more.
        if (t_slot.queue)
            if (Dispatcher* old = t_slot.queue->dispatcher.load())
                old->stopWatchingSockets();
        auto q = std::make_shared<ThreadQueue>();
        q->tid = currentThreadId();
        q->threadId = std::this_thread::get_id();
        t_slot.queue = q;  // a queue from before a fork is left alone
        t_slot.generation = gen;
        Process& p = process();
        std::lock_guard lk(p.m);
        p.threads[q->tid] = q;
    }
    return t_slot.queue;
}

bool isOwnerThread(const ThreadQueue& q) {
    return q.threadId == std::this_thread::get_id();
}

std::shared_ptr<ThreadQueue> queueOfThread(DWORD tid) {
    Process& p = process();
    std::lock_guard lk(p.m);
    auto it = p.threads.find(tid);
    return it == p.threads.end() ? nullptr : it->second.lock();
}

// Tells whether Qt can run events on this thread, and makes the thread's Dispatcher on the first
// success. Must be called on the queue's own thread, as it uses t_slot and creates Qt objects
// there. False without an application, or on another thread that has no event dispatcher.
bool qtLoopAvailable(ThreadQueue& q) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    QThread* thread = QThread::currentThread();
    if (thread != app->thread() && !thread->eventDispatcher())
        return false;
    if (!q.dispatcher.load()) {
        // Made once per thread; it goes with the thread's Qt side: the
        // application for its thread (nothing would deliver the wake-ups
        // without it), the end of the thread for the others.
        auto* d = new Dispatcher(t_slot.queue);
        q.dispatcher.store(d);
        // Holds the queue weakly, so the connection does not keep it alive, and acts only on the
        // owner thread, where the Dispatcher may be deleted.
        auto drop = [weak = std::weak_ptr<ThreadQueue>(t_slot.queue)] {
            if (auto queue = weak.lock(); queue && isOwnerThread(*queue))
                dropDispatcher(*queue);
        };
        if (thread == app->thread())
            QObject::connect(app, &QObject::destroyed, drop);
        else
            QObject::connect(thread, &QThread::finished, drop);
        // Timers and messages from before the Dispatcher existed had nothing to announce them to
        // Qt. The timers are armed now, and one wake-up event is posted if anything is queued.
        rearmTimers(q);
        std::lock_guard lk(q.m);
        if (!q.posted.empty() || !q.sends.empty() || q.quit) {
            q.wakePosted.store(true);
            QCoreApplication::postEvent(
                d, new QEvent(static_cast<QEvent::Type>(Dispatcher::wakeEventType())));
        }
    }
    return true;
}

void processQtEvents(ThreadQueue& q) {
    if (qtLoopAvailable(q))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs waiting sends one at a time until none is left. Each is removed before it runs and no lock
// is held meanwhile, so a handler may send, post or process sends itself. inSend is a stack: with
// nested handlers the innermost send is last.
void processSends(ThreadQueue& q) {
    for (;;) {
        std::shared_ptr<IncomingSend> s;
        {
            std::lock_guard lk(q.m);
            if (q.sends.empty())
                return;
            s = std::move(q.sends.front());
            q.sends.pop_front();
        }
        q.inSend.push_back(s.get());
        bool ok = true;
        LRESULT r = s->run ? s->run(ok) : 0;
        q.inSend.pop_back();
        s->finish(ok, r);
    }
}

// The list grows while it is walked, hence an index and not an iterator. If 2 is a child of 1 and
// 3 a child of 2, starting at 1 adds 2 in the first round and 3 in the second. Windows without
// WS_CHILD are left out even when they have a parent.
static std::vector<HWND> withDescendants(HWND root) {
    std::vector<HWND> out{root};
    Process& p = process();
    std::lock_guard lk(p.m);
    for (size_t i = 0; i < out.size(); ++i)
        for (auto& [h, w] : p.windows)
            if (w->parent == out[i] && (w->style & WS_CHILD))
                out.push_back(h);
    return out;
}

static std::optional<Clock::time_point> nextTimerDue(const ThreadQueue& q) {
    std::optional<Clock::time_point> due;
    for (const Timer& t : q.timers)
        if (!due || t.due < *due)
            due = t.due;
    return due;
}

// Does nothing off the owner thread, because a QTimer may only be started or stopped in its own
// thread.
void rearmTimers(ThreadQueue& q) {
    if (Dispatcher* d = q.dispatcher.load(); d && isOwnerThread(q))
        d->armTimers(nextTimerDue(q));
}

void dropTimersOf(ThreadQueue& q, HWND hwnd) {
    std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    rearmTimers(q);
}

namespace {
// The PeekMessage filters: a window takes its children's messages, (HWND)-1
// only thread messages; WM_QUIT passes every number range.
struct Filter {
    // Finding the descendants locks the registry, so filters are built before the queue's mutex is
    // taken and the two locks are not nested here.
    Filter(HWND hwnd, UINT min, UINT max) : hwnd(hwnd), min(min), max(max) {
        if (hwnd != 0 && hwnd != static_cast<HWND>(-1))
            allowed = withDescendants(hwnd);
    }
    // A range of 0 to 0 means no limit. With 0x100 to 0x108, message 0x104 passes and 0x200 does
    // not.
    bool number(UINT m) const {
        return (min == 0 && max == 0) || m == WM_QUIT || (m >= min && m <= max);
    }
    bool window(HWND h) const {
        if (hwnd == 0)
            return true;
        if (hwnd == static_cast<HWND>(-1))
            return h == 0;
        return std::find(allowed.begin(), allowed.end(), h) != allowed.end();
    }
    HWND hwnd;
    UINT min, max;
    std::vector<HWND> allowed;
};
}  // namespace

std::vector<MSG> queuedMatching(ThreadQueue& q, HWND hwndFilter, UINT min, UINT max) {
    const Filter f(hwndFilter, min, max);
    std::vector<MSG> out;
    std::lock_guard lk(q.m);
    for (const MSG& m : q.posted)
        if (f.number(m.message) && f.window(m.hwnd))
            out.push_back(m);
    return out;
}

// Looks at posted messages first, then at the quit, then at due timers, so a timer message comes
// only when nothing posted matches. The arrival count is read in the same lock as the search:
// whatever comes later makes the count differ from seen. Without remove everything stays as it
// was, including lastTime and the timer's due time.
bool takeMessage(ThreadQueue& q, MSG* msg, HWND hwndFilter, UINT min, UINT max, bool remove,
                 uint64_t* seen) {
    const Filter f(hwndFilter, min, max);
    auto numberMatches = [&](UINT m) { return f.number(m); };
    auto windowMatches = [&](HWND h) { return f.window(h); };
    {
        std::lock_guard lk(q.m);
        if (seen)
            *seen = q.arrivals;
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (!numberMatches(it->message) || !windowMatches(it->hwnd))
                continue;
            *msg = *it;
            if (remove) {
                q.posted.erase(it);
                q.lastTime = msg->time;
            }
            return true;
        }
        // The quit is a flag and not a queued message, so messages that match are taken ahead of
        // it. The window filter is not applied to it.
        if (q.quit) {
            *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, nowMs(), {0, 0}};
            if (remove) {
                q.quit = false;
                q.quitExitRequested = false;
                q.lastTime = msg->time;
            }
            return true;
        }
    }
    if (!numberMatches(WM_TIMER))
        return false;
    return takeTimer(q, msg, windowMatches, remove);
}

template <typename Match>
static bool takeTimerImpl(ThreadQueue& q, MSG* msg, const Match& windowMatches, bool remove) {
    if (q.timers.empty())
        return false;
    const auto now = Clock::now();
    // The timer that has been due longest wins; between equal times the one earlier in the list
    // does, as the comparison is strict.
    Timer* best = nullptr;
    for (Timer& t : q.timers)
        if (t.due <= now && windowMatches(t.hwnd) && (!best || t.due < best->due))
            best = &t;
    if (!best)
        return false;
    *msg =
        MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), nowMs(), {0, 0}};
    if (remove) {
        // Counted from now and not from the missed time, so ticks do not pile up. A 100 ms timer
        // due at 1000 but taken at 1350 is next due at 1450; the ticks for 1100, 1200 and 1300 are
        // not made up.
        best->due = now + std::chrono::milliseconds(best->interval);
        q.lastTime = msg->time;
        rearmTimers(q);
    }
    return true;
}

bool takeTimer(ThreadQueue& q, MSG* msg, const std::function<bool(HWND)>& windowMatches,
               bool remove) {
    return takeTimerImpl(q, msg, windowMatches, remove);
}

bool takeDueTimer(ThreadQueue& q, MSG* msg) {
    return takeTimerImpl(
        q, msg, [](HWND) { return true; }, true);
}

void pumpEnded(ThreadQueue& q) {
    if (!q.dispatcher.load())
        return;
    bool waiting;
    {
        std::lock_guard lk(q.m);
        waiting = !q.posted.empty() || !q.sends.empty() || q.quit;
    }
    // Wake-ups that came during the pump were left to it.
    if (waiting)
        q.wake();
    rearmTimers(q);
}

// Returns when something may have happened, with no promise that there is work: callers must look
// at the queue again and check their own deadline.
void waitForWork(ThreadQueue& q, uint64_t seen, std::optional<Clock::time_point> until) {
    std::optional<Clock::time_point> at = until;
    // A timer that is due already was passed over by the caller's filter:
    // only one that falls due later ends the wait.
    const auto now = Clock::now();
    for (const Timer& t : q.timers)
        if (t.due > now && (!at || t.due < *at))
            at = t.due;
    if (qtLoopAvailable(q)) {
        {
            // Anything queued since the caller's look has changed the count, so the wait is
            // skipped. This check alone is under the lock; an arrival after it is covered by the
            // posted event.
            std::lock_guard lk(q.m);
            if (q.arrivals != seen)
                return;
        }
        if (at) {
            if (*at <= Clock::now())
                return;
            q.dispatcher.load()->armWake(*at);
        }
        // An arrival from now on posts a wake-up event, which ends this.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return;
    }
    sleepOwner(
        q, at, [&] { return q.arrivals != seen; }, true);
}

void sleepOwner(ThreadQueue& q, std::optional<Clock::time_point> until,
                const std::function<bool()>& ready, bool looksAfter) {
    if (q.wakeFd < 0)
        q.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  // -1: waitSocketsOr looks often
    // Must come before the test of ready. A sender changes the state under the lock and then reads
    // sleeping, so either ready sees the change or the sender sees the flag and writes to wakeFd.
    // In the other order both could miss each other.
    q.sleeping.store(true);
    bool now;
    {
        std::lock_guard lk(q.m);
        now = ready();
    }
    if (!now && (!until || *until > Clock::now())) {
        // A caller that looks at its queue afterwards needs no wake-up for what its own reading of
        // the sockets queues.
        if (looksAfter) {
            OwnerLooks looks;
            waitSocketsOr(q.wakeFd, until);
        } else {
            waitSocketsOr(q.wakeFd, until);
        }
    }
    q.sleeping.store(false);
}

// One round of delivery from the Qt loop: sends, the messages queued at the start, then due
// timers. Work left over gets a new wake-up, so Qt can handle its other events between rounds.
void deliverQueued(ThreadQueue& q) {
    processSends(q);
    size_t batch;
    {
        std::lock_guard lk(q.m);
        // Fixing the number here bounds the round. If 3 messages are queued and each handler posts
        // another, 3 are delivered now and the other 3 wait for the next wake-up.
        batch = q.posted.size();
    }
    for (size_t i = 0; i < batch; ++i) {
        MSG msg;
        {
            std::lock_guard lk(q.m);
            // A handler may have run a loop of its own that emptied the queue already.
            if (q.posted.empty())
                break;
            msg = q.posted.front();
            q.posted.pop_front();
            q.lastTime = msg.time;
        }
        if (!(q.filter && q.filter(msg)))
            DispatchMessage(&msg);
        processSends(q);
    }
    // Each due timer once per round, so a slow handler cannot starve Qt.
    for (size_t n = q.timers.size(); n > 0; --n) {
        MSG msg;
        if (!takeDueTimer(q, &msg))
            break;
        if (!(q.filter && q.filter(msg)))
            DispatchMessage(&msg);
    }
    bool more;
    bool quit;
    int code;
    {
        std::lock_guard lk(q.m);
        more = !q.posted.empty() || !q.sends.empty();
        quit = q.quit;
        code = q.quitCode;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (quit && !q.quitExitRequested && app && QThread::currentThread() == app->thread() &&
        QThread::currentThread()->loopLevel() > 0) {
        // Ends the running Qt loops (Qt would refuse every later loop if none
        // ran). The quit stays queued for a GetMessage loop outside them.
        q.quitExitRequested = true;
        QCoreApplication::exit(code);
    }
    if (more)
        q.wake();
    rearmTimers(q);
}

}  // namespace pelx::win::detail
