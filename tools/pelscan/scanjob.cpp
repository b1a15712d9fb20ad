/*
 * Carries out one scan from device choice to printed page paths. runScan registers a client,
 * optionally shows the dialog, starts the scan and pumps events until the notification window
 * reports an end or the time runs out. Notifications and row callbacks collect in one Scan, which
 * the window procedure reaches through gScan. Afterwards text recognition runs, then the pages are
 * moved to the output directory. Paths go to `out` and messages to `err`, so the output can be
 * piped. Session and Deadline clean up on each return.
 */
#include "scanjob.h"

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "devicechoice.h"
#include "dialogchoice.h"
#include "failure.h"
#include "pagekeeper.h"
#include "pelsci03.h"
#include "pelx/config/regconfig.h"
#include "pelx/scanlibrary.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace fs = std::filesystem;

namespace pelx::pelscan {
namespace {

constexpr UINT kNotifyMessage = 1027;
constexpr SHORT kMask = SCN_MASK_DONE | SCN_MASK_NEW_PAGE | SCN_MASK_ERROR;
constexpr const char* kWindowClass = "PelscanNotify";

// What arrived so far, for the window procedure and the waiting loop.
struct Scan {
    // Goes up at each new-page notification, so it is the number of the page being scanned.
    int pages = 0;
    long rows = 0;
    bool progress = false;
    bool ended = false;
    WPARAM code = 0;
    // After DONE: 1 for no page, 0 for pages in files, otherwise the address of a bitmap in
    // memory. After ERROR: the status.
    LPARAM value = 0;
};
// The window procedure gets no pointer of ours, so it finds the running scan here; one scan at a
// time.
Scan* gScan = nullptr;

void showProgress(const Scan& s, bool last = false) {
    if (!s.progress)
        return;
    // The carriage return rewrites the same terminal line; the last call adds the line break so
    // that later messages start on their own line.
    std::fprintf(stderr, "\rpelscan: page %d, %ld rows%s", s.pages, s.rows, last ? "\n" : "");
    std::fflush(stderr);
}

LRESULT notifyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kNotifyMessage || !gScan)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (wParam == SCN_NOTIFY_NEW_PAGE) {
        ++gScan->pages;
        gScan->rows = 0;
        showProgress(*gScan);
    } else if (wParam == SCN_NOTIFY_DONE || wParam == SCN_NOTIFY_ERROR) {
        // pumpUntil waits for this flag; code and value are set in the same call, so they are
        // complete when the loop looks.
        gScan->ended = true;
        gScan->code = wParam;
        gScan->value = lParam;
    }
    return 0;
}

LONG countRows(DWORD, PEEKROWREC*, void* data) {
    auto* s = static_cast<Scan*>(data);
    // Redraws at every 64th row, as one terminal write per row would be needless work.
    if (++s->rows % 64 == 0)
        showProgress(*s);
    return 0;
}

std::string statusText(LONG status) {
    char buf[256];
    vdiGetErrorString(status, buf, sizeof buf);
    // Ends the text by hand, so one that fills the buffer is still a valid string.
    buf[sizeof buf - 1] = '\0';
    return buf;
}

// The option wins, then the ImageDir setting, then the current directory. A setting that is absent
// or empty gives no positive length and falls through.
fs::path outputDirectory(const Options& o) {
    if (!o.outputDir.empty())
        return o.outputDir;
    char dir[1024];
    if (GetRegStringExpanded(REGSEC_ENV, 0, "ImageDir", dir, sizeof dir, 0x3C00) > 0)
        return dir;
    return fs::current_path();
}

// The scan client and its window, ended on every way out.
class Session {
public:
    // The session ends before its client is unregistered, and the window goes before its class.
    // gScan is cleared because it points at a local of runScan; Session is declared after that
    // Scan and so is destroyed first.
    ~Session() {
        if (client) {
            ScnDestroyScanSession(client);
            ScnUnregisterClient(client);
        }
        if (window)
            DestroyWindow(window);
        UnregisterClass(kWindowClass, 0);
        gScan = nullptr;
    }
    HSCANCLIENT client = 0;
    HWND window = 0;
};

