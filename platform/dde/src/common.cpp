// Pieces both sides use.

#include <mutex>

#include "pelx/dde.h"
#include "protocol.h"

namespace pelx::dde {

const char* toString(ExecuteResult result) {
    switch (result) {
        case ExecuteResult::Done:
            return "done";
        case ExecuteResult::Failed:
            return "failed";
        case ExecuteResult::Refused:
            return "refused";
        case ExecuteResult::TimedOut:
            return "timed out";
        case ExecuteResult::Disconnected:
            return "disconnected";
    }
    return "?";
}

namespace detail {

bool ensureClass(const char* name, WNDPROC proc) {
    static std::mutex mutex;
    // Makes lookup and registration one step; otherwise two threads could both miss the class and
    // the second registration would fail.
    std::lock_guard lock(mutex);
    WNDCLASS existing{};
    if (GetClassInfo(0, name, &existing))
        return true;
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    // Room for one pointer at index 0. The bytes start as zero, which both window procedures read
    // as having no state yet.
    wc.cbWndExtra = 8;  // the side's state
    wc.lpszClassName = name;
    return RegisterClass(&wc) != 0;
}

}  // namespace detail
}  // namespace pelx::dde
