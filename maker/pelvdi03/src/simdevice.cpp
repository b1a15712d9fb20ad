// The simulated device: pages come from the sheets in its feeder.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <system_error>

#include "device.h"
#include "internal.h"
#include "pelvdi03.h"
#include "sensors.h"
#include "sheetrender.h"

namespace fs = std::filesystem;

namespace pelx::vdi {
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

// Sheets are rendered on a thread of their own (Qt only, no imaging kit), so
// that preparing a page never stalls the caller's message loop.
class SimPageSource : public PageSource {
public:
    SimPageSource(std::shared_ptr<Device> device, ScanSettings settings)
        : device_(std::move(device)), settings_(settings) {}

    LONG beginPage(PageInfo* info) override {
        if (stopped_)
            return 0;
        if (!rendering_.valid()) {
            if (begun_ >= settings_.maxPages)
                return 0;
            const LONG taken = takeSheet();
            if (taken <= 0)
                return taken;
            rendering_ = std::async(std::launch::async, [file = sheet_.file, s = settings_] {
                auto page = std::make_unique<RenderedPage>();
                page->info.height = 0;
                const LONG r = renderSheet(file, 1, s, page.get());
                return std::make_pair(r, std::move(page));
            });
        }
        if (rendering_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return kPageNotReady;
        auto [r, page] = rendering_.get();
        DeviceState after;
        if (device_->store().read(&after) == VDI_OK)
            forgetSheetFile(after, sheet_.file, device_->store().folder() / "feeder");
        if (r < 0)
            return r;
        page_ = std::move(*page);
        page_.info.label = sheet_.label;
        *info = page_.info;
        next_ = 0;
        ++begun_;
        return 1;
    }

    LONG takeRows(int maxRows, std::vector<uint8_t>* out, bool* pageDone) override {
        const int total = page_.info.height;
        const int n = std::clamp(total - next_, 0, std::max(0, maxRows));
        const size_t rb = rowBytesFor(page_.info.width, page_.info.bitsPerPixel);
        const auto* from = page_.rows.data() + rb * static_cast<size_t>(next_);
        out->insert(out->end(), from, from + rb * static_cast<size_t>(n));
        next_ += n;
        *pageDone = next_ >= total;
        return n;
    }

    bool paced() const override { return false; }
    void stop() override { stopped_ = true; }
    bool paperWaits() override { return more_; }

private:
    // The next sheet leaves the feeder: 1, 0 when there is none after the
    // first page, VDI_E_NO_PAPER when there was none at all.
    LONG takeSheet() {
        std::optional<FeederSheet> sheet;
        bool more = false;
        const LONG r = device_->store().update([&](DeviceState& s) {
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
        if (!sheet)
            return begun_ == 0 ? VDI_E_NO_PAPER : 0;
        announceFeeder(device_->id(), more);
        more_ = more;
        sheet_ = *sheet;
        return 1;
    }

    std::shared_ptr<Device> device_;
    ScanSettings settings_;
    FeederSheet sheet_;
    std::future<std::pair<LONG, std::unique_ptr<RenderedPage>>> rendering_;
    RenderedPage page_;
    int next_ = 0;
    int begun_ = 0;
    bool more_ = false;
    bool stopped_ = false;
};

class SimulatedDevice : public Device, public std::enable_shared_from_this<SimulatedDevice> {
public:
    explicit SimulatedDevice(DeviceRecord r) : Device(std::move(r)) {}

    bool simulated() const override { return true; }

    LONG info(int item) override {
        switch (item) {
            case VDI_INFO_PORT_ID:
                return record_.portId;
            case VDI_INFO_DEVICE_ID:
                return static_cast<LONG>(record_.id);
            case VDI_INFO_NATIVE_RES:
                return 300;
            case VDI_INFO_MAX_RES:
                return 1200;
            case VDI_INFO_CAN_FORWARD:
                return 1;
            case VDI_INFO_PHONE_EDIT:
                return 1;
            case VDI_INFO_DIAL_PREFIX:
                return 1;
            case VDI_INFO_COPY_COUNT:
                return 1;
            case VDI_INFO_COPY_EXTRA:
                return 0;
            case VDI_INFO_SCAN_AREA:
                return MAKELONG(static_cast<WORD>(kSensorWidthInches * 1200),
                                static_cast<WORD>(kMaxSheetLengthInches * 1200));
            case VDI_INFO_NO_RECEIVE_SWITCH:
                return 0;
            default:
                return VDI_E_NOT_SUPPORTED;
        }
    }

    bool documentAvailable() override {
        DeviceState s;
        return store_.read(&s) == VDI_OK && !s.feeder.empty();
    }

    LONG testPort() override {
        DeviceState s;
        if (store_.read(&s) != VDI_OK)
            return VDI_E_PORT_TEST;
        return reachable(s) == VDI_OK ? VDI_OK : VDI_E_PORT_TEST;
    }

    std::unique_ptr<PageSource> pages(const ScanSettings& settings, LONG* status) override {
        *status = VDI_OK;
        return std::make_unique<SimPageSource>(shared_from_this(), settings);
    }

    int nativeResolution() override { return 300; }
};

}  // namespace

std::shared_ptr<Device> makeSimulatedDevice(DeviceRecord record) {
    return std::make_shared<SimulatedDevice>(std::move(record));
}

LONG Device::reachable(const DeviceState& s) const {
    if (!s.connected)
        return VDI_E_NOT_CONNECTED;
    if (!s.online)
        return VDI_E_OFFLINE;
    return VDI_OK;
}

std::shared_ptr<Device> Device::open(DWORD id, LONG* status) {
    auto record = deviceRecord(id);
    if (!record) {
        *status = VDI_E_NO_DEVICE;
        return nullptr;
    }
    *status = VDI_OK;
    if (record->kind == DeviceKind::Sane)
        return makeSaneDevice(std::move(*record));
    return makeSimulatedDevice(std::move(*record));
}

}  // namespace pelx::vdi