// Prints each path as soon as its page is kept and stops at the first failure, so paths already
// printed still name kept pages.
int keepPages(const Scan& scan, const std::vector<std::string>& files, HSCANCLIENT client,
              const fs::path& dir, std::ostream& out, std::ostream& err) {
    if (scan.value != 0) {
        std::string error;
        const auto kept =
            keepMemoryImage(reinterpret_cast<const void*>(scan.value), dir, 1, &error);
        if (!kept) {
            err << "pelscan: " << error << "\n";
            return kExitPageFile;
        }
        out << kept->string() << "\n";
        return kExitOk;
    }
    std::vector<std::string> pages = files;
    // With no list of page files, the client's single image file name is tried before giving up.
    if (pages.empty()) {
        char path[300];
        if (ScnGetImageFileName(client, path, sizeof path) == SCN_OK)
            pages.push_back(path);
    }
    if (pages.empty()) {
        err << "pelscan: the scan ended but no page file is there\n";
        return kExitPageFile;
    }
    int page = 0;
    for (const std::string& file : pages) {
        std::string error;
        const auto kept = keepPage(file, dir, ++page, &error);
        if (!kept) {
            err << "pelscan: " << error << "\n";
            return kExitPageFile;
        }
        out << kept->string() << "\n";
    }
    out.flush();
    return kExitOk;
}

// The time allowed runs out: the library stops waiting on a busy device and
// boxes on the screen are closed with their safe answers (this one and any
// the library shows after it), so that every wait of the scan ends.
class Deadline {
public:
    // The timer fires only while events are processed, be it in our loop or in one the library
    // runs for a box. The object is declared after the Session, so the timer is gone before the
    // client it refers to.
    Deadline(HSCANCLIENT client, std::chrono::seconds allowed)
        : end_(std::chrono::steady_clock::now() + allowed) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this, client] {
            // The first timeout turns the single shot into a tick of 100 ms, because closing one
            // box may bring up another and each has to be closed in turn.
            if (!passed_) {
                passed_ = true;
                timer_.setSingleShot(false);
                timer_.start(std::chrono::milliseconds(100));
            }
            // Repeated at each tick too, so a wait that begins after the deadline is also ended.
            pelx::scan::stopWaiting(client);
            if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                if (QWidget* box = QApplication::activeModalWidget())
                    box->close();
        });
        timer_.start(allowed);
    }
    bool passed() const { return passed_; }
    // The scan is over: what follows (recognition) is not held to the time.
    void stop() { timer_.stop(); }
    // Never negative: pumpUntil takes -1 as a wait without limit, so a deadline already passed
    // must give 0.
    std::chrono::milliseconds left() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end_ - std::chrono::steady_clock::now());
        return std::max(left, std::chrono::milliseconds(0));
    }

private:
    // Steady clock, so setting the system time neither shortens nor prolongs the wait.
    std::chrono::steady_clock::time_point end_;
    QTimer timer_;
    bool passed_ = false;
};

int timedOut(HSCANCLIENT client, std::ostream& err) {
    ScnAbortImageAcquire(client);
    err << "pelscan: no end of the scan within the time allowed\n";
    return kExitTimeout;
}

// The scan ended without a page: the device's reason when it gave one.
// A start that failed names the device's reason only when it is one of the
// device's own states (paper, busy, off-line ...), not a failure of the call.
int failed(HSCANCLIENT client, std::ostream& err, bool atStart = false) {
    // A status of 0 or above means the device gave no reason; the function then returns 0 and the
    // caller words the message.
    if (const LONG status = pelx::scan::scanFailure(client); status < 0) {
        const FailureReport report = reportFailure(status, statusText(status));
        if (atStart && report.exitCode == kExitDeviceFailed)
            return 0;
        err << "pelscan: " << report.message << "\n";
        return report.exitCode;
    }
    return 0;
}

}  // namespace

