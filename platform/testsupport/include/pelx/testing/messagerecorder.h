#pragma once
// Hidden windows that record the messages they are sent or posted, for tests
// that watch what a library tells its caller's windows.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "pelx/win/winapi.h"

namespace pelx::testing {

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND hwnd;  // the window of the recorder that got it
};

// The windows of one class whose messages from `firstMessage` up land in one
// list, in the order they arrived; lower ones go to DefWindowProc. Make it
// after the window layer's session is set up: it registers its class.
class MessageRecorder {
public:
    explicit MessageRecorder(std::string className, UINT firstMessage = WM_USER);
    ~MessageRecorder();  // destroys its windows and the class
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // Another window of the class; 0 when none could be made.
    HWND createWindow(DWORD style = 0, int width = 0, int height = 0);

    const std::vector<RecordedMessage>& messages() const { return messages_; }
    void clear() { messages_.clear(); }
    // Pumps messages until `count` were recorded; false after `limit` (a
    // safety net, not a measure).
    bool waitFor(std::size_t count,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::string className_;
    UINT firstMessage_;
    std::vector<HWND> windows_;
    std::vector<RecordedMessage> messages_;
};

}  // namespace pelx::testing
