/*
 * Runs one scan from claim to saved pages as a state machine: Created takes the settings, Running
 * is driven by tick(), Finished allows postProcess(). trigger() claims the device in the shared
 * store, opens the page source and starts the timer. Each tick begins a page or pulls rows into
 * page_; finishPage() stores the page and moves it to lastPage_, and finish() is the one way out
 * of Running. The peek function may abort or destroy the session in the middle of a tick, so
 * state_ and destroyed_ are checked again after calling it.
 */
#include "uploadsession.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "internal.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/win/winapi.h"
#include "sensors.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace pelx::vdi {

namespace {
constexpr UINT kTickMs = 20;
constexpr int kPacedRowsPerTick = 512;
// Room made at a time for a page whose length the scanner does not say.
constexpr int kUnknownHeightRows = 1024;
}  // namespace

UploadSession::UploadSession(DWORD handle, DWORD client, std::shared_ptr<Device> device,
                             HWND window, UINT message, DWORD mode)
    : Session(handle, client),
      device_(std::move(device)),
      window_(window),
      message_(message),
      mode_(mode) {}

UploadSession::~UploadSession() {
    stopTimer();
}

LONG UploadSession::setScanParms(const VDISCANPARMS& p) {
    // A record of another size is refused before its other fields are read.
    if (p.wSize != sizeof(VDISCANPARMS))
        return VDI_E_RECORD_LENGTH;
    ScanSettings s;
    s.bitsPerPixel = p.wBitsPerPixel;
    s.resolution = p.wResolution;
    s.contrast = p.wContrast;
    s.compression = p.wCompression;
    // 0 and 1 both mean no enlargement, so a zeroed field passes the test for 1, 2 or 4 in
    // setScanSettings().
    s.enlarge = p.wEnlarge <= 1 ? 1 : p.wEnlarge;
    s.crop = static_cast<int>(p.dwCrop);
    s.ocr = p.dwOcrScan != 0;
    s.scanMode = static_cast<int>(p.dwScanMode);
    return setScanSettings(s);
}

LONG UploadSession::setScanSettings(const ScanSettings& s) {
    if (state_ != State::Created)
        return VDI_E_SEQUENCE;
    if (s.bitsPerPixel != 1 && s.bitsPerPixel != 8 && s.bitsPerPixel != 24)
        return VDI_E_BAD_VALUE;
    if (s.resolution < 50 || s.resolution > device_->nativeResolution())
        return VDI_E_BAD_VALUE;
    if (s.enlarge != 1 && s.enlarge != 2 && s.enlarge != 4)
        return VDI_E_BAD_VALUE;
    if (s.contrast < 0 || s.contrast > 100 || s.crop < 0 || s.crop > 2)
        return VDI_E_BAD_VALUE;
    settings_ = s;
    // The page file decides the page limit. setPageFile() does the same from its side, so the two
    // may be called in either order.
    if (file_)
        settings_->maxPages = file_->maxPages;
    return VDI_OK;
}

LONG UploadSession::setPageFile(const PageFileSpec& spec) {
    if (state_ != State::Created)
        return VDI_E_SEQUENCE;
    if (!knownFormat(spec.format))
        return VDI_E_UNSUPPORTED_FORMAT;
    const fs::path path(spec.path);
    if (spec.path.empty() || !path.is_absolute() || !path.has_filename())
        return VDI_E_INVALID_ARGUMENT;
    file_ = spec;
    // A single-page format gets a limit of 1 whatever was asked; for the others 0 becomes 1 and
    // 900 becomes 500.
    file_->maxPages = multiPageFormat(spec.format) ? std::clamp(spec.maxPages, 1, 500) : 1;
    if (settings_)
        settings_->maxPages = file_->maxPages;
    return VDI_OK;
}

void UploadSession::setPeek(PEEKFUNC function, void* data, DWORD value) {
    peek_ = function;
    peekData_ = data;
    peekValue_ = value;
}

