// Posting, sending, getting and dispatching messages.

#include <unistd.h>

#include <algorithm>

#include "core.h"
#include "frame.h"
#include "log.h"
#include "transport.h"
#include "windowtable.h"

using namespace pelx::win::detail;

namespace pelx::win::detail {

namespace {

// Bounds remoteCall only; SendMessage passes no timeout and waits as long as it takes.
constexpr auto kCallTimeout = std::chrono::milliseconds(5000);

MSG makeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{hwnd, message, wParam, lParam, nowMs(), {0, 0}};
}

// Waits for an answer, handling messages sent to this thread unless `block`.
// The caller reads the sockets itself while it waits, so the answer (or the
// end of a dead peer's connection) reaches it without another thread.
bool waitReply(ThreadQueue& q, PendingReply& p, std::optional<Clock::time_point> deadline,
               bool block, LRESULT* out) {
    // Each round runs incoming sends first, then looks for the answer, then at the clock. Running
    // sends while waiting prevents a deadlock when the receiver sends back to this thread before
    // answering. Because the answer is tested before the deadline, one that arrives just in time
    // still counts, and a zero timeout still gets one look.
    for (;;) {
        if (!block)
            processSends(q);
        {
            std::lock_guard lk(q.m);
            if (p.done) {
                if (out)
                    *out = p.result;
                return p.ok;
            }
        }
        if (deadline && Clock::now() >= *deadline)
            return false;
        // With `block` set, queued sends must not count as a reason to wake: nothing here would
        // take them off the queue, and the loop would spin.
        sleepOwner(
            q, deadline, [&] { return p.done || (!block && !q.sends.empty()); }, false);
    }
}

// Fixes an absolute end time once, so wakeups in waitReply don't extend the wait; nullopt means no
// limit.
std::optional<Clock::time_point> deadlineOf(std::optional<std::chrono::milliseconds> timeout) {
    if (!timeout)
        return std::nullopt;
    return Clock::now() + *timeout;
}

// Sends to a window of this process on another thread.
bool sendCrossThread(const std::shared_ptr<Window>& w, std::function<LRESULT()> fn, bool notify,
                     std::optional<std::chrono::milliseconds> timeout, bool block, LRESULT* out) {
    auto me = currentQueue();
    // Shared between this call and the completion callback. If the wait times out, the callback
    // still owns a valid PendingReply to settle later.
    auto p = std::make_shared<PendingReply>();
    p->waiter = me;
    auto s = std::make_shared<IncomingSend>();
    s->hwnd = w->hwnd;
    // The window may be destroyed between queueing and running, so the handle is looked up again
    // on the owner thread. ok = false then makes the send fail instead of returning a result of 0
    // as if it had been handled.
    s->run = [hwnd = w->hwnd, fn = std::move(fn)](bool& ok) -> LRESULT {
        if (!localWindow(hwnd)) {
            ok = false;
            return 0;
        }
        return fn();
    };
    // A notification gets no completion callback, as nobody waits for its result.
    if (!notify)
        s->complete = [p](bool ok, LRESULT r) { p->settle(ok, r); };
    w->queue->pushSend(s);
    if (notify)
        return true;
    return waitReply(*me, *p, deadlineOf(timeout), block, out);
}

bool remoteRequest(pid_t pid, FrameHeader h, std::span<const uint8_t> payload,
                   std::optional<std::chrono::milliseconds> timeout, bool block, LRESULT* out) {
    auto session = currentSession();
    if (!session)
        return false;
    auto me = currentQueue();
    auto p = session->transport->request(pid, h, payload, me);
    if (!p)
        return false;
    if (waitReply(*me, *p, deadlineOf(timeout), block, out))
        return true;
    // Reached after a timeout and also after an answer that reports failure. Either way this
    // caller has stopped waiting for p, and the transport is told so.
    session->transport->abandon(p);
    return false;
}

// Sends a message to any window: the core of SendMessage and its forms.
bool sendAny(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool notify,
             std::optional<std::chrono::milliseconds> timeout, bool block, LRESULT* out) {
    // Cleared first, so that each early failure below leaves a defined result.
    if (out)
        *out = 0;
    if (auto w = localWindow(hwnd)) {
        // A window of the calling thread is called directly, without the queue; waiting on its own
        // queue would be pointless. The timeout, `block` and `notify` have no effect on this path,
        // so even a notification has been handled on return.
        if (isOwnerThread(*w->queue)) {
            LRESULT r = callProc(w, message, wParam, lParam);
            if (out)
                *out = r;
            return true;
        }
        return sendCrossThread(
            w, [w, message, wParam, lParam] { return callProc(w, message, wParam, lParam); },
            notify, timeout, block, out);
    }
    auto session = currentSession();
    if (!session)
        return false;
    const uint32_t pid = session->table->routeOf(hwnd);
    // The table is asked only after localWindow found nothing. A route to this very process
    // therefore leads to no usable window, and 0 means there is no route.
    if (pid == 0 || pid == static_cast<uint32_t>(selfPid()))
        return false;
    FrameHeader h;
    h.kind = notify ? FrameKind::Notify : FrameKind::Send;
    h.hwnd = hwnd;
    h.message = message;
    h.wParam = wParam;
    h.lParam = static_cast<uint64_t>(lParam);
    std::span<const uint8_t> payload;
    if (message == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // An empty block may have a null lpData, but a nonzero size needs a pointer. The size
        // limit equals the one in decodeHeader, so the receiver won't reject the frame as too
        // large.
        if (!cds || cds->cbData > kMaxPayload || (cds->cbData && !cds->lpData))
            return false;
        // The sender's lParam is an address without meaning elsewhere, so the header carries
        // dwData in its place and the bytes follow as payload. With dwData 7 and 100 bytes, lParam
        // is 7 and length is 100.
        h.lParam = cds->dwData;
        h.length = cds->cbData;
        payload = {static_cast<const uint8_t*>(cds->lpData), cds->cbData};
    } else if (carriesPointer(message, lParam)) {
        PELX_WIN_WARN_ONCE(Once::RefusedMessage,
                           "refused to send message 0x%x to another process: it carries a pointer",
                           message);
        return false;
    }
    if (notify)
        return session->transport->send(static_cast<pid_t>(pid), h, payload);
    return remoteRequest(static_cast<pid_t>(pid), h, payload, timeout, block, out);
}

}  // namespace

