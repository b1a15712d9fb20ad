// The server side: accepting conversations, queueing commands, running them
// from the loop and acknowledging each.

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#include "ddelog.h"
#include "pelx/atoms.h"
#include "pelx/dde.h"
#include "pelx/text.h"
#include "protocol.h"

namespace pelx::dde {

// serverProc reaches this through the window's extra bytes. A WM_COPYDATA command is appended to
// queue, and a posted kRunQueued then has runQueued() take it off and acknowledge it.
struct Server::State {
    struct Pending {
        HWND client;
        uint16_t id;
        std::string command;
    };
    HWND window = 0;
    std::string service;
    std::string topic;
    ExecuteHandler handler;
    // Windows whose initiate was accepted. Only these may queue commands, and a command's
    // acknowledgement is posted only while its client is still here.
    std::set<HWND> clients;
    std::deque<Pending> queue;
    // True while a kRunQueued message is under way, so a burst of commands posts only one.
    bool runPosted = false;
    bool running = false;
    bool endAfterRun = false;  // terminateAll() during a command: after its acknowledgement

    void runQueued();
    void endAll();
};

namespace {

// An atom of 0 asks for any service or topic.
bool atomMatches(ATOM atom, const std::string& name) {
    if (!atom)
        return true;
    const auto text = globalGetAtomName(atom);
    return text && pelx::equalsNoCase(*text, name);
}

LRESULT serverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<Server::State*>(GetWindowLongPtr(hwnd, 0));
    if (!s)
        return DefWindowProc(hwnd, message, wParam, lParam);
    const HWND client = static_cast<HWND>(wParam);
    switch (message) {
        case WM_DDE_INITIATE: {
            const auto names = static_cast<uintptr_t>(lParam);
            // The low word is the service and the high word the topic, as the client packed them.
            // Returning 0 sends the client on to the next server.
            if (!client || !atomMatches(LOWORD(names), s->service) ||
                !atomMatches(HIWORD(names), s->topic))
                return 0;
            s->clients.insert(client);
            qCDebug(lcDde) << "conversation with window" << client;
            return 1;
        }
        case WM_COPYDATA: {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!cds || cds->dwData != WM_DDE_EXECUTE || !s->clients.count(client))
                return 0;
            // The extra byte guarantees length >= 1, so text[length - 1] below stays inside the
            // block.
            if (cds->cbData < sizeof(detail::ExecuteHeader) + 1 || !cds->lpData)
                return 0;
            detail::ExecuteHeader head{};
            // Copied out because the block need not be aligned for the struct.
            std::memcpy(&head, cds->lpData, sizeof head);
            const char* text = static_cast<const char*>(cds->lpData) + sizeof head;
            const std::size_t length = cds->cbData - sizeof head;
            // The text must end with its zero and hold no other.
            if (head.magic != detail::kExecuteMagic || text[length - 1] != '\0' ||
                std::strlen(text) != length - 1)
                return 0;
            // The text is copied because the sender's block is valid only during the send.
            // Returning 1 means queued, not done; the outcome follows in WM_DDE_ACK.
            s->queue.push_back({client, static_cast<uint16_t>(head.id), std::string(text)});
            if (!s->runPosted)
                s->runPosted = PostMessage(hwnd, detail::kRunQueued, 0, 0) != FALSE;
            return 1;
        }
        case detail::kRunQueued:
            // Cleared before the run, so a command that arrives while a handler pumps can post
            // again. That nested message returns at once, and the outer loop picks the command up.
            s->runPosted = false;
            s->runQueued();
            return 0;
        case WM_DDE_TERMINATE:
            // An unknown or already removed client gets no reply. For a known one the commands
            // still queued are dropped, so they never run.
            if (s->clients.erase(client)) {
                std::erase_if(s->queue, [client](const auto& p) { return p.client == client; });
                PostMessage(client, WM_DDE_TERMINATE, hwnd, 0);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void Server::State::runQueued() {
    if (running)
        return;  // a handler that pumps must not start the next command inside
    running = true;
    while (!queue.empty()) {
        // Taken off the queue before the handler runs, because a handler that pumps may let
        // serverProc add or erase entries.
        Pending p = std::move(queue.front());
        queue.pop_front();
        bool ok = false;
        // An exception counts as a failed command. If it escaped, running would stay true and no
        // later command would start.
        try {
            ok = handler && handler(p.client, p.command);
        } catch (...) {
            ok = false;
        }
        const WORD status = ok ? kAckPositive : 0;
        // The client may have ended the conversation while the handler ran.
        if (clients.count(p.client))
            PostMessage(p.client, WM_DDE_ACK, window, MAKELONG(status, p.id));
        // Commands still waiting are not run; endAll() below discards them.
        if (endAfterRun)
            break;
    }
    running = false;
    if (endAfterRun) {
        endAfterRun = false;
        endAll();
    }
}

void Server::State::endAll() {
    for (HWND client : clients)
        PostMessage(client, WM_DDE_TERMINATE, window, 0);
    clients.clear();
    queue.clear();
}

Server::Server(std::unique_ptr<State> state) : state_(std::move(state)) {}

Server::~Server() {
    state_->endAll();
    // With the pointer cleared, messages sent during destruction fall to DefWindowProc instead of
    // the dying state.
    SetWindowLongPtr(state_->window, 0, 0);
    DestroyWindow(state_->window);
}

std::unique_ptr<Server> Server::create(std::string service, std::string topic,
                                       ExecuteHandler handler) {
    if (!detail::ensureClass(kServerClass, serverProc))
        return nullptr;
    auto state = std::make_unique<State>();
    state->service = std::move(service);
    state->topic = std::move(topic);
    state->handler = std::move(handler);
    state->window = CreateWindowEx(0, kServerClass, state->service.c_str(), WS_POPUP, 0, 0, 0, 0, 0,
                                   0, 0, nullptr);
    if (!state->window)
        return nullptr;
    // The address stays the same when the unique_ptr moves into the Server.
    SetWindowLongPtr(state->window, 0, reinterpret_cast<LONG_PTR>(state.get()));
    return std::unique_ptr<Server>(new Server(std::move(state)));
}

HWND Server::window() const {
    return state_->window;
}
std::size_t Server::conversationCount() const {
    return state_->clients.size();
}

void Server::terminateAll() {
    // A command's own acknowledgement goes out before the conversation ends.
    if (state_->running)
        state_->endAfterRun = true;
    else
        state_->endAll();
}

}  // namespace pelx::dde