// Tests and takes the device inside one update of the shared state, not by a read followed by a
// write. A failure of the store itself is reported ahead of the device's refusal.
LONG UploadSession::claimDevice() {
    LONG refused = VDI_OK;
    const LONG r = device_->store().update([&](DeviceState& s) {
        refused = device_->reachable(s);
        if (refused == VDI_OK && ((busyState(s) & VDI_BUSY_DEVICE) || s.scanner))
            refused = VDI_E_BUSY;
        if (refused < 0)
            return false;
        s.scanner = Holder::self(client(), handle());
        // The page time is taken once, with the claim; a later change does not alter the pace of
        // this upload.
        pageMs_ = s.pageMilliseconds;
        return true;
    });
    return r < 0 ? r : refused;
}

void UploadSession::releaseDevice() {
    device_->store().update([&](DeviceState& s) {
        // Only a claim of this very session is cleared, so a call without a claim leaves another
        // holder in place.
        if (!s.scanner || !s.scanner->isSelf() || s.scanner->session != handle())
            return false;
        s.scanner.reset();
        return true;
    });
}

LONG UploadSession::trigger() {
    if (state_ != State::Created)
        return VDI_E_SEQUENCE;
    if (!settings_ || ((mode_ & UDM_WRITE_FILE) && !file_))
        return VDI_E_SEQUENCE;
    if (window_ && !IsWindow(window_))
        return VDI_E_NO_WINDOW;
    // From here on each failure has to undo the steps before it: the claim, then the source.
    if (const LONG r = claimDevice(); r < 0)
        return r;
    LONG status = VDI_OK;
    source_ = device_->pages(*settings_, &status);
    if (!source_) {
        releaseDevice();
        // The source may be missing without a negative status; the caller must still see a
        // failure.
        return status < 0 ? status : VDI_E_SCANNER_OPEN;
    }
    if (!startTimer(kTickMs)) {
        source_.reset();
        releaseDevice();
        return VDI_E_NO_MEMORY;
    }
    source_->onReady(waker());
    state_ = State::Running;
    nextPageAt_ = Clock::now();
    qCDebug(lcVdi) << "upload" << handle() << "started";
    return VDI_OK;
}

void UploadSession::tick() {
    woken();
    // A tick that arrives while another is on the stack, for example when the peek function pumps
    // messages, does nothing.
    if (state_ != State::Running || inTick_)
        return;
    inTick_ = true;
    // Keeps the session alive to the end of the tick, even if a callback drops the last other
    // reference.
    auto self = shared_from_this();
    // Has to run on every return below, or each later tick would stop at the inTick_ test.
    auto done = [&] { inTick_ = false; };

    // The client's window gone means the client is gone: let the device go.
    if (window_ && !IsWindow(window_)) {
        // Without a window there is nobody to tell, and onEnd_ is left out as well.
        finish(VDI_E_NO_WINDOW, false);
        return done();
    }
    // The device going away ends the upload at once, with its reason.
    DeviceState state;
    // A state that cannot be read is not taken as an interruption; the upload goes on.
    if (device_->store().read(&state) == VDI_OK) {
        if (const LONG gone = device_->interruption(state); gone < 0) {
            finish(gone, true);
            return done();
        }
    }
    if (!inPage_) {
        if (Clock::now() < nextPageAt_)
            return done();
        const LONG r = beginPage();
        // Tested before the sign of r, so that waiting for paper is taken neither for the end of
        // the pages (0) nor for an error.
        if (r == kPageNotReady)
            return done();
        if (r <= 0 || destroyed_ || state_ != State::Running) {
            if (r < 0 && state_ == State::Running)
                finish(r, true);
            if (r == 0 && state_ == State::Running)
                finish(VDI_OK, true);
            return done();
        }
        // Rows start on the next tick, after the page notice has been handled
        // (the wake-up is queued behind the notice).
        if (noticePending_) {
            waker()();
            return done();
        }
    }
    const LONG r = deliverRows();
    // deliverRows() may have ended the upload itself; the status it set then stands.
    if (r < 0 && state_ == State::Running)
        finish(r, true);
    done();
}