// Runs fn on the window's thread and waits without a limit, handling sends to the calling thread
// meanwhile. Don't call it while holding a lock that fn or such a send may need.
bool runOnOwner(const std::shared_ptr<Window>& w, std::function<LRESULT()> fn, LRESULT* out) {
    return sendCrossThread(w, std::move(fn), false, std::nullopt, false, out);
}

bool remoteCall(HWND hwnd, uint32_t op, WPARAM arg, const std::string& text, LRESULT* out) {
    auto session = currentSession();
    if (!session)
        return false;
    const uint32_t pid = session->table->routeOf(hwnd);
    if (pid == 0 || pid == static_cast<uint32_t>(selfPid()))
        return false;
    FrameHeader h;
    h.kind = FrameKind::Call;
    h.hwnd = hwnd;
    h.message = op;
    h.wParam = arg;
    // Text beyond kMaxPayload is cut, not refused, so the frame length stays within what
    // decodeHeader accepts.
    h.length = static_cast<uint32_t>(std::min<size_t>(text.size(), kMaxPayload));
    return remoteRequest(static_cast<pid_t>(pid), h,
                         {reinterpret_cast<const uint8_t*>(text.data()), h.length}, kCallTimeout,
                         false, out);
}

// On the thread that read it: a frame from another process of this user.
void deliverFrame(const FrameHeader& h, std::vector<uint8_t> payload,
                  const std::shared_ptr<Connection>& from) {
    // Only these two kinds have a sender waiting. For the others refuse does nothing, and the
    // frame is dropped.
    const bool answered = h.kind == FrameKind::Send || h.kind == FrameKind::Call;
    auto refuse = [&](ReplyStatus status) {
        if (answered)
            Transport::reply(from, h.seq, status, 0);
    };
    auto w = localWindow(h.hwnd);
    if (!w) {
        PELX_WIN_WARN_ONCE(Once::ForeignWindow,
                           "dropped a message for window %u, which is not one of this process",
                           h.hwnd);
        refuse(ReplyStatus::NoWindow);
        return;
    }
    const UINT message = h.message;
    const WPARAM wParam = static_cast<WPARAM>(h.wParam);
    const LPARAM lParam = static_cast<LPARAM>(h.lParam);

    if (h.kind == FrameKind::Post) {
        // The sending side makes the same checks, but this process can't rely on the other one
        // having done so. A posted message has no payload, so a nonzero length is rejected as
        // well.
        if (message == WM_COPYDATA || carriesPointer(message, lParam) || h.length != 0) {
            PELX_WIN_WARN_ONCE(
                Once::RefusedMessage,
                "dropped posted message 0x%x from process %d: not allowed across processes",
                message, static_cast<int>(from->peer));
            return;
        }
        // Posts from other processes have their own limit, kRemoteQueueLimit, while local posts
        // use kQueueLimit.
        if (!w->queue->post(makeMsg(h.hwnd, message, wParam, lParam), kRemoteQueueLimit))
            PELX_WIN_WARN_ONCE(Once::QueueFull, "dropped messages for window %u: its queue is full",
                               h.hwnd);
        return;
    }

    auto s = std::make_shared<IncomingSend>();
    s->hwnd = h.hwnd;
    const HWND hwnd = h.hwnd;
    if (h.kind == FrameKind::Call) {
        const auto op = static_cast<CallOp>(h.message);
        // Copied into the closure because the call runs later on the window's thread, after this
        // function has returned.
        std::string text(payload.begin(), payload.end());
        // These calls go through the ordinary public functions, which now find the window local
        // and owned by the running thread.
        s->run = [hwnd, op, wParam, text](bool& ok) -> LRESULT {
            if (!localWindow(hwnd)) {
                ok = false;
                return 0;
            }
            switch (op) {
                case CallOp::Show:
                    return ShowWindow(hwnd, static_cast<int>(wParam));
                case CallOp::Enable:
                    return EnableWindow(hwnd, wParam ? TRUE : FALSE);
                case CallOp::SetText:
                    return SetWindowText(hwnd, text.c_str());
            }
            // The op came off the wire as a plain number and was cast unchecked. A value outside
            // CallOp, such as 9, matches no case and ends here as a failed call.
            ok = false;
            return 0;
        };
    } else {
        // Only WM_COPYDATA may bring a payload; a length on another message is refused. Unlike a
        // dropped post, the refusal is answered, so a waiting sender doesn't hang.
        if ((message != WM_COPYDATA && h.length != 0) || carriesPointer(message, lParam)) {
            PELX_WIN_WARN_ONCE(
                Once::RefusedMessage,
                "refused sent message 0x%x from process %d: not allowed across processes", message,
                static_cast<int>(from->peer));
            refuse(ReplyStatus::Refused);
            return;
        }
        // The closure takes over the payload and is mutable because lpData needs a non-const
        // pointer into it.
        s->run = [hwnd, message, wParam, lParam,
                  data = std::move(payload)](bool& ok) mutable -> LRESULT {
            auto target = localWindow(hwnd);
            if (!target) {
                ok = false;
                return 0;
            }
            if (message != WM_COPYDATA)
                return callProc(target, message, wParam, lParam);
            // The receiver's own copy, alive while its procedure runs.
            COPYDATASTRUCT cds{static_cast<ULONG_PTR>(lParam), static_cast<DWORD>(data.size()),
                               data.empty() ? nullptr : data.data()};
            return callProc(target, message, wParam, reinterpret_cast<LPARAM>(&cds));
        };
    }
    if (answered) {
        s->complete = [from, seq = h.seq](bool ok, LRESULT r) {
            // A false ok covers both a window destroyed before the send ran and an unknown CallOp;
            // the sender sees NoWindow for either.
            Transport::reply(from, seq, ok ? ReplyStatus::Ok : ReplyStatus::NoWindow, r);
        };
    }
    w->queue->pushSend(std::move(s));
}

}  // namespace pelx::win::detail

