// Copies: the upload scans the feeder into the device's memory, the download
// prints the copies. The simulated device prints into its output folder (one
// PDF per job, a page per printed sheet); a SANE scanner's copies are printed
// through CUPS on the printer of the device's record.
// Each end is posted as `message` with the caller's word and the status.

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "clients.h"
#include "device.h"
#include "internal.h"
#include "pelvdi03.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/win/winapi.h"
#include "session.h"
#include "sessions.h"
#include "uiseam.h"
#include "uploadsession.h"

namespace fs = std::filesystem;

namespace pelx::vdi {
namespace {

// Copies are scanned at 300 dpi and printed at the same resolution.
constexpr double kPrintDpi = 300.0;

struct CopyOptions {
    int count;
    int layout;
    int level;
    int size;
    DWORD extra;
    DWORD first;
    DWORD list;
};

// Both copy calls check their options here before they create a session. The limits are allowed
// values: 99 copies at 50 percent pass, 100 copies do not.
LONG checkOptions(const CopyOptions& o) {
    if (o.count < 1 || o.count > 99 || o.size < 50 || o.size > 200 || o.level < 0 || o.level > 100)
        return VDI_E_BAD_VALUE;
    return VDI_OK;
}

// The scanned pages go into the device's memory (files in its folder).
LONG storeCopyPages(const Device& device, const std::vector<imaging::ImageRecord>& pages) {
    const fs::path dir = device.store().folder() / "copy";
    std::error_code ec;
    // Pages of the previous copy go first; otherwise a three-page copy after a five-page one would
    // leave page4 and page5 behind. Errors here are not examined, as a folder that cannot be used
    // shows up when the first page is saved.
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    std::vector<std::string> files;
    for (size_t i = 0; i < pages.size(); ++i) {
        const fs::path f = dir / ("page" + std::to_string(i + 1) + ".png");
        imaging::SaveOptions o;
        o.format = imaging::kFormatPng;
        if (imaging::saveFile(f, pages[i], o) != imaging::kSuccess)
            return VDI_E_MEMORY_FULL;
        files.push_back(f.string());
    }
    // The state learns of the pages only once every file is written, in page order, which is the
    // order CopyDownload prints them in.
    return device.store().update([&](DeviceState& s) {
        s.copyPages = files;
        return true;
    });
}

// One print job as a session. start takes a snapshot of the stored pages and sets a timer; each
// tick prints one sheet on the simulated device, or the whole job at once on another device. Every
// finish, good or bad, goes through end, which closes the PDF and posts the status. destroy stops
// the job without a message.
class CopyDownload : public Session {
public:
    CopyDownload(DWORD handle, DWORD client, std::shared_ptr<Device> device, HWND window,
                 UINT message, WPARAM word, CopyOptions options)
        : Session(handle, client),
          device_(std::move(device)),
          window_(window),
          message_(message),
          word_(word),
          options_(options) {}

    LONG start() {
        DeviceState s;
        if (LONG r = device_->store().read(&s); r < 0)
            return r;
        if (LONG r = device_->reachable(s); r < 0)
            return r;
        pages_ = s.copyPages;
        // Half the device's time per page, but no less than 10 ms: 800 gives 400, and 12 gives 10
        // rather than 6.
        pageMs_ = std::max(10, s.pageMilliseconds / 2);
        job_ = s.nextJob;
        device_->store().update([](DeviceState& st) {
            ++st.nextJob;
            return true;
        });
        return startTimer(static_cast<unsigned>(pageMs_)) ? VDI_OK : VDI_E_NO_MEMORY;
    }

    void tick() override {
        // A tick that arrives after end or destroy must not reopen the PDF or post a second
        // status.
        if (done_)
            return;
        // Tested here and not in start, so the caller gets its session first and learns of the
        // missing pages by message.
        if (pages_.empty())
            return end(VDI_E_NO_DOCUMENT);
        if (!device_->simulated())
            return end(printOnDesktop());
        // One printed sheet per tick, as the device's printer would.
        const int total = options_.count * static_cast<int>(pages_.size());
        if (printed_ >= total)
            return end(VDI_OK);
        // The remainder puts out complete sets: two copies of three pages print as 1, 2, 3, 1, 2,
        // 3.
        const LONG r = printSheet(printed_ % static_cast<int>(pages_.size()));
        if (r < 0)
            return end(r);
        ++printed_;
        // Ends in the same tick as the last sheet, without waiting for another.
        if (printed_ >= total)
            end(VDI_OK);
    }

