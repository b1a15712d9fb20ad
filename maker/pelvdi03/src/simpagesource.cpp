#include "simpagesource.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <system_error>

#include "internal.h"
#include "pelvdi03.h"
#include "sensors.h"
#include "sheetrender.h"

namespace fs = std::filesystem;

namespace pelx::vdi {

bool sheetStaysAfter(LONG status) {
    switch (status) {
        case VDI_E_ABORTED:
        case VDI_E_CANCELLED_BY_RECEIVER:
        case VDI_E_CANCELLED_AT_DEVICE:
        case VDI_E_SHORT_PAGE:
        case VDI_E_NO_WINDOW:
            return false;
        default:
            return status < 0;
    }
}

namespace {

// Drops the device's copy of a sheet file once no sheet in the feeder uses it.
void forgetSheetFile(const DeviceState& s, const std::string& file, const fs::path& feederDir) {
    for (const auto& f : s.feeder)
        if (f.file == file)
            return;
    std::error_code ec;
    if (fs::path(file).parent_path() == feederDir)
        fs::remove(file, ec);
}

using Opened = std::pair<LONG, std::unique_ptr<SheetRenderer>>;

// Sheets are read on a thread of their own (Qt only, no imaging kit), so that
// preparing a page never stalls the caller's message loop; rows are rendered
// into the session's page as they are fed.
class SimPageSource : public PageSource {
public:
    SimPageSource(std::shared_ptr<Device> device, ScanSettings settings)
        : device_(std::move(device)), settings_(settings) {}

    ~SimPageSource() override {
        if (opening_.valid())
            opening_.wait();
    }

    LONG beginPage(PageInfo* info) override {
        if (stopped_)
            return 0;
        if (!opening_.valid()) {
            if (begun_ >= settings_.maxPages)
                return 0;
            const LONG taken = takeSheet();
            if (taken <= 0)
                return taken;
            opening_ = std::async(std::launch::async, [this, file = sheet_->file] {
                auto r = std::make_unique<SheetRenderer>();
                const LONG rc = r->open(file, 1, settings_);
                ready();
                return Opened(rc, std::move(r));
            });
        }
        if (opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return kPageNotReady;
        auto [r, renderer] = opening_.get();
        if (r < 0)
            return r;  // the sheet jammed: it goes back when the upload stops
        renderer_ = std::move(renderer);
        PageInfo page = renderer_->info();
        page.label = sheet_->label;
        *info = page;
        next_ = 0;
        ++begun_;
        // Faults play out part way through the first page.
        faultAtRow_ = -1;
        if (begun_ == 1 && faultStatus_)
            faultAtRow_ = std::max(1, page.height / 3);
        return 1;
    }

    LONG takeRows(const RowTarget& target, bool* pageDone) override {
        *pageDone = false;
        if (!renderer_)
            return VDI_E_SEQUENCE;
        const int total = renderer_->info().height;
        int end = std::min(total, next_ + std::max(0, target.rows));
        if (faultAtRow_ >= 0)
            end = std::min(end, faultAtRow_);
        const int n = std::max(0, end - next_);
        if (n > 0)
            renderer_->render(next_, RowTarget{target.first, target.stride, n});
        next_ += n;
        if (faultAtRow_ >= 0 && next_ >= faultAtRow_)
            return n > 0 ? n : faultStatus_;
        if (next_ >= total) {
            *pageDone = true;
            renderer_.reset();
            sheetDone();
        }
        return n;
    }

    bool paced() const override { return false; }

    void stop(LONG why) override {
        if (stopped_)
            return;
        stopped_ = true;
        if (opening_.valid())
            opening_.wait();
        renderer_.reset();
        if (!sheet_)
            return;
        if (sheetStaysAfter(why))
            putSheetBack();
        else
            sheetDone();
    }

    bool paperWaits() override { return more_; }

private:
    // The next sheet leaves the feeder: 1, 0 when there is none after the
    // first page, VDI_E_NO_PAPER when there was none at all.
    LONG takeSheet() {
        std::optional<FeederSheet> sheet;
        bool more = false;
        LONG fault = VDI_OK;
        const LONG r = device_->store().update([&](DeviceState& s) {
            if (begun_ == 0) {
                fault = s.faults.cancel ? VDI_E_CANCELLED_AT_DEVICE : s.faults.uploadError;
                if (fault == VDI_E_NO_PAPER)
                    return false;
            }
            if (s.feeder.empty())
                return false;
            sheet = s.feeder.front();
            s.feeder.erase(s.feeder.begin());
            more = !s.feeder.empty();
            ++s.pagesScanned;
            return true;
        });
        if (r < 0)
            return r;
        if (fault == VDI_E_NO_PAPER)
            return VDI_E_NO_PAPER;
        faultStatus_ = begun_ == 0 ? fault : faultStatus_;
        if (!sheet)
            return begun_ == 0 ? VDI_E_NO_PAPER : 0;
        announceFeeder(device_->id(), more);
        more_ = more;
        sheet_ = *sheet;
        return 1;
    }

    // The page was fed through: the device's copy of the sheet can go.
    void sheetDone() {
        if (!sheet_)
            return;
        DeviceState after;
        if (device_->store().read(&after) == VDI_OK)
            forgetSheetFile(after, sheet_->file, device_->store().folder() / "feeder");
        sheet_.reset();
    }

    // The page failed at the device: its sheet is in the feeder still, first.
    void putSheetBack() {
        const FeederSheet sheet = *sheet_;
        sheet_.reset();
        const LONG r = device_->store().update([&](DeviceState& s) {
            s.feeder.insert(s.feeder.begin(), sheet);
            s.pagesScanned = std::max<int64_t>(0, s.pagesScanned - 1);
            return true;
        });
        if (r == VDI_OK)
            more_ = true;
    }

    std::shared_ptr<Device> device_;
    ScanSettings settings_;
    std::optional<FeederSheet> sheet_;  // the sheet being fed
    std::future<Opened> opening_;
    std::unique_ptr<SheetRenderer> renderer_;
    int next_ = 0;
    int begun_ = 0;
    int faultAtRow_ = -1;
    LONG faultStatus_ = 0;
    bool more_ = false;
    bool stopped_ = false;
};

}  // namespace

std::unique_ptr<PageSource> makeSimPageSource(std::shared_ptr<Device> device,
                                              const ScanSettings& settings) {
    return std::make_unique<SimPageSource>(std::move(device), settings);
}

}  // namespace pelx::vdi
