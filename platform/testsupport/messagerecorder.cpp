/*
 * Collects window messages into one list per recorder. The windows share one static procedure,
 * which looks up the recorder in the owners map that createWindow fills and the destructor
 * empties. A test sends or posts, calls waitFor to pump, then reads the list.
 */
#include "pelx/testing/messagerecorder.h"

#include <algorithm>
#include <map>

#include "pelx/win/pump.h"

namespace pelx::testing {
namespace {

// Which recorder a window belongs to; tests run their windows on one thread.
std::map<HWND, MessageRecorder*>& owners() {
    static std::map<HWND, MessageRecorder*> map;
    return map;
}

}  // namespace

MessageRecorder::MessageRecorder(std::string className, UINT firstMessage)
    : className_(std::move(className)), firstMessage_(firstMessage) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &MessageRecorder::procedure;
    wc.lpszClassName = className_.c_str();
    RegisterClass(&wc);  // already registered in this session is fine too
}

MessageRecorder::~MessageRecorder() {
    for (HWND w : windows_) {
        // Unmapped before it is destroyed, so that the messages of its destruction are not
        // recorded.
        owners().erase(w);
        DestroyWindow(w);
    }
    UnregisterClass(className_.c_str(), 0);
}

HWND MessageRecorder::createWindow(DWORD style, int width, int height) {
    const HWND w =
        CreateWindowEx(0, className_.c_str(), "", style, 0, 0, width, height, 0, 0, 0, nullptr);
    // Mapped only once creation is over, so messages sent during it go to DefWindowProc.
    if (w) {
        windows_.push_back(w);
        owners()[w] = this;
    }
    return w;
}

// Counts what is already in the list, so call clear() first to wait for new messages only.
bool MessageRecorder::waitFor(std::size_t count, std::chrono::milliseconds limit) const {
    return pelx::win::pumpUntil([this, count] { return messages_.size() >= count; }, limit) ==
           pelx::win::PumpResult::Done;
}

LRESULT MessageRecorder::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto it = owners().find(hwnd);
    if (it != owners().end() && message >= it->second->firstMessage_) {
        it->second->messages_.push_back({message, wParam, lParam, hwnd});
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace pelx::testing