    void destroy() override {
        // Set first, so nothing prints after this; the unfinished PDF is then removed.
        done_ = true;
        stopTimer();
        closePdf(false);
    }

private:
    // A null image means that the page could not be loaded; both callers turn it into
    // VDI_E_PRINT_FAILED.
    QImage scaledPage(size_t index) {
        imaging::ImageRecord page;
        if (imaging::loadFile(pages_[index], page) != imaging::kSuccess)
            return {};
        const QImage image = imaging::toQImage(page);
        // At full size the scanned pixels are kept as they are, without resampling. At 50 percent
        // a page of 2550 by 3300 pixels becomes 1275 by 1650.
        if (options_.size == 100)
            return image;
        return image.scaled(image.size() * options_.size / 100, Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    }

    // Sheets go into one PDF per job, written beside its final name and
    // renamed into place once the last sheet is in.
    fs::path pdfPath() const {
        return device_->store().folder() / "output" / ("copy" + std::to_string(job_) + ".pdf");
    }
    // In the same folder as the final file, so the rename stays within one file system and the
    // final name appears only with a finished PDF.
    fs::path partPath() const { return pdfPath().string() + ".part"; }

    LONG printSheet(int page) {
        const QImage image = scaledPage(static_cast<size_t>(page));
        if (image.isNull())
            return VDI_E_PRINT_FAILED;
        // The sheet takes the size of the scaled image, so the image fills it exactly: 2550 pixels
        // at 300 dpi make 8.5 inches.
        const QPageSize sheet(QSizeF(image.width() / kPrintDpi, image.height() / kPrintDpi),
                              QPageSize::Inch, QString(), QPageSize::ExactMatch);
        if (!pdf_) {
            std::error_code ec;
            fs::create_directories(pdfPath().parent_path(), ec);
            pdf_ = std::make_unique<QPdfWriter>(QString::fromStdString(partPath().string()));
            pdf_->setResolution(static_cast<int>(kPrintDpi));
            // Without margins the drawing origin is the corner of the sheet; with them the image
            // would be shifted and cut.
            pdf_->setPageMargins(QMarginsF());
            // Must come before the painter begins, because that opens the first page with the size
            // set so far.
            pdf_->setPageSize(sheet);
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(pdf_.get()))
                return VDI_E_PRINT_FAILED;
        } else {
            // Takes effect with the next newPage, so it has to come before it. Pages of different
            // lengths thus get sheets of their own size.
            pdf_->setPageSize(sheet);
            if (!pdf_->newPage())
                return VDI_E_PRINT_FAILED;
        }
        painter_->drawImage(QRect(QPoint(0, 0), image.size()), image);
        // Counted sheet by sheet, so a job that stops early keeps the sheets it had drawn.
        device_->store().update([](DeviceState& s) {
            ++s.pagesPrinted;
            return true;
        });
        return VDI_OK;
    }

    // Closes the job's PDF: in place when complete, removed otherwise.
    LONG closePdf(bool complete) {
        if (!pdf_)
            return VDI_OK;
        // Ending the painter finishes the file. If begin had failed the painter is not active,
        // ended is false and the part file is removed.
        const bool ended = painter_->isActive() && painter_->end();
        // The painter draws on the writer, so it has to go first.
        painter_.reset();
        pdf_.reset();
        std::error_code ec;
        if (complete && ended) {
            fs::rename(partPath(), pdfPath(), ec);
            if (!ec)
                return VDI_OK;
        }
        // Reached for a stopped job, and also when a complete one could not be finished or
        // renamed.
        fs::remove(partPath(), ec);
        return complete ? VDI_E_PRINT_FAILED : VDI_OK;
    }

    // On the desktop's printer, through the windows module.
    LONG printOnDesktop() {
        const UiFunctions* ui = uiFunctions();
        if (!ui)
            return VDI_E_PRINTER_OFFLINE;
        // All pages are loaded and scaled before printing starts, so one unreadable page means
        // that nothing is printed.
        std::vector<QImage> pages;
        for (size_t p = 0; p < pages_.size(); ++p) {
            pages.push_back(scaledPage(p));
            if (pages.back().isNull())
                return VDI_E_PRINT_FAILED;
        }
        const LONG r = ui->printCopies(pages, options_.count, device_->record().printer);
        if (r < 0)
            return r;
        device_->store().update([&](DeviceState& s) {
            // Only one set of pages is handed over, with the number of copies; two copies of three
            // pages count as 6.
            s.pagesPrinted += options_.count * static_cast<int64_t>(pages_.size());
            return true;
        });
        return VDI_OK;
    }