LONG UploadSession::beginPage() {
    // Reaching the page limit looks to tick() like an empty feeder: 0 ends the upload with VDI_OK.
    if (pageNumber_ >= settings_->maxPages)
        return 0;
    PageInfo info;
    const LONG r = source_->beginPage(&info);
    if (r != 1)
        return r;
    info_ = info;
    rows_ = 0;
    ++pageNumber_;
    pageStart_ = Clock::now();
    // A page of unknown length starts with 64 rows and grows in deliverRows().
    const int expected = info.height > 0 ? info.height : 64;
    if (allocatePage(page_, info.width, expected, info.bitsPerPixel, info.xResolution,
                     info.yResolution) != imaging::kSuccess)
        return VDI_E_NO_MEMORY;
    inPage_ = true;
    noticePending_ = false;
    if ((mode_ & UDM_NOTIFY_PAGES) && window_) {
        PostMessage(window_, message_, UDN_NEW_PAGE, pageNumber_);
        noticePending_ = true;
    }
    return 1;
}

int UploadSession::rowsWanted() const {
    // A scanner may send more lines than it announced: the page grows.
    if (source_->paced())
        return info_.height > rows_ ? info_.height - rows_ : kUnknownHeightRows;
    if (info_.height <= rows_)
        return kPacedRowsPerTick;
    // The simulated page takes the device's page time.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pageStart_);
    // With 1100 rows, a page time of 800 ms and 20 ms gone, 1100 * 20 / 800 gives 27 rows due. The
    // 64-bit product cannot overflow here, and a page time of 0 counts as 1 ms.
    const int64_t due = int64_t(info_.height) * elapsed.count() / std::max(1, pageMs_);
    // At least one row is asked for, so a page moves on even when none is due yet. The upper bound
    // is 1 or more because a page at its full height returned above.
    return static_cast<int>(std::clamp<int64_t>(due - rows_, 1, info_.height - rows_));
}

LONG UploadSession::deliverRows() {
    noticePending_ = false;
    const int want = std::max(0, rowsWanted());
    // Rows go straight into the page; a page of unknown length grows.
    if (rows_ + want > page_.height) {
        // Growing by at least half keeps resizes few: with 1024 rows allocated, 200 filled and
        // 1024 wanted, the page grows to 1536 rather than 1224.
        const int grown = std::max(rows_ + want, page_.height + std::max(64, page_.height / 2));
        if (imaging::setImageHeight(page_, grown) != imaging::kSuccess)
            return VDI_E_NO_MEMORY;
    }
    bool pageDone = false;
    // The row pointer is taken after the growth, so it belongs to the page at its present size.
    const RowTarget target{page_.scanLine(rows_), static_cast<size_t>(page_.bytesPerLine), want};
    const LONG got = source_->takeRows(target, &pageDone);
    if (got == VDI_E_SHORT_PAGE && inPage_) {
        // Stopped early: the rows received make the last page.
        const LONG saved = finishPage(rows_);
        // Passing the short-page status on makes tick() end the upload with it; a failure to save
        // the page goes first.
        return saved < 0 ? saved : got;
    }
    if (got < 0)
        return got;
    if (!peek_ || !(mode_ & UDM_PEEK_ROWS)) {
        rows_ += got;
    } else {
        const size_t rb = rowBytesFor(info_.width, info_.bitsPerPixel);
        // rows_ moves on one row at a time, after the receiver took the row, so finishPage(rows_)
        // leaves out a refused one.
        for (LONG i = 0; i < got; ++i) {
            PEEKROWREC rec{page_.scanLine(rows_),
                           static_cast<DWORD>(rb),
                           static_cast<DWORD>(info_.width),
                           static_cast<WORD>(info_.bitsPerPixel),
                           0,
                           static_cast<DWORD>(rows_),
                           static_cast<DWORD>(pageNumber_)};
            const LONG answer = peek_(peekValue_, &rec, peekData_);
            // The receiver may have called abort() or destroy(), which frees page_; nothing of the
            // page may be touched after that.
            if (destroyed_ || state_ != State::Running)
                return VDI_OK;
            if (answer == VDI_E_SHORT_PAGE) {
                // The row that was answered so was not taken.
                const LONG saved = finishPage(rows_);
                if (state_ == State::Running)
                    finish(saved < 0 ? saved : VDI_E_SHORT_PAGE, true);
                return VDI_OK;
            }
            // Any other negative answer ends the upload with one fixed status; the receiver's own
            // code is not passed on.
            if (answer < 0) {
                finish(VDI_E_CANCELLED_BY_RECEIVER, true);
                return VDI_OK;
            }
            ++rows_;
        }
    }
    if (!pageDone)
        return VDI_OK;
    if (const LONG saved = finishPage(rows_); saved < 0)
        return saved;
    inPage_ = false;
    // The gap between sheets is an eighth of the page time but at least 10 ms: 800 gives 100 ms,
    // 40 gives 10 ms.
    nextPageAt_ = Clock::now() + std::chrono::milliseconds(std::max(10, pageMs_ / 8));
    if (pageNumber_ >= settings_->maxPages)
        finish(VDI_OK, true);
    else
        waker()();  // the next page may be ready already
    return VDI_OK;
}

