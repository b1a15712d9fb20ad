#pragma once
// Where an upload's pages come from: the simulated feeder or a SANE scanner.
// The upload session pulls rows from it when they are ready.

#include <QRect>
#include <cstdint>
#include <functional>
#include <string>

#include "pelx/wintypes.h"

namespace pelx::vdi {

struct ScanSettings {
    int bitsPerPixel = 8;  // 1, 8 or 24
    int resolution = 300;  // what the device scans at
    int contrast = 50;
    int compression = 0;
    int enlarge = 1;  // 1, 2 or 4
    int crop = 0;     // 0 none, 1 crop, 2 crop and straighten
    bool ocr = false;
    int scanMode = 0;
    int maxPages = 1;  // pages one upload may take from the feeder
    int outputResolution() const { return resolution * enlarge; }
};

struct PageInfo {
    int width = 0;   // pixels of a row
    int height = 0;  // rows expected; 0 when the device does not know
    int bitsPerPixel = 8;
    int xResolution = 0;
    int yResolution = 0;
    QRect sheet;        // the paper within the page; null: all of it
    std::string label;  // what the page was loaded from
};

inline size_t rowBytesFor(int width, int bitsPerPixel) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 7) / 8;
}

// Where takeRows puts rows: `rows` rows of room, `stride` bytes apart.
struct RowTarget {
    uint8_t* first = nullptr;
    size_t stride = 0;
    int rows = 0;
    uint8_t* row(int i) const { return first + stride * static_cast<size_t>(i); }
};

// beginPage's answer while the next page is still on its way.
constexpr LONG kPageNotReady = 2;

class PageSource {
public:
    virtual ~PageSource() = default;
    // Begins the next page: 1 when one started (info filled), 0 when no page
    // is left, kPageNotReady to be asked again later, or a negative status.
    virtual LONG beginPage(PageInfo* info) = 0;
    // Copies up to target.rows rows that are ready now into the target. The
    // number given (>= 0) or a negative status (the device failed part way);
    // *pageDone once the page has no more rows.
    virtual LONG takeRows(const RowTarget& target, bool* pageDone) = 0;
    // True when rows come at the scanner's own pace; false when the session
    // spreads them over the simulated page time.
    virtual bool paced() const = 0;
    // The paper stops (end, abort, cancel, fault) for this reason (0: the
    // upload ended well). No rows come after it. A sheet whose page failed at
    // the device stays in the feeder.
    virtual void stop(LONG why) = 0;
    // Whether more paper waits after the pages begun so far.
    virtual bool paperWaits() = 0;
    // Called, on any thread, whenever something new is ready; the session
    // asks again on its own thread. Set before the first beginPage.
    void onReady(std::function<void()> fn) { ready_ = std::move(fn); }

protected:
    void ready() const {
        if (ready_)
            ready_();
    }

private:
    std::function<void()> ready_;
};

}  // namespace pelx::vdi
