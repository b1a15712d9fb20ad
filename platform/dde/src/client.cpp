// The client side: finding a server, executing commands, ending.

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "ddelog.h"
#include "pelx/atoms.h"
#include "pelx/dde.h"
#include "pelx/win/pump.h"
#include "protocol.h"

namespace pelx::dde {

using namespace std::chrono;

// The client window's extra bytes hold the raw address of this object. clientProc writes to it
// while execute() pumps messages on the same thread, so there is no lock.
struct Conversation::State {
    HWND client = 0;
    HWND server = 0;
    bool ended = false;        // by us
    bool serverEnded = false;  // the server said WM_DDE_TERMINATE or vanished
    // Sixteen bits, because the id comes back in the high word of the acknowledgement's lParam.
    uint16_t nextId = 0;
    // Status words not yet collected, by command id. An acknowledgement that arrives after its
    // execute() timed out lands under its own id and is not taken for the next command's.
    std::map<uint16_t, WORD> acks;
};

namespace {

LRESULT clientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until connect() stores the pointer and again once the destructor has cleared it, so
    // messages sent during creation and destruction get default handling.
    auto* s = reinterpret_cast<Conversation::State*>(GetWindowLongPtr(hwnd, 0));
    if (!s)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_DDE_ACK:
            if (static_cast<HWND>(wParam) == s->server)
                s->acks[HIWORD(static_cast<uintptr_t>(lParam))] =
                    LOWORD(static_cast<uintptr_t>(lParam));
            return 0;
        case WM_DDE_TERMINATE:
            if (static_cast<HWND>(wParam) == s->server)
                s->serverEnded = true;
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Atoms added for one initiate and dropped afterwards.
class AtomRef {
public:
    // An empty name becomes atom 0, which the server takes as a wildcard and which needs no
    // deletion.
    explicit AtomRef(std::string_view name) : atom_(name.empty() ? 0 : globalAddAtom(name)) {}
    ~AtomRef() {
        if (atom_)
            globalDeleteAtom(atom_);
    }
    AtomRef(const AtomRef&) = delete;
    AtomRef& operator=(const AtomRef&) = delete;
    ATOM get() const { return atom_; }

private:
    ATOM atom_;
};

}  // namespace

Conversation::Conversation(std::unique_ptr<State> state) : state_(std::move(state)) {}

Conversation::~Conversation() {
    terminate();
    if (state_->client) {
        // Cleared first, so that messages sent by DestroyWindow do not reach the state.
        SetWindowLongPtr(state_->client, 0, 0);
        DestroyWindow(state_->client);
    }
}

std::unique_ptr<Conversation> Conversation::connect(std::string_view service,
                                                    std::string_view topic, milliseconds timeout) {
    if (!detail::ensureClass(kClientClass, clientProc))
        return nullptr;
    auto state = std::make_unique<State>();
    state->client = CreateWindowEx(0, kClientClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (!state->client)
        return nullptr;
    SetWindowLongPtr(state->client, 0, reinterpret_cast<LONG_PTR>(state.get()));
    // Moving the unique_ptr leaves the State at its address, so the pointer stored in the window
    // stays valid. From here on an early return destroys the window through the destructor.
    std::unique_ptr<Conversation> conversation(new Conversation(std::move(state)));
    State& s = *conversation->state_;

    const AtomRef serviceAtom(service);
    const AtomRef topicAtom(topic);
    // Without this check an atom that could not be added would go out as 0 and match any service
    // or topic.
    if ((!service.empty() && !serviceAtom.get()) || (!topic.empty() && !topicAtom.get()))
        return nullptr;
    const LPARAM names = MAKELONG(serviceAtom.get(), topicAtom.get());
    // Every server window of the session, asked in creation order.
    std::vector<HWND> servers;
    for (HWND w = FindWindowEx(0, 0, kServerClass, nullptr); w;
         w = FindWindowEx(0, w, kServerClass, nullptr))
        servers.push_back(w);
    for (HWND w : servers) {
        ULONG_PTR accepted = 0;
        // The call's own result says whether the message was answered in time, and accepted holds
        // the server's reply. A server that fails either test is passed over.
        if (SendMessageTimeout(w, WM_DDE_INITIATE, s.client, names, SMTO_NORMAL,
                               static_cast<UINT>(timeout.count()), &accepted) &&
            accepted) {
            s.server = w;
            return conversation;
        }
    }
    qCDebug(lcDde) << "no server for" << QByteArray(service.data(), int(service.size()))
                   << QByteArray(topic.data(), int(topic.size()));
    return nullptr;
}

ExecuteResult Conversation::execute(std::string_view command, milliseconds timeout) {
    State& s = *state_;
    if (!connected())
        return ExecuteResult::Disconnected;
    // One deadline covers both the send and the wait for the acknowledgement.
    const auto until = steady_clock::now() + timeout;
    const uint16_t id = ++s.nextId;
    // The vector is zero-filled, so its last byte is already the terminator: "[SCAN]" gives 8 + 6
    // + 1 = 15 bytes.
    std::vector<uint8_t> block(sizeof(detail::ExecuteHeader) + command.size() + 1, 0);
    const detail::ExecuteHeader head{detail::kExecuteMagic, id};
    std::memcpy(block.data(), &head, sizeof head);
    std::memcpy(block.data() + sizeof head, command.data(), command.size());
    COPYDATASTRUCT cds{WM_DDE_EXECUTE, static_cast<DWORD>(block.size()), block.data()};
    ULONG_PTR accepted = 0;
    // Clamped at 0, since a negative remainder would become a huge timeout when cast to UINT.
    const auto left = [&] {
        return std::max<milliseconds::rep>(
            0, duration_cast<milliseconds>(until - steady_clock::now()).count());
    };
    if (!SendMessageTimeout(s.server, WM_COPYDATA, s.client, reinterpret_cast<LPARAM>(&cds),
                            SMTO_NORMAL, static_cast<UINT>(left()), &accepted)) {
        if (!IsWindow(s.server)) {
            s.serverEnded = true;
            return ExecuteResult::Disconnected;
        }
        return steady_clock::now() >= until ? ExecuteResult::TimedOut : ExecuteResult::Refused;
    }
    if (!accepted)
        return ExecuteResult::Refused;
    bool vanished = false;
    // A vanished window is noted apart from serverEnded because an acknowledgement may still be
    // waiting to be dispatched.
    const auto done = [&] {
        if (s.acks.count(id) || s.serverEnded)
            return true;
        vanished = !IsWindow(s.server);
        return vanished;
    };
    // Pumping lets clientProc record the acknowledgement. It also serves other windows of this
    // thread, so a server living here can run the command meanwhile.
    win::pumpUntil(done, milliseconds(left()));
    // A server that acknowledged and then went away: its last messages (the
    // acknowledgement, then WM_DDE_TERMINATE, in that order) may still be on
    // their way in.
    if (vanished && !s.acks.count(id) && !s.serverEnded)
        win::pumpUntil([&] { return s.acks.count(id) || s.serverEnded; }, milliseconds(500));
    if (vanished)
        s.serverEnded = true;
    // Looked up before serverEnded is tested, so a command that was acknowledged just before the
    // server left still reports its own result.
    const auto ack = s.acks.find(id);
    if (ack != s.acks.end()) {
        const WORD status = ack->second;
        s.acks.erase(ack);
        return (status & kAckPositive) ? ExecuteResult::Done : ExecuteResult::Failed;
    }
    if (s.serverEnded)
        return ExecuteResult::Disconnected;
    return ExecuteResult::TimedOut;
}

void Conversation::terminate() {
    State& s = *state_;
    if (s.ended)
        return;
    // Set before posting, so a second call, such as the destructor's after an explicit
    // terminate(), posts nothing.
    s.ended = true;
    if (s.server && !s.serverEnded && IsWindow(s.server))
        PostMessage(s.server, WM_DDE_TERMINATE, s.client, 0);
}

bool Conversation::connected() const {
    return state_->server && !state_->ended && !state_->serverEnded && IsWindow(state_->server);
}

HWND Conversation::clientWindow() const {
    return state_->client;
}
HWND Conversation::serverWindow() const {
    return state_->server;
}

}  // namespace pelx::dde