LONG UploadSession::finishPage(int rows) {
    inPage_ = false;
    // A page without rows is dropped: it is not saved, not counted and is no error.
    if (rows <= 0)
        return VDI_OK;
    // Cuts off rows that were allocated ahead but not filled.
    if (rows != page_.height && imaging::setImageHeight(page_, rows) != imaging::kSuccess)
        return VDI_E_NO_MEMORY;
    // One entry per page, in page order, because postProcess() looks up sheets_[p - 1]. A sheet
    // position is limited to the rows received; without one the whole page counts as paper.
    sheets_.push_back(info_.sheet.isNull()
                          ? QRect(0, 0, page_.width, rows)
                          : info_.sheet.intersected(QRect(0, 0, page_.width, rows)));
    if ((mode_ & UDM_WRITE_FILE) && file_) {
        if (savePage(*file_, page_, pagesWritten_ + 1) != imaging::kSuccess) {
            qCWarning(lcVdi) << "cannot write page" << pagesWritten_ + 1 << "of"
                             << file_->path.c_str();
            return VDI_E_FILE_WRITE;
        }
    }
    // Counts finished pages even when no file is written; postProcess() relies on it in both
    // cases.
    ++pagesWritten_;
    if (keepPages_)
        kept_.push_back(page_);
    lastPage_ = std::move(page_);
    page_ = imaging::ImageRecord{};
    return VDI_OK;
}

void UploadSession::finish(LONG status, bool notify) {
    if (state_ != State::Running)
        return;
    // Set before anything else, so a call of abort() or finish() from a callback below finds the
    // upload already ended.
    state_ = State::Finished;
    finalStatus_ = status;
    stopTimer();
    if (source_) {
        source_->stop(status);
        // The simulated feeder is its own sensor: once the last sheet went
        // through, the paper is gone, as the sensor of a real feeder says.
        if (device_->simulated() && !source_->paperWaits() && pageNumber_ > 0)
            announcePaperRemoved(device_->id());
        else
            announceFeeder(device_->id(), source_->paperWaits());
        source_.reset();
    }
    // Comes before the notice and onEnd_, so whoever hears of the end can start the next upload at
    // once.
    releaseDevice();
    // A short page is a good ending: its file stays and postProcess() accepts it. Other negative
    // statuses remove the file, with the pages already written to it.
    const bool failed = status < 0 && status != VDI_E_SHORT_PAGE;
    if (failed && file_ && (mode_ & UDM_WRITE_FILE)) {
        std::error_code ec;
        fs::remove(file_->path, ec);
        pagesWritten_ = 0;
    }
    qCDebug(lcVdi) << "upload" << handle() << "ended with" << status;
    if (notify && (mode_ & UDM_NOTIFY_END) && window_)
        PostMessage(window_, message_, UDN_END_OF_DATA, status);
    if (notify && onEnd_)
        onEnd_(status);
}

