#pragma once
// "-z": asks every running viewer to close, once each, and waits a bounded
// time for them to go. A viewer that refuses (its user kept a document, a
// scan runs) is left running; the caller exits anyway.

#include <chrono>

namespace pelx::viewer {

inline constexpr const char* kViewerWindowClass = "MyMVViewerClass";

struct CloseResult {
    int asked = 0;      // windows sent WM_CLOSE
    int remaining = 0;  // still there when the wait ended
};

CloseResult closeRunningViewers(std::chrono::milliseconds bound = std::chrono::seconds(5),
                                const char* className = kViewerWindowClass);

}  // namespace pelx::viewer
