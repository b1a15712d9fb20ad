// The SANE device: pages come from a scanner through the scanner seam. The
// scanner is driven from a thread of the page source so that a slow scanner
// never stalls the caller's message loop; the upload is woken as bands of
// rows arrive. Device objects a scanner lacks are kept in the state file
// as for the simulated device.

#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "device.h"
#include "internal.h"
#include "paperwatch.h"
#include "pelvdi03.h"
#include "saneconfig.h"
#include "scanner.h"

namespace pelx::vdi {
namespace {

// What the scanning thread hands over, in order.
struct Event {
    // A page arrives as Page, then bands of Rows, then PageEnd. Finished or Error is the last
    // event of the scan, and an Error can cut a page short.
    enum Kind { Page, Rows, PageEnd, Error, Finished } kind;
    PageInfo info;
    // A band of rows, not filled with zeros first: every byte is written.
    struct Band {
        std::unique_ptr<uint8_t[]> bytes;
        // Bytes that hold rows, which is also the amount counted in queuedBytes_.
        size_t size = 0;
        const uint8_t* data() const { return bytes.get(); }
    } rows;
    // Output rows in the band, after enlargement.
    int count = 0;
    LONG status = 0;
};

// Joins two threads through a queue: run() on the worker scans and pushes events, while beginPage
// and takeRows on the session's side take them off. mutex_ guards the queue and its byte count;
// scannerMutex_ guards only the scanner pointer, so that stop can cancel a read in progress
// without touching the queue.
class SanePageSource : public PageSource {
public:
    SanePageSource(std::string device, std::string extra, ScanSettings settings)
        : device_(std::move(device)), extra_(std::move(extra)), settings_(settings) {}

    ~SanePageSource() override {
        // Stopping first frees a worker that waits for room or sits in a read; without that the
        // join could hang. The join must finish before the members the worker uses are destroyed.
        stop(VDI_OK);
        if (worker_.joinable())
            worker_.join();
    }

    LONG beginPage(PageInfo* info) override {
        // The scanner starts with the first page asked for, once the session
        // listens for what is ready.
        if (!worker_.joinable() && !stopping_)
            worker_ = std::thread([this] { run(); });
        std::lock_guard lk(mutex_);
        if (events_.empty())
            return kPageNotReady;
        Event& e = events_.front();
        // Error and Finished are left in the queue, so asking again gives the same answer.
        if (e.kind == Event::Error)
            return e.status;
        if (e.kind == Event::Finished)
            return 0;
        if (e.kind != Event::Page) {
            events_.pop_front();
            return kPageNotReady;
        }
        *info = e.info;
        // takeRows steps through the bands by this length, so it has to be set before any rows of
        // the page are taken.
        rowBytes_ = rowBytesFor(e.info.width, e.info.bitsPerPixel);
        events_.pop_front();
        return 1;
    }

    // Fills the target from as many bands as it takes and never waits: an empty queue just ends
    // the loop with what was given so far, possibly 0.
    LONG takeRows(const RowTarget& target, bool* pageDone) override {
        std::lock_guard lk(mutex_);
        *pageDone = false;
        int given = 0;
        while (given < target.rows && !events_.empty()) {
            Event& e = events_.front();
            // Rows already copied are reported first; the error stays queued and is returned by
            // the next call.
            if (e.kind == Event::Error)
                return given > 0 ? given : e.status;
            if (e.kind == Event::PageEnd) {
                events_.pop_front();
                *pageDone = true;
                break;
            }
            if (e.kind != Event::Rows)
                break;
            // A band may be larger than the room left. With 128 rows queued and room for 100, 100
            // are copied now and rowOffset_ keeps the place for the other 28.
            const int n = std::min(target.rows - given, e.count - rowOffset_);
            const uint8_t* from = e.rows.data() + rowBytes_ * static_cast<size_t>(rowOffset_);
            // With equal row lengths the rows lie without gaps on both sides, so one copy does for
            // all of them.
            if (target.stride == rowBytes_) {
                std::memcpy(target.row(given), from, rowBytes_ * static_cast<size_t>(n));
            } else {
                for (int i = 0; i < n; ++i)
                    std::memcpy(target.row(given + i), from + rowBytes_ * static_cast<size_t>(i),
                                rowBytes_);
            }
            given += n;
            rowOffset_ += n;
            if (rowOffset_ >= e.count) {
                rowOffset_ = 0;
                queuedBytes_ -= e.rows.size;
                events_.pop_front();  // the band's memory goes with it
                // The bytes given back may let a push that waits for room go on.
                room_.notify_one();
            }
        }
        // When the last rows exactly fill the target, the loop ends before it sees the PageEnd.
        // Taking it here reports the page as done together with its last rows.
        if (!*pageDone && given == target.rows && !events_.empty() &&
            events_.front().kind == Event::PageEnd) {
            events_.pop_front();
            *pageDone = true;
        }
        return given;
    }

