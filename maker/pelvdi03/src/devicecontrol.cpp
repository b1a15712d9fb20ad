/*
 * Operates a device from outside: feeds it pages, switches its state, plants faults, picks where
 * its prints go and writes a text report. The DeviceControl methods open the device by ID and work
 * on the state in its store. Changes go through the store's update(), so each is one locked step
 * of load, modify and save, while counts and reports use a copy that was read. Announcements come
 * after a successful update, so listeners don't hear of a state that was not stored. Failure shows
 * as false, -1 or an empty result, with a text if the caller passed an error string.
 */
#include "pelx/vdi/devicecontrol.h"

#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <system_error>

#include "device.h"
#include "internal.h"
#include "pelvdi03.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/module.h"
#include "pelx/win/winapi.h"
#include "sensors.h"
#include "sheetrender.h"

namespace fs = std::filesystem;

namespace pelx::vdi {
namespace {

// The error pointer may be null, as feederCount() does; the reason for the failure is then
// dropped.
std::shared_ptr<Device> openOrSay(DWORD id, std::string* error) {
    LONG status = VDI_OK;
    auto d = Device::open(id, &status);
    if (!d && error)
        *error = describeStatus(status);
    return d;
}

// Negative results are failures; zero and positive ones pass and leave the error text untouched.
bool failed(LONG r, std::string* error) {
    if (r >= 0)
        return false;
    if (error)
        *error = describeStatus(r);
    return true;
}

// Runs fn inside the store's update, on the state as it is at that moment and not on an earlier
// copy. The opened device is handed back through used only on success, so a caller can announce
// under its ID without opening it a second time.
bool change(DWORD id, std::string* error, const std::function<bool(DeviceState&)>& fn,
            std::shared_ptr<Device>* used = nullptr) {
    auto d = openOrSay(id, error);
    if (!d)
        return false;
    if (failed(d->store().update(fn), error))
        return false;
    if (used)
        *used = d;
    return true;
}

}  // namespace

// ID 0 is resolved to the default device here, once. If the default changes later, this object
// stays with the device it began with.
DeviceControl::DeviceControl(DWORD deviceId) : deviceId_(deviceId ? deviceId : defaultDeviceId()) {}

// Loads all files or none: it counts the pages of every file, writes a PNG copy of each page, then
// adds all copies to the feeder in one update. A three-page file and a single picture give four
// sheets.
bool DeviceControl::load(const std::vector<fs::path>& files, std::string* error) {
    auto d = openOrSay(deviceId_, error);
    if (!d)
        return false;
    struct Item {
        fs::path source;
        int pages;
    };
    // Counting comes before copying, so an unreadable last file is refused before a copy of the
    // first one is written.
    std::vector<Item> items;
    for (const auto& f : files) {
        int32_t pages = 0;
        if (imaging::pageCount(f, pages) != imaging::kSuccess || pages < 1) {
            if (error)
                *error = "not a picture the device can take: " + f.string();
            return false;
        }
        items.push_back({f, pages});
    }
    const fs::path dir = d->store().folder() / "feeder";
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, saving the first page
    // fails below and gives the message.
    fs::create_directories(dir, ec);
    // The device keeps each page as a picture of its own (what Qt reads), with
    // the page's resolution.
    struct Sheet {
        fs::path file;
        std::string label;
    };
    std::vector<Sheet> sheets;
    // Knows only the copies already listed in sheets. The file being worked on is listed last, so
    // the failure paths below remove it themselves before calling this.
    auto discard = [&] {
        std::error_code rec;
        for (const auto& sh : sheets)
            fs::remove(sh.file, rec);
    };
    for (const auto& item : items) {
        for (int p = 1; p <= item.pages; ++p) {
            imaging::ImageRecord page;
            imaging::LoadOptions lo;
            lo.page = p;
            // Stays null if loading fails, so the one test below covers a failed load as well as a
            // failed conversion.
            QImage image;
            if (imaging::loadFile(item.source, page, lo) == imaging::kSuccess)
                image = imaging::toQImage(page);
            if (image.isNull()) {
                if (error)
                    *error =
                        "cannot read page " + std::to_string(p) + " of " + item.source.string();
                discard();
                return false;
            }
            // Qt counts dots per metre and an inch is 0.0254 m, so 300 becomes 300 / 0.0254 =
            // 11811 after rounding. A resolution of 0 or less leaves the image's own setting
            // alone.
            if (page.xResolution > 0)
                image.setDotsPerMeterX(static_cast<int>(std::lround(page.xResolution / 0.0254)));
            if (page.yResolution > 0)
                image.setDotsPerMeterY(static_cast<int>(std::lround(page.yResolution / 0.0254)));
            // The process ID keeps apart two programs loading at once, the running number the
            // pages of one call, and the time the calls of one program. The second page could be
            // sheet-4711-2-1700000000000.png.
            const fs::path file =
                dir / ("sheet-" + std::to_string(::getpid()) + "-" +
                       std::to_string(sheets.size() + 1) + "-" + std::to_string(nowMs()) + ".png");
            if (!image.save(QString::fromStdString(file.string()), "PNG")) {
                // A save that failed halfway can leave part of a file, which is not yet in sheets
                // and so out of discard()'s reach.
                std::error_code rec;
                fs::remove(file, rec);
                if (error)
                    *error =
                        "cannot keep a copy of " + item.source.string() + " in " + dir.string();
                discard();
                return false;
            }
            // The copy as the device will read it when the sheet is fed.
            if (checkSheetFile(file.string()) < 0) {
                std::error_code rec;
                fs::remove(file, rec);
                if (error)
                    *error = "the device cannot take page " + std::to_string(p) + " of " +
                             item.source.string() + ": the picture is too large (" +
                             std::to_string(image.width()) + " x " +
                             std::to_string(image.height()) + " pixels)";
                discard();
                return false;
            }
            // Only a file with several pages gets the page number in its label: "a.tif page 2",
            // but plain "b.png".
            std::string label = item.source.filename().string();
            if (item.pages > 1)
                label += " page " + std::to_string(p);
            sheets.push_back({file, label});
        }
    }
    // The sheets go in behind those already waiting, in one update, so another process sees all of
    // them or none. The page is 1 since each copy holds a single picture.
    const LONG r = d->store().update([&](DeviceState& s) {
        for (const auto& sh : sheets)
            s.feeder.push_back(FeederSheet{sh.file.string(), 1, sh.label});
        return true;
    });
    // Without a stored feeder entry nothing would refer to the copies any more.
    if (r < 0)
        discard();
    if (failed(r, error))
        return false;
    // An empty file list succeeds, but no paper has arrived, so nothing is announced.
    if (!sheets.empty())
        announcePaperLoaded(d->id(), true);
    return true;
}

// The name must equal one of sampleNames() before it becomes part of a path, so "../letter" is
// refused. The error text lists the names that exist.
bool DeviceControl::loadSample(const std::string& name, std::string* error) {
    for (const auto& n : sampleNames())
        if (n == name)
            return load({samplesDir() / (name + ".png")}, error);
    if (error) {
        std::string known;
        for (const auto& n : sampleNames())
            known += (known.empty() ? "" : ", ") + n;
        *error = "no sample page \"" + name + "\" (there are: " + known + ")";
    }
    return false;
}

// The file names are collected during the update and the files deleted after it. In the other
// order, a failed save would leave the feeder listing pages that are gone.
bool DeviceControl::empty(std::string* error) {
    std::vector<std::string> files;
    std::shared_ptr<Device> d;
    if (!change(
            deviceId_, error,
            [&](DeviceState& s) {
                for (const auto& f : s.feeder)
                    files.push_back(f.file);
                s.feeder.clear();
                return true;
            },
            &d))
        return false;
    std::error_code ec;
    const fs::path dir = d->store().folder() / "feeder";
    // Deletes only files lying directly in this device's feeder folder. A sheet that points
    // elsewhere leaves the list but its file stays.
    for (const auto& f : files)
        if (fs::path(f).parent_path() == dir)
            fs::remove(f, ec);
    announcePaperRemoved(d->id());
    return true;
}

bool DeviceControl::setOnline(bool online, std::string* error) {
    return change(deviceId_, error, [&](DeviceState& s) {
        s.online = online;
        return true;
    });
}

// Windows are told only when the flag goes from connected to disconnected, so a second disconnect
// posts nothing to them. announceConnection() follows every successful call, even if the flag was
// already at that value.
bool DeviceControl::setConnected(bool connected, std::string* error) {
    std::shared_ptr<Device> d;
    std::vector<DoxRegistration> told;
    if (!change(
            deviceId_, error,
            [&](DeviceState& s) {
                // Must look at the old flag before the assignment below. The registrations are
                // copied so that they can be used once the update is over.
                if (s.connected && !connected)
                    told = s.dox;
                s.connected = connected;
                return true;
            },
            &d))
        return false;
    // Windows with device-object access hear that it ends (low word 1).
    for (const auto& r : told)
        if (r.window)
            PostMessage(r.window, r.message, r.holder.client, 1);
    announceConnection(d->id(), connected);
    return true;
}

// Stores the moment at which the busy time ends, so it runs out without another write. With 0
// seconds that moment is now, which ends a running busy time.
bool DeviceControl::faultBusy(int seconds, std::string* error) {
    if (seconds < 0 || seconds > 24 * 3600) {
        if (error)
            *error = "the busy time is 0 to 86400 seconds";
        return false;
    }
    return change(deviceId_, error, [&](DeviceState& s) {
        s.faults.busyUntilMs = nowMs() + int64_t(seconds) * 1000;
        return true;
    });
}

// Zero and above count as success in this code, and report() reads 0 as no fault, so only negative
// values are accepted.
bool DeviceControl::faultUploadError(LONG status, std::string* error) {
    if (status >= 0) {
        if (error)
            *error = "an upload error is a negative status";
        return false;
    }
    return change(deviceId_, error, [&](DeviceState& s) {
        s.faults.uploadError = status;
        return true;
    });
}

// The flag has no time limit, unlike the busy fault; clearFaults() resets it with the rest.
bool DeviceControl::faultCancel(std::string* error) {
    return change(deviceId_, error, [&](DeviceState& s) {
        s.faults.cancel = true;
        return true;
    });
}

// This fault lives in the connected flag and not among the stored faults, which is why
// clearFaults() restores the connection separately.
bool DeviceControl::faultLoseConnection(std::string* error) {
    return setConnected(false, error);
}

// Resets the fault record and the connection in one update. The old flag is read inside it, so a
// device that was connected all along causes no announcement.
bool DeviceControl::clearFaults(std::string* error) {
    bool wasDisconnected = false;
    std::shared_ptr<Device> d;
    if (!change(
            deviceId_, error,
            [&](DeviceState& s) {
                wasDisconnected = !s.connected;
                s.faults = Faults{};
                s.connected = true;
                return true;
            },
            &d))
        return false;
    if (wasDisconnected)
        announceConnection(d->id(), true);
    return true;
}

// Both limits are allowed values. They are checked here; decoding a state file does not check them
// again.
bool DeviceControl::setPageTime(int ms, std::string* error) {
    if (ms < 10 || ms > 60000) {
        if (error)
            *error = "a page takes 10 to 60000 milliseconds";
        return false;
    }
    return change(deviceId_, error, [&](DeviceState& s) {
        s.pageMilliseconds = ms;
        return true;
    });
}

// A device that is not simulated gets the printer name from its record, a simulated one a PDF path
// in its output folder; the other field keeps its initial value. A target is required.
bool DeviceControl::printTarget(PrintTarget* target, std::string* error) const {
    auto d = openOrSay(deviceId_, error);
    if (!d || !target)
        return false;
    *target = {};
    if (!d->simulated()) {
        target->queue = d->record().printer;
        return true;
    }
    const fs::path out = d->store().folder() / "output";
    std::error_code ec;
    fs::create_directories(out, ec);
    // The next free job number; a file in the way is never overwritten.
    for (int job = 1; job < 100000; ++job) {
        // A job still being written as ".part" also occupies its number: with print1.pdf and
        // print2.pdf.part present, print3.pdf is chosen. Only the name is picked here, no file is
        // created.
        fs::path candidate = out / ("print" + std::to_string(job) + ".pdf");
        if (!fs::exists(candidate, ec) && !fs::exists(candidate.string() + ".part", ec)) {
            target->pdf = std::move(candidate);
            return true;
        }
    }
    if (error)
        *error = "the device's output folder is full";
    return false;
}

// A negative count adds 0, so the total cannot go down.
bool DeviceControl::countPrinted(int pages, std::string* error) {
    return change(deviceId_, error, [&](DeviceState& s) {
        s.pagesPrinted += std::max(pages, 0);
        return true;
    });
}

// -1 means the device or its state could not be read, which callers must tell apart from 0 for an
// empty feeder.
int DeviceControl::feederCount() const {
    auto d = openOrSay(deviceId_, nullptr);
    DeviceState s;
    if (!d || d->store().read(&s) < 0)
        return -1;
    return static_cast<int>(s.feeder.size());
}

// An empty map means that nothing has been counted; a failure gives no map at all.
std::optional<std::map<DWORD, LONG>> DeviceControl::counters(std::string* error) const {
    auto d = openOrSay(deviceId_, error);
    DeviceState s;
    if (!d || failed(d->store().read(&s), error))
        return std::nullopt;
    std::map<DWORD, LONG> out;
    for (const auto& [k, v] : s.counters)
        out[DWORD(k)] = LONG(v);
    return out;
}

// Builds the text from one copy of the state, so the lines fit together even if another process
// changes the device meanwhile. An empty string means failure.
std::string DeviceControl::report(std::string* error) const {
    auto d = openOrSay(deviceId_, error);
    DeviceState s;
    if (!d || failed(d->store().read(&s), error))
        return {};
    std::ostringstream o;
    const auto& r = d->record();
    o << "device " << d->id() << ": " << (r.kind == DeviceKind::Sane ? "sane:" + r.saneName : "sim")
      << ", port " << r.portId << "\n";
    if (r.kind == DeviceKind::Sane && !r.saneOptions.empty())
        o << "scanner options: " << r.saneOptions << "\n";
    o << "state: " << (s.connected ? "connected" : "disconnected") << ", "
      << (s.online ? "on-line" : "off-line") << "\n";
    o << "feeder: " << s.feeder.size() << (s.feeder.size() == 1 ? " sheet" : " sheets");
    for (const auto& f : s.feeder)
        o << "\n  " << f.label << (f.page > 1 ? " page " + std::to_string(f.page) : "");
    o << "\n";
    o << "scanner: ";
    // Reading does not drop holders, so a program that quit without letting go shows as "(ended)"
    // until the next stored update removes it.
    if (s.scanner)
        o << "in use by process " << s.scanner->pid << (s.scanner->alive() ? "" : " (ended)");
    else
        o << "free";
    o << "\n";
    std::string faults;
    // Rounds up to whole seconds: 1500 ms left gives (1500 + 999) / 1000 = 2, and 1 ms still gives
    // 1.
    if (s.faults.busyUntilMs > nowMs())
        faults +=
            " busy for " + std::to_string((s.faults.busyUntilMs - nowMs() + 999) / 1000) + " s;";
    if (s.faults.uploadError)
        faults += " upload error " + std::to_string(s.faults.uploadError) + ";";
    if (s.faults.cancel)
        faults += " uploads cancelled;";
    o << "faults:" << (faults.empty() ? " none" : faults) << "\n";
    o << "page time: " << s.pageMilliseconds << " ms\n";
    o << "pages scanned: " << s.pagesScanned << ", pages printed: " << s.pagesPrinted << "\n";
    if (!s.counters.empty()) {
        o << "counters:";
        for (const auto& [k, v] : s.counters)
            o << " " << k << "=" << v;
        o << "\n";
    }
    o << "fax queue: " << s.faxQueue.size() << (s.faxQueue.size() == 1 ? " job" : " jobs") << "\n";
    for (const auto& j : s.faxQueue)
        o << "  job " << j.id << " " << j.state << ", " << j.pages << " pages, " << j.file << "\n";
    o << "objects:\n";
    for (const auto& spec : objectCatalogue())
        o << "  " << spec.number << " " << spec.name << " = "
          << formatValue(spec, objectValue(s, spec)) << "\n";
    return o.str();
}

// Both calls act on the default device. The options are written only after the device choice was
// accepted and stored; if they fail, the new choice stays.
bool useDevice(const std::string& spec, std::string* error, const std::string& options) {
    return setDeviceSpec(0, spec, error) && setScannerOptions(0, options, error);
}

// A non-empty environment variable wins, then the folder beside the module that contains this
// function, and last "samples" relative to the working directory.
fs::path samplesDir() {
    if (const char* env = std::getenv("PELX_SAMPLES_DIR"); env && *env)
        return env;
    // The function's own address identifies the module, so a library finds its own folder and not
    // that of the program that loaded it.
    const auto self = modulePathOf(reinterpret_cast<const void*>(&samplesDir));
    return self ? self->parent_path() / "samples" : fs::path("samples");
}

// Names come without the ".png" that loadSample() appends; each needs a file of that name in
// samplesDir().
std::vector<std::string> sampleNames() {
    return {"letter", "form", "photo"};
}

}  // namespace pelx::vdi