// Aborting an upload that is not running is no error and changes nothing.
LONG UploadSession::abort() {
    if (state_ == State::Running)
        finish(VDI_E_ABORTED, true);
    return VDI_OK;
}

void UploadSession::destroy() {
    // Set first, so that a tick still on the stack stops when control returns to it.
    destroyed_ = true;
    if (state_ == State::Running)
        finish(VDI_E_ABORTED, false);
    stopTimer();
    // The pointer given out by postProcess() points into this buffer and ends with it.
    memory_.clear();
    kept_.clear();
    imaging::freeImage(lastPage_);
    imaging::freeImage(page_);
}

LONG UploadSession::postProcess(void** memory) {
    // Cleared first, so every return without an image leaves the caller a null pointer, also the
    // VDI_OK ones for no pages or a blank sheet.
    if (memory)
        *memory = nullptr;
    if (state_ != State::Finished)
        return VDI_E_SEQUENCE;
    if (finalStatus_ < 0 && finalStatus_ != VDI_E_SHORT_PAGE)
        return VDI_E_SEQUENCE;
    if (pagesWritten_ == 0)
        return VDI_OK;
    const bool crop = settings_->crop != 0;
    // An image in memory exists only for a single page. Cropping yields one even when
    // UDM_MEMORY_IMAGE was not asked for.
    const bool wantMemory = pagesWritten_ == 1 && (crop || (mode_ & UDM_MEMORY_IMAGE));
    if (crop && (mode_ & UDM_WRITE_FILE) && file_) {
        // Cropping works on the pages as written. Every page is read before
        // the first is written again: writing page 1 starts the file anew.
        std::vector<imaging::ImageRecord> pages(static_cast<size_t>(pagesWritten_));
        for (int p = 1; p <= pagesWritten_; ++p) {
            imaging::LoadOptions o;
            o.page = p;
            // The last page is still in memory; only the earlier ones are read back from the file.
            const int r = p == pagesWritten_ ? imaging::copyImage(pages[p - 1], lastPage_)
                                             : imaging::loadFile(file_->path, pages[p - 1], o);
            if (r != imaging::kSuccess)
                return VDI_E_FILE_WRITE;
        }
        for (int p = 1; p <= pagesWritten_; ++p) {
            imaging::ImageRecord cropped;
            if (cropImage(pages[p - 1], sheets_[p - 1], cropped) != imaging::kSuccess ||
                savePage(*file_, cropped, p) != imaging::kSuccess)
                return VDI_E_FILE_WRITE;
            pages[p - 1] = imaging::ImageRecord{};
        }
    }
    if (!wantMemory)
        return VDI_OK;
    imaging::ImageRecord result;
    if (crop) {
        // lastPage_ is still uncropped, even when the file was cropped above, so the sheet
        // position fits it.
        if (cropImage(lastPage_, sheets_.back(), result) != imaging::kSuccess)
            return VDI_E_NO_MEMORY;
        if (isBlank(result))
            return VDI_OK;  // nothing on the paper: no image
    } else if (imaging::copyImage(result, lastPage_) != imaging::kSuccess) {
        return VDI_E_NO_MEMORY;
    }
    const bool fileLayout = (mode_ & UDM_LAYOUT_MASK) == UDM_LAYOUT_BMPFILE;
    if (!memoryImage(result, fileLayout, &memory_))
        return VDI_E_NO_MEMORY;
    if (memory)
        *memory = memory_.data();
    return VDI_OK;
}

}  // namespace pelx::vdi
