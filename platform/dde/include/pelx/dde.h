#pragma once
// Conversations between programs by service and topic, in the manner of
// dynamic data exchange, over our windows and messages (pelx/win/winapi.h).
//
// A server owns one hidden window of class "PelxDdeServer" and answers one
// service and topic. A client finds it by sending WM_DDE_INITIATE, with the
// service and topic as global atoms, to every such window of the session; the
// first that accepts is its partner. A command to execute travels as a
// WM_COPYDATA block (the text with its terminating zero) that the server
// queues at once; when the command has run, the server posts WM_DDE_ACK with
// a positive or negative status, and the client's execute() returns. Either
// side ends the conversation with WM_DDE_TERMINATE.
//
// Everything runs on the thread that made the object: a client waiting for an
// acknowledgement dispatches that thread's messages, and a server handles its
// commands from the thread's message loop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pelx/win/winapi.h"
#include "pelx_dde_export.h"

namespace pelx::dde {

constexpr UINT WM_DDE_INITIATE = 0x03E0;   // wParam client window, lParam MAKELONG(service, topic)
constexpr UINT WM_DDE_TERMINATE = 0x03E1;  // wParam the window that ends it
constexpr UINT WM_DDE_ACK = 0x03E4;        // wParam server window, lParam MAKELONG(status, id)
constexpr UINT WM_DDE_EXECUTE = 0x03E8;    // dwData of the WM_COPYDATA block of a command

// Status word of an acknowledgement.
constexpr WORD kAckPositive = 0x8000;
constexpr WORD kAckBusy = 0x4000;

constexpr const char* kServerClass = "PelxDdeServer";
constexpr const char* kClientClass = "PelxDdeClient";

enum class ExecuteResult {
    Done,          // positive acknowledgement
    Failed,        // negative acknowledgement: the command was understood but failed
    Refused,       // the server did not take the command (malformed, unknown client)
    TimedOut,      // no acknowledgement within the time
    Disconnected,  // the server ended the conversation or went away
};
PELX_DDE_EXPORT const char* toString(ExecuteResult result);

class PELX_DDE_EXPORT Conversation {
public:
    // Connects to a server of `service` and `topic` (compared without regard
    // to ASCII case). Null when none answers within `timeout` per server.
    static std::unique_ptr<Conversation> connect(
        std::string_view service, std::string_view topic,
        std::chrono::milliseconds timeout = std::chrono::seconds(5));

    ~Conversation();  // terminates
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // Runs one command; waits up to `timeout` for its acknowledgement,
    // dispatching the thread's messages.
    ExecuteResult execute(std::string_view command, std::chrono::milliseconds timeout);

    // Ends the conversation (posting WM_DDE_TERMINATE); later executes give
    // Disconnected.
    void terminate();
    bool connected() const;

    HWND clientWindow() const;
    HWND serverWindow() const;

    struct State;

private:
    explicit Conversation(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

class PELX_DDE_EXPORT Server {
public:
    // Runs a command of a client; true gives a positive acknowledgement.
    using ExecuteHandler = std::function<bool(HWND client, std::string_view command)>;

    // Null when the window cannot be made.
    static std::unique_ptr<Server> create(std::string service, std::string topic,
                                          ExecuteHandler handler);
    ~Server();  // ends every conversation and destroys the window
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    HWND window() const;
    std::size_t conversationCount() const;
    // Ends every conversation from the server's side.
    void terminateAll();

    struct State;

private:
    explicit Server(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pelx::dde