    void end(LONG status) {
        if (done_)
            return;
        done_ = true;
        stopTimer();
        // The PDF is closed in either case. Failing to close it turns a success into a failure,
        // but an earlier failure keeps its own status.
        if (const LONG closed = closePdf(status >= 0); status >= 0)
            status = closed;
        // Posted last, so that on success the PDF already has its final name when the window hears
        // of it.
        if (window_)
            PostMessage(window_, message_, word_, status);
    }

    std::shared_ptr<Device> device_;
    HWND window_;
    UINT message_;
    WPARAM word_;
    CopyOptions options_;
    std::vector<std::string> pages_;
    int pageMs_ = 400;
    int64_t job_ = 0;
    int printed_ = 0;
    bool done_ = false;
    std::unique_ptr<QPdfWriter> pdf_;
    // Declared after pdf_ so that it is destroyed before the writer it draws on.
    std::unique_ptr<QPainter> painter_;
};

}  // namespace
}  // namespace pelx::vdi

using namespace pelx::vdi;

extern "C" {

LONG vdiUpDnUploadCopy(HVDICLIENT handle, HWND window, UINT message, DWORD word, WORD count,
                       WORD layout, WORD level, WORD size, DWORD extra, DWORD first, DWORD list,
                       DWORD, HUPDNSESSION* session) {
    // Cleared before the checks, so a caller that gets an error does not keep an old handle.
    if (session)
        *session = 0;
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    if (!session)
        return VDI_E_INVALID_ARGUMENT;
    if (window && !IsWindow(window))
        return VDI_E_NO_WINDOW;
    const CopyOptions o{count, layout, level, size, extra, first, list};
    if (LONG r = checkOptions(o); r < 0)
        return r;

    auto s = std::make_shared<UploadSession>(nextSessionHandle(), handle, c->device, 0, 0, 0);
    ScanSettings settings;
    settings.bitsPerPixel = 8;
    settings.resolution = 300;
    settings.contrast = level;
    settings.maxPages = 99;
    if (LONG r = s->setScanSettings(settings); r < 0)
        return r;
    // The pages must be kept, as the end handler below reads them from the session.
    s->keepPages(true);
    // The session holds this handler; a shared pointer in it would make the session keep itself
    // alive.
    std::weak_ptr<UploadSession> weak = s;
    auto device = c->device;
    s->onEnd([weak, device, window, message, word](LONG status) {
        auto self = weak.lock();
        // An empty feeder is reported with the same status that a download gives when no pages are
        // stored.
        if (status == VDI_E_NO_PAPER)
            status = VDI_E_NO_DOCUMENT;
        // Pages are also stored after a short page, and the window still gets VDI_E_SHORT_PAGE
        // unless storing fails.
        if (self && (status >= 0 || status == VDI_E_SHORT_PAGE)) {
            const LONG stored = storeCopyPages(*device, self->keptPages());
            if (stored < 0)
                status = stored;
        }
        if (window)
            PostMessage(window, message, word, status);
    });
    addSession(s);
    if (LONG r = s->trigger(); r < 0) {
        // The session was added before it was triggered, so a failed start has to take it out
        // again. The caller's handle stays 0.
        dropSession(s->handle());
        return r;
    }
    *session = s->handle();
    return VDI_OK;
}

LONG vdiUpDnDownloadCopy(HVDICLIENT handle, HWND window, UINT message, DWORD word, WORD count,
                         WORD layout, WORD level, WORD size, DWORD extra, DWORD first, DWORD list,
                         HUPDNSESSION* session) {
    if (session)
        *session = 0;
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    if (!session)
        return VDI_E_INVALID_ARGUMENT;
    if (window && !IsWindow(window))
        return VDI_E_NO_WINDOW;
    const CopyOptions o{count, layout, level, size, extra, first, list};
    if (LONG r = checkOptions(o); r < 0)
        return r;
    auto s = std::make_shared<CopyDownload>(nextSessionHandle(), handle, c->device, window, message,
                                            word, o);
    addSession(s);
    // A failed start is returned here and posts no message; once it succeeds, the outcome comes
    // only by message.
    if (LONG r = s->start(); r < 0) {
        dropSession(s->handle());
        return r;
    }
    *session = s->handle();
    return VDI_OK;
}

}  // extern "C"
