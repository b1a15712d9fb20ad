#pragma once
// The Qt side of a thread's queue: an object living in the thread that
// receives "something arrived" events and timer wake-ups, reads the
// process's sockets when they are ready, and delivers messages when the
// thread's Qt event loop (not one of our pumps) runs.

#include <QObject>
#include <QTimer>

class QSocketNotifier;
#include <memory>

#include "core.h"

namespace pelx::win::detail {

class Dispatcher : public QObject {
public:
    explicit Dispatcher(std::weak_ptr<ThreadQueue> queue);
    static int wakeEventType();

    void armTimers(std::optional<Clock::time_point> due);  // the queue's next WM_TIMER
    void armWake(Clock::time_point at);                    // ends one wait of a pump
    void stopWatchingSockets();

protected:
    bool event(QEvent* e) override;

private:
    void deliver();
    void socketsReady();
    std::weak_ptr<ThreadQueue> queue_;
    QSocketNotifier* sockets_ = nullptr;  // the process's sockets, read by this thread
    QTimer timers_;
    QTimer wake_;
};

}  // namespace pelx::win::detail
