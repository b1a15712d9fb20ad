#pragma once
// An upload: pages from the device's page source, on the thread that started
// it (ticked by a hidden window's timer, and woken when the source has rows),
// written straight into the page, handed to the peek function, saved into the
// page file, with the notices posted to the session's window. What the device
// itself does (paper, faults) is its page source's business. Copies and fax
// scans run the same machine with their own ending.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "device.h"
#include "pagefile.h"
#include "pagesource.h"
#include "pelvdi03.h"
#include "pelx/imaging/imagerecord.h"
#include "session.h"

namespace pelx::vdi {

class UploadSession : public Session {
public:
    enum class State { Created, Running, Finished };

    UploadSession(DWORD handle, DWORD client, std::shared_ptr<Device> device, HWND window,
                  UINT message, DWORD mode);
    ~UploadSession();

    State state() const { return state_; }
    LONG finalStatus() const { return finalStatus_; }
    int pagesWritten() const { return pagesWritten_; }
    const std::shared_ptr<Device>& device() const { return device_; }

    LONG setScanParms(const VDISCANPARMS& parms);
    LONG setScanSettings(const ScanSettings& settings);  // for copies and fax scans
    LONG setPageFile(const PageFileSpec& spec);
    void setPeek(PEEKFUNC function, void* data, DWORD value);
    // Keeps each finished page in memory (copies).
    void keepPages(bool keep) { keepPages_ = keep; }
    const std::vector<imaging::ImageRecord>& keptPages() const { return kept_; }
    // Called when the upload ends, after the notice was posted.
    void onEnd(std::function<void(LONG status)> fn) { onEnd_ = std::move(fn); }

    LONG trigger();
    LONG abort();
    void destroy() override;
    LONG postProcess(void** memory);

    void tick() override;

private:
    LONG claimDevice();
    void releaseDevice();
    LONG beginPage();
    int rowsWanted() const;
    LONG deliverRows();
    LONG finishPage(int rows);
    void finish(LONG status, bool notify);

    std::shared_ptr<Device> device_;
    HWND window_;
    UINT message_;
    DWORD mode_;
    std::optional<ScanSettings> settings_;
    std::optional<PageFileSpec> file_;
    PEEKFUNC peek_ = nullptr;
    void* peekData_ = nullptr;
    DWORD peekValue_ = 0;
    bool keepPages_ = false;
    std::function<void(LONG)> onEnd_;

    State state_ = State::Created;
    bool destroyed_ = false;
    bool inTick_ = false;
    LONG finalStatus_ = 0;
    std::unique_ptr<PageSource> source_;

    // The page under way.
    bool inPage_ = false;
    bool noticePending_ = false;
    PageInfo info_;
    imaging::ImageRecord page_;
    int rows_ = 0;
    int pageNumber_ = 0;
    int pageMs_ = 800;
    std::chrono::steady_clock::time_point pageStart_;
    std::chrono::steady_clock::time_point nextPageAt_;

    int pagesWritten_ = 0;
    std::vector<QRect> sheets_;  // where the paper lay on each page
    imaging::ImageRecord lastPage_;
    std::vector<imaging::ImageRecord> kept_;
    std::vector<uint8_t> memory_;
};

}  // namespace pelx::vdi