    bool paced() const override { return true; }

    void stop(LONG) override {
        {
            std::lock_guard lk(mutex_);
            // Set under the lock so that a push between testing its condition and going to sleep
            // cannot miss the wake-up.
            stopping_ = true;
        }
        room_.notify_all();
        // The pointer is valid only while this lock is held, as run() clears it under the same
        // lock before it releases the scanner.
        std::lock_guard lk(scannerMutex_);
        if (scanner_)
            scanner_->cancel();
    }

    bool paperWaits() override { return paperWaits_; }

private:
    // Hands an event on. Rows wait while the session is far behind, so that
    // a fast scanner never holds a page twice in memory.
    void push(Event e) {
        {
            std::unique_lock lk(mutex_);
            // Only rows wait; the other events carry no row data. The test comes before the band
            // is added, so the queue can pass the limit by one band. Stopping ends the wait so
            // that the worker can finish.
            if (e.kind == Event::Rows)
                room_.wait(lk, [&] { return queuedBytes_ < kMaxQueuedBytes || stopping_; });
            queuedBytes_ += e.rows.size;
            events_.push_back(std::move(e));
        }
        // Called after the lock is released, so a callback that asks for rows at once does not
        // deadlock.
        ready();
    }

    // The worker's whole life: open, configure, scan page after page, then push exactly one Error
    // or Finished event.
    void run() {
        LONG status = VDI_OK;
        auto scanner = scannerBackend().open(device_, &status);
        if (!scanner)
            return push(Event{Event::Error, {}, {}, 0, status});
        {
            std::lock_guard lk(scannerMutex_);
            scanner_ = scanner.get();
        }
        ScanPlan plan;
        status = configureScanner(*scanner, settings_, extra_, &plan);
        int page = 0;
        while (status == VDI_OK && !stopping_ && page < settings_.maxPages) {
            const LONG started = scanner->start();
            // An empty feeder after at least one page is the normal end of the stack; before the
            // first page it is an error.
            if (started == VDI_E_NO_PAPER && page > 0)
                break;
            if (started < 0) {
                status = started;
                break;
            }
            status = scanPage(*scanner, plan);
            ++page;
            // Without a feeder, a second start would scan the same sheet again.
            if (!plan.feeder)
                break;
        }
        scanner->cancel();
        // A stop between two pages leaves the status good, so it is turned into an abort here.
        if (status == VDI_OK && stopping_)
            status = VDI_E_ABORTED;
        {
            std::lock_guard lk(scannerMutex_);
            scanner_ = nullptr;
        }
        // The scanner is released before the last event goes out, so whoever sees that event no
        // longer finds it held by this source.
        scanner.reset();
        push(status < 0 ? Event{Event::Error, {}, {}, 0, status}
                        : Event{Event::Finished, {}, {}, 0, 0});
    }