// --- Posting -----------------------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Tested before the target is known, so the rule also holds for thread messages and
    // broadcasts.
    if (message == WM_COPYDATA)
        return FALSE;  // its block would not outlive the call
    // Without a window the message goes to the calling thread's own queue.
    if (hwnd == 0)
        return currentQueue()->post(makeMsg(0, message, wParam, lParam), kQueueLimit);
    if (hwnd == HWND_BROADCAST) {
        struct Ctx {
            UINT m;
            WPARAM w;
            LPARAM l;
        } ctx{message, wParam, lParam};
        // ctx lives on this stack frame, which works because EnumWindows calls back before it
        // returns. Each window goes through PostMessage again and takes the local or remote route
        // by itself. Single failures are ignored, and the broadcast reports TRUE regardless.
        EnumWindows(
            [](HWND h, LPARAM c) -> BOOL {
                auto* x = reinterpret_cast<Ctx*>(c);
                PostMessage(h, x->m, x->w, x->l);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&ctx));
        return TRUE;
    }
    if (auto w = localWindow(hwnd))
        return w->queue->post(makeMsg(hwnd, message, wParam, lParam), kQueueLimit);
    auto session = currentSession();
    if (!session)
        return FALSE;
    const uint32_t pid = session->table->routeOf(hwnd);
    if (pid == 0 || pid == static_cast<uint32_t>(selfPid()))
        return FALSE;
    if (carriesPointer(message, lParam)) {
        PELX_WIN_WARN_ONCE(Once::RefusedMessage,
                           "refused to post message 0x%x to another process: it carries a pointer",
                           message);
        return FALSE;
    }
    FrameHeader h;
    h.kind = FrameKind::Post;
    h.hwnd = hwnd;
    h.message = message;
    h.wParam = wParam;
    h.lParam = static_cast<uint64_t>(lParam);
    // TRUE tells only that the transport accepted the frame. The receiving process may still drop
    // it, for example when its queue is full, and no answer comes back.
    return session->transport->send(static_cast<pid_t>(pid), h) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA)
        return FALSE;
    auto q = queueOfThread(threadId);
    return q && q->post(makeMsg(0, message, wParam, lParam), kQueueLimit);
}

