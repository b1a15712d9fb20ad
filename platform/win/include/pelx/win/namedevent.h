#pragma once
// An event named within the user's session, shared by every process of it
// (for example "PELPasteEvent"): set, reset, wait with a time-out. It lives in
// the session directory for the rest of the session, like an event someone
// always holds open.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace pelx::win {

class NamedEvent {
public:
    enum class Wait { Signalled, TimedOut, Quit, Failed };

    // Creates the event or opens it when it exists (then manualReset and
    // initiallySet are those of the existing one and existed() is true).
    static std::optional<NamedEvent> create(const std::string& name, bool manualReset,
                                            bool initiallySet, std::string* error = nullptr);
    // Opens an existing event; empty when there is none.
    static std::optional<NamedEvent> open(const std::string& name, std::string* error = nullptr);

    NamedEvent(NamedEvent&&) noexcept;
    NamedEvent& operator=(NamedEvent&&) noexcept;
    ~NamedEvent();

    bool existed() const { return existed_; }
    bool manualReset() const;
    bool set();  // wakes waiters; an auto-reset event lets exactly one through
    bool reset();
    bool isSet() const;  // looks without consuming

    // Blocks (no messages handled). Negative timeout: no limit. An auto-reset
    // event is reset by the wait that sees it.
    Wait wait(std::chrono::milliseconds timeout);
    // Waits while handling every message of the calling thread (pelx/win/pump.h);
    // WM_QUIT ends the wait with Quit and is posted again.
    Wait waitPumping(std::chrono::milliseconds timeout);

    struct Shared;  // the mapped state, opaque

private:
    explicit NamedEvent(std::unique_ptr<Shared> shared, bool existed);
    bool tryConsume();
    std::unique_ptr<Shared> shared_;
    bool existed_ = false;
};

}  // namespace pelx::win