    // Scans one page into events. A return before the PageEnd, on a stop or a failure, gives a
    // negative status that run() passes on as the Error.
    LONG scanPage(Scanner& scanner, const ScanPlan& plan) {
        FrameParameters frame;
        if (LONG r = scanner.parameters(&frame); r < 0)
            return r;
        if (frame.bytesPerLine <= 0)
            return VDI_E_SCANNER_IO;
        const LineConverter convert(frame, settings_, plan.enlarge);
        PageInfo info;
        info.width = convert.outputWidth();
        // A scanner that cannot tell the number of lines gives 0 here, and the page's length is
        // known only at its PageEnd.
        info.height = frame.lines > 0 ? frame.lines * plan.enlarge : 0;
        info.bitsPerPixel = settings_.bitsPerPixel;
        info.xResolution = info.yResolution = plan.scanResolution * plan.enlarge;
        info.label = device_;
        push(Event{Event::Page, info, {}, 0, 0});

        // Whole lines are read into a buffer of whole lines and converted from
        // there into a band that is handed on as it is (moved, not copied).
        const size_t inLine = static_cast<size_t>(frame.bytesPerLine);
        const size_t outRow = convert.outputRowBytes();
        // A line of 2550 bytes gives 102 lines per read; a line longer than kReadBytes still gets
        // a buffer of one line.
        const int linesPerRead = std::max(1, static_cast<int>(kReadBytes / inLine));
        // Counted in scanner lines, so that a band keeps about 128 output rows: enlarging twice
        // takes 64 lines.
        const int bandLines = std::max(kBandRows / plan.enlarge, 1);
        std::vector<uint8_t> buffer(inLine * static_cast<size_t>(linesPerRead));
        size_t filled = 0;  // bytes of the buffer holding data
        Event::Band band;
        int bandCount = 0;
        auto flush = [&] {
            if (bandCount)
                push(Event{Event::Rows, {}, std::move(band), bandCount, 0});
            // The band was moved from, so a fresh one is put in its place; its null bytes make the
            // next line allocate memory.
            band = Event::Band{};
            bandCount = 0;
        };
        for (;;) {
            if (stopping_)
                return VDI_E_ABORTED;
            int got = 0;
            // There is always room to read: after each round less than one line remains, and the
            // buffer holds at least one whole line.
            const LONG r = scanner.read(buffer.data() + filled,
                                        static_cast<int>(buffer.size() - filled), &got);
            // The bytes of this read are converted before its status is looked at, since the final
            // read may bring data too.
            filled += static_cast<size_t>(std::max(got, 0));
            const size_t lines = filled / inLine;
            for (size_t i = 0; i < lines; ++i) {
                if (!band.bytes) {
                    // Sized for a full band in output rows, as each line yields plan.enlarge of
                    // them.
                    band.size = outRow * static_cast<size_t>(bandLines * plan.enlarge);
                    band.bytes.reset(new uint8_t[band.size]);
                }
                convert.convert(buffer.data() + inLine * i,
                                band.bytes.get() + outRow * static_cast<size_t>(bandCount), outRow);
                bandCount += plan.enlarge;
                if (bandCount >= bandLines * plan.enlarge)
                    flush();
            }
            // A part line waits at the front for the rest of it.
            const size_t used = lines * inLine;
            if (used && filled > used)
                std::memmove(buffer.data(), buffer.data() + used, filled - used);
            filled -= used;
            if (r == 1)
                break;
            if (r < 0)
                return r;
        }
        // The last band is usually not full; its size is cut to the rows it holds, so that the
        // queue's byte count is right.
        band.size = outRow * static_cast<size_t>(bandCount);
        flush();
        push(Event{Event::PageEnd, {}, {}, 0, 0});
        return VDI_OK;
    }

    static constexpr size_t kReadBytes = 256 * 1024;
    static constexpr int kBandRows = 128;
    static constexpr size_t kMaxQueuedBytes = 4 * 1024 * 1024;

    std::string device_;
    std::string extra_;
    ScanSettings settings_;
    std::thread worker_;
    std::mutex mutex_;
    std::deque<Event> events_;
    // Sum of the sizes of the bands in the queue; a band counts until its last row is taken.
    size_t queuedBytes_ = 0;
    std::condition_variable room_;
    size_t rowBytes_ = 0;
    // Rows of the front band already given out; back to 0 whenever a band is used up.
    int rowOffset_ = 0;
    // Atomic because the worker tests it between reads without taking mutex_.
    std::atomic<bool> stopping_{false};
    std::atomic<bool> paperWaits_{false};
    std::mutex scannerMutex_;
    // Borrowed from run(), which owns the scanner; null before it is opened and after the scan.
    Scanner* scanner_ = nullptr;
};

class SaneDevice : public Device {
public:
    explicit SaneDevice(DeviceRecord r) : Device(std::move(r)) {}

