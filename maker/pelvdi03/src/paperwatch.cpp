#include "paperwatch.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "device.h"
#include "internal.h"
#include "pelelo03.h"
#include "pelvdi03.h"
#include "scanner.h"
#include "sensors.h"

namespace pelx::vdi {
namespace {

std::atomic<int64_t> g_intervalMs{1000};

// True while a program other than this poll holds "UITrigger".
bool someoneWaitsForPaper(DWORD deviceId) {
    const HOBJECT h = ObjRegisterObject("UITrigger", deviceId);
    if (!h)
        return false;
    const bool held = ObjGetRefs(h) > 1;
    ObjUnregisterObject(h);
    return held;
}

class PaperWatch {
public:
    explicit PaperWatch(std::shared_ptr<Device> device)
        : device_(std::move(device)), thread_([this] { run(); }) {}
    ~PaperWatch() {
        {
            std::lock_guard lk(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    int users = 0;

private:
    void run() {
        std::optional<bool> last;  // what the sensor said at the last read
        std::unique_lock lk(mutex_);
        while (!wake_.wait_for(lk, std::chrono::milliseconds(g_intervalMs.load()),
                               [this] { return stop_; })) {
            lk.unlock();
            const bool goOn = poll(&last);
            lk.lock();
            if (!goOn)
                return;
        }
    }

    // One look at the sensor. False when the scanner has none.
    bool poll(std::optional<bool>* last) {
        const DWORD id = device_->id();
        if (!someoneWaitsForPaper(id)) {
            last->reset();  // the next holder hears of paper already waiting
            return true;
        }
        DeviceState s;
        if (device_->store().read(&s) < 0 || s.scanner)
            return true;  // an upload has the scanner; it reports the feeder itself
        LONG status = VDI_OK;
        auto scanner = scannerBackend().open(device_->record().saneName, &status);
        if (!scanner)
            return true;  // busy or gone for now
        const std::optional<bool> paper = paperSensor(*scanner);
        scanner.reset();
        if (!paper) {
            qCInfo(lcVdi) << "the scanner" << device_->record().saneName.c_str()
                          << "has no paper sensor; paper is not watched";
            return false;
        }
        if (*paper && *last != true)
            announcePaperLoaded(id, true);
        else if (!*paper && *last == true)
            announcePaperRemoved(id);
        *last = *paper;
        return true;
    }

    std::shared_ptr<Device> device_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

std::mutex g_mutex;

// Made after the scanner backend, so that at the process's end the watches
// stop before the backend they read goes away.
std::map<DWORD, std::unique_ptr<PaperWatch>>& watches() {
    [[maybe_unused]] static ScannerBackend& backend = scannerBackend();
    static std::map<DWORD, std::unique_ptr<PaperWatch>> all;
    return all;
}

}  // namespace

std::optional<bool> paperSensor(Scanner& scanner) {
    for (const char* sensor : {"page-loaded", "document-loaded", "adf-loaded", "paper-in"})
        if (auto v = scanner.number(sensor))
            return *v != 0;
    return std::nullopt;
}

void watchPaper(const std::shared_ptr<Device>& device) {
    if (device->simulated())
        return;
    std::lock_guard lk(g_mutex);
    auto& w = watches()[device->id()];
    if (!w)
        w = std::make_unique<PaperWatch>(device);
    ++w->users;
}

void unwatchPaper(DWORD deviceId) {
    std::unique_ptr<PaperWatch> ended;
    {
        std::lock_guard lk(g_mutex);
        auto it = watches().find(deviceId);
        if (it == watches().end() || --it->second->users > 0)
            return;
        ended = std::move(it->second);
        watches().erase(it);
    }
    // Joined outside the lock: the watch's last poll may still be under way.
}

void setPaperPollInterval(std::chrono::milliseconds interval) {
    g_intervalMs = std::max<int64_t>(1, interval.count());
}

}  // namespace pelx::vdi