void PostQuitMessage(int exitCode) {
    auto q = currentQueue();
    {
        // Quit is a flag with a code, not a queued message, so the queue limit can't reject it and
        // a second call just replaces the code. The flag and the arrival count change under one
        // lock; the thread is woken after its release.
        std::lock_guard lk(q->m);
        q->quit = true;
        q->quitCode = exitCode;
        ++q->arrivals;
    }
    q->wake();
}

// --- Sending ------------------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    // A failed send and a handler that returned 0 look alike here; SendMessageTimeout tells them
    // apart.
    return sendAny(hwnd, message, wParam, lParam, false, std::nullopt, false, &r) ? r : 0;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeoutMs, ULONG_PTR* result) {
    LRESULT r = 0;
    std::optional<std::chrono::milliseconds> timeout;
    // With SMTO_NOTIMEOUTIFNOTHUNG the timeout is dropped altogether and timeoutMs is ignored; no
    // test for a hung receiver is made.
    if (!(flags & SMTO_NOTIMEOUTIFNOTHUNG))
        timeout = std::chrono::milliseconds(timeoutMs);
    const bool ok =
        sendAny(hwnd, message, wParam, lParam, false, timeout, (flags & SMTO_BLOCK) != 0, &r);
    if (result)
        *result = ok ? static_cast<ULONG_PTR>(r) : 0;
    return ok ? TRUE : FALSE;
}

BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return sendAny(hwnd, message, wParam, lParam, true, std::nullopt, false, nullptr) ? TRUE
                                                                                      : FALSE;
}

BOOL ReplyMessage(LRESULT result) {
    auto q = currentQueue();
    // Answers the innermost send being handled, since sends can nest. Outside a send, or once that
    // send is answered, it returns FALSE. The handler goes on running after the early answer.
    if (q->inSend.empty() || q->inSend.back()->done)
        return FALSE;
    q->inSend.back()->finish(true, result);
    return TRUE;
}

BOOL InSendMessage() {
    return currentQueue()->inSend.empty() ? FALSE : TRUE;
}

// --- Getting ------------------------------------------------------------------------------

static bool validFilter(ThreadQueue& q, HWND hwnd) {
    // 0 and -1 are the Win32 filters for any message and for thread messages. Another handle must
    // be a window of this same queue, as a thread can't read messages of another thread's windows.
    if (hwnd == 0 || hwnd == static_cast<HWND>(-1))
        return true;
    auto w = localWindow(hwnd);
    return w && w->queue.get() == &q;
}

// Returns -1 for a null msg or a bad filter, which is neither TRUE nor the FALSE of WM_QUIT. A
// loop that tests only for nonzero would keep going on it.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg)
        return -1;
    auto q = currentQueue();
    if (!validFilter(*q, hwnd))
        return -1;
    DepthGuard depth(*q);
    for (;;) {
        // Sent messages are handled before posted ones, and again after each wakeup, since a send
        // may be what ended the wait.
        processSends(*q);
        uint64_t seen = 0;
        if (takeMessage(*q, msg, hwnd, filterMin, filterMax, true, &seen))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // `seen` passes what takeMessage saw of the queue on to the wait.
        waitForWork(*q, seen, std::nullopt);
    }
}

// Never waits for a message. WM_QUIT gives TRUE here like any other message, so a polling loop
// must test msg->message itself.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg)
        return FALSE;
    auto q = currentQueue();
    if (!validFilter(*q, hwnd))
        return FALSE;
    DepthGuard depth(*q);
    if (!(removeFlags & PM_NOYIELD))
        processQtEvents(*q);
    processSends(*q);
    return takeMessage(*q, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                            : FALSE;
}

BOOL WaitMessage() {
    auto q = currentQueue();
    DepthGuard depth(*q);
    MSG msg;
    for (;;) {
        processSends(*q);
        uint64_t seen = 0;
        // Only looks: the message stays queued for the next GetMessage or PeekMessage, and the
        // local copy is thrown away.
        if (takeMessage(*q, &msg, 0, 0, 0, false, &seen))
            return TRUE;
        waitForWork(*q, seen, std::nullopt);
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || msg->hwnd == 0) {
        // A thread timer with a procedure still runs it.
        if (msg && msg->message == WM_TIMER && msg->lParam) {
            auto q = currentQueue();
            for (const Timer& t : q->timers)
                if (t.hwnd == 0 && t.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
                    // The search must stop after this call: the procedure may set or kill timers,
                    // which can invalidate the loop's iterators.
                    t.proc(0, WM_TIMER, t.id, msg->time);
                    break;
                }
        }
        return 0;
    }
    auto w = localWindow(msg->hwnd);
    // A window that is gone, or that belongs to another thread, gets nothing and the result is 0.
    if (!w || !isOwnerThread(*w->queue))
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure that this window's timer was set with is called.
        for (const Timer& t : w->queue->timers)
            if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
                reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
                // Copied out first because the procedure may change the timer list that t refers
                // to.
                TIMERPROC proc = t.proc;
                proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
                return 0;
            }
        // The timer was killed or given another procedure after the message was made. It is
        // discarded and not handed to the window procedure.
        return 0;
    }
    return callProc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

DWORD GetMessageTime() {
    return currentQueue()->lastTime;
}