int runScan(const Options& options, std::ostream& out, std::ostream& err) {
    if (!pelx::scan::libraryUsable()) {
        err << "pelscan: the product is not installed in "
            << "this data root (run pelsetup first)\n";
        return kExitNotInstalled;
    }
    std::string note, error;
    const auto port = portForDevice(options.device, &note, &error);
    if (!port) {
        err << "pelscan: " << error << "\n";
        return kExitNoDevice;
    }
    if (!note.empty())
        err << "pelscan: " << note << "\n";

    Scan scan;
    // Progress is drawn only on a terminal; in a log file the carriage returns would be clutter.
    scan.progress = options.progress && ::isatty(STDERR_FILENO);
    // Set before the window exists, so that its first notification already finds the scan.
    gScan = &scan;
    Session session;
    session.client = ScnRegisterClient("pelscan", 0, 0, *port);
    if (!session.client) {
        err << "pelscan: cannot reach the device"
            << (options.device.empty() ? std::string() : " " + options.device) << "\n";
        return kExitNoDevice;
    }
    if (!ScnPresent(session.client)) {
        err << "pelscan: the device is off-line or not connected\n";
        return kExitNoDevice;
    }
    ScnSetParameter(session.client, &options.parameters);
    // Remembers the parameters in force. The dialog may change them, and whether recognition
    // follows is decided by the user's choice, not by the command line.
    ScnParameters chosen = options.parameters;
    if (options.dialog) {
        const DialogChoice choice = chooseInDialog(session.client, err);
        if (choice == DialogChoice::Failed)
            return kExitFailed;
        if (choice == DialogChoice::Cancelled) {
            err << "pelscan: the scan was cancelled in the dialog\n";
            return kExitCancelled;
        }
        ScnGetParameter(session.client, &chosen);
    }

    WNDCLASS wc{};
    wc.lpfnWndProc = notifyProc;
    wc.lpszClassName = kWindowClass;
    RegisterClass(&wc);
    session.window = CreateWindow(kWindowClass, "pelscan", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    if (!session.window) {
        err << "pelscan: cannot make the notification window\n";
        return kExitFailed;
    }

    // The time allowed counts from here: the start call and its boxes too.
    Deadline deadline(session.client, std::chrono::seconds(options.timeoutSeconds));
    const SHORT started = ScnStartImageAcquire(session.client, session.window, kMask,
                                               kNotifyMessage, 0, countRows, &scan);
    // The start call can itself sit through boxes and a busy device. If the time ran out there,
    // the timeout is reported rather than the start error it caused; a scan that already ended is
    // judged below.
    if (deadline.passed() && !scan.ended)
        return timedOut(session.client, err);
    if (started != SCN_OK) {
        if (const int code = failed(session.client, err, true))
            return code;
        err << "pelscan: the scan could not be started (" << started << ")"
            << (PageLoadedInScanner(session.client) ? "" : "; is there paper in the feeder?")
            << "\n";
        return kExitNotStarted;
    }
    const auto result = pelx::win::pumpUntil([&] { return scan.ended; }, deadline.left());
    showProgress(scan, true);
    // A page counts only with DONE and a value other than 1.
    const bool page = scan.ended && scan.code == SCN_NOTIFY_DONE && scan.value != 1;
    // A finished page is kept even if the time ran out just as it arrived; any other end after the
    // deadline is a timeout.
    if (deadline.passed() && !page)
        return timedOut(session.client, err);
    // From here the ticks would close boxes that belong to recognition.
    deadline.stop();
    if (!scan.ended) {
        // No end and no deadline flag: unless the loop was told to quit, its own limit ran out
        // just before the timer fired, which is a timeout as well.
        if (result != pelx::win::PumpResult::Quit)
            return timedOut(session.client, err);
        ScnAbortImageAcquire(session.client);
        err << "pelscan: stopped\n";
        return kExitTimeout;
    }
    if (scan.code == SCN_NOTIFY_ERROR) {
        err << "pelscan: the scan was cancelled: " << statusText(static_cast<LONG>(scan.value))
            << " (" << scan.value << ")\n";
        return kExitCancelled;
    }
    if (scan.value == 1) {
        // The device's own reason comes first; the general message follows only when it gave none.
        if (const int code = failed(session.client, err))
            return code;
        err << "pelscan: the scan ended without a page"
            << (PageLoadedInScanner(session.client) ? "" : " (the feeder is empty)") << "\n";
        return kExitScanFailed;
    }
    // Recognition reads the pages where the scan left them, so it comes first.
    std::string document;
    SHORT recognised = SCN_OK;
    if (chosen.OcrScan) {
        char path[4096];
        // Without SCN_OCR_NO_OPEN the library is left to open the finished document, hence 0 when
        // the user asked for that.
        recognised = ScnDoOcrEx(session.client, 0, options.openDocument ? 0 : SCN_OCR_NO_OPEN, path,
                                sizeof path);
        if (recognised == SCN_OK)
            document = path;
    }
    const std::vector<std::string> files = pelx::scan::scannedPageFiles(session.client);
    // Pages are kept whether or not recognition worked, so a failed recognition does not cost the
    // scan. A failure to keep them takes precedence in the exit code.
    const int kept = keepPages(scan, files, session.client, outputDirectory(options), out, err);
    if (kept != kExitOk || !chosen.OcrScan)
        return kept;
    if (recognised != SCN_OK || document.empty()) {
        err << "pelscan: the text could not be recognised (" << recognised << ")\n";
        return kExitOcrFailed;
    }
    // The document path is the last line, after the page paths.
    out << document << "\n";
    return kExitOk;
}

}  // namespace pelx::pelscan