    bool simulated() const override { return false; }

    LONG info(int item) override {
        switch (item) {
            case VDI_INFO_PORT_ID:
                return record_.portId;
            case VDI_INFO_DEVICE_ID:
                return static_cast<LONG>(record_.id);
            case VDI_INFO_NATIVE_RES:
                return 300;
            case VDI_INFO_MAX_RES:
                return limits().maxResolution;
            case VDI_INFO_CAN_FORWARD:
            case VDI_INFO_PHONE_EDIT:
            case VDI_INFO_DIAL_PREFIX:
            case VDI_INFO_COPY_COUNT:
                return 1;
            case VDI_INFO_COPY_EXTRA:
            case VDI_INFO_NO_RECEIVE_SWITCH:
                return 0;
            case VDI_INFO_SCAN_AREA: {
                const Limits& l = limits();
                // Width goes in the low word and length in the high word, in pixels at the highest
                // resolution: 11 inches at 600 dpi are 6600. Each is capped at what 16 bits can
                // hold.
                return MAKELONG(
                    static_cast<WORD>(std::min(65535.0, l.widthInches * l.maxResolution)),
                    static_cast<WORD>(std::min(65535.0, l.lengthInches * l.maxResolution)));
            }
            default:
                return VDI_E_NOT_SUPPORTED;
        }
    }

    // The scanner's paper sensor, where it has one.
    bool documentAvailable() override {
        LONG status = VDI_OK;
        auto s = scannerBackend().open(record_.saneName, &status);
        if (!s)
            return false;
        // A scanner that cannot be opened, has no sensor or has no paper gives the same answer:
        // false.
        return paperSensor(*s).value_or(false);
    }

    LONG testPort() override {
        LONG status = VDI_OK;
        // Opening is the whole test; the scanner is released again as soon as the result is known.
        return scannerBackend().open(record_.saneName, &status) ? VDI_OK : VDI_E_PORT_TEST;
    }

    std::unique_ptr<PageSource> pages(const ScanSettings& settings, LONG* status) override {
        *status = VDI_OK;
        // No scanner is opened yet, so the status is good here and a scanner that is missing or
        // busy shows up later as an error from beginPage.
        return std::make_unique<SanePageSource>(record_.saneName, record_.saneOptions, settings);
    }

    int nativeResolution() override { return 300; }

private:
    struct Limits {
        int maxResolution = 1200;
        double widthInches = kSensorWidthInches;
        double lengthInches = kMaxSheetLengthInches;
    };

    const Limits& limits() {
        if (limitsRead_)
            return limits_;
        // Marked before the attempt, so the scanner is asked only once per device object; if it
        // cannot be opened, the defaults stay.
        limitsRead_ = true;
        LONG status = VDI_OK;
        auto s = scannerBackend().open(record_.saneName, &status);
        if (!s)
            return limits_;
        double lo = 0, hi = 0;
        // The scanner can lower the limit of 1200 but not raise it.
        if (s->range(SANE_NAME_SCAN_RESOLUTION, &lo, &hi) && hi > 0)
            limits_.maxResolution = static_cast<int>(std::min(1200.0, hi));
        auto inches = [&](const char* name, double* out) {
            // Only ranges in millimetres can be turned into inches here; others leave the default.
            // A range up to 279.4 mm gives 11 inches, and a larger one than the default changes
            // nothing.
            if (s->range(name, &lo, &hi) && s->unit(name) == OptionUnit::Millimetre)
                *out = std::min(*out, hi / 25.4);
        };
        inches(SANE_NAME_SCAN_BR_X, &limits_.widthInches);
        inches(SANE_NAME_SCAN_BR_Y, &limits_.lengthInches);
        return limits_;
    }

    bool limitsRead_ = false;
    Limits limits_;
};

}  // namespace

std::shared_ptr<Device> makeSaneDevice(DeviceRecord record) {
    return std::make_shared<SaneDevice>(std::move(record));
}

}  // namespace pelx::vdi
